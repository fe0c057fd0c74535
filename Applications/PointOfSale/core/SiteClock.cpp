#include "SiteClock.h"

#include "KenoHome.h"
#include "modINIRdWr.h"

#include <clock/Clock.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <cstdio>
#include <ctime>

namespace core {

namespace {

class SiteClock {
public:
    std::string Now() { return platform::localDateTimeText(); }
};

// A reading on one scale (the readings' own zone taken as UTC): a daylight-saving change shifts a
// difference by its hour, which no tolerance of seconds mistakes for agreement.
std::optional<long long> wallSeconds(const std::string &reading)
{
    std::tm at{};
    char rest = 0;
    if (std::sscanf(reading.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &at.tm_year, &at.tm_mon, &at.tm_mday, &at.tm_hour,
                    &at.tm_min, &at.tm_sec, &rest) != 6)
        return std::nullopt;
    at.tm_year -= 1900;
    at.tm_mon -= 1;
    return static_cast<long long>(timegm(&at));
}

} // namespace

void registerSiteClock()
{
    platform::registerClass<SiteClock>("Keno.SiteClock", platform::TransactionAttribute::NotSupported)
        .member("Now", &SiteClock::Now);
}

std::string siteDateTimeText(const std::string &serverName)
{
    if (serverName.empty())
        return platform::localDateTimeText();
    // A server named by this machine's own name is served in this process.
    if (!platform::findClass("Keno.SiteClock"))
        registerSiteClock();
    return platform::CreateObject("Keno.SiteClock", serverName)->call("Now", {}).text();
}

std::optional<long long> secondsBetween(const std::string &earlier, const std::string &later)
{
    const auto from = wallSeconds(earlier);
    const auto to = wallSeconds(later);
    if (!from || !to)
        return std::nullopt;
    return *to - *from;
}

int clockSkewToleranceSeconds()
{
    const std::string text = ReadIniValue(iniFile().string(), "General", "ClockSkewSeconds", "");
    int value = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c", &value, &rest) == 1 && value > 0)
        return value;
    return 5;
}

std::optional<std::string> stationClockSkew(const std::string &station, const std::string &server, int toleranceSeconds)
{
    const auto apart = secondsBetween(server, station);
    if (!apart)
        return "The server's clock reads " + server + ", which is no date and time.";
    if (*apart >= -toleranceSeconds && *apart <= toleranceSeconds)
        return std::nullopt;
    const long long seconds = *apart < 0 ? -*apart : *apart;
    return "This station's clock is " + std::to_string(seconds) + " seconds " +
           (*apart < 0 ? "behind" : "ahead of") + " the server's.";
}

} // namespace core
