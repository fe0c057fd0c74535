#include "SiteClock.h"

#include <core/data/ADOUtility.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <syslog.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

namespace core {

namespace {

class SiteClock {
public:
    std::string Now() { return platform::localDateTimeText(ownSiteNow()); }
    // The reading and the minutes it is ahead of UTC, "YYYY-MM-DD HH:MM:SS -300": a station whose own
    // clock is far off cannot tell the two runs of the repeated hour apart from the reading alone.
    std::string Stamp()
    {
        const platform::TimePoint at = ownSiteNow();
        return platform::localDateTimeText(at) + " " + std::to_string(utcOffsetMinutes(at));
    }
};

std::mutex g_logMutex;
std::function<void(const std::string &)> g_log;

void siteClockLog(const std::string &line)
{
    std::function<void(const std::string &)> log;
    {
        std::lock_guard lock(g_logMutex);
        log = g_log;
    }
    if (log)
        log(line);
    else
        syslog(LOG_WARNING, "%s", line.c_str());
}

// A step back this large or less is carried: a game lasts minutes. A larger one is a clock that was
// wrong being set right (a machine started with a wrong date, a clock set by hand), whose wrong time
// the site's records should not go on carrying for hours; the day end refuses a clock behind its log
// until a manager confirms it.
constexpr std::chrono::hours kLongestStepCarried{1};

// This process's own clock as the site's (ownSiteNow): its last answer and when it was given on the
// steady clock; while this machine's clock is behind, the answer the half speed is counted from.
struct OwnClock {
    std::mutex mutex;
    std::optional<platform::TimePoint> last;
    std::int64_t lastTick = 0;
    std::uint64_t sources = 0; // the clock's sources it was given under
    bool behind = false;       // this machine's clock is behind: the answers go on at half speed from last
};

OwnClock &ownClock()
{
    static OwnClock clock;
    return clock;
}

std::string secondsText(std::chrono::milliseconds span)
{
    const long long ms = span.count();
    char text[32];
    if (ms < 10000)
        std::snprintf(text, sizeof text, "%lld.%lld seconds", ms / 1000, (ms % 1000) / 100);
    else
        std::snprintf(text, sizeof text, "%lld seconds", ms / 1000);
    return text;
}

// How long half speed takes to close a gap: twice the gap.
std::string catchUpText(std::chrono::milliseconds gap)
{
    const long long seconds = std::max<long long>(1, 2 * gap.count() / 1000);
    return seconds < 120 ? std::to_string(seconds) + " seconds" : std::to_string((seconds + 30) / 60) + " minutes";
}

// "This machine's clock stepped back 600 seconds: it reads ... where the site's clock had reached ...".
std::string stepText(std::chrono::milliseconds gap, platform::TimePoint wall, platform::TimePoint site)
{
    return "This machine's clock stepped back " + secondsText(gap) + ": it reads " + shownDateTime(wall) +
           " where the site's clock had reached " + shownDateTime(site);
}

std::string carriedLine(const std::string &found, platform::TimePoint site, std::chrono::milliseconds gap)
{
    const std::string siteText = shownDateTime(site);
    return found + ". So that no record is stamped before one made earlier, the site's clock goes on from " + siteText +
           " at half speed until this machine's clock reaches it, in about " + catchUpText(gap) + ".";
}

std::string followedLine(const std::string &found)
{
    return found + ". A step back of more than an hour is taken as a wrong clock set right: the site's clock follows "
                   "this machine's at once, so records made from now on may be stamped before earlier ones.";
}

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

// "YYYY-MM-DD HH:MM:SS".
constexpr std::size_t kReadingLength = 19;
// What a host answers for a member its class does not have.
constexpr long kNoSuchMember = 438;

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
    std::set<std::string> withoutStamp; // servers of an older release, which answer Now alone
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
// reads the same twice: the one nearer `near` is taken (by default this process's own clock).
std::optional<platform::TimePoint> momentOf(const std::string &reading,
                                            std::optional<platform::TimePoint> near = std::nullopt)
{
    const auto moments = momentsOf(reading);
    if (!moments)
        return std::nullopt;
    const platform::TimePoint own = near ? *near : platform::now();
    const auto fromOwn = [&own](platform::TimePoint at) { return at > own ? at - own : own - at; };
    return fromOwn(moments->latest) < fromOwn(moments->earliest) ? moments->latest : moments->earliest;
}

// False when the text is no reading.
bool rememberReading(const std::string &server, const std::string &text, std::optional<int> offsetMinutes,
                     std::int64_t tick)
{
    const auto moments = offsetMinutes ? momentsOf(text, offsetMinutes) : std::nullopt;
    const auto moment = moments ? std::optional(moments->earliest) : momentOf(text);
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

int utcOffsetMinutes(platform::TimePoint at)
{
    const std::time_t seconds = platform::Clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::optional<Moments> momentsOf(const std::string &reading, std::optional<int> offsetMinutes)
{
    std::tm read{};
    char rest = 0;
    if (std::sscanf(reading.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &read.tm_year, &read.tm_mon, &read.tm_mday,
                    &read.tm_hour, &read.tm_min, &read.tm_sec, &rest) != 6)
        return std::nullopt;
    read.tm_year -= 1900;
    read.tm_mon -= 1;
    if (offsetMinutes) {
        const platform::TimePoint moment =
            platform::Clock::from_time_t(timegm(&read)) - std::chrono::minutes(*offsetMinutes);
        return Moments{moment, moment};
    }
    std::optional<Moments> found;
    for (const int dst : {0, 1}) {
        std::tm at = read;
        at.tm_isdst = dst;
        const std::time_t seconds = platform::localMakeTime(at);
        // A reading taken in the wrong season comes back normalised to another hour.
        if (seconds == -1 || at.tm_hour != read.tm_hour || at.tm_mday != read.tm_mday)
            continue;
        const platform::TimePoint moment = platform::Clock::from_time_t(seconds);
        found = found ? Moments{std::min(found->earliest, moment), std::max(found->latest, moment)}
                      : Moments{moment, moment};
    }
    if (found)
        return found;
    // An hour skipped by the change to daylight saving, which no clock shows.
    read.tm_isdst = -1;
    const std::time_t seconds = platform::localMakeTime(read);
    if (seconds == -1)
        return std::nullopt;
    const platform::TimePoint moment = platform::Clock::from_time_t(seconds);
    return Moments{moment, moment};
}

std::string repeatedHourMark(const std::string &reading, std::optional<int> offsetMinutes)
{
    const auto moments = momentsOf(reading);
    if (!offsetMinutes || !moments || moments->earliest == moments->latest)
        return {};
    const int minutes = *offsetMinutes < 0 ? -*offsetMinutes : *offsetMinutes;
    char mark[24];
    std::snprintf(mark, sizeof mark, " (UTC%c%02d:%02d)", *offsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return mark;
}

std::string repeatedHourMark(const std::string &reading, const platform::Variant &offsetMinutes)
{
    return repeatedHourMark(reading, offsetMinutes.isNull()
                                         ? std::nullopt
                                         : std::optional<int>(static_cast<int>(offsetMinutes.integer())));
}

std::string shownDateTime(platform::TimePoint at)
{
    const std::string reading = platform::localDateTimeText(at);
    return reading + repeatedHourMark(reading, std::optional<int>(utcOffsetMinutes(at)));
}

platform::Variant stampOffset(const std::string &date, const std::string &time)
{
    return stampOffset(date + " " + time);
}

platform::Variant stampOffset(const std::string &dateTime)
{
    // The stamp was read from the site's clock a moment ago: the run of the repeated hour it names is
    // the site clock's, which goes on from its last answer when this machine's clock steps back.
    const auto moment = momentOf(dateTime, siteNow());
    if (!moment)
        return platform::Variant();
    return static_cast<long long>(utcOffsetMinutes(*moment));
}

platform::TimePoint ownSiteNow()
{
    OwnClock &own = ownClock();
    std::string line;
    platform::TimePoint answer;
    {
        // Read under the lock: a reading taken before another thread's answer would look like a step back.
        std::lock_guard lock(own.mutex);
        const platform::TimePoint wall = platform::now();
        const std::int64_t tick = platform::tickMs();
        const std::uint64_t sources = platform::sourceChanges();
        answer = wall;
        const bool kept = own.last && own.sources == sources;
        const auto elapsed = std::chrono::milliseconds(kept ? std::max<std::int64_t>(tick - own.lastTick, 0) : 0);
        if (kept && own.behind) {
            const platform::TimePoint carriedOn = *own.last + elapsed / 2;
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(carriedOn - wall);
            if (wall >= carriedOn) {
                line = "This machine's clock has reached the site's clock again at " + shownDateTime(wall) +
                       ": the site's clock follows it from now on.";
                own.behind = false;
            } else if (gap > kLongestStepCarried) {
                line = followedLine(stepText(gap, wall, carriedOn));
                own.behind = false;
            } else {
                answer = carriedOn;
            }
        } else if (kept && wall < *own.last) {
            // Until the step is seen the last answer is taken to have run on: the step came at some
            // moment since.
            const platform::TimePoint carriedOn = *own.last + elapsed;
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(carriedOn - wall);
            if (gap > kLongestStepCarried) {
                line = followedLine(stepText(gap, wall, carriedOn));
            } else {
                line = carriedLine(stepText(gap, wall, carriedOn), carriedOn, gap);
                own.behind = true;
                own.last = carriedOn; // from here the half speed is counted
                own.lastTick = tick;
                answer = carriedOn;
            }
        }
        if (!kept)
            own.behind = false;
        if (!own.behind) {
            own.last = answer;
            own.lastTick = tick;
        }
        own.sources = sources;
    }
    if (!line.empty())
        siteClockLog(line);
    return answer;
}

namespace {

// The moment a kept stamp names: the one its offset says, or without it the nearest this
// process's clock.
std::optional<platform::TimePoint> momentOf(const LogStamp &stamp)
{
    if (!stamp.offsetMinutes)
        return momentOf(stamp.reading);
    const auto moments = momentsOf(stamp.reading, stamp.offsetMinutes);
    return moments ? std::optional(moments->earliest) : std::nullopt;
}

} // namespace

void startSiteClockAfter(const LogStamp &newestStamp)
{
    const auto newest = momentOf(newestStamp);
    if (!newest)
        return;
    const platform::TimePoint wall = platform::now();
    if (*newest <= wall)
        return;
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(*newest - wall);
    const std::string found = "The site's newest record is stamped " + shownDateTime(*newest) + ", " +
                              secondsText(gap) + " ahead of this machine's clock, which reads " + shownDateTime(wall);
    if (gap > kLongestStepCarried) {
        siteClockLog(followedLine(found));
        return;
    }
    OwnClock &own = ownClock();
    {
        std::lock_guard lock(own.mutex);
        own.last = *newest;
        own.lastTick = platform::tickMs();
        own.sources = platform::sourceChanges();
        own.behind = true;
    }
    siteClockLog(carriedLine(found, *newest, gap));
}

LogStamp newestRecordStamp()
{
    ADOUtility ado;
    LogStamp newest = loggedStamp(ado, "1 = 1", {}, true);
    std::optional<platform::TimePoint> newestMoment = momentOf(newest);
    for (const auto &[column, offsetColumn] : {std::pair{"t_stamp_start", "t_stamp_start_offset"},
                                               std::pair{"t_stamp_finish", "t_stamp_finish_offset"}}) {
        // Only what reads as a stamp counts: a text that is not one says nothing of the clock.
        const std::string moment = utcDateTimeSql(ado.dialect(), column, offsetColumn);
        platform::Recordset rows = ado.OpenClientRecordSet(std::string("SELECT ") + column + ", " + offsetColumn +
                                                           " FROM keno_ball_draw WHERE " + moment + " IS NOT NULL "
                                                           "ORDER BY " + moment + " DESC LIMIT 1");
        if (rows.RecordCount() == 0)
            continue;
        rows.MoveFirst();
        const platform::Variant &offset = rows.field(std::size_t{1});
        const LogStamp game(rows.field(std::size_t{0}).text(),
                            offset.isNull() ? std::nullopt : std::optional<int>(static_cast<int>(offset.integer())));
        const auto gameMoment = momentOf(game);
        if (gameMoment && (!newestMoment || *gameMoment > *newestMoment)) {
            newest = game;
            newestMoment = gameMoment;
        }
    }
    return newest;
}

void setSiteClockLog(std::function<void(const std::string &line)> log)
{
    std::lock_guard lock(g_logMutex);
    g_log = std::move(log);
}

void registerSiteClock()
{
    platform::registerClass<SiteClock>("Keno.SiteClock", platform::TransactionAttribute::NotSupported)
        .member("Now", &SiteClock::Now)
        .member("Stamp", &SiteClock::Stamp);
}

std::string siteDateTimeText(const std::string &serverName)
{
    if (serverName.empty())
        return platform::localDateTimeText(ownSiteNow());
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
        ReadingState &state = readingState();
        bool withoutStamp = false;
        {
            std::lock_guard lock(state.mutex);
            withoutStamp = state.withoutStamp.count(serverName) > 0;
        }
        std::string reading;
        std::optional<int> offset;
        if (!withoutStamp) {
            try {
                // "YYYY-MM-DD HH:MM:SS", then the offset.
                const std::string stamp = clock->call("Stamp", {}).text();
                reading = stamp.substr(0, kReadingLength);
                int minutes = 0;
                char rest = 0;
                if (stamp.size() > kReadingLength &&
                    std::sscanf(stamp.c_str() + kReadingLength, " %d%c", &minutes, &rest) == 1)
                    offset = minutes;
            } catch (const platform::ComError &error) {
                if (error.number() != kNoSuchMember)
                    throw;
                std::lock_guard lock(state.mutex);
                state.withoutStamp.insert(serverName);
            }
        }
        if (reading.empty())
            reading = clock->call("Now", {}).text();
        if (rememberReading(serverName, reading, offset, platform::tickMs()))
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
        return ownSiteNow();
    const std::int64_t tick = platform::tickMs();
    std::optional<Reading> held;
    {
        std::lock_guard lock(state.mutex);
        if (state.last && state.last->server == server)
            held = state.last;
        if (held && tick - held->tick < kFreshMs)
            return carried(*held, tick);
        if (state.failedServer == server && tick - state.failedTick < kAskAgainAfterFailureMs)
            return held ? carried(*held, tick) : ownSiteNow();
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
    bool say = false;
    {
        std::lock_guard lock(state.mutex);
        say = !state.failureSaid;
        state.failureSaid = true;
    }
    if (say)
        siteClockLog(std::string("drawhall: the server's clock could not be read, so this station stamps its rows "
                                 "by ") +
                     (held ? "the server's last reading carried forward" : "its own clock") + " until it can: " +
                     failure);
    return held ? carried(*held, tick) : ownSiteNow();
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

SiteStamp siteStamp()
{
    const std::time_t seconds = platform::Clock::to_time_t(siteNow());
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[16];
    char time[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return {date, time, static_cast<int>(local.tm_gmtoff / 60)};
}

std::string momentStampText(const std::string &serverName, const std::string &what)
{
    std::string failure;
    try {
        const std::string reading = siteDateTimeText(serverName);
        if (momentOf(reading))
            return reading;
        failure = "it read " + reading + ", which is no date and time";
    } catch (const platform::ComError &error) {
        failure = error.description();
    }
    bool held = false;
    {
        ReadingState &state = readingState();
        std::lock_guard lock(state.mutex);
        held = state.last && state.last->server == serverName;
    }
    const std::string stamp = siteStamp().dateTime();
    siteClockLog("drawhall: " + what + " is stamped " + stamp + " by " +
                 (held ? "the server's last reading carried forward on this station's steady clock"
                       : "this station's own clock, which has not read the server's yet") +
                 ", because the server's clock could not be read: " + failure);
    return stamp;
}

void forgetSiteClockReading()
{
    {
        ReadingState &state = readingState();
        std::lock_guard lock(state.mutex);
        state.last.reset();
        state.failedServer.clear();
        state.failureSaid = false;
        state.withoutStamp.clear();
    }
    OwnClock &own = ownClock();
    std::lock_guard lock(own.mutex);
    own.last.reset();
    own.behind = false;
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
