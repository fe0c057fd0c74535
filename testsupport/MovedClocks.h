#pragma once

// This machine's clock and the steady clock, both moved by the test, and the site clock's lines
// kept: a test steps the wall clock as NTP or a hand would, and the site's clock sees it as a
// running process does.

#include <core/rules/SiteClock.h>
#include <testsupport/SiteSeed.h>

#include <clock/Clock.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class MovedClocks {
public:
    MovedClocks(int year = 2026, int month = 12, int day = 12, int hour = 12, int minute = 0, int second = 0)
    {
        setLocalClock(year, month, day, hour, minute, second);
        m_wall = platform::now();
        platform::setNowSourceForTests([this] { return m_wall; });
        platform::setTickSourceForTests([this] { return m_tick; });
        core::forgetSiteClockReading();
        core::setSiteClockLog([this](const std::string &line) { m_lines.push_back(line); });
    }
    ~MovedClocks()
    {
        core::setSiteClockLog({});
        platform::setTickSourceForTests({});
        platform::setNowSourceForTests({});
        core::forgetSiteClockReading();
    }
    MovedClocks(const MovedClocks &) = delete;
    MovedClocks &operator=(const MovedClocks &) = delete;

    // Time passes: both clocks run.
    void pass(std::chrono::milliseconds span)
    {
        m_wall += span;
        m_tick += span.count();
    }
    // This machine's clock alone is set (an NTP step, a hand), the steady clock runs on.
    void step(std::chrono::seconds by) { m_wall += by; }

    platform::TimePoint wall() const { return m_wall; }
    const std::vector<std::string> &lines() const { return m_lines; }

private:
    platform::TimePoint m_wall;
    std::int64_t m_tick = 7'000'000;
    std::vector<std::string> m_lines;
};

} // namespace testsupport
