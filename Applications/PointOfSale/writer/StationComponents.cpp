#include "StationComponents.h"

#include <core/modINIRdWr.h>
#include <vb/Conversions.h>

#include <charconv>

namespace writer {

platform::ComponentSettings stationComponentSettings(const std::filesystem::path &iniFile)
{
    platform::ComponentSettings settings;
    const std::string port = vb::Trim(core::ReadIniValue(iniFile.string(), "Components", "Port", ""));
    int value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (!port.empty() && error == std::errc() && end == port.data() + port.size() && value > 0 && value <= 65535)
        settings.port = value;
    settings.siteKey = vb::Trim(core::ReadIniValue(iniFile.string(), "Components", "SiteKey", ""));
    return settings;
}

} // namespace writer
