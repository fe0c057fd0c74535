/*
 * Tests text values against rules without changing them, so a number accepted with blanks around
 * it still carries them afterwards. allowed() turns away control characters first, then picks a
 * length, character, range or list test by the rule's kind. firstRefused() walks a member's rules
 * and values in step through allowed(), and refusedAnswer() puts the location through it before
 * keying the cipher. The one thing kept between calls is the cipher's alphabet.
 */
#include "ArgumentRules.h"

#include <core/security/CryptAll.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace quillmark::arguments {

namespace {

bool printable(std::string_view value)
{
    return std::all_of(value.begin(), value.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the comparison; the
        // cast lets UTF-8 text through.
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u != 0x7F;
    });
}

bool letterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Digits with blanks around them, as the stations have always sent their numbers, within bounds.
bool wholeWithin(std::string_view value, std::int64_t least, std::int64_t most)
{
    const auto first = value.find_first_not_of(' ');
    // Empty or all blank: substr would throw on npos.
    if (first == std::string_view::npos)
        return false;
    value = value.substr(first, value.find_last_not_of(' ') - first + 1);
    // Ten digits cannot overflow 64 bits, so the from_chars result needs no check. Leading zeros
    // count: "0000000012" passes as 12, one more zero is refused.
    if (value.size() > 10 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::int64_t number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number >= least && number <= most;
}

bool money(std::string_view value)
{
    if (value.empty() || value.size() > 13)
        return false;
    // Only one sign is taken off; a second fails the digit test.
    if (value.front() == '-')
        value.remove_prefix(1);
    const auto point = value.find('.');
    const std::string_view whole = value.substr(0, point);
    // A second point lands in here and fails as a non-digit: "1.2.3" gives "1" and "2.3".
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : value.substr(point + 1);
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(decimals) || decimals.size() > 2)
        return false;
    // One side may be empty, so "5." and ".5" pass, while "-" and "." are refused.
    return !whole.empty() || !decimals.empty();
}

// A customer goes back to the stations inside enciphered answers (a recall, a replay), and the
// cipher drops every character outside its alphabet: a customer holding one would be stored as sold
// and recalled as another, or empty. Blanks travel. At most 50 characters (UTF-8 code points).
bool carriedCustomer(std::string_view value)
{
    static const std::string alphabet = core::CryptAll().CharSet();
    const auto characters = std::count_if(value.begin(), value.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80; // not a continuation byte
    });
    return characters <= 50 && std::all_of(value.begin(), value.end(), [](char c) {
               return c == ' ' || alphabet.find(c) != std::string::npos;
           });
}

} // namespace

bool allowed(const Rule &rule, std::string_view value)
{
    if (!printable(value))
        return false;
    switch (rule.kind) {
    case Kind::Location:
        return !value.empty() && value.size() <= 20 &&
               std::all_of(value.begin(), value.end(), [](char c) { return letterOrDigit(c) || c == '-' || c == '_'; });
    case Kind::Terminal:
        return wholeWithin(value, 1, 9999);
    case Kind::LogId:
        return wholeWithin(value, 1, 2147483646);
    case Kind::Money:
        return money(value);
    case Kind::Enciphered:
        // maxLength defaults to 0, so a rule that sets no length admits only the empty string.
        return value.size() <= rule.maxLength;
    case Kind::Customer:
        return carriedCustomer(value);
    case Kind::Host:
        return value.size() <= 253 && std::all_of(value.begin(), value.end(), [](char c) {
                   return letterOrDigit(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
               });
    case Kind::WagerType:
        return !value.empty() && value.size() <= 2 && std::all_of(value.begin(), value.end(), letterOrDigit);
    case Kind::Choice:
        // The match is exact, case included; an empty value passes only where "" is listed.
        return std::find(rule.values.begin(), rule.values.end(), value) != rule.values.end();
    case Kind::Ignored:
        return value.size() <= 64;
    }
    return false;
}

std::string refusedAnswer(const char *code, const std::string &location)
{
    if (!allowed(kLocation, location))
        return code;
    core::CryptAll crypt;
    return crypt.Encrypt(code, location);
}

// Values pair with rules by position alone, so callers pass one for each rule, in order: rules
// beyond the last value go unchecked.
std::string_view firstRefused(const MemberRules &member, std::initializer_list<std::string_view> values)
{
    auto value = values.begin();
    for (const Rule &rule : member.rules) {
        if (value == values.end())
            break;
        if (!allowed(rule, *value))
            return rule.name;
        ++value;
    }
    return {};
}

} // namespace quillmark::arguments
