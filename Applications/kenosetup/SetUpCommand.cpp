/*
 * Runs a new set-up from the command line to the printed passwords. Arguments are parsed and
 * checked and the random number generator is started before setUp touches the site folder. setUp
 * then points the environment at that folder, lets the PostgreSQL or SQLite routine build the
 * site, and prints the administrator's log id and both passwords. The exit status is 2 for bad
 * arguments, 1 for a failure, and 0 for a finished set-up or a folder that already holds a site.
 */
#include "Commands.h"

#include "SetupError.h"
#include "SetupOptions.h"
#include "SetupTrail.h"
#include "SiteSecrets.h"
#include "SiteSetup.h"

#include <sodium.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

namespace kenosetup {

namespace fs = std::filesystem;

namespace {

int setUp(Options options)
{
    options.home = fs::absolute(options.home);
    if (fs::exists(options.home / "BallBoard.ini")) {
        std::cout << "A keno site is already set up in " << options.home.string() << "; nothing was changed.\n";
        return 0;
    }
    // Everything below reads the site's own settings: none of the caller's.
    setenv("KENO_HOME", options.home.c_str(), 1);
    unsetenv("KENO_DSN_DIR");

    // Declared before the set-up routine runs: if that throws, the trail's destructor takes back
    // what was listed. Once keep has emptied the list, the destructor removes nothing.
    SetupTrail trail;
    const Secrets secrets =
        options.postgreSQL() ? setUpPostgreSQL(options, trail) : setUpSQLite(options, trail);
    trail.keep();

    std::cout << "Keno site set up in " << options.home.string() << " for location " << options.location << ".\n"
              << "\nFirst administrator: log id " << secrets.adminLogId << ", password "
              << secrets.adminPassword << "\n"
              << "Admin Shell password: " << secrets.shellPassword << "\n"
              << "These passwords are shown only this once and are stored only as hashes: note them now.\n";
    if (!options.postgreSQL())
        std::cout << "\nThe site's database is the SQLite file in " << options.home.string()
                  << ": every program of the site, a station's too, opens it with its user's own rights and may "
                     "read and change every table, the password hashes included. A site whose stations must not "
                     "is set up on PostgreSQL (see the site guide).\n";
    return 0;
}

} // namespace

// A new site: the command line without a word of its own.
int setUpCommand(int argc, char **argv)
{
    const auto options = parseArguments(argc, argv);
    if (!options) { // no --home
        std::cerr << "kenosetup: --home names the site folder to make\n" << platform::usageText(commandHelp());
        return 2;
    }
    if (const auto fault = argumentFault(*options)) {
        std::cerr << "kenosetup: " << *fault << "\n";
        return 2;
    }
    // sodium_init returns 1 when the library was already started, so only a negative result is a
    // failure.
    if (sodium_init() < 0) {
        std::cerr << "kenosetup: the random number generator could not start.\n";
        return 1;
    }
    // Catching here also makes sure the stack is unwound, so the trail in setUp has done its
    // removals before the message is printed.
    try {
        return setUp(*options);
    } catch (const std::exception &error) {   // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

} // namespace kenosetup
