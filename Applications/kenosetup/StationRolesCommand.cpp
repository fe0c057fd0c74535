/*
 * Turns the command line into one run over an existing site: it checks the folder, reads its data
 * source, has giveStationRoles do the work on one database connection, then commits and tells the
 * technician which files to copy. Failures inside the try block are thrown, so they meet in one
 * handler that prints the reason and returns 1.
 */
#include "StationRolesCommand.h"

#include "SetupError.h"
#include "SetupTrail.h"
#include "SiteDatabase.h"
#include "StationRoles.h"

#include <core/data/DataSource.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace kenosetup {

int stationRolesCommand(int argc, char **argv)
{
    // argv still holds the program's name and the command word: "kenosetup station-roles --home
    // DIR" gives argc 4, with DIR in argv[3].
    if (argc != 4 || std::string(argv[2]) != "--home") {
        std::cerr << "kenosetup: station-roles --home DIR\n";
        return 2;
    }
    const fs::path home = fs::absolute(argv[3]);
    // The site's own settings and data source: none of the caller's.
    setenv("KENO_HOME", home.c_str(), 1);
    unsetenv("KENO_DSN_DIR");
    try {
        const fs::path siteSource = home / "dsn" / "KENO.DSN";
        std::ifstream file(siteSource, std::ios::binary);
        // A data source that exists but can't be opened is refused just like a missing one, before
        // any connection is made.
        if (!fs::exists(home / "BallBoard.ini") || !file)
            throw SetupError("there is no keno site in " + home.string() + "; nothing was changed.");
        std::stringstream text;
        text << file.rdbuf();
        if (core::resolveDataSource("FILEDSN=" + siteSource.string()).dialect != core::Dialect::PostgreSQL) {
            std::cout << "The site in " << home.string() << " keeps its database in one file on this machine: it has "
                      << "no database roles, and its stations open that file with their user's own rights. Nothing "
                         "was changed.\n";
            // Having no roles to give counts as success, so the status is 0.
            return 0;
        }
        SiteDatabase db(siteSource);
        SetupTrail trail;
        const std::vector<fs::path> written = giveStationRoles(db, home, text.str(), trail);
        // The commit comes before keep(): if it throws, the trail is not kept and no success is
        // printed.
        db.commit();
        trail.keep();
        std::cout << "The stations' database roles of the site in " << home.string()
                  << " have their rights: each kind of station reads what its screens show and writes only its "
                     "own rows.\n";
        // The kind is read back from the path: DIR/dsn/stations/writer/KENO.DSN gives "writer".
        for (const fs::path &source : written)
            std::cout << "A new password is in " << source.string() << ": copy it into the dsn/ folder of each "
                      << source.parent_path().filename().string()
                      << " station as KENO.DSN (0600, the station user's), in place of the one there.\n";
        if (written.empty())
            std::cout << "Their data-source files in " << (home / "dsn" / "stations").string()
                      << " stand as they were.\n";
        return 0;
    } catch (const std::exception &error) { // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

} // namespace kenosetup
