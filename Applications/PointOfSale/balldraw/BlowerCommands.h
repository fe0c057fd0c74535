#pragma once

#include <string>
#include <vector>

// The command frames of the automated ball blower (AKV 2100PC) and the framing of what it sends
// back. Every command is three bytes: 0xEA, a command letter, 0xEF. A reply is 24 bytes: 0xEA, a byte
// of the device's own, the position (1 to 20) of the ball just drawn, the ball of each position 1 to
// 20, 0xEF. A ball value outside 1 to 80 is one the blower could not read.
namespace balldraw {

inline constexpr unsigned char kBlowerStart = 0xEA; // 234
inline constexpr unsigned char kBlowerEnd = 0xEF;   // 239
inline constexpr int kBlowerReplyLength = 24;
inline constexpr int kBlowerPositions = 20;

// The frame table, by the names the console and the panel have always given them. Seven are sent;
// the other seven are built alongside so the table stays whole for the blower's service staff.
struct BlowerCommands {
    std::string cMove_Wheel_To_Next_Position; // '@'
    std::string cReverse_Wheel_One_Position;  // 'B'
    std::string cDump_Wheel;                  // 'D'
    std::string cStart_Blower_Motor;          // 'P'
    std::string cStop_Blower_Motor;           // 'R'
    std::string cDraw_Identify_20_Balls;      // 'b'
    std::string cPowerUpAcknowledgment;       // 'f'
    // Built, never sent: the site uses none of these commands of the blower.
    std::string cCommand_A; // 'A'
    std::string cCommand_A2; // 'A'
    std::string cCommand_E; // 'E'
    std::string cCommand_G; // 'G'
    std::string cCommand_Q; // 'Q'
    std::string cCommand_S; // 'S'
    std::string cCommand_e; // 'e'
};

// The whole table, built afresh (by the console at each port open, by the panel at its load).
BlowerCommands BuildBlowerCommands();

// The acknowledgement of a handled reply: 0xEA, the position as one byte, 0xEF.
std::string blowerAcknowledgement(int position);

// The last position 1..24 of the reply holding 0xEA, 0 when none does.
int FindStartMarker(const std::string &reply);
// The first position 1..24 of the reply holding 0xEF, 0 when none does.
int FindEndMarker(const std::string &reply);

// The byte stream from the blower cut into whole replies. Bytes before a start marker, and a start
// marker whose 24th byte is not the end marker, are dropped; each drop is described by a line for the
// blower's problem log. A reply split over several reads is joined, and replies that arrive together
// come out one by one.
class BlowerReplyStream {
public:
    void append(const std::string &bytes) { m_buffer += bytes; }
    // The next whole reply, or "" when none is complete yet; problem lines are appended to problems.
    std::string next(std::vector<std::string> &problems);
    void clear() { m_buffer.clear(); }
    std::size_t waiting() const { return m_buffer.size(); }

private:
    std::string m_buffer;
};

} // namespace balldraw
