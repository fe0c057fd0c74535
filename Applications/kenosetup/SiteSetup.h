#pragma once

#include "SiteSecrets.h"

namespace kenosetup {

struct Options;
class SetupTrail;

// The two roads to a site. Each makes the folders, the data-source file, the schema and the first
// rows of the site in options.home (an absolute path) and lists what it made in the trail; it
// throws SetupError, or the database's ComError, when the site cannot be made. The database is
// committed last, after BallBoard.ini is written.

// The embedded site: its database is a file in the site folder.
Secrets setUpSQLite(const Options &options, SetupTrail &trail);

// The site of several machines: an empty PostgreSQL database that a data-source file names.
Secrets setUpPostgreSQL(const Options &options, SetupTrail &trail);

} // namespace kenosetup
