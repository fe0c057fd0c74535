#include "Commands.h"

#include "SiteCheck.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

namespace kenosetup {

namespace fs = std::filesystem;

// What a site set up by an earlier version holds that today's set-up would make otherwise.
int checkCommand(int argc, char **argv)
{
    if (argc != 4 || std::string(argv[2]) != "--home") {
        std::cerr << "kenosetup: check --home DIR\n";
        return 2;
    }
    const fs::path home = fs::absolute(argv[3]);
    // The site's own settings and data source: none of the caller's.
    setenv("KENO_HOME", home.c_str(), 1);
    unsetenv("KENO_DSN_DIR");
    try {
        const std::vector<std::string> differences = siteDifferences(home);
        if (differences.empty())
            std::cout << "The site in " << home.string() << " has what today's set-up makes; nothing differs.\n";
        for (const std::string &line : differences)
            std::cout << line << "\n";
        return 0;
    } catch (const std::exception &error) {   // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

} // namespace kenosetup
