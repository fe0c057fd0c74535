#pragma once

// The file a location's day is kept in, as the site's configured locations decide it: the one
// routine by which the log printer writes a day's lines and the day end, the reprint of missing
// results and a reader of the day's printed numbers find them.
#include <string>
#include <vector>

namespace core {

class ADOUtility;
class Connection;

// The site's locations, as keno_game_config names them, read on the connection if one is given.
std::vector<std::string> siteLocations(ADOUtility &ado, Connection *connection = nullptr);

// The path without its ending (see locationDayFile in LocationFiles.h); the site's locations are
// read from keno_game_config only where a file of the earlier naming stands, on the connection if
// one is given.
std::string siteLocationDayFile(ADOUtility &ado, const std::string &folder, const std::string &location, long long day,
                                Connection *connection = nullptr);

} // namespace core
