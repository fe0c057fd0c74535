/*
 * Reads a setting as true or false: a Boolean as it is, anything else through its trimmed,
 * lower-cased text.
 */
#include "SettingTruth.h"

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace core {

bool settingTruth(const platform::Variant &value, const char *source)
{
    // Tested before the conversion to text, so that Null raises 94 and not the 13 of unreadable
    // text.
    if (value.isNull())
        throw platform::ComError(94, source, "Invalid use of Null");
    if (value.type() == platform::Variant::Type::Boolean)
        return value.boolean();
    std::string text = vb::Trim(vb::CStr(value));
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    if (vb::IsNumeric(text))
        return vb::Val(text) != 0;
    throw platform::ComError(13, source, "Type mismatch");
}

} // namespace core
