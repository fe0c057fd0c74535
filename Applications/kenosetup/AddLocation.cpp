#include "AddLocation.h"

#include "FirstRows.h"
#include "SetupError.h"
#include "SetupTrail.h"
#include "SiteCertificateFiles.h"
#include "SiteDatabase.h"

#include <core/LocationFiles.h>
#include <core/SYSGetComputerName.h>
#include <core/StationAddress.h>

#include <vb/Conversions.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

// The tables that hold a location's own rows: a name with rows in any of them is taken, whatever
// keno_game_config says, since a second set would leave doubled rows for the location's readers.
constexpr const char *kLocationTables[] = {"keno_game_config", "keno_shift", "KENO_BDRAWPARAM2", "keno_vcr",
                                           "keno_terminal_config", "keno_writer"};

void refuseTakenName(SiteDatabase &db, const std::string &location)
{
    for (const char *table : kLocationTables)
        if (db.query(std::string("SELECT count(*) FROM ") + table + " WHERE trim(GameLocation) = ?", {location})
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
    // SQLite's transaction takes the database's write lock with its first write and refuses the
    // later writer.
    if (db.dialect() == core::Dialect::PostgreSQL)
        db.exec("LOCK TABLE keno_game_config IN SHARE ROW EXCLUSIVE MODE");
    refuseTakenName(db, options.location);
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
