#include "Commands.h"

#include "SiteCheck.h"
#include "SiteLacks.h"

#include <chrono>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

namespace kenosetup {

namespace fs = std::filesystem;

// What a site set up by an earlier version holds that today's set-up would make otherwise, and what
// it lacks that its stations need to sell: exit status 3 while anything is lacking.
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
        const std::vector<std::string> lacks = siteLacks(home, std::chrono::system_clock::now());
        if (differences.empty() && lacks.empty())
            std::cout << "The site in " << home.string() << " has what today's set-up makes; nothing differs.\n";
        for (const std::string &line : differences)
            std::cout << line << "\n";
        for (const std::string &line : lacks)
            std::cout << line << "\n";
        if (lacks.empty())
            return 0;
        std::cout << "The site in " << home.string() << " lacks " << lacks.size() << " thing"
                  << (lacks.size() == 1 ? "" : "s") << " today's set-up makes, which its stations need: mend each as "
                  << "its line says, and run this check again.\n";
        return 3;
    } catch (const std::exception &error) {   // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

} // namespace kenosetup
