/*
 * Reads a time of day from text into minutes since midnight, and decides whether a moment falls
 * within daily hours. The units differ: gameHourMinute returns minutes while withinGameHours
 * compares seconds, so a result must be multiplied by 60 before it is passed on. Text that is no
 * time gives no value instead of an error, and unreadableGameHour words the message for it.
 */
#include "GameHours.h"

#include <cctype>

namespace core {

std::optional<int> gameHourMinute(std::string_view text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    // Only the last word is kept, so a date in front is dropped: "2024-01-01 23:30" leaves
    // "23:30".
    for (std::size_t i = text.size(); i-- > 0;)
        if (space(text[i])) {
            text = text.substr(i + 1);
            break;
        }
    const auto colon = text.find(':');
    // One or two hour digits and at least two characters after the colon are required, which keeps
    // the fixed indexes below within the text.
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
    // Past midnight either side suffices: from 79200 to 7200, 3600 passes the second test. Equal
    // hours make one of the two true at every second.
    return nowSecond >= startSecond || nowSecond <= finishSecond;
}

} // namespace core
