/*
 * Reads how long the refusal box stays up and words its text; a settings file that cannot be read
 * gives the default instead of an error.
 */
#include "SecondCopy.h"

#include "KenoHome.h"
#include "modINIRdWr.h"

#include <vb/Conversions.h>

#include <exception>

namespace core {

int secondCopySeconds()
{
    constexpr int kDefaultSeconds = 10;
    std::string value;
    try {
        value = vb::Trim(ReadIniValue(iniFile().string(), "General", "SecondCopySeconds", ""));
    } catch (const std::exception &) {
        // No settings file to read: the default.
    }
    if (!vb::IsNumeric(value))
        return kDefaultSeconds;
    const double seconds = vb::Val(value);
    // The range is tested on the double, before the cast: 3600 is kept, 3601 gives 10.
    return seconds >= 1 && seconds <= 3600 ? static_cast<int>(seconds) : kDefaultSeconds;
}

std::string secondCopyNotice(int seconds)
{
    return std::string(kSecondCopyRefusal) + " This second copy ends by itself in " + std::to_string(seconds) +
           (seconds == 1 ? " second." : " seconds.");
}

} // namespace core
