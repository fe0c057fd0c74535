#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The day's file number of a location as a money call read it under the location's lock
// (GameLock.h), noted on the call's thread while its lines are printed. The log printing server
// runs on that thread before the call commits, and while the call holds the lock no day end can
// move the number on: so the printer takes the number from here instead of reading it again on a
// connection of its own, which cost the call a second database connection and a round trip while
// its lock and rows were held. A printer on another host, or a call that noted nothing, reads it.
class DayFileNoted {
public:
    DayFileNoted(std::string location, std::int64_t day);
    ~DayFileNoted();
    DayFileNoted(const DayFileNoted &) = delete;
    DayFileNoted &operator=(const DayFileNoted &) = delete;

    // The number noted on this thread for the location, named exactly as the call named it; none
    // when nothing running on this thread noted it.
    static std::optional<std::int64_t> of(std::string_view location);

private:
    std::string m_location;
    std::int64_t m_day;
    const DayFileNoted *m_outer;
};

} // namespace core
