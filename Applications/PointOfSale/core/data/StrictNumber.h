#pragma once

#include <component/Variant.h>

#include <optional>
#include <string>

namespace core {

// The one grammar by which numbers typed into screens and handed to stores are read: blanks around
// it, an optional sign, then digits with at most one decimal point and at least one digit. No
// exponent, no thousands separator, no currency sign, no hexadecimal: what Val would half read
// ("12abc" as 12) is refused whole, so a mistyped figure never reaches a row as another figure.
// A number without a point comes back as an integer Variant (empty when it does not fit 64 bits),
// one with a point as a double.
std::optional<platform::Variant> strictNumber(const std::string &text);

// A typed id (log id, terminal number): a whole number by that grammar, blanks around it allowed;
// nothing else.
std::optional<long long> wholeNumber(const std::string &text);

} // namespace core
