#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace platform {
class SerialPort;
}

// The frames of the outside Vexa keno board: 19 byte values (lead-in 27 and 11, ten column masks of
// the 8 x 10 board, three seven-segment digits of the game number, two variant bytes, 0 and 31),
// written four times on the board's serial port and sent to every station as the KB board message.
namespace balldraw {

struct ConsoleState;

using KenoBoardFrame = std::array<std::string, 19>; // each value as decimal text

// The 19 values joined with "," (what the KB message carries).
std::string joinFrame(const KenoBoardFrame &frame);

// The column masks (indexes 2 to 11) of a draw string: ball b sets bit (b - 1) div 10 of the mask
// of column (b - 1) mod 10. The last piece of a partly drawn string (after its final ",") is not a
// ball; pieces that are not a ball 1 to 80 light nothing.
std::array<int, 10> columnMasks(const std::string &drawString, int ballsPerGame);

class KenoBoardFrames {
public:
    // gameLocation names the station's location at each build; sendBoardMessage hands a board
    // message to the stations (the console's socket client).
    KenoBoardFrames(const ConsoleState &state, platform::SerialPort &board, std::function<std::string()> gameLocation,
                    std::function<void(const std::string &)> sendBoardMessage);

    // The five builders. Each looks the game up, fills the frame, writes it on the board's port and
    // sends the KB message. A game that cannot be found (or any other failure) ends the builder
    // silently with nothing sent.
    void SendClosedGameNumberToBoard();
    void SendNextGameNumberToBoard();
    void SendOpenGameNumberToBoard();
    void SendLastGameToBoard();
    void ResendLastGameToBoard();

    // Writes the current frame four times on the board's port, letting events run after each run. A
    // byte the port refuses is skipped. A frame built while another goes out waits for it; a newer
    // one replaces one still waiting, so the board always ends on the newest frame.
    void SendKBToSerialBoard();

    const KenoBoardFrame &m_strKBFrame() const { return m_frame; }

private:
    enum class Variant { Closed, Next, Open, Last, Resend };
    void build(Variant variant);
    void writeRuns(const KenoBoardFrame &frame);

    const ConsoleState &m_state;
    platform::SerialPort &m_board;
    std::function<std::string()> m_gameLocation;
    std::function<void(const std::string &)> m_sendBoardMessage;
    KenoBoardFrame m_frame;
    bool m_sending = false;
    std::optional<KenoBoardFrame> m_waiting;
};

} // namespace balldraw
