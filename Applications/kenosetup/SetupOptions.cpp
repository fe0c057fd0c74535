#include "SetupOptions.h"

#include <cctype>
#include <string>
#include <system_error>
#include <grp.h>
#include <utility>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

// The location name becomes part of file names (the day's transaction file) and of command lines,
// so it is kept to letters, digits, '-' and '_', and does not begin as an option does.
bool validLocation(const std::string &name)
{
    if (name.empty() || name.size() > 20 || name.front() == '-')
        return false;
    for (const unsigned char c : name) {
        if (!std::isalnum(c) && c != '-' && c != '_')
            return false;
    }
    return true;
}

// Host, database and user names go into the data-source file line by line and from there into a
// connection string: letters, digits and '.', '-', '_' (and ':' of an IPv6 address) only.
bool validName(const std::string &name, bool host)
{
    if (name.empty() || name.size() > 253)
        return false;
    for (const unsigned char c : name) {
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_' && !(host && c == ':'))
            return false;
    }
    return true;
}

bool validPort(const std::string &port)
{
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int number = std::stoi(port);
    return number >= 1 && number <= 65535;
}

// A folder's path goes into the data-source file as one line (an SQLite site's Database=) and into
// the connection string that names the file (FILEDSN=...;), and the SQLite driver reads neither
// quotes nor braces there: a line break would cut the value short (the database then lands
// elsewhere) and a ';' ends it, so that "<site>/dsn/KENO.DSN;z" would name another site's data
// source. Such a path is refused; so are '{', '}' and '=', which the connection string would need
// to put in braces.
bool dataSourceCanHold(const fs::path &path)
{
    for (const unsigned char c : path.string())
        if (c < 0x20 || c == 0x7f || c == ';' || c == '{' || c == '}' || c == '=')
            return false;
    return true;
}

// SQLite opens a database whose path, with links resolved, is at most this long: its journal files
// ("-journal" is the longest suffix) must fit its 512-byte limit as well.
constexpr std::size_t kLongestSqliteDatabasePath = 512 - std::char_traits<char>::length("-journal");

std::optional<std::string> databasePathFault(const fs::path &home)
{
    std::error_code ignored;
    fs::path database = fs::weakly_canonical(fs::absolute(home) / "keno.db", ignored);
    if (database.empty())
        database = fs::absolute(home) / "keno.db";
    const std::size_t length = database.string().size();
    if (length <= kLongestSqliteDatabasePath)
        return std::nullopt;
    const std::size_t folderLimit = kLongestSqliteDatabasePath - std::char_traits<char>::length("/keno.db");
    return "the site's database " + database.string() + " would have a path of " + std::to_string(length)
           + " characters, and SQLite opens a database whose path is at most "
           + std::to_string(kLongestSqliteDatabasePath) + " characters long: the site folder's path may be at most "
           + std::to_string(folderLimit) + " characters. Choose a shorter one; nothing was changed.";
}

} // namespace

std::optional<Options> parseArguments(int argc, char **argv)
{
    Options options;
    const std::pair<const char *, std::string Options::*> texts[] = {
        {"--location", &Options::location}, {"--group", &Options::group}, {"--server", &Options::server},
        {"--port", &Options::port},         {"--database", &Options::database}, {"--user", &Options::user},
        {"--component-port", &Options::componentPort}, {"--component-host", &Options::componentHost}};
    const std::pair<const char *, fs::path Options::*> paths[] = {
        {"--home", &Options::home}, {"--schema", &Options::schema}, {"--dsn", &Options::dsn}};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        bool known = false;
        for (const auto &[name, member] : texts)
            if (argument == name) {
                options.*member = value;
                known = true;
            }
        for (const auto &[name, member] : paths)
            if (argument == name) {
                options.*member = value;
                known = true;
            }
        if (!known)
            return std::nullopt;
    }
    if (options.home.empty())
        return std::nullopt;
    options.location = locationName(options.location);
    return options;
}

std::string locationName(std::string given)
{
    for (char &c : given)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return given;
}

std::optional<std::string> argumentFault(const Options &options)
{
    if (!validLocation(options.location))
        return "a location name is 1 to 20 letters, digits, '-' or '_', not beginning with '-'.";
    for (const fs::path &given : {options.home, options.dsn})
        if (!given.empty() && !dataSourceCanHold(fs::absolute(given)))
            return "a folder or file whose path holds a line break or another control character, or ';', '{', "
                   "'}' or '=', cannot be named in a data-source file. Choose another; nothing was changed.";
    if (!options.postgreSQL())
        if (auto fault = databasePathFault(options.home))
            return fault;
    if (!validPort(options.componentPort))
        return "--component-port is a TCP port from 1 to 65535.";
    if (!validName(options.componentHost, false))
        return "--component-host names the component host by host name or IPv4 address: letters, digits, '.', "
               "'-' or '_'.";
    if (!options.group.empty() && !::getgrnam(options.group.c_str()))
        return "there is no group " + options.group + ".";
    const bool values = !options.server.empty() || !options.port.empty() || !options.database.empty()
        || !options.user.empty();
    if (!options.dsn.empty() && values)
        return "give either a data-source file (--dsn) or the values of one (--server ...), not both.";
    if (values) {
        if (!validName(options.server, true))
            return "--server names the PostgreSQL server by host name or address.";
        if (!options.port.empty() && !validPort(options.port))
            return "--port is a TCP port from 1 to 65535.";
        if (!validName(options.database, false) || !validName(options.user, false))
            return "--database and --user are letters, digits, '.', '-' or '_'.";
    }
    return std::nullopt;
}

} // namespace kenosetup
