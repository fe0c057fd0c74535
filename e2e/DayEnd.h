#pragma once

// The end of a business day at a site under test, as its manager ends it from the game manager
// console: the day-end server in kenohost closes the day, archives the settled tickets when the
// site archives off site, and empties the transaction log into its archive; then the archive
// transfer program announces the archived day, as the site's own archive job runs it.
#include <filesystem>
#include <string>

namespace e2e {

// Who ends the day. Empty fields but the password are looked up on the site: the location's master
// station and its most senior active person. The password is that person's: the day end is the game
// manager console's, which the manager opens with it.
struct DayEndCaller {
    std::string location = "MAIN";
    std::string terminal;
    std::string managerLogId;
    std::string managerPassword;
    // Whether the manager answers Yes to emptying the transaction log; with No the day end stops
    // after EndOfDay: the log, the people logged on and the tickets stay as they are.
    bool emptyTheLog = true;
};

// Ends the business day at the master station (this process, which shows the master's certificate)
// as its manager ends it: the manager opens the game manager console there through kenohost (the
// host checks the password and keeps the console's grant), then Purgewell.clsPurgewell created on
// hostName runs the console's order: EndOfDay (the day end stops there when the manager keeps the
// log), V2_CleanTickets (only when the location archives off
// site), the day's log-out of the location's people through the host, CleanTrans; then the console
// is closed. When the location archives off site, the archive transfer program's site step then runs
// on the site folder (Vaultkeeper loc). Returns "" when the day ended and was archived, else one
// line saying which step answered what.
std::string endTheDay(const std::string &hostName, const std::filesystem::path &siteFolder,
                      const DayEndCaller &caller = {});

// Makes a site archive off site as an installer sets it up: the location's OffSiteArchive on and its
// tickets archived at the first day end after their sale was closed out (DaysBeforeArchive 0), the
// archive folder's script the day end starts (it moves nothing off this machine), and the archive
// server's log database beside the site's data source (dsn/ARCHIVE.DSN, SQLite). Returns "" or what
// went wrong.
std::string archiveOffSite(const std::filesystem::path &siteFolder, const std::string &location = "MAIN");

} // namespace e2e
