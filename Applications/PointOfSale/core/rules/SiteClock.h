#pragma once

#include <core/rules/StampOffset.h>

#include <clock/Clock.h>
#include <component/Variant.h>

#include <functional>
#include <optional>
#include <string>

namespace core {

// A site keeps one clock, its server's (the component host's): the rows a station writes are
// stamped by it, as the server's own are, so a station whose clock is off puts nothing out of
// order with the server's rows.

// Serves the clock as "Keno.SiteClock", member Now: "YYYY-MM-DD HH:MM:SS" of the serving process.
void registerSiteClock();

// The site clock's reading, "YYYY-MM-DD HH:MM:SS": the server's when the station names one (its
// g_strMTSServer), this process's own otherwise. A server that cannot be asked raises its ComError.
// A server's reading is the one siteNow goes on from.
std::string siteDateTimeText(const std::string &serverName);

// The server whose clock stamps this process's rows, asked at each stamp: a station sets it once at
// its start (its g_strMTSServer, which a switch of environment changes). Unset or naming none: this
// process's own clock, as on the server itself.
void setSiteServerSource(std::function<std::string()> server);

// The site's clock as this process reads it, for the rows and lines it stamps. A station that names
// its server asks the server, at most once a second, and carries the last reading forward on the
// steady clock between the questions and while the server cannot be asked (said once in the system
// log, and asked again a minute later); a station that never reached its server, and the server
// itself, read their own clock. So a station's records carry the server's time, and a step of the
// station's own clock moves none of them.
platform::TimePoint siteNow();
std::string siteNowText(const char *strftimePattern); // siteNow() in local time, e.g. "%Y-%m-%d"

// One reading of the site's clock as the rows keep it: "YYYY-MM-DD" and "HH:MM:SS" of the same
// moment, and how many minutes the local time was ahead of UTC then (negative west of Greenwich).
// A date and a time read apart can straddle midnight and name a moment that never was; the hour the
// change back from daylight saving repeats reads the same twice, and the offset tells which.
struct SiteStamp {
    std::string date;
    std::string time;
    int offsetMinutes = 0;
    std::string dateTime() const { return date + " " + time; }
};
SiteStamp siteStamp();

// Minutes this machine's local time is ahead of UTC at a moment.
int utcOffsetMinutes(platform::TimePoint at);

// The moments a local "YYYY-MM-DD HH:MM:SS" reading may name: two an hour apart in the hour the
// change back from daylight saving repeats, one otherwise (an hour the change to it skips is read
// as the C library reads it). Kept with its offset, a reading names one moment. None when the text
// is no reading.
struct Moments {
    platform::TimePoint earliest;
    platform::TimePoint latest;
};
std::optional<Moments> momentsOf(const std::string &reading, std::optional<int> offsetMinutes = std::nullopt);

// What a time shown to people (reports, logs) adds to tell the two runs of the hour the change back
// from daylight saving repeats: " (UTC-05:00)" where the "YYYY-MM-DD HH:MM:SS" reading names two
// moments and its offset is known, nothing otherwise.
std::string repeatedHourMark(const std::string &reading, std::optional<int> offsetMinutes);
std::string repeatedHourMark(const std::string &reading, const platform::Variant &offsetMinutes); // null: none
// A moment's local "YYYY-MM-DD HH:MM:SS" with that mark, as the site clock's lines show it.
std::string shownDateTime(platform::TimePoint at);

// The offset a row keeps beside a stamp it was given as a date and a time (by a caller, or read a
// moment ago): that of the moment the reading names nearest the site's clock (siteNow), which in the
// repeated hour is the one the site's clock just lived, whatever this machine's clock did. Null when
// the date and time are no reading.
platform::Variant stampOffset(const std::string &date, const std::string &time);
platform::Variant stampOffset(const std::string &dateTime); // "YYYY-MM-DD HH:MM:SS"

// The site's clock where this process keeps it (the server, or a station that cannot reach its
// server): this machine's clock, except that it never answers earlier than it answered before, so
// that no record of a game is stamped before one made earlier. When this machine's clock steps back
// (an NTP step, a hand set right) the answers go on from the last one at half speed until the
// machine's clock reaches them, and the log says so; a step back of more than an hour is a wrong
// clock set right, which the site's clock follows at once, said in the log too.
platform::TimePoint ownSiteNow();

// Kenohost at its start: the site's clock answers no earlier than the newest record of the site's
// open days (the day's log, the games' starts and finishes), by the rule above, so that a restart
// after this machine's clock stepped back stamps nothing of a game before its earlier records.
// newestRecordStamp reads that record's stamp from the site database, the newest by the moment each
// names (a record of the hour the change back from daylight saving repeats by its offset); empty
// when it holds none. A stamp without its offset (an older release's) names the moment nearest this
// machine's clock.
void startSiteClockAfter(const LogStamp &newest);
LogStamp newestRecordStamp();

// A stamp of a moment that matters on its own (the stop of a game's sale): the server's clock asked
// now. When it cannot be asked, siteNow's reading, with one line in the log saying what was stamped
// by which clock and why.
std::string momentStampText(const std::string &serverName, const std::string &what);

// Where the site clock's lines go: the system log unless set (kenohost adds its standard error; a
// test keeps them). Empty: the system log again.
void setSiteClockLog(std::function<void(const std::string &line)> log);

// Forgets the server's last reading and this process's last answer (a test that moves the clocks
// starts afresh).
void forgetSiteClockReading();

// Seconds from one "YYYY-MM-DD HH:MM:SS" reading to another (later minus earlier); none when either
// is no such reading.
std::optional<long long> secondsBetween(const std::string &earlier, const std::string &later);

// How far apart a station's clock and the server's may be before the station says so, in seconds:
// [General] ClockSkewSeconds of BallBoard.ini, 5 when absent or not a positive number.
int clockSkewToleranceSeconds();

// What a station says of its clock against the server's: nothing while they agree within the
// tolerance, else "This station's clock is 300 seconds behind the server's." (or "ahead of").
std::optional<std::string> stationClockSkew(const std::string &station, const std::string &server, int toleranceSeconds);

} // namespace core
