/*
 * Joins the day-file naming to the database by handing it the configured locations as a callback.
 */
#include "LocationDayFile.h"

#include <core/data/ADOUtility.h>
#include "LocationFiles.h"

#include <vb/Conversions.h>

#include <vector>

namespace core {

std::vector<std::string> siteLocations(ADOUtility &ado, Connection *connection)
{
    std::vector<std::string> locations;
    const platform::Recordset rows = ado.OpenClientRecordSet("select GameLocation from keno_game_config", connection);
    // Null locations are skipped; an empty list lets locationDayFile keep an earlier-named file.
    for (const auto &row : rows.rows())
        if (!row.at(0).isNull())
            locations.push_back(vb::CStr(row.at(0)));
    return locations;
}

std::string siteLocationDayFile(ADOUtility &ado, const std::string &folder, const std::string &location, long long day,
                                Connection *connection)
{
    // MAIN's day 15 is MAIN15 under both namings, so nothing is queried; A1's queries only when
    // A115.txt stands without A1~15.txt.
    return locationDayFile(folder, location, day, [&] { return siteLocations(ado, connection); });
}

} // namespace core
