#pragma once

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
std::string siteDateTimeText(const std::string &serverName);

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
