#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kenosetup {

inline constexpr const char *kDefaultLocation = "MAIN";
inline constexpr const char *kComponentPort = "7470";
inline constexpr const char *kComponentHost = "127.0.0.1";

// What the command line asks of a set-up.
struct Options {
    std::filesystem::path home;
    std::string location = kDefaultLocation;
    std::filesystem::path schema;   // empty: the script of the site's engine
    std::string group; // the station users' group, when they share the site's folders
    // A PostgreSQL site: a data-source file to copy, or the values of one to write.
    std::filesystem::path dsn;
    std::string server;
    std::string port;
    std::string database;
    std::string user;
    // Where the stations reach the site's component host.
    std::string componentPort = kComponentPort;
    std::string componentHost = kComponentHost;

    std::string componentServer() const { return componentHost + ":" + componentPort; }
    bool postgreSQL() const { return !dsn.empty() || !server.empty(); }
};

// Every option takes a value, and --home is required; nothing when the command line is not one of
// ours (the caller shows the usage).
std::optional<Options> parseArguments(int argc, char **argv);

// A location as the site keeps it: in capitals, as the stations' configuration saves it, so that
// "a1" is the location A1 and no second one beside it.
std::string locationName(std::string given);

// What is wrong with arguments that parsed, in words for the operator; nothing when they hold.
std::optional<std::string> argumentFault(const Options &options);

} // namespace kenosetup
