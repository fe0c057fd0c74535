// kenosetup: sets up a keno site from nothing: the site folder (its folders, BallBoard.ini and the
// data source), the schema and the rows a location needs before any station can run (options,
// shift, engine state, VCR flags, desktop settings, lookup lists, this machine as the master
// station and a first administrator). The database is an embedded SQLite file in the site folder,
// or an empty PostgreSQL database that the machines of a larger site share. A folder that already
// holds a site is left as it is; a database that already holds one is refused.
//
//   kenosetup --home DIR [--location NAME] [--group NAME] [--schema FILE]
//             [--component-port N] [--component-host NAME]
//   kenosetup --home DIR --dsn FILE [...]          a PostgreSQL site in the database FILE names
//   kenosetup --home DIR --server HOST [--port N] --database NAME --user NAME [...]
//                                                  the same, writing the data-source file; the
//                                                  password comes from PGPASSWORD
// The component options say where the site's kenohost serves: the port it listens on and the host
// name the stations reach it by (127.0.0.1:7470 when not given).

#include "SetupOptions.h"
#include "SetupTrail.h"
#include "SiteSecrets.h"
#include "SiteSetup.h"

#include <sodium.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

void usage()
{
    std::cerr << "usage: kenosetup --home DIR [--location NAME] [--group NAME] [--schema FILE]\n"
                 "                 [--component-port N] [--component-host NAME]\n"
                 "         an embedded site: one SQLite file in DIR\n"
                 "       kenosetup --home DIR --dsn FILE [--location NAME] [--group NAME] [--schema FILE] [...]\n"
                 "       kenosetup --home DIR --server HOST [--port N] --database NAME --user NAME [...]\n"
                 "         a PostgreSQL site in an empty database, named by a data-source file or by the\n"
                 "         values to write one (the password, if any, from the environment variable\n"
                 "         PGPASSWORD: a command line is visible to every user of the machine)\n"
                 "       --component-port and --component-host: the port the site's kenohost listens on\n"
                 "         (7470) and the host name or address the stations reach it by (127.0.0.1)\n";
}

int setUp(kenosetup::Options options)
{
    options.home = fs::absolute(options.home);
    if (fs::exists(options.home / "BallBoard.ini")) {
        std::cout << "A keno site is already set up in " << options.home.string() << "; nothing was changed.\n";
        return 0;
    }
    // Everything below reads the site's own settings: none of the caller's.
    setenv("KENO_HOME", options.home.c_str(), 1);
    unsetenv("KENO_DSN_DIR");

    kenosetup::SetupTrail trail;
    const kenosetup::Secrets secrets =
        options.postgreSQL() ? kenosetup::setUpPostgreSQL(options, trail) : kenosetup::setUpSQLite(options, trail);
    trail.keep();

    std::cout << "Keno site set up in " << options.home.string() << " for location " << options.location << ".\n"
              << "\nFirst administrator: log id " << secrets.adminLogId << ", password "
              << secrets.adminPassword << "\n"
              << "Admin Shell password: " << secrets.shellPassword << "\n"
              << "These passwords are shown only this once and are stored only as hashes: note them now.\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const auto options = kenosetup::parseArguments(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    if (const auto fault = kenosetup::argumentFault(*options)) {
        std::cerr << "kenosetup: " << *fault << "\n";
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "kenosetup: the random number generator could not start.\n";
        return 1;
    }
    try {
        return setUp(*options);
    } catch (const std::exception &error) {   // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}
