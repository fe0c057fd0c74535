#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace spokewire {

// Counts what a board-message receiver refuses (strangers' connections, texts without a good seal)
// and writes a row for it, but no more than kRowsPerMinute rows a minute: a stranger who sends
// thousands of lines cannot fill the log or hold the database with them. The first row written
// after a quiet spell says how many refusals went unwritten.
class RefusalLog {
public:
    static constexpr int kRowsPerMinute = 10;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Sink = std::function<void(const std::string &row)>;

    explicit RefusalLog(Sink sink, Clock clock = [] { return std::chrono::steady_clock::now(); });

    void refuse(const std::string &what);
    long long refused() const { return m_refused; }

private:
    Sink m_sink;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_minuteStart{};
    int m_rowsThisMinute = 0;
    long long m_refused = 0;
    long long m_unwritten = 0;
};

} // namespace spokewire
