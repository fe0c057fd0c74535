#include "SiteLacks.h"

#include "SiteDatabase.h"
#include "StationRoles.h"

#include <commandline/CommandLine.h>
#include <component/SiteCertificates.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/RestoredDatabase.h>
#include <core/rules/ServerLogOn.h>
#include <core/security/StationCertificates.h>

#include <vb/Conversions.h>

#include <charconv>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

std::optional<std::string> fileText(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string isoDate(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// "ended on DATE" or "ends on DATE", when the certificate ends within the warning days; none else.
std::optional<std::string> nearItsEnd(const platform::CertificateState &state, std::chrono::system_clock::time_point now)
{
    if (state.notAfter <= now)
        return "ended on " + isoDate(state.notAfter);
    if (state.notAfter - now < std::chrono::hours(24 * platform::kCertificateWarningDays))
        return "ends on " + isoDate(state.notAfter);
    return std::nullopt;
}

void hostCertificateLacks(const fs::path &home, std::chrono::system_clock::time_point now,
                          std::vector<std::string> &lines)
{
    const std::string renew = ": kenosetup renew-certificate --home " + home.string() + ", then restart kenohost.";
    const fs::path certificate = home / platform::kHostCertificateFile;
    const auto certificateText = fileText(certificate);
    const auto keyText = fileText(home / platform::kHostKeyFile);
    const auto state = certificateText && keyText ? platform::readCertificateState(*certificateText, *keyText)
                                                  : std::nullopt;
    if (!state) {
        lines.push_back("kenohost's certificate " + certificate.string() + " or its key cannot be read" + renew);
        return;
    }
    if (const auto end = nearItsEnd(*state, now))
        lines.push_back("kenohost's certificate " + certificate.string() + " " + *end +
                        ": the stations refuse the host from then on" + renew);
    if (!state->clientUse)
        lines.push_back("kenohost's certificate " + certificate.string() + " was made for serving alone, and the "
                        "host calls the other site servers with it" + renew);
}

// The station that runs in this folder: its certificate and key beside BallBoard.ini.
void ownCertificateLacks(const fs::path &home, std::chrono::system_clock::time_point now,
                         std::vector<std::string> &lines)
{
    const std::string issue = ": on the server, kenosetup station-certificate --home SITE-FOLDER --station N (N "
                              "the station's Terminal Number), and copy the station.pem and station.key it makes "
                              "into " + home.string() + ".";
    const auto certificateText = fileText(home / platform::kStationCertificateFile);
    const auto keyText = fileText(home / platform::kStationKeyFile);
    if (!certificateText || !keyText) {
        lines.push_back("the station of " + home.string() + " has no certificate of its own (" +
                        platform::kStationCertificateFile + " and " + platform::kStationKeyFile +
                        "): kenohost refuses every call it makes" + issue);
        return;
    }
    const auto state = platform::readCertificateState(*certificateText, *keyText);
    if (!state || !state->keyMatches)
        lines.push_back("the station certificate " + (home / platform::kStationCertificateFile).string() +
                        " cannot be read, or is not its key's" + issue);
    else if (const auto end = nearItsEnd(*state, now))
        lines.push_back("the station certificate " + (home / platform::kStationCertificateFile).string() + " " +
                        *end + ": kenohost refuses the station from then on" + issue);
}

void stationTableLacks(const fs::path &home, SiteDatabase &db, std::vector<std::string> &lines)
{
    const auto table = core::readStationCertificates(home / core::kStationCertificatesFile);
    std::map<long, std::string> stations; // each station row's number, with its locations
    const platform::Recordset rows =
        db.query("SELECT TerminalNum, GameLocation FROM keno_terminal_config ORDER BY TerminalNum, GameLocation");
    for (const auto &row : rows.rows()) {
        const long station = vb::CLng(row.at(0));
        std::string &locations = stations[station];
        locations += (locations.empty() ? "" : ", ") + vb::Trim(vb::CStr(row.at(1)));
    }
    for (const auto &[station, locations] : stations)
        if (!table.count(station))
            lines.push_back("station " + std::to_string(station) + " (" + locations +
                            ") has no certificate of the site: kenohost refuses every call it makes. Issue it: "
                            "kenosetup station-certificate --home " + home.string() + " --station " +
                            std::to_string(station) + ", and copy the station.pem and station.key it makes into "
                            "the station's folder.");
}

// A log id as one text however it was typed ("030" and "30" are one account), as kenohost keeps it.
std::string canonicalLogId(const std::string &id)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    return id.empty() || error != std::errc() || end != id.data() + id.size() ? id : std::to_string(value);
}

// The writers kenohost holds logged on, as its sessions file keeps them (kenohost's PeopleSessions:
// "V version" first, then "W station logid level location" a writer's): a file another version
// wrote is taken by no host of this one.
std::set<std::pair<long, std::string>> checkedWriters(const fs::path &file)
{
    std::set<std::pair<long, std::string>> writers;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line) || line != "V " + platform::programVersion())
        return writers;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        long station = 0;
        std::string logId;
        if (fields >> kind >> station >> logId && kind == "W")
            writers.insert({station, canonicalLogId(logId)});
    }
    return writers;
}

