#pragma once

#include <component/Variant.h>

#include <cstdint>
#include <string>
#include <string_view>

// The conversions between numbers and text that every program and server of the site agrees on.
// Stations and servers exchange numbers as text (" 15" from one side is trimmed or converted by the
// other), so both sides must format and parse them the same way; this one module does it for all.
namespace vb {

// "Str" form: a blank before a number that is not negative, no 0 before the point:
// Str(15) == " 15", Str(0.5) == " .5", Str(-3) == "-3". Doubles keep at most 15 significant digits,
// drop trailing zeros and never use an exponent.
std::string Str(double value);
std::string Str(long long value);
// "CStr" form: the same without the leading blank.
std::string CStr(double value);
std::string CStr(long long value);
// Any value as text: null gives "" (a value not given), a Boolean "True"/"False".
std::string CStr(const platform::Variant &value);
// So that an int or a long argument picks the whole-number form instead of being ambiguous.
inline std::string Str(int value) { return Str(static_cast<long long>(value)); }
inline std::string Str(long value) { return Str(static_cast<long long>(value)); }
inline std::string CStr(int value) { return CStr(static_cast<long long>(value)); }
inline std::string CStr(long value) { return CStr(static_cast<long long>(value)); }

// The leading number of a text, 0 when there is none: Val("4abc") == 4, Val(" 1 2") == 12.
double Val(std::string_view text);
// Whether the whole text (blanks around it allowed) reads as a number.
bool IsNumeric(std::string_view text);
bool IsNumeric(const platform::Variant &value);
// Text arguments would otherwise match both forms above.
inline bool IsNumeric(const std::string &text) { return IsNumeric(std::string_view(text)); }
inline bool IsNumeric(const char *text) { return IsNumeric(std::string_view(text)); }

// Whole-number conversions round a half to the even neighbour (2.5 -> 2, 3.5 -> 4) and raise
// ComError 6 "Overflow" outside the type's range; text that is not numeric raises 13 "Type mismatch".
std::int16_t CInt(double value);
std::int16_t CInt(const platform::Variant &value);
std::int32_t CLng(double value);
std::int32_t CLng(const platform::Variant &value);
double CDbl(const platform::Variant &value);

// Money: round to whole cents, judging the tie on the value's decimal text (so 1.005 rounds to
// 1.01, as the text says, not to 1.00 as its binary value would), and US currency text:
// "$1,234.50", negatives "($5.00)".
std::int64_t ToCents(double amount);
double RoundCents(double amount);
std::string FormatCurrency(double amount);

std::string Trim(std::string_view text);
std::string UCase(std::string_view text);

} // namespace vb
