// kenosetup's certificate commands: renew-certificate (kenohost's), database-certificate (the
// PostgreSQL server's) and station-certificate (a station's own, or its revocation).

#include "Commands.h"

#include "SetupError.h"
#include "SetupOptions.h"
#include "SetupTrail.h"
#include "SiteCertificateFiles.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>

namespace kenosetup {

namespace fs = std::filesystem;

// Reads the words after the command in pairs, an option and its value, and keeps the names in the
// order given; a repeated --home replaces the earlier one. The list of names may come back empty,
// so a command that needs one has to check for it. Callers print their own usage on nullopt; only
// a name at fault gets a message from here as well.
std::optional<std::pair<fs::path, std::vector<std::string>>> certificateArguments(int argc, char **argv,
                                                                                  const std::string &nameOption)
{
    fs::path home;
    std::vector<std::string> names;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--home")
            home = argv[i + 1];
        else if (option == nameOption)
            names.push_back(argv[i + 1]);
        else
            return std::nullopt;
    }
    // The loop stops short of a last word that has no value, and the odd argc gives it away:
    // program, command and two full pairs make 6, while a lone --home makes 3.
    if (home.empty() || argc % 2 != 0)
        return std::nullopt;
    for (const auto &name : names) {
        // Each name is tried as the componentHost of a fresh Options, so it is held to the same
        // rule as the set-up's own component host.
        Options named;
        named.home = home;
        named.componentHost = name;
        if (!argumentFault(named))
            continue;
        std::cerr << "kenosetup: " << nameOption << " names a server by host name or IPv4 address: letters, digits, "
                  << "'.', '-' or '_'.\n";
        return std::nullopt;
    }
    return std::pair{fs::absolute(home), names};
}

