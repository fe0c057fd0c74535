#include "SiteClock.h"

#include "KenoHome.h"
#include "modINIRdWr.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <syslog.h>

#include <cstdio>
#include <ctime>
#include <mutex>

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

// A reading is asked again once it is this old; between the questions it is carried forward.
constexpr std::int64_t kFreshMs = 1000;
// After a question the server did not answer, the station stamps by what it has for this long
// before it asks again: a server that is down does not cost every stamp a wait.
constexpr std::int64_t kAskAgainAfterFailureMs = 60000;
// A stamp may be asked for inside a transaction: a server that does not answer holds it this long at most.
constexpr std::chrono::seconds kAskTimeout{3};

struct Reading {
    std::string server;
    platform::TimePoint at; // the server's reading
    std::int64_t tick = 0;  // the steady clock when it came
};

struct ReadingState {
    std::mutex mutex;
    std::function<std::string()> server;
    std::optional<Reading> last;
    std::string failedServer;
    std::int64_t failedTick = 0;
    bool failureSaid = false;
};

ReadingState &readingState()
{
    static ReadingState state;
    return state;
}

platform::TimePoint carried(const Reading &reading, std::int64_t tick)
{
    return reading.at + std::chrono::milliseconds(tick - reading.tick);
}

// A reading of the local clock as a moment. The hour a change back from daylight saving repeats
// reads the same twice: the one nearer this process's own clock is taken.
std::optional<platform::TimePoint> momentOf(const std::string &reading)
{
    std::tm read{};
    char rest = 0;
    if (std::sscanf(reading.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &read.tm_year, &read.tm_mon, &read.tm_mday,
                    &read.tm_hour, &read.tm_min, &read.tm_sec, &rest) != 6)
        return std::nullopt;
    read.tm_year -= 1900;
    read.tm_mon -= 1;
    const platform::TimePoint own = platform::now();
    std::optional<platform::TimePoint> nearest;
    for (const int dst : {0, 1}) {
        std::tm at = read;
        at.tm_isdst = dst;
        const std::time_t seconds = platform::localMakeTime(at);
        // A reading taken in the wrong season comes back normalised to another hour.
        if (seconds == -1 || at.tm_hour != read.tm_hour || at.tm_mday != read.tm_mday)
            continue;
        const platform::TimePoint moment = platform::Clock::from_time_t(seconds);
        const auto fromOwn = [&own](platform::TimePoint at) { return at > own ? at - own : own - at; };
        if (!nearest || fromOwn(moment) < fromOwn(*nearest))
            nearest = moment;
    }
    if (nearest)
        return nearest;
    // An hour skipped by the change to daylight saving, which no clock shows.
    read.tm_isdst = -1;
    const std::time_t seconds = platform::localMakeTime(read);
    if (seconds == -1)
        return std::nullopt;
    return platform::Clock::from_time_t(seconds);
}

// False when the text is no reading.
bool rememberReading(const std::string &server, const std::string &text, std::int64_t tick)
{
    const auto moment = momentOf(text);
    if (!moment)
        return false;
    ReadingState &state = readingState();
    std::lock_guard lock(state.mutex);
    state.last = Reading{server, *moment, tick};
    state.failedServer.clear();
    state.failureSaid = false;
    return true;
}

void noteUnanswered(const std::string &server, std::int64_t tick)
{
    ReadingState &state = readingState();
    std::lock_guard lock(state.mutex);
    state.failedServer = server;
    state.failedTick = tick;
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
    // A server named by this machine's own name is served in this process, which a station program
    // has not registered (findClass raises 429 for a class it does not hold).
    try {
        platform::findClass("Keno.SiteClock");
    } catch (const platform::ComError &) {
        registerSiteClock();
    }
    const std::int64_t asked = platform::tickMs();
    try {
        const auto clock = platform::CreateObject("Keno.SiteClock", serverName);
        clock->setCallTimeout(kAskTimeout);
        const std::string reading = clock->call("Now", {}).text();
        if (rememberReading(serverName, reading, platform::tickMs()))
            return reading;
        noteUnanswered(serverName, asked);
        return reading;
    } catch (const platform::ComError &) {
        noteUnanswered(serverName, asked);
        throw;
    }
}

void setSiteServerSource(std::function<std::string()> server)
{
    ReadingState &state = readingState();
    std::lock_guard lock(state.mutex);
    state.server = std::move(server);
}

platform::TimePoint siteNow()
{
    ReadingState &state = readingState();
    std::function<std::string()> source;
    {
        std::lock_guard lock(state.mutex);
        source = state.server;
    }
    const std::string server = source ? source() : std::string();
    if (server.empty())
        return platform::now();
    const std::int64_t tick = platform::tickMs();
    std::optional<Reading> held;
    {
        std::lock_guard lock(state.mutex);
        if (state.last && state.last->server == server)
            held = state.last;
        if (held && tick - held->tick < kFreshMs)
            return carried(*held, tick);
        if (state.failedServer == server && tick - state.failedTick < kAskAgainAfterFailureMs)
            return held ? carried(*held, tick) : platform::now();
    }
    std::string failure;
    try {
        const std::string reading = siteDateTimeText(server);
        {
            std::lock_guard lock(state.mutex);
            if (state.last && state.last->server == server && state.last->tick >= tick)
                return carried(*state.last, platform::tickMs());
        }
        failure = "it read " + reading + ", which is no date and time";
    } catch (const platform::ComError &error) {
        failure = error.description();
    }
    std::lock_guard lock(state.mutex);
    if (!state.failureSaid) {
        state.failureSaid = true;
        syslog(LOG_WARNING, "drawhall: the server's clock could not be read, so this station stamps its rows by %s "
                            "until it can: %s",
               held ? "the server's last reading carried forward" : "its own clock", failure.c_str());
    }
    return held ? carried(*held, tick) : platform::now();
}

std::string siteNowText(const char *strftimePattern)
{
    const std::time_t seconds = platform::Clock::to_time_t(siteNow());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::strftime(text, sizeof text, strftimePattern, &local);
    return text;
}

void forgetSiteClockReading()
{
    ReadingState &state = readingState();
    std::lock_guard lock(state.mutex);
    state.last.reset();
    state.failedServer.clear();
    state.failureSaid = false;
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
