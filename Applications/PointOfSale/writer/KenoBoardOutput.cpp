/*
 * Sends frames of byte values to a board on a serial line, at a slow fixed pace.
 * SendKBToSerialBoard is the gate: it lets one sendFrame run at a time and keeps at most one later
 * frame in m_waiting. sendFrame opens the port, parses the text by frameBytes and writes all runs
 * before closing.
 */
#include "KenoBoardOutput.h"

#include <core/Timing.h>

#include <component/ComError.h>
#include <serial/SerialPort.h>
#include <vb/Conversions.h>

#include <array>
#include <cstdint>

namespace writer {
namespace {

// The bytes of a frame text; an item missing, not a number or outside 0-255 has none.
std::array<std::optional<std::uint8_t>, KenoBoardOutput::kBytes> frameBytes(const std::string &values)
{
    // Bytes keep their position: "5,,300,7" gives 5, none, none, 7, and the places after them stay
    // empty.
    std::array<std::optional<std::uint8_t>, KenoBoardOutput::kBytes> bytes{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size() && start <= values.size(); ++i) {
        const std::size_t comma = values.find(',', start);
        const std::string item = vb::Trim(values.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (vb::IsNumeric(item)) {
            const double value = vb::Val(item);
            // Checked before the cast, since converting a double outside the byte's range is
            // undefined. A fraction is cut off: 255.9 becomes 255.
            if (value >= 0 && value < 256)
                bytes[i] = static_cast<std::uint8_t>(value);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return bytes;
}

} // namespace

KenoBoardOutput::KenoBoardOutput(std::string portValue, int bytePauseMs, int runPauseMs)
    : m_portValue(std::move(portValue))
    , m_bytePauseMs(bytePauseMs)
    , m_runPauseMs(runPauseMs)
{
}

std::optional<long> KenoBoardOutput::probe() const
{
    try {
        platform::SerialPort port;
        port.setCommPort(m_portValue);
        port.setPortOpen(true);
        port.setPortOpen(false);
        return std::nullopt;
    } catch (const platform::ComError &error) {
        return error.number();
    }
}

void KenoBoardOutput::SendKBToSerialBoard(const std::string &values)
{
    // Reached when an event that runs during a pause asks for another frame; the outer call sends
    // it once the current one is out.
    if (m_sending) {
        m_waiting = values;
        return;
    }
    m_sending = true;
    sendFrame(values);
    while (m_waiting) {
        const std::string next = std::move(*m_waiting);
        // Emptied before sending, because sendFrame can let a newer frame in; a reset afterwards
        // would lose that one.
        m_waiting.reset();
        sendFrame(next);
    }
    m_sending = false;
}

void KenoBoardOutput::sendFrame(const std::string &values)
{
    platform::SerialPort port;
    try {
        port.setCommPort(m_portValue);
        port.setSettings("9600,N,8,1");
        port.setPortOpen(true);
    } catch (const platform::ComError &) {
        return; // no board, or the console holds it: this frame is not shown
    }
    const auto bytes = frameBytes(values);
    for (int run = 0; run < kRuns; ++run) {
        for (const auto &byte : bytes) {
            if (byte) {
                // A failed write drops this byte only, and the rest of the frame still goes out.
                try {
                    port.writeByte(*byte);
                } catch (const platform::ComError &) {
                }
            }
            // Skipped bytes pause too, so a frame always takes the same time: by default 4 x (19 x
            // 100 + 250) = 8600 ms.
            core::PauseMs(m_bytePauseMs);
        }
        core::PauseMs(m_runPauseMs);
    }
    port.setPortOpen(false);
}

} // namespace writer
