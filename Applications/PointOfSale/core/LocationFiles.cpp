#include "LocationFiles.h"

#include <cctype>
#include <string>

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
    const std::string_view digits = !number.empty() && number.front() == '-' ? number.substr(1) : number;
    if (digits.empty() || digits.size() > 18)
        return false;
    for (const unsigned char c : digits)
        if (!std::isdigit(c))
            return false;
    return locationDayName(location, std::stoll(std::string(number))) == name;
}

} // namespace core
