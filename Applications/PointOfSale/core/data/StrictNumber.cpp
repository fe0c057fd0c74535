#include "StrictNumber.h"

#include <charconv>
#include <cstdlib>

namespace core {

std::optional<platform::Variant> strictNumber(const std::string &text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::nullopt;
    const std::size_t end = text.find_last_not_of(" \t") + 1;
    const std::string body = text.substr(begin, end - begin);

    std::size_t at = 0;
    if (body[at] == '+' || body[at] == '-')
        ++at;
    int digits = 0;
    int points = 0;
    for (std::size_t i = at; i < body.size(); ++i) {
        if (body[i] >= '0' && body[i] <= '9')
            ++digits;
        else if (body[i] == '.' && points == 0)
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;

    if (points == 0) {
        // from_chars takes a minus but not a plus.
        const char *first = body.data() + (body[0] == '+' ? 1 : 0);
        long long value = 0;
        const auto [last, error] = std::from_chars(first, body.data() + body.size(), value);
        if (error != std::errc() || last != body.data() + body.size())
            return std::nullopt;
        return platform::Variant(value);
    }
    // strtod reads exactly this grammar here: the text was checked above, so no exponent, hex or
    // infinity can reach it, and the C locale of these programs keeps the point a point.
    return platform::Variant(std::strtod(body.c_str(), nullptr));
}

std::optional<long long> wholeNumber(const std::string &text)
{
    const auto number = strictNumber(text);
    if (!number || number->type() != platform::Variant::Type::Integer)
        return std::nullopt;
    return number->integer();
}

} // namespace core
