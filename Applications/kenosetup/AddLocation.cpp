#include "AddLocation.h"

#include "FirstRows.h"
#include "SetupError.h"
#include "SetupTrail.h"
#include "SiteCertificateFiles.h"
#include "SiteDatabase.h"

#include <core/rules/LocationFiles.h>
#include <core/SYSGetComputerName.h>
#include <core/modINIRdWr.h>
#include <core/StationAddress.h>

#include <vb/Conversions.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

// How long an addition waits for another one, or another writer of an embedded site, to finish.
constexpr int kLockWaitSeconds = 120;

// The tables that hold a location's own rows: a name with rows in any of them is taken, whatever
// keno_game_config says, since a second set would leave doubled rows for the location's readers.
constexpr const char *kLocationTables[] = {"keno_game_config", "keno_shift", "KENO_BDRAWPARAM2", "keno_vcr",
                                           "keno_terminal_config", "keno_writer"};

void refuseTakenName(SiteDatabase &db, const std::string &location)
{
    for (const char *table : kLocationTables)
        if (db.query(std::string("SELECT count(*) FROM ") + table + " WHERE upper(trim(GameLocation)) = ?", {location})
                .field(std::size_t{0})
                .integer()
            > 0)
            throw SetupError("the location " + location + " is already set up at this site (" + table
                             + " holds its rows); nothing was changed.");
    for (platform::Recordset rows = db.query("SELECT DISTINCT GameLocation FROM keno_game_config"); !rows.eof();
         rows.MoveNext()) {
        const std::string other = vb::CStr(rows.field(std::size_t{0}));
        if (core::locationFilesMeet(location, other))
            throw SetupError("the files of location " + location + " would be those of location '" + other
                             + "'; nothing was changed.");
    }
}

// A day's file that stands keeps its name: a location one of whose days would be written to it (a day
// of a location whose name ran into its numbers before they were parted, HALL1's HALL11.txt for HALL's
// day 11) would mix its lines into another's day.
void refuseStandingDayFiles(const fs::path &home, const std::string &location)
{
    const fs::path folder =
        home / core::ReadIniValue((home / "BallBoard.ini").string(), "General", "TranslogPath", "translog/");
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().stem().string();
        if (entry->path().extension() == ".txt"
            && (core::isLocationDayName(name, location) || core::isEarlierLocationDayName(name, location)))
            throw SetupError("the day's file " + entry->path().string() + " stands, and a day of location " + location
                             + " would be written to it; nothing was changed.");
    }
}

// Stations find their row by their address (or their host name): a second row of either would
// leave both stations without one.
void refuseTakenStation(SiteDatabase &db, const LocationOptions &options)
{
    platform::Recordset byAddress = db.query(
        "SELECT TerminalNum, GameLocation FROM keno_terminal_config WHERE IPAddress = ?", {options.stationAddress});
    if (!byAddress.eof())
        throw SetupError("the address " + options.stationAddress + " is already station "
                         + vb::CStr(byAddress.field(std::size_t{0})) + "'s, of location "
                         + vb::Trim(vb::CStr(byAddress.field(std::size_t{1})))
                         + "; name the new location's master station with --station-address. Nothing was changed.");
    if (options.stationHost.empty())
        return;
    platform::Recordset byHost =
        db.query("SELECT TerminalNum, GameLocation FROM keno_terminal_config WHERE lower(HostName) = lower(?)",
                 {options.stationHost});
    if (!byHost.eof())
        throw SetupError("the host name " + options.stationHost + " is already station "
                         + vb::CStr(byHost.field(std::size_t{0})) + "'s, of location "
                         + vb::Trim(vb::CStr(byHost.field(std::size_t{1})))
                         + "; name the new location's master station with --station-host. Nothing was changed.");
}

} // namespace

Secrets addLocation(const LocationOptions &given)
{
    if (!fs::exists(given.home / "BallBoard.ini"))
        throw SetupError(given.home.string() + " holds no keno site; set one up with kenosetup --home first.");
    // Everything below reads the site's own settings: none of the caller's.
    setenv("KENO_HOME", given.home.c_str(), 1);
    unsetenv("KENO_DSN_DIR");

    LocationOptions options = given;
    if (options.stationAddress.empty()) {
        options.stationAddress = core::stationAddress();
        if (options.stationHost.empty())
            options.stationHost = core::GetMachineName();
    }

    SiteDatabase db(options.home / "dsn" / "KENO.DSN");
    // Two additions at once must not both find the name free: the second waits for the first.
    // SQLite's transaction takes the database's write lock at its first write, and one that read
    // first is refused the lock at once ("database is locked") when another took it meanwhile: a
    // write that changes nothing takes it before the reading. An addition holds the lock for
    // seconds (it hashes the administrator's password), so the wait is longer than a station's.
    if (db.dialect() == core::Dialect::PostgreSQL) {
        db.exec("LOCK TABLE keno_game_config IN SHARE ROW EXCLUSIVE MODE");
    } else {
        db.query("PRAGMA busy_timeout = " + std::to_string(kLockWaitSeconds * 1000));
        try {
            db.exec("UPDATE keno_game_config SET GameLocation = GameLocation WHERE 0 = 1");
        } catch (const SetupError &error) {
            throw SetupError("another program held the site's database for " + std::to_string(kLockWaitSeconds)
                             + " seconds (another kenosetup, or a station in a long change); run add-location again "
                               "once it is done. Nothing was changed. (" + error.what() + ")");
        }
    }
    refuseTakenName(db, options.location);
    refuseStandingDayFiles(options.home, options.location);
    refuseTakenStation(db, options);

    // The new master station reaches kenohost where the site's first master station does.
    platform::Recordset master = db.query("SELECT ProdMTSServer, DevMTSServer FROM keno_terminal_config WHERE "
                                          "TerminalType = 'M' ORDER BY TerminalNum LIMIT 1");
    if (master.eof())
        throw SetupError("the site has no master station to take kenohost's address from; nothing was changed.");
    const std::string componentServer = vb::Trim(vb::CStr(master.field(std::size_t{0})));

    Secrets secrets =
        seedLocationRows(db, options.location, {options.stationAddress, options.stationHost, componentServer});
    seedDemoSales(db, options.location);
    // Its master station's certificate, issued before the rows are committed: a site whose authority
    // cannot issue one gets no location that no station could work.
    SetupTrail trail;
    issueStationCertificate(options.home, static_cast<long>(secrets.masterTerminal),
                            stationCertificateFolder(options.home, static_cast<long>(secrets.masterTerminal)), trail);
    db.commit();
    trail.keep();
    return secrets;
}

} // namespace kenosetup
