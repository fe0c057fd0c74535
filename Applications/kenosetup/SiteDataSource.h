#pragma once

#include <filesystem>
#include <string>

namespace kenosetup {

struct Options;
class SetupTrail;

// The data-source file of an embedded site: the SQLite database at the path given.
std::string dsnText(const std::filesystem::path &database);

// The data-source file of a PostgreSQL site from the values on the command line; the password, if
// any, from the environment variable PGPASSWORD. Throws SetupError for a password the file cannot hold.
std::string postgreSQLDsnText(const Options &options);

// A site's data-source file, however its name is cased, found in the dsn/ folder: the one an
// unfinished set-up of ours left behind (the same text) is written again; any other names a
// database someone set up, another site say, and must not be replaced.
void refuseForeignDataSource(const std::filesystem::path &home, const std::string &text);

// Writes the site's dsn/KENO.DSN, replacing one that an unfinished set-up left behind.
void writeDataSource(const std::filesystem::path &home, const std::string &text, SetupTrail &trail);

} // namespace kenosetup
