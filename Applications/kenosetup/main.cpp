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

#include <commandline/CommandLine.h>

#include <sodium.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

platform::CommandHelp help()
{
    platform::CommandHelp help;
    help.name = "kenosetup";
    help.summary = "sets up a keno site from nothing";
    help.usage = {"--home DIR [--location NAME] [--group NAME] [--schema FILE] [--component-port N] "
                  "[--component-host NAME]",
                  "--home DIR --dsn FILE [OPTION]...",
                  "--home DIR --server HOST [--port N] --database NAME --user NAME [OPTION]..."};
    help.description = {
        "Makes the site folder DIR (its folders, BallBoard.ini with a new site key, the data source), "
        "loads the schema and the rows a location needs before a station can run, makes this machine the "
        "location's master station and a first administrator, and prints the administrator's and the "
        "Admin Shell's passwords once: they are stored only as hashes.",
        "The first form keeps the site in an embedded SQLite file in DIR. The others set up a PostgreSQL "
        "site in an empty database, named by a data-source file or by the values to write one; the "
        "password comes from PGPASSWORD, since a command line is visible to every user of the machine. A "
        "folder that already holds a site is left as it is; a database that holds any table is refused. "
        "A set-up that fails leaves nothing behind."};
    help.options = {
        {"--home DIR", "the site folder to make (the stations' KENO_HOME)"},
        {"--location NAME", "the game location: 1 to 20 letters, digits, '-' or '_' (MAIN)"},
        {"--group NAME", "the station users' group: the site's folders are made 0750 for it"},
        {"--schema FILE", "the schema script to load (the one of the site's engine, from /usr/share/keno)"},
        {"--dsn FILE", "a PostgreSQL data-source file to copy into DIR/dsn/KENO.DSN"},
        {"--server HOST", "the PostgreSQL server"},
        {"--port N", "its port (libpq's default, 5432)"},
        {"--database NAME", "the empty database"},
        {"--user NAME", "the database account"},
        {"--component-port N", "the port the site's kenohost listens on ([Components] Port, 7470)"},
        {"--component-host NAME", "the host name or address the stations reach kenohost by, written into the "
                                  "station row it makes (ProdMTSServer; 127.0.0.1)"}};
    help.environment = {{"PGPASSWORD", "the database account's password, for --server"}};
    help.files = {
        {"DIR/BallBoard.ini", "the site's settings and key (0600)"},
        {"DIR/dsn/KENO.DSN", "the site database's data source (0600)"},
        {"/usr/share/keno/database/", "the schema scripts"}};
    help.exitStatus = {{"0", "the site is set up, or DIR already held one, which is left as it is"},
                       {"1", "the set-up failed and left nothing behind; the reason is on standard error"}};
    help.examples = {
        {"kenosetup --home ~/keno", "sets up an embedded SQLite site in ~/keno"},
        {"kenosetup --home /var/lib/keno --server db1 --database keno --user keno",
         "sets up a PostgreSQL site on the server db1 for the service, run as its account with the password "
         "in PGPASSWORD (sudo -u keno --preserve-env=PGPASSWORD)"}};
    return help;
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
    if (const auto end = platform::answerCommandLine(argc, argv, help()))
        return *end;
    const auto options = kenosetup::parseArguments(argc, argv);
    if (!options) { // no --home
        std::cerr << "kenosetup: --home names the site folder to make\n" << platform::usageText(help());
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
