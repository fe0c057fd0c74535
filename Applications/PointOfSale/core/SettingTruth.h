#pragma once

#include <component/Variant.h>

namespace core {

// A yes-or-no value of the station settings as the stations have always read it: a Boolean,
// "True" or "False" in any case, or a number (0 is False). A Null raises 94 "Invalid use of Null",
// anything else 13 "Type mismatch", both under source.
bool settingTruth(const platform::Variant &value, const char *source);

} // namespace core
