#pragma once

#include <optional>
#include <string>

namespace writer {

// The outside Vexa keno board on the writer's serial line. A frame (19 byte values joined by ",")
// goes out four times, a pause after every byte and a longer one after every run; the port is
// opened for the frame and closed after it, so the ball-draw console can use the same board
// between frames. Frames never mix: one asked for while another goes out (the pauses let events
// run) waits, and a newer one replaces a waiting one. A byte that is missing, no number or outside
// 0-255 is skipped, as is a frame whose port is missing or busy.
class KenoBoardOutput {
public:
    static constexpr int kBytes = 19;
    static constexpr int kRuns = 4;

    // portValue: BallBoard.ini WriterVexaPort, a port number or a device path.
    explicit KenoBoardOutput(std::string portValue, int bytePauseMs = 100, int runPauseMs = 250);

    void SendKBToSerialBoard(const std::string &values);

    // The serial error number when the port cannot be opened now (8002: no such device), else none.
    std::optional<long> probe() const;
    const std::string &portValue() const { return m_portValue; }

private:
    void sendFrame(const std::string &values);

    std::string m_portValue;
    int m_bytePauseMs;
    int m_runPauseMs;
    bool m_sending = false;
    std::optional<std::string> m_waiting;
};

} // namespace writer
