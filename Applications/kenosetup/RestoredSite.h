#pragma once

#include <filesystem>
#include <ostream>

namespace kenosetup {

// After the site's database was brought back from a backup: moves each location's numbering past
// what its day's files show and writes, location by location, what the database lost for the
// manager to settle. The site's own settings and data source are read from home. Database
// failures raise ComError, each location's changes standing or falling whole.
void settleRestoredSite(const std::filesystem::path &home, std::ostream &out);

} // namespace kenosetup
