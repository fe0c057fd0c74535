/*
 * Counts each refusal but hands the sink at most ten rows per window, which opens with a refusal
 * rather than on the clock's minute.
 */
#include <Spokewire/RefusalLog.h>

#include <utility>

namespace spokewire {

RefusalLog::RefusalLog(Sink sink, Clock clock) : m_sink(std::move(sink)), m_clock(std::move(clock)) {}

void RefusalLog::refuse(const std::string &what)
{
    ++m_refused;
    const auto now = m_clock();
    if (m_rowsThisMinute == 0 || now - m_minuteStart >= std::chrono::minutes(1)) {
        m_minuteStart = now;
        m_rowsThisMinute = 0;
    }
    if (m_rowsThisMinute >= kRowsPerMinute) {
        ++m_unwritten;
        return;
    }
    ++m_rowsThisMinute;
    std::string row = "refused " + what + " (" + std::to_string(m_refused) + " refused since start";
    // m_unwritten is not reset after a row, so the figure is a total since start, like m_refused.
    if (m_unwritten > 0)
        row += ", " + std::to_string(m_unwritten) + " of them not written";
    row += ")";
    if (m_sink)
        m_sink(row);
}

} // namespace spokewire
