#include "RestoredSite.h"

#include <core/data/ADOUtility.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/RestoredDatabase.h>
#include <Inkroll/clsPrint.h>
#include <Winreckon/clsWinreckon.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kenosetup {

void settleRestoredSite(const std::filesystem::path &home, std::ostream &out)
{
    // Everything below reads the site's own settings: none of the caller's.
    setenv("KENO_HOME", home.c_str(), 1);
    unsetenv("KENO_DSN_DIR");
    // A game the database lost is verified again by the console's own pay calculation, which prints
    // its results into the day's file.
    winreckon::registerWinreckon();
    inkroll::registerInkroll();
    const std::unique_ptr<core::DatabaseConnection> connection =
        core::DatabaseConnection::open(core::resolveDataSource(core::ADOUtility().DSN()));
    std::vector<std::string> locations;
    const platform::Recordset rows = connection->query("select distinct GameLocation from keno_game_config order by 1");
    for (const auto &row : rows.rows())
        if (!row.at(0).isNull())
            locations.push_back(row.at(0).text());
    for (const std::string &location : locations) {
        const std::vector<std::string> lost = core::settleRestoredDatabase(*connection, location);
        if (lost.empty()) {
            out << "Location " << location << ": the database holds everything its day's files show; nothing was "
                << "changed.\n";
            continue;
        }
        out << "Location " << location << ": the database was older than its day's files and is moved past them. "
            << "For the manager to settle:\n";
        for (const std::string &line : lost)
            out << "  " << line << "\n";
    }
}

} // namespace kenosetup
