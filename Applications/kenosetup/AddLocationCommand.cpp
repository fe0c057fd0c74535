/*
 * Reads the command line of add-location, checks it and hands the result to addLocation. The words
 * fill a LocationOptions, whose home and location are then copied into an Options so that
 * argumentFault can judge them. A refused command line answers 2 before addLocation is called; a
 * failed sodium_init or an exception from addLocation answers 1. On success the terminal number,
 * the certificate folder and the administrator's login go to standard output.
 */
#include "Commands.h"

#include "AddLocation.h"
#include "SetupOptions.h"
#include "SiteSecrets.h"

#include <sodium.h>

#include <arpa/inet.h>

#include <exception>
#include <filesystem>
#include <iostream>

namespace kenosetup {

namespace fs = std::filesystem;

// Another location at the site, with the rows the set-up writes for the first one.
int addLocationCommand(int argc, char **argv)
{
    LocationOptions options;
    const char *const usage =
        "kenosetup: add-location --home DIR [--station-address ADDR] [--station-host NAME] NAME\n";
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // Null for --home too, because home is a path and not a string; the loop therefore tests
        // that option by its text before it looks at the pointer.
        std::string *value = argument == "--home" ? nullptr
            : argument == "--station-address"     ? &options.stationAddress
            : argument == "--station-host"        ? &options.stationHost
                                                  : nullptr;
        if (argument == "--home" && i + 1 < argc) {
            options.home = argv[++i];
        } else if (value && i + 1 < argc) {
            *value = argv[++i];
        } else if (argument.rfind("--", 0) != 0 && options.location.empty()) {
            // Only the first word without leading dashes becomes the name. A second one finds
            // location filled and gets the usage, as does an option that ends the line without its
            // value.
            options.location = locationName(argument);
        } else {
            std::cerr << usage;
            return 2;
        }
    }
    if (options.home.empty() || options.location.empty()) {
        std::cerr << usage;
        return 2;
    }
    options.home = fs::absolute(options.home);
    Options named;
    named.home = options.home;
    named.location = options.location;
    if (const auto fault = argumentFault(named)) {
        std::cerr << "kenosetup: " << *fault << "\n";
        return 2;
    }
    in_addr address{};
    // inet_pton answers 1 only for a complete dotted IPv4 address. The parsed bytes are not used
    // further: the text itself goes to addLocation.
    if (!options.stationAddress.empty() && inet_pton(AF_INET, options.stationAddress.c_str(), &address) != 1) {
        std::cerr << "kenosetup: --station-address is the station's IPv4 address, such as 10.0.0.21.\n";
        return 2;
    }
    // Home and location have passed argumentFault above, so a fault found now comes from the host
    // name.
    named.componentHost = options.stationHost;
    if (!options.stationHost.empty() && argumentFault(named)) {
        std::cerr << "kenosetup: --station-host is a host name: letters, digits, '.', '-' or '_'.\n";
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "kenosetup: the random number generator could not start.\n";
        return 1;
    }
    try {
        const Secrets secrets = addLocation(options);
        std::cout << "Location " << options.location << " added to the keno site in " << options.home.string()
                  << ", its master station is terminal " << secrets.masterTerminal << ".\n"
                  << "Its certificate and key are in " << (options.home / "stations" / std::to_string(secrets.masterTerminal)).string()
                  << ": copy station.pem and station.key into that station's folder, beside its BallBoard.ini.\n"
                  << "\nIts administrator: log id " << secrets.adminLogId << ", password " << secrets.adminPassword
                  << "\n"
                  << "This password is shown only this once and is stored only as a hash: note it now.\n";
        return 0;
    } catch (const std::exception &error) {   // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

} // namespace kenosetup
