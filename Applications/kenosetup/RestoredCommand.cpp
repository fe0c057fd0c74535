#include "Commands.h"

#include "RestoredSite.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace kenosetup {

namespace fs = std::filesystem;

// The site's database was brought back from a backup: its numbering is moved past the day's files.
int restoredCommand(int argc, char **argv)
{
    const auto arguments = certificateArguments(argc, argv, "--home");
    if (!arguments || !arguments->second.empty()) {
        std::cerr << "kenosetup: restored --home DIR\n";
        return 2;
    }
    const fs::path &home = arguments->first;
    if (!fs::exists(home / "BallBoard.ini")) {
        std::cerr << "kenosetup: no keno site is set up in " << home.string() << ".\n";
        return 1;
    }
    try {
        settleRestoredSite(home, std::cout);
        return 0;
    } catch (const std::exception &error) { // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

} // namespace kenosetup
