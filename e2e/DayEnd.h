#pragma once

// The end of a business day at a site under test, as its manager ends it from the game manager
// console: the day-end server in kenohost closes the day, archives the settled tickets when the
// site archives off site, and empties the transaction log into its archive; then the archive
// transfer program announces the archived day, as the site's own archive job runs it.
#include <filesystem>
#include <string>

namespace e2e {

// Who ends the day. Empty fields are looked up on the site: the location's master station and its
// most senior active person.
struct DayEndCaller {
    std::string location = "MAIN";
    std::string terminal;
    std::string managerLogId;
};

// Ends the business day through Purgewell.clsPurgewell created on hostName, in the console's order:
// EndOfDay, V2_CleanTickets (only when the location archives off site), the log-out of the station's
// person, CleanTrans. When the location archives off site, the archive transfer program's site step
// then runs on the site folder (Vaultkeeper loc). Returns "" when the day ended and was archived,
// else one line saying which step answered what.
std::string endTheDay(const std::string &hostName, const std::filesystem::path &siteFolder,
                      const DayEndCaller &caller = {});

// Makes a site archive off site as an installer sets it up: the location's OffSiteArchive on and its
// tickets archived at the first day end after their sale was closed out (DaysBeforeArchive 0), the
// archive folder's script the day end starts (it moves nothing off this machine), and the archive
// server's log database beside the site's data source (dsn/ARCHIVE.DSN, SQLite). Returns "" or what
// went wrong.
std::string archiveOffSite(const std::filesystem::path &siteFolder, const std::string &location = "MAIN");

} // namespace e2e
