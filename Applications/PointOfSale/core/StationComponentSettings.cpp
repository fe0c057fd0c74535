#include <core/StationComponentSettings.h>

#include <core/modINIRdWr.h>

#include <component/ComponentHost.h>
#include <component/SiteCertificates.h>
#include <vb/Conversions.h>

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace core {

platform::ComponentSettings stationComponentSettings(const std::filesystem::path &iniFile)
{
    platform::ComponentSettings settings;
    const auto wholeNumber = [&](const char *key, int largest) -> std::optional<int> {
        const std::string text = vb::Trim(ReadIniValue(iniFile.string(), "Components", key, ""));
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size() && value > 0 && value <= largest)
            return value;
        return std::nullopt;
    };
    if (const auto port = wholeNumber("Port", 65535))
        settings.port = *port;
    // The host's own key: its connections are kept as long as it keeps them idle.
    if (const auto idle = wholeNumber("IdleTimeoutMs", 3600000))
        settings.reuseIdle = platform::reuseWithin(std::chrono::milliseconds(*idle));
    else
        settings.reuseIdle = platform::reuseWithin(platform::ComponentHostOptions().idleTimeout);
    if (const auto seconds = wholeNumber("AnswerWaitSeconds", 3600))
        settings.answerWait = std::chrono::seconds(*seconds);
    // Unset, a call the host let go unread is sent again for as long as the answer is waited for.
    if (const auto seconds = wholeNumber("UnreadResendSeconds", 3600))
        settings.unreadResendFor = std::chrono::seconds(*seconds);
    settings.siteKey = vb::Trim(ReadIniValue(iniFile.string(), "Components", "SiteKey", ""));
    const auto siteFile = [&](const char *key, const char *byDefault) {
        const std::filesystem::path file = vb::Trim(ReadIniValue(iniFile.string(), "Components", key, byDefault));
        return (file.is_absolute() ? file : iniFile.parent_path() / file).string();
    };
    settings.certificateAuthorityFile = siteFile("CertificateAuthority", platform::kSiteAuthorityFile);
    // The station proves itself to the host by its own certificate, which no other station holds.
    settings.clientCertificateFile = siteFile("StationCertificate", platform::kStationCertificateFile);
    settings.clientKeyFile = siteFile("StationKey", platform::kStationKeyFile);
    // An embedded site's host runs on this machine as this station's user, on this folder (its data
    // source's driver is SQLite's, as the data layer reads it); a site of several machines runs it as
    // the service.
    const std::string driver = ReadIniValue((iniFile.parent_path() / "dsn" / "KENO.DSN").string(), "ODBC", "Driver", "");
    std::string lowered;
    for (const unsigned char c : driver)
        lowered += static_cast<char>(std::tolower(c));
    if (lowered.find("sqlite") != std::string::npos) {
        settings.hostSiteFolder = std::filesystem::absolute(iniFile.parent_path()).string();
        settings.hostAccount.clear();
    }
    return settings;
}

} // namespace core
