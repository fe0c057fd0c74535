#include "BlowerCommands.h"

#include <vb/Conversions.h>

#include <algorithm>

namespace balldraw {

namespace {

std::string frame(char letter)
{
    return {static_cast<char>(kBlowerStart), letter, static_cast<char>(kBlowerEnd)};
}

int code(char c)
{
    return static_cast<unsigned char>(c);
}

} // namespace

BlowerCommands BuildBlowerCommands()
{
    BlowerCommands c;
    c.cMove_Wheel_To_Next_Position = frame('@');
    c.cReverse_Wheel_One_Position = frame('B');
    c.cDump_Wheel = frame('D');
    c.cStart_Blower_Motor = frame('P');
    c.cStop_Blower_Motor = frame('R');
    c.cDraw_Identify_20_Balls = frame('b');
    c.cPowerUpAcknowledgment = frame('f');
    c.cCommand_A = frame('A');
    c.cCommand_A2 = frame('A');
    c.cCommand_E = frame('E');
    c.cCommand_G = frame('G');
    c.cCommand_Q = frame('Q');
    c.cCommand_S = frame('S');
    c.cCommand_e = frame('e');
    return c;
}

std::string blowerAcknowledgement(int position)
{
    return {static_cast<char>(kBlowerStart), static_cast<char>(position & 0xFF), static_cast<char>(kBlowerEnd)};
}

int FindStartMarker(const std::string &reply)
{
    int found = 0;
    const int length = std::min<int>(kBlowerReplyLength, static_cast<int>(reply.size()));
    for (int i = 0; i < length; ++i)
        if (code(reply[static_cast<std::size_t>(i)]) == kBlowerStart)
            found = i + 1;
    return found;
}

int FindEndMarker(const std::string &reply)
{
    const int length = std::min<int>(kBlowerReplyLength, static_cast<int>(reply.size()));
    for (int i = 0; i < length; ++i)
        if (code(reply[static_cast<std::size_t>(i)]) == kBlowerEnd)
            return i + 1;
    return 0;
}

std::string BlowerReplyStream::next(std::vector<std::string> &problems)
{
    for (;;) {
        if (m_buffer.empty())
            return {};
        if (code(m_buffer[0]) != kBlowerStart) {
            // Noise on the line or the tail of a reply we lost the start of: nothing before the next
            // start marker can be a reply.
            const std::string window = m_buffer.substr(0, kBlowerReplyLength);
            problems.push_back("Character 234 found in position = " + vb::Str(FindStartMarker(window)));
            const auto start = m_buffer.find(static_cast<char>(kBlowerStart));
            m_buffer.erase(0, start == std::string::npos ? m_buffer.size() : start);
            continue;
        }
        if (m_buffer.size() < static_cast<std::size_t>(kBlowerReplyLength))
            return {}; // the rest of the reply is still on its way
        if (code(m_buffer[kBlowerReplyLength - 1]) != kBlowerEnd) {
            // A start marker without its end: drop the marker and look for the next one, so one
            // stray 0xEA cannot swallow the good reply behind it.
            problems.push_back("Character 239 found in position = "
                               + vb::Str(FindEndMarker(m_buffer.substr(0, kBlowerReplyLength))));
            m_buffer.erase(0, 1);
            continue;
        }
        std::string reply = m_buffer.substr(0, kBlowerReplyLength);
        m_buffer.erase(0, kBlowerReplyLength);
        return reply;
    }
}

} // namespace balldraw