void sessionLacks(const fs::path &home, SiteDatabase &db, std::vector<std::string> &lines)
{
    const auto checked = checkedWriters(home / core::kPeopleSessionsFile);
    const platform::Recordset loggedOn = db.query(
        "SELECT TerminalNum, LogId, GameLocation FROM keno_writer WHERE TerminalNum <> 0 ORDER BY TerminalNum, LogId");
    for (const auto &row : loggedOn.rows()) {
        const long station = vb::CLng(row.at(0));
        const std::string logId = canonicalLogId(vb::Trim(vb::CStr(row.at(1))));
        if (checked.count({station, logId}))
            continue;
        lines.push_back("writer " + logId + " is logged on at station " + std::to_string(station) + " (" +
                        vb::Trim(vb::CStr(row.at(2))) + ") in the database, but kenohost has not checked that "
                        "log-on (it was made before this version ran): the writer's calls are refused until the "
                        "writer logs off and on again at station " + std::to_string(station) + ".");
    }
}

// Each location whose database is behind its day's files (restored from a backup, or a standby
// promoted without the primary's last moments): kenohost refuses its money calls until the restore
// command has run. Read only: nothing is noted.
void databaseBehindLacks(const fs::path &home, std::vector<std::string> &lines)
{
    const std::unique_ptr<core::DatabaseConnection> connection =
        core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + (home / "dsn" / "KENO.DSN").string()));
    const platform::Recordset locations =
        connection->query("select distinct GameLocation from keno_game_config order by 1");
    for (const auto &row : locations.rows()) {
        if (row.at(0).isNull())
            continue;
        const core::DayFilesAndDatabase found = core::compareLineByLine(*connection, row.at(0).text());
        if (found.databaseOlder())
            lines.push_back(found.refusal());
    }
}

} // namespace

std::vector<std::string> siteLacks(const fs::path &home, std::chrono::system_clock::time_point now)
{
    std::vector<std::string> lines;
    // The server's folder holds the host's certificate and the authority's key; a station PC's only
    // the authority's certificate.
    const bool server = fs::exists(home / platform::kHostCertificateFile) ||
                        fs::exists(home / platform::kSiteAuthorityKeyFile);
    if (!server) {
        ownCertificateLacks(home, now, lines);
        return lines;
    }
    hostCertificateLacks(home, now, lines);
    SiteDatabase db(home / "dsn" / "KENO.DSN");
    // An embedded site's master station runs in the server's folder; a PostgreSQL server's folder
    // keeps the master station's files only for their copy to its own.
    if (db.dialect() != core::Dialect::PostgreSQL)
        ownCertificateLacks(home, now, lines);
    stationTableLacks(home, db, lines);
    if (db.dialect() == core::Dialect::PostgreSQL)
        for (std::string &line : stationRoleLacks(db, home))
            lines.push_back(std::move(line));
    sessionLacks(home, db, lines);
    databaseBehindLacks(home, lines);
    return lines;
}

} // namespace kenosetup
