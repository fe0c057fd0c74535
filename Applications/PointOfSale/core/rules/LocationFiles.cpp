#include "LocationFiles.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace core {

namespace {

std::string_view trimmedLocation(std::string_view location)
{
    const auto first = location.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return location.substr(first, location.find_last_not_of(' ') - first + 1);
}

// Where the name alone would run into what follows it: a trailing digit reads as part of the
// number, and a name that holds the separator could be read as another's name and number.
bool needsSeparator(std::string_view location)
{
    return (!location.empty() && std::isdigit(static_cast<unsigned char>(location.back())))
        || location.find(kLocationFileSeparator) != std::string_view::npos;
}

// The day a name's number text gives ("15", "-5"), as the names write it; nothing when it is none.
std::optional<long long> dayOfNumber(std::string_view number)
{
    const std::string_view digits = !number.empty() && number.front() == '-' ? number.substr(1) : number;
    if (digits.empty() || digits.size() > 18)
        return std::nullopt;
    for (const unsigned char c : digits)
        if (!std::isdigit(c))
            return std::nullopt;
    return std::stoll(std::string(number));
}

} // namespace

std::string locationDayName(std::string_view location, long long day)
{
    const std::string_view name = trimmedLocation(location);
    std::string text(name);
    if (needsSeparator(name) || day < 0)
        text += kLocationFileSeparator;
    return text + std::to_string(day);
}

std::string locationRunningName(std::string_view location)
{
    const std::string_view name = trimmedLocation(location);
    std::string text(name);
    if (needsSeparator(name))
        text += kLocationFileSeparator;
    return text;
}

bool locationFilesMeet(std::string_view location, std::string_view other)
{
    return trimmedLocation(location) == trimmedLocation(other);
}

bool isLocationDayName(std::string_view name, std::string_view location)
{
    // Read back as the name the day would have: a number written otherwise ("A01") is none of its days.
    const std::string_view start = trimmedLocation(location);
    if (name.size() <= start.size() || name.substr(0, start.size()) != start)
        return false;
    std::string_view number = name.substr(start.size());
    if (number.front() == kLocationFileSeparator)
        number.remove_prefix(1);
    const std::optional<long long> day = dayOfNumber(number);
    return day && locationDayName(location, *day) == name;
}

std::string earlierLocationDayName(std::string_view location, long long day)
{
    return std::string(trimmedLocation(location)) + std::to_string(day);
}

bool isEarlierLocationDayName(std::string_view name, std::string_view location)
{
    const std::string_view start = trimmedLocation(location);
    if (name.size() <= start.size() || name.substr(0, start.size()) != start)
        return false;
    const std::optional<long long> day = dayOfNumber(name.substr(start.size()));
    return day && earlierLocationDayName(location, *day) == name;
}

namespace {

// Whether a file of the name could be one of the other location's, by either naming: a day's file,
// its report, or the running report.
bool couldBeOthersFile(std::string_view name, std::string_view other)
{
    const std::string_view trimmed = trimmedLocation(other);
    return isLocationDayName(name, other) || isEarlierLocationDayName(name, other) || name == trimmed
        || name == locationRunningName(other);
}

} // namespace

std::string locationDayFile(const std::string &folder, std::string_view location, long long day,
                            const std::function<std::vector<std::string>()> &siteLocations)
{
    const std::string name = locationDayName(location, day);
    const std::string earlier = earlierLocationDayName(location, day);
    std::error_code ignored;
    if (earlier == name || std::filesystem::exists(folder + name + ".txt", ignored)
        || !std::filesystem::exists(folder + earlier + ".txt", ignored))
        return folder + name;
    // A site whose locations' names ran into each other's days (A1 beside A, or A12) had their days
    // in one file; such a file is none of this location's alone, and the day goes on in its own.
    for (const std::string &other : siteLocations())
        if (!locationFilesMeet(other, location) && couldBeOthersFile(earlier, other))
            return folder + name;
    return folder + earlier;
}

} // namespace core
