#include "StationComponents.h"

#include <component/SiteCertificates.h>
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
    const std::filesystem::path authority =
        vb::Trim(core::ReadIniValue(iniFile.string(), "Components", "CertificateAuthority", platform::kSiteAuthorityFile));
    settings.certificateAuthorityFile = (authority.is_absolute() ? authority : iniFile.parent_path() / authority).string();
    return settings;
}

} // namespace writer
