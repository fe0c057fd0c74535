/*
 * Yes-or-no tests on a caller's text, which they neither trim nor change.
 */
#include "ArgumentText.h"

#include <algorithm>
#include <cctype>

namespace core {

bool isPlainText(std::string_view text, std::size_t longest)
{
    // The limit counts bytes, and bytes from 0x80 up pass, so an accented UTF-8 letter uses up
    // two.
    return text.size() <= longest
        && std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool isLocationText(std::string_view text) { return !text.empty() && isPlainText(text, 20); }

bool isServerHostText(std::string_view text)
{
    return text.size() <= 255 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
           });
}

bool isTicketSerial(std::string_view text)
{
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The size test comes first to keep text[4] in range: "0012 7" passes, "00127" stops there.
    return text.size() >= 6 && digits(text.substr(0, 4)) && text[4] == ' ' && digits(text.substr(5));
}

} // namespace core