// A new certificate for the site's kenohost from the site's own authority, before the old one ends
// or when the host is reached by a new name.
int renewCertificateCommand(int argc, char **argv)
{
    // The names to drop are taken out first; the rest is read as the other certificate commands are.
    std::vector<char *> kept(argv, argv + std::min(argc, 2));
    // An option is taken out together with its value, which leaves kept in pairs: 6 words with one
    // dropped name become 4. Without a value the option stays in kept, where certificateArguments
    // refuses it as unknown or as an odd word.
    std::vector<std::string> dropped;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--drop-component-host" && i + 1 < argc)
            dropped.push_back(argv[++i]);
        else
            kept.push_back(argv[i]);
    }
    const auto arguments = certificateArguments(static_cast<int>(kept.size()), kept.data(), "--component-host");
    if (!arguments) {
        std::cerr << "kenosetup: renew-certificate --home DIR [--component-host NAME]... [--drop-component-host NAME]...\n";
        return 2;
    }
    // Both names refer into arguments, so it has to outlive their use.
    const auto &[home, names] = *arguments;
    try {
        const auto end =
            std::chrono::system_clock::to_time_t(renewHostCertificate(home, names, dropped));
        char date[32];
        std::tm utc{};
        // The end date is printed in UTC, whatever the time zone of the machine.
        std::strftime(date, sizeof date, "%Y-%m-%d", gmtime_r(&end, &utc));
        std::cout << "kenohost's certificate in " << (home / "tls").string() << " is renewed until "
                  << date << ". Restart kenohost to serve with it (sudo systemctl restart kenohost).\n";
        return 0;
    } catch (const std::exception &error) {
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

// The database server's certificate from the site's authority, for a PostgreSQL server that is
// to offer TLS to the site's programs.
int databaseCertificateCommand(int argc, char **argv)
{
    // The location is taken out first; the rest is read as the other certificate commands are.
    std::vector<char *> kept(argv, argv + std::min(argc, 2));
    // Collects the location during the loop and gets its home afterwards, so that argumentFault
    // sees the two together. Without --location it stays empty and is passed on that way.
    Options named;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--location" && i + 1 < argc)
            named.location = locationName(argv[++i]);
        else
            kept.push_back(argv[i]);
    }
    const auto arguments = certificateArguments(static_cast<int>(kept.size()), kept.data(), "--server");
    // Renewal can do without a name, but a database certificate needs at least one --server.
    if (!arguments || arguments->second.empty()) {
        std::cerr << "kenosetup: database-certificate --home DIR [--location NAME] --server HOST...\n";
        return 2;
    }
    const auto &[home, names] = *arguments;
    named.home = home;
    // certificateArguments has checked the server names but never saw the location, so this check
    // has to come before the certificate is made.
    if (const auto fault = argumentFault(named)) {
        std::cerr << "kenosetup: " << *fault << "\n";
        return 2;
    }
    try {
        makeDatabaseCertificate(home, named.location, names);
        std::cout << "The database server's certificate and key are " << (home / kDatabaseCertificateFile).string()
                  << " and " << (home / kDatabaseKeyFile).string()
                  << ", from the site's certificate authority " << (home / "site-ca.pem").string()
                  << ". Install them for PostgreSQL (ssl_cert_file, ssl_key_file, owned by postgres, 0600) and "
                     "turn ssl on.\n";
        return 0;
    } catch (const std::exception &error) {
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

// A station's own certificate from the site's authority, or its revocation.
int stationCertificateCommand(int argc, char **argv)
{
    const char *const usage = "kenosetup: station-certificate --home DIR --station N [--revoke]\n";
    fs::path home;
    // Zero means that no station was given. The parsing below refuses zero and negative numbers,
    // so a typed value cannot be mistaken for it.
    long station = 0;
    bool revoke = false;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else if (argument == "--station" && i + 1 < argc) {
            const std::string number = argv[++i];
            // from_chars stops at the first character that does not belong to the number, so end
            // must reach the end of the text: 12x reads as 12 but is refused. A number too large
            // for a long comes back as an error.
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), station);
            if (error != std::errc() || end != number.data() + number.size() || station <= 0) {
                std::cerr << "kenosetup: --station is the station's number (its Terminal Number), such as 2.\n";
                return 2;
            }
        } else if (argument == "--revoke") {
            revoke = true;
        } else {
            std::cerr << usage;
            return 2;
        }
    }
    if (home.empty() || station == 0) {
        std::cerr << usage;
        return 2;
    }
    home = fs::absolute(home);
    try {
        // Stands ahead of both branches, so a mistyped folder is refused before anything is
        // revoked or issued. The exception is caught below and answers 1, not the 2 of a bad
        // command line.
        if (!fs::exists(home / "BallBoard.ini"))
            throw SetupError("there is no keno site in " + home.string() + "; nothing was changed.");
        if (revoke) {
            // False means there was nothing to revoke, which counts as done: both outcomes answer
            // 0 and differ only in the message.
            if (revokeStationCertificate(home, station))
                std::cout << "Station " << station << "'s certificate is revoked: kenohost refuses the station from "
                          << "its next call on, until it is issued a new one.\n";
            else
                std::cout << "Station " << station << " holds no certificate of the site; nothing was changed.\n";
            return 0;
        }
        const fs::path folder = stationCertificateFolder(home, station);
        SetupTrail trail;
        issueStationCertificate(home, station, folder, trail);
        // Reached only when issueStationCertificate has returned normally; if it throws, trail
        // goes out of scope without keep() having been called. The order of these two calls
        // therefore matters.
        trail.keep();
        std::cout << "Station " << station << "'s certificate and key are " << (folder / "station.pem").string()
                  << " and " << (folder / "station.key").string()
                  << ". Copy both into the station's folder, beside its BallBoard.ini (0600, the station user's), "
                     "then remove them here. kenohost takes only this certificate from station "
                  << station << " from now on.\n";
        return 0;
    } catch (const std::exception &error) {
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

} // namespace kenosetup
