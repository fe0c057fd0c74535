/*
 * Sends a frame to a serial device byte by byte, paced by a single-shot timer. SendKBToSerialBoard
 * parses the text and takes the first step; after that each timeout calls step, which walks
 * m_index through the bytes and pauses and m_run through the repeats. A frame that comes meanwhile
 * is parked in m_waiting until the current one ends.
 */
#include "VexaSender.h"

#include <vb/Conversions.h>

namespace ballboard {

VexaSender::VexaSender(int bytePauseMs, int runPauseMs, QObject *parent)
    : QObject(parent), m_bytePauseMs(bytePauseMs), m_runPauseMs(runPauseMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &VexaSender::step);
}

void VexaSender::open(const std::string &portValue)
{
    try {
        MSComm1.setCommPort(portValue);
        MSComm1.setSettings("9600,N,8,1");
        MSComm1.setPortOpen(true);
    } catch (const std::exception &) {
        // No such port or a busy one: the frames reach no device.
    }
}

std::array<std::optional<std::uint8_t>, VexaSender::kBytes> VexaSender::frameBytes(const std::string &frame)
{
    std::array<std::optional<std::uint8_t>, kBytes> bytes{};
    std::size_t start = 0;
    for (int i = 0; i < kBytes && start <= frame.size(); ++i) {
        const std::size_t comma = frame.find(',', start);
        const std::string item = frame.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (vb::IsNumeric(item)) {
            const double value = vb::Val(item);
            // The limits follow the rounding in CInt: 255.4 becomes 255 and is kept, while 255.5
            // would round to 256, which does not fit a byte.
            if (value > -0.5 && value < 255.5)
                bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(vb::CInt(value));
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return bytes;
}

void VexaSender::SendKBToSerialBoard(const std::string &frame)
{
    if (sending()) {
        m_waiting = frame;
        return;
    }
    m_frame = frameBytes(frame);
    m_run = 0;
    m_index = 0;
    step();
}

void VexaSender::step()
{
    if (m_index < kBytes) {
        if (const auto byte = m_frame[static_cast<std::size_t>(m_index)]; byte && MSComm1.portOpen()) {
            try {
                MSComm1.writeByte(*byte);
            } catch (const std::exception &) {
                // A write that fails is skipped like a missing item.
            }
        }
        // An item without a byte or a closed port still takes its pause, so at the default pauses
        // a frame lasts 4 x (19 x 100 + 250) = 8600 ms and frameSent still comes.
        ++m_index;
        m_timer.start(m_bytePauseMs);
        return;
    }
    if (m_index == kBytes) {
        ++m_index;
        m_timer.start(m_runPauseMs);
        return;
    }
    m_index = 0;
    if (++m_run < kRuns) {
        step();
        return;
    }
    // With both counters at zero and the timer idle before the signal, its receivers find
    // sending() false.
    m_run = 0;
    emit frameSent();
    if (m_waiting) {
        const std::string next = std::move(*m_waiting);
        m_waiting.reset();
        SendKBToSerialBoard(next);
    }
}

} // namespace ballboard
