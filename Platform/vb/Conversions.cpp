#include <vb/Conversions.h>

#include <component/ComError.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace vb {

namespace {

[[noreturn]] void overflow(const char *source)
{
    throw platform::ComError(6, source, "Overflow");
}

[[noreturn]] void typeMismatch(const char *source)
{
    throw platform::ComError(13, source, "Type mismatch");
}

[[noreturn]] void invalidUseOfNull(const char *source)
{
    throw platform::ComError(94, source, "Invalid use of Null");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A Double as the decimal digits a person would write, at most 15 significant digits: the value is
// 0.<digits> x 10^pointPos, so pointPos is the number of digits before the point (may be <= 0).
// Every text form and the cent rounding start from this, so they agree on what the value "is".
struct Decimal {
    bool negative = false;
    std::string digits;   // no leading or trailing zeros; empty for zero
    int pointPos = 0;
};

Decimal toDecimal(double value)
{
    Decimal d;
    if (value == 0.0)
        return d;   // -0 is plain zero in every text
    // d.dddddddddddddde+XX, rounded as printf's %.14e rounds, without the locale and far cheaper:
    // the sale turns each of its amounts into cents this way.
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const auto e = text.find('e');
    d.digits.reserve(15);
    d.digits += text[0];
    d.digits.append(text.substr(2, e - 2));
    int exponent = 0;
    const char *first = text.data() + e + 1;
    if (*first == '+')
        ++first;
    std::from_chars(first, text.data() + text.size(), exponent);
    d.pointPos = exponent + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    d.negative = value < 0 && !d.digits.empty();
    return d;
}

std::string unsignedText(const Decimal &d)
{
    if (d.digits.empty())
        return "0";
    const int count = static_cast<int>(d.digits.size());
    if (d.pointPos <= 0)
        return "." + std::string(static_cast<std::size_t>(-d.pointPos), '0') + d.digits;
    if (d.pointPos >= count)
        return d.digits + std::string(static_cast<std::size_t>(d.pointPos - count), '0');
    return d.digits.substr(0, d.pointPos) + "." + d.digits.substr(d.pointPos);
}

std::optional<std::string> nonFiniteText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    return std::nullopt;
}

// A number already checked for its shape: "[-]digits[.digits][e[-]digits]", where the digits before
// the point may be empty. Out of range of a Double: too large is an overflow, too small is zero.
double toDouble(std::string number, const char *source)
{
    const bool negative = !number.empty() && number[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    if (number.size() == start || number[start] == '.')
        number.insert(start, "0");
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone then, so tell overflow from underflow by the position
        // of the first significant digit.
        const auto e = number.find('e');
        const std::string mantissa = number.substr(0, e);
        long long magnitude = e == std::string::npos ? 0 : std::stoll(number.substr(e + 1));
        const auto point = mantissa.find('.');
        const auto firstSignificant = mantissa.find_first_of("123456789");
        if (firstSignificant == std::string::npos)
            return 0.0;
        if (point == std::string::npos || firstSignificant < point)
            magnitude += static_cast<long long>((point == std::string::npos ? mantissa.size() : point) - firstSignificant);
        else
            magnitude -= static_cast<long long>(firstSignificant - point - 1);
        if (magnitude > 0)
            overflow(source);
        return negative ? -0.0 : 0.0;
    }
    if (error != std::errc() || end != number.data() + number.size())
        typeMismatch(source);
    return value;
}

// Reads an exponent ("e-12") at text[i] onto number; without a digit after the "e" there is no
// exponent and the number ends before it ("4e" reads as 4). Leading zeros are dropped and the digits
// capped: a value that far out of range is an overflow or zero whatever the rest says.
bool readExponent(std::string_view text, std::size_t &i, std::string &number, bool skipBlanks)
{
    std::size_t j = i;
    auto blanks = [&] {
        while (skipBlanks && j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n'))
            ++j;
    };
    if (j >= text.size() || (text[j] != 'e' && text[j] != 'E'))
        return false;
    ++j;
    blanks();
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
        if (text[j] == '-')
            exponent += '-';
        ++j;
    }
    bool sawDigit = false;
    std::string digits;
    for (blanks(); j < text.size() && isDigit(text[j]); blanks()) {
        sawDigit = true;
        if (!(digits.empty() && text[j] == '0') && digits.size() < 6)
            digits += text[j];
        ++j;
    }
    if (!sawDigit)
        return false;
    number += exponent + (digits.empty() ? "0" : digits);
    i = j;
    return true;
}

// The whole text as a number the way CDbl reads it, or nothing.
std::optional<std::string> strictNumber(std::string_view text)
{
    std::size_t i = 0;
    auto blanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    blanks();
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i]))
            anyDigit = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
        number += text[i];
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        if (!readExponent(text, i, number, false))
            return std::nullopt;
    }
    blanks();
    if (i != text.size())
        return std::nullopt;
    return number;
}

} // namespace

std::string Str(double value)
{
    if (const auto text = nonFiniteText(value))
        return value < 0 ? *text : " " + *text;
    const Decimal d = toDecimal(value);
    return (d.negative ? "-" : " ") + unsignedText(d);
}

std::string Str(long long value)
{
    return (value < 0 ? "" : " ") + std::to_string(value);
}

