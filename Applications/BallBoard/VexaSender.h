#pragma once

#include <serial/SerialPort.h>

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ballboard {

// The outside Vexa keno board on a serial line (MSComm1): each keno-board frame, 19 byte values
// joined by ",", goes out four times, a pause after each byte and a longer one after each run.
// The pauses run on a timer, so the board keeps showing while a frame goes out. A frame asked for
// during a send waits for it to end; a newer one replaces a waiting one, so the device ends up
// showing the latest frame and two sends never mix their bytes.
class VexaSender : public QObject {
    Q_OBJECT

public:
    static constexpr int kBytes = 19;
    static constexpr int kRuns = 4;

    explicit VexaSender(int bytePauseMs = 100, int runPauseMs = 250, QObject *parent = nullptr);

    // Opens the port at 9600,N,8,1: a port number, or a device path. A port that does not open
    // leaves the board without its keno board, silently.
    void open(const std::string &portValue);
    bool portOpen() const { return MSComm1.portOpen(); }

    void SendKBToSerialBoard(const std::string &frame);
    bool sending() const { return m_timer.isActive() || m_index != 0 || m_run != 0; }

    // The bytes of a frame text: an item missing, not a number or outside 0-255 has none.
    static std::array<std::optional<std::uint8_t>, kBytes> frameBytes(const std::string &frame);

    platform::SerialPort MSComm1;

signals:
    void frameSent();

private:
    void step();

    int m_bytePauseMs;
    int m_runPauseMs;
    QTimer m_timer;
    std::array<std::optional<std::uint8_t>, kBytes> m_frame{};
    std::optional<std::string> m_waiting;
    int m_run = 0;
    int m_index = 0; // 0-18: the next byte; 19: the last byte's pause is over; 20: the run's pause is over
};

} // namespace ballboard
