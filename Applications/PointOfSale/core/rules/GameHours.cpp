#include "GameHours.h"

#include <clock/Clock.h>

#include <algorithm>
#include <cctype>

namespace core {

namespace {

struct Day {
    int year, month, day; // month 1..12
};

Day localDayOf(std::time_t at)
{
    std::tm local{};
    localtime_r(&at, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The calendar day that many days away (no clock involved).
Day dayAfter(const Day &day, int days)
{
    std::tm noon{};
    noon.tm_year = day.year - 1900;
    noon.tm_mon = day.month - 1;
    noon.tm_mday = day.day;
    noon.tm_hour = 12;
    const std::time_t moved = timegm(&noon) + static_cast<std::time_t>(days) * 86400;
    std::tm utc{};
    gmtime_r(&moved, &utc);
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
}

// The wall clock's reading as one ordered number: date and second of the day.
long long wallKey(int year, int month, int day, int second)
{
    return ((static_cast<long long>(year) * 13 + month) * 32 + day) * 86400 + second;
}

long long wallKeyAt(std::time_t at)
{
    std::tm local{};
    localtime_r(&at, &local);
    return wallKey(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

// The first moment the local clock reads the second of that day; where the clock skips it (the
// hour lost to daylight saving), the first moment it reads later.
std::time_t firstMomentAt(const Day &day, int second)
{
    const long long target = wallKey(day.year, day.month, day.day, second);
    std::optional<std::time_t> first;
    std::time_t guess = 0;
    for (const int dst : {0, 1}) {
        std::tm local{};
        local.tm_year = day.year - 1900;
        local.tm_mon = day.month - 1;
        local.tm_mday = day.day;
        local.tm_hour = second / 3600;
        local.tm_min = second / 60 % 60;
        local.tm_sec = second % 60;
        local.tm_isdst = dst;
        const std::time_t at = platform::localMakeTime(local);
        guess = at;
        if (at != static_cast<std::time_t>(-1) && wallKeyAt(at) == target)
            first = first ? std::min(*first, at) : at;
    }
    if (first)
        return *first;
    // Skipped: the clock reads before it until the jump and after it from then on.
    std::time_t low = guess - 4 * 3600;
    std::time_t high = guess + 4 * 3600;
    while (low < high) {
        const std::time_t middle = low + (high - low) / 2;
        if (wallKeyAt(middle) >= target)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

std::optional<int> gameHourMinute(std::string_view text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    for (std::size_t i = text.size(); i-- > 0;)
        if (space(text[i])) {
            text = text.substr(i + 1);
            break;
        }
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() < colon + 3)
        return std::nullopt;
    const std::string_view hours = text.substr(0, colon);
    const std::string_view minutes = text.substr(colon + 1, 2);
    for (const std::string_view part : {hours, minutes})
        for (const char c : part)
            if (c < '0' || c > '9')
                return std::nullopt;
    const int h = hours.size() == 1 ? hours[0] - '0' : (hours[0] - '0') * 10 + (hours[1] - '0');
    const int m = (minutes[0] - '0') * 10 + (minutes[1] - '0');
    if (h > 23 || m > 59)
        return std::nullopt;
    // Seconds may follow the minutes (a database's time column adds them, with a fraction); nothing else may.
    std::string_view rest = text.substr(colon + 3);
    if (!rest.empty()) {
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (rest.size() < 3 || rest[0] != ':' || !digit(rest[1]) || !digit(rest[2]) || rest[1] > '5')
            return std::nullopt;
        rest.remove_prefix(3);
        if (!rest.empty()) {
            if (rest[0] != '.')
                return std::nullopt;
            for (const char c : rest.substr(1))
                if (!digit(c))
                    return std::nullopt;
        }
    }
    return h * 60 + m;
}

std::string unreadableGameHour(const std::string &setting, const std::string &text)
{
    return "The " + setting + " of this location, \"" + text + "\", is not a time of day.  Enter it as hours and "
           + "minutes, such as 23:30, on the Configuration Options screen.";
}

bool withinGameHours(int startSecond, int finishSecond, int nowSecond)
{
    if (startSecond < finishSecond)
        return startSecond <= nowSecond && nowSecond <= finishSecond;
    return nowSecond >= startSecond || nowSecond <= finishSecond;
}

bool withinGameHours(int startSecond, int finishSecond, std::time_t now)
{
    if (startSecond == finishSecond)
        return true;
    const Day today = localDayOf(now);
    // The night that opened today, and the one that opened yesterday and may still run.
    for (const int opened : {0, -1}) {
        const Day day = dayAfter(today, opened);
        const std::time_t start = firstMomentAt(day, startSecond);
        const std::time_t finish = firstMomentAt(startSecond < finishSecond ? day : dayAfter(day, 1), finishSecond);
        if (start <= now && now <= finish)
            return true;
    }
    return false;
}

} // namespace core