std::string CStr(double value)
{
    if (const auto text = nonFiniteText(value))
        return *text;
    const Decimal d = toDecimal(value);
    return (d.negative ? "-" : "") + unsignedText(d);
}

std::string CStr(long long value)
{
    return std::to_string(value);
}

std::string CStr(const platform::Variant &value)
{
    using Type = platform::Variant::Type;
    switch (value.type()) {
    case Type::Null:
        return {};
    case Type::Boolean:
        return value.boolean() ? "True" : "False";
    case Type::Integer:
        return CStr(static_cast<long long>(value.integer()));
    case Type::Double:
        return CStr(value.real());
    case Type::Text:
        return value.text();
    case Type::Recordset:
        break;
    }
    typeMismatch("CStr");
}

double Val(std::string_view text)
{
    // Blanks, tabs and line breaks are skipped anywhere inside the number, as VB's Val does.
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t i = 0;
    auto blanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    blanks();
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    bool anyDigit = false;
    bool point = false;
    for (blanks(); i < text.size(); blanks()) {
        if (isDigit(text[i]))
            anyDigit = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
        number += text[i++];
    }
    if (!anyDigit)
        return 0.0;
    readExponent(text, i, number, true);
    return toDouble(number, "Val");
}

bool IsNumeric(std::string_view text)
{
    const auto number = strictNumber(text);
    if (!number)
        return false;
    try {
        toDouble(*number, "IsNumeric");
    } catch (const platform::ComError &) {
        return false;   // out of range of a Double: CDbl would refuse it too
    }
    return true;
}

bool IsNumeric(const platform::Variant &value)
{
    using Type = platform::Variant::Type;
    switch (value.type()) {
    case Type::Boolean:
    case Type::Integer:
    case Type::Double:
        return true;
    case Type::Text:
        return IsNumeric(value.text());
    case Type::Null:
    case Type::Recordset:
        break;
    }
    return false;
}

namespace {

// A whole number of type T: a half goes to the even neighbour (the default rounding mode), and a
// value outside T raises "Overflow" under the conversion's name.
template <typename T> T roundToWhole(double value, const char *conversion)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<T>::min() && rounded <= std::numeric_limits<T>::max()))
        overflow(conversion);
    return static_cast<T>(rounded);
}

template <typename T> T wholeOf(const platform::Variant &value, const char *conversion)
{
    if (value.type() == platform::Variant::Type::Integer) {
        const auto v = value.integer();
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            overflow(conversion);
        return static_cast<T>(v);
    }
    return roundToWhole<T>(CDbl(value), conversion);
}

} // namespace

std::int16_t CInt(double value)
{
    return roundToWhole<std::int16_t>(value, "CInt");
}

std::int16_t CInt(const platform::Variant &value)
{
    return wholeOf<std::int16_t>(value, "CInt");
}

std::int32_t CLng(double value)
{
    return roundToWhole<std::int32_t>(value, "CLng");
}

std::int32_t CLng(const platform::Variant &value)
{
    return wholeOf<std::int32_t>(value, "CLng");
}

double CDbl(const platform::Variant &value)
{
    using Type = platform::Variant::Type;
    switch (value.type()) {
    case Type::Null:
        invalidUseOfNull("CDbl");
    case Type::Boolean:
        return value.boolean() ? -1.0 : 0.0;   // True is -1 wherever a Boolean becomes a number
    case Type::Integer:
        return static_cast<double>(value.integer());
    case Type::Double:
        return value.real();
    case Type::Text:
        if (const auto number = strictNumber(value.text()))
            return toDouble(*number, "CDbl");
        break;
    case Type::Recordset:
        break;
    }
    typeMismatch("CDbl");
}

std::int64_t ToCents(double amount)
{
    if (!std::isfinite(amount))
        overflow("ToCents");
    const Decimal d = toDecimal(amount);
    if (d.digits.empty())
        return 0;
    const int centsPoint = d.pointPos + 2;   // digits before the point once counted in cents
    if (centsPoint > 18)
        overflow("ToCents");
    std::int64_t cents = 0;
    for (int i = 0; i < centsPoint; ++i)
        cents = cents * 10 + (i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] - '0' : 0);
    // The first dropped digit decides: 5 or more rounds away from zero (the text 1.005 gives 1.01).
    if (centsPoint >= 0 && centsPoint < static_cast<int>(d.digits.size()) && d.digits[static_cast<std::size_t>(centsPoint)] >= '5')
        ++cents;
    return d.negative ? -cents : cents;
}

double RoundCents(double amount)
{
    return static_cast<double>(ToCents(amount)) / 100.0;
}

std::string FormatCurrency(double amount)
{
    const std::int64_t cents = ToCents(amount);
    const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    const std::string dollars = std::to_string(magnitude / 100);
    std::string grouped;
    for (std::size_t i = 0; i < dollars.size(); ++i) {
        if (i > 0 && (dollars.size() - i) % 3 == 0)
            grouped += ',';
        grouped += dollars[i];
    }
    const unsigned remainder = static_cast<unsigned>(magnitude % 100);
    std::string text = "$" + grouped + "." + static_cast<char>('0' + remainder / 10) + static_cast<char>('0' + remainder % 10);
    return cents < 0 ? "(" + text + ")" : text;
}

std::string Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string UCase(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

} // namespace vb
