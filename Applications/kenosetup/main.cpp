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
//   kenosetup renew-certificate --home DIR [--component-host NAME]... [--drop-component-host NAME]...
//                                                  a new certificate for the site's kenohost
//   kenosetup database-certificate --home DIR [--location NAME] --server HOST...
//                                                  the PostgreSQL server's certificate, before the set-up
//   kenosetup station-certificate --home DIR --station N [--revoke]
//                                                  a station's own certificate, or its revocation
//   kenosetup add-location --home DIR [--station-address ADDR] [--station-host NAME] NAME
//                                                  another location at the site, with its master
//                                                  station and administrator
//   kenosetup check --home DIR                     what an existing site holds that today's set-up
//                                                  would make otherwise
//   kenosetup station-roles --home DIR             the stations' database roles of a PostgreSQL
//                                                  site and their rights, made or given anew

#include "AddLocation.h"
#include "RestoredSite.h"
#include "SetupOptions.h"
#include "SetupTrail.h"
#include "SiteCertificateFiles.h"
#include "SetupError.h"
#include "SiteCheck.h"
#include "SiteSecrets.h"
#include "SiteSetup.h"
#include "StationRolesCommand.h"

#include <commandline/CommandLine.h>

#include <sodium.h>

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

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
                  "--home DIR --server HOST [--port N] --database NAME --user NAME [OPTION]...",
                  "renew-certificate --home DIR [--component-host NAME]... [--drop-component-host NAME]...",
                  "database-certificate --home DIR [--location NAME] --server HOST...",
                  "station-certificate --home DIR --station N [--revoke]",
                  "add-location --home DIR [--station-address ADDR] [--station-host NAME] NAME",
                  "restored --home DIR",
                  "check --home DIR",
                  "station-roles --home DIR"};
    help.description = {
        "Makes the site folder DIR (its folders, BallBoard.ini with a new site key, the data source), "
        "loads the schema and the rows a location needs before a station can run, makes this machine the "
        "location's master station and a first administrator, and prints the administrator's and the "
        "Admin Shell's passwords once: they are stored only as hashes.",
        "The first form keeps the site in an embedded SQLite file in DIR. The others set up a PostgreSQL "
        "site in an empty database, named by a data-source file or by the values to write one; the "
        "password comes from PGPASSWORD, since a command line is visible to every user of the machine. A "
        "folder that already holds a site is left as it is; a database that holds any table is refused. "
        "A set-up that fails leaves nothing behind.",
        "The stations reach the site's kenohost over TLS: kenosetup makes the site's certificate authority "
        "(DIR/site-ca.pem, which goes with BallBoard.ini to every station, and its key DIR/tls/site-ca.key) "
        "and kenohost's certificate and key (DIR/tls/kenohost.pem and .key), naming it by --component-host, "
        "this machine's name and the loopback addresses, good for two years. renew-certificate, run as the "
        "site folder's owner, replaces kenohost's certificate and key with new ones from the site's authority, "
        "naming what the old one named and each --component-host given, but each --drop-component-host (an "
        "address the host no longer serves on; this machine's own names stay); restart kenohost afterwards.",
        "A PostgreSQL site's programs connect to its database over TLS only (sslmode verify-full), verifying "
        "the server against the root certificate the data source's SSLrootcert names, by default the site's "
        "authority DIR/site-ca.pem. database-certificate, run before the set-up, makes the site's authority "
        "in DIR when it has none (named after --location, the location the set-up will be given, MAIN when "
        "not given), and the database server's certificate and key DIR/tls/postgresql.pem and "
        ".key, naming it by each --server given (as the stations reach it), for its ssl_cert_file and "
        "ssl_key_file; it replaces them when run again, to renew them.",
        "Each station proves itself to kenohost by a certificate of its own, and kenohost refuses a station's "
        "call that names another station, and the ball draw's calls from any but a master station. The set-up "
        "issues the master station's (DIR/station.pem and DIR/station.key, which go to its folder with "
        "BallBoard.ini). station-certificate, run as the site folder's owner, issues station N its certificate "
        "and key into DIR/stations/N/, for the copy into that station's folder beside BallBoard.ini, and makes "
        "it the only one kenohost takes from station N: one issued before is refused from the next call on. "
        "With --revoke it takes station N's certificate back, and kenohost refuses the station until it is "
        "issued a new one.",
        "add-location adds the location NAME to the site in DIR, embedded or on PostgreSQL, with the rows the "
        "set-up writes for the first one: its options (its transaction files start at day 1), shift 1, engine "
        "state, VCR flags, its register entry and demo wager type, its master station and its administrator, "
        "whose log id and password it prints once, and its master station's certificate (DIR/stations/N/, for "
        "the copy into that station's folder). The master station is the machine at --station-address "
        "(and --station-host), this machine when not given. Station and log id numbers are the site's, never "
        "two locations' alike. It refuses, changing nothing, a name already set up at the site, a name whose "
        "files would be another location's, and an address or host name that is already a station's.",
        "restored, run with kenohost stopped after the site's database was brought back from a backup, reads each "
        "location's day's files (DIR/translog), which still hold the work done since the backup, and moves the "
        "database's ticket and saved ticket numbers, its open game and its day past what they show, so that no "
        "number a customer's paper carries is given out again; it marks paid each ticket they show paid, and lists "
        "what the database lost for the manager to settle. Until it has run, kenohost sells nothing at a location "
        "whose database is older than its day's files. Run again, it changes nothing.",
        "check shows, changing nothing, what the site in DIR holds that today's set-up would make otherwise: "
        "each key of BallBoard.ini whose value is not the one the set-up writes now or that is not set (the "
        "site's keys and kenohost's port left out), devices that share one port, and day's files that keep "
        "their name from before a location's files were named apart. Run it after installing a new version "
        "over a site.",
        "A PostgreSQL site's stations log on to its database with roles of their own, which the set-up makes "
        "(DATABASE_writer, DATABASE_master and DATABASE_board, the site's account needing CREATEROLE for it) and "
        "whose data sources it writes to DIR/dsn/stations/KIND/KENO.DSN, for the copy into each station's "
        "folder: a station reads what its screens show and writes only the rows it still writes itself, never "
        "a password hash, a ticket, a payment or an account; kenohost keeps the site's account. station-roles "
        "makes the roles a site set up before them lacks, and gives every one its rights anew, after an upgrade; "
        "a role's password is made new only where its data-source file is missing."};
    help.options = {
        {"--home DIR", "the site folder to make (the stations' KENO_HOME)"},
        {"--location NAME", "the game location: 1 to 20 letters, digits, '-' or '_', kept in capitals (MAIN)"},
        {"--group NAME", "the station users' group: the site's folders are made 0750 for it"},
        {"--schema FILE", "the schema script to load (the one of the site's engine, from /usr/share/keno)"},
        {"--dsn FILE", "a PostgreSQL data-source file to copy into DIR/dsn/KENO.DSN"},
        {"--server HOST", "the PostgreSQL server"},
        {"--port N", "its port (libpq's default, 5432)"},
        {"--database NAME", "the empty database"},
        {"--user NAME", "the database account"},
        {"--component-port N", "the port the site's kenohost listens on ([Components] Port, 7470)"},
        {"--component-host NAME", "the host name or address the stations reach kenohost by, written into the "
                                  "station row it makes (ProdMTSServer; 127.0.0.1) and named by kenohost's "
                                  "certificate"},
        {"--station N", "station-certificate: the station's number (its Terminal Number)"},
        {"--revoke", "station-certificate: take the station's certificate back instead"},
        {"--drop-component-host NAME", "renew-certificate: a name or address the renewed certificate no longer "
                                       "names"},
        {"--station-address ADDR", "add-location: the IPv4 address of the new location's master station "
                                   "(this machine's)"},
        {"--station-host NAME", "add-location: its host name (this machine's when --station-address is not "
                                "given, else none)"}};
    help.environment = {{"PGPASSWORD", "the database account's password, for --server"}};
    help.files = {
        {"DIR/BallBoard.ini", "the site's settings and key (0600)"},
        {"DIR/dsn/KENO.DSN", "the site database's data source (0600)"},
        {"DIR/site-ca.pem", "the site's certificate authority, which the stations verify kenohost by (0600)"},
        {"DIR/tls/", "the authority's key and kenohost's certificate and key (0600)"},
        {"DIR/tls/station-certificates", "the certificate kenohost takes from each station, by its serial number"},
        {"DIR/station.pem, DIR/station.key", "the master station's certificate and key (0600)"},
        {"DIR/dsn/stations/KIND/KENO.DSN", "a PostgreSQL site's data source for its writer, master or board "
                                           "stations, with their role's password (0600)"},
        {"DIR/stations/N/", "station N's certificate and key from station-certificate, for the copy (0600)"},
        {"/usr/share/keno/database/", "the schema scripts"}};
    help.exitStatus = {{"0", "the site is set up, or DIR already held one, which is left as it is; check: the "
                             "site was read, and what differs is shown"},
                       {"1", "the set-up failed and left nothing behind; the reason is on standard error"}};
    help.examples = {
        {"kenosetup --home ~/keno", "sets up an embedded SQLite site in ~/keno"},
        {"kenosetup check --home /var/lib/keno",
         "shows what the site the service runs holds that a site set up today would not, after an upgrade"},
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

// The site folder and the names a certificate subcommand is given (each after nameOption), or
// nothing when its command line is not one.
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
    if (home.empty() || argc % 2 != 0)
        return std::nullopt;
    for (const auto &name : names) {
        kenosetup::Options named;
        named.home = home;
        named.componentHost = name;
        if (!kenosetup::argumentFault(named))
            continue;
        std::cerr << "kenosetup: " << nameOption << " names a server by host name or IPv4 address: letters, digits, "
                  << "'.', '-' or '_'.\n";
        return std::nullopt;
    }
    return std::pair{fs::absolute(home), names};
}

// A new certificate for the site's kenohost from the site's own authority, before the old one ends
// or when the host is reached by a new name.
int renewCertificate(int argc, char **argv)
{
    // The names to drop are taken out first; the rest is read as the other certificate commands are.
    std::vector<char *> kept(argv, argv + std::min(argc, 2));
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
    const auto &[home, names] = *arguments;
    try {
        const auto end =
            std::chrono::system_clock::to_time_t(kenosetup::renewHostCertificate(home, names, dropped));
        char date[32];
        std::tm utc{};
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
int databaseCertificate(int argc, char **argv)
{
    // The location is taken out first; the rest is read as the other certificate commands are.
    std::vector<char *> kept(argv, argv + std::min(argc, 2));
    kenosetup::Options named;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--location" && i + 1 < argc)
            named.location = kenosetup::locationName(argv[++i]);
        else
            kept.push_back(argv[i]);
    }
    const auto arguments = certificateArguments(static_cast<int>(kept.size()), kept.data(), "--server");
    if (!arguments || arguments->second.empty()) {
        std::cerr << "kenosetup: database-certificate --home DIR [--location NAME] --server HOST...\n";
        return 2;
    }
    const auto &[home, names] = *arguments;
    named.home = home;
    if (const auto fault = kenosetup::argumentFault(named)) {
        std::cerr << "kenosetup: " << *fault << "\n";
        return 2;
    }
    try {
        kenosetup::makeDatabaseCertificate(home, named.location, names);
        std::cout << "The database server's certificate and key are " << (home / kenosetup::kDatabaseCertificateFile).string()
                  << " and " << (home / kenosetup::kDatabaseKeyFile).string()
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
int stationCertificate(int argc, char **argv)
{
    const char *const usage = "kenosetup: station-certificate --home DIR --station N [--revoke]\n";
    fs::path home;
    long station = 0;
    bool revoke = false;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else if (argument == "--station" && i + 1 < argc) {
            const std::string number = argv[++i];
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
        if (!fs::exists(home / "BallBoard.ini"))
            throw kenosetup::SetupError("there is no keno site in " + home.string() + "; nothing was changed.");
        if (revoke) {
            if (kenosetup::revokeStationCertificate(home, station))
                std::cout << "Station " << station << "'s certificate is revoked: kenohost refuses the station from "
                          << "its next call on, until it is issued a new one.\n";
            else
                std::cout << "Station " << station << " holds no certificate of the site; nothing was changed.\n";
            return 0;
        }
        const fs::path folder = kenosetup::stationCertificateFolder(home, station);
        kenosetup::SetupTrail trail;
        kenosetup::issueStationCertificate(home, station, folder, trail);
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
        const std::vector<std::string> differences = kenosetup::siteDifferences(home);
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

// Another location at the site, with the rows the set-up writes for the first one.
int addLocationCommand(int argc, char **argv)
{
    kenosetup::LocationOptions options;
    const char *const usage =
        "kenosetup: add-location --home DIR [--station-address ADDR] [--station-host NAME] NAME\n";
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string *value = argument == "--home" ? nullptr
            : argument == "--station-address"     ? &options.stationAddress
            : argument == "--station-host"        ? &options.stationHost
                                                  : nullptr;
        if (argument == "--home" && i + 1 < argc) {
            options.home = argv[++i];
        } else if (value && i + 1 < argc) {
            *value = argv[++i];
        } else if (argument.rfind("--", 0) != 0 && options.location.empty()) {
            options.location = kenosetup::locationName(argument);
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
    kenosetup::Options named;
    named.home = options.home;
    named.location = options.location;
    if (const auto fault = kenosetup::argumentFault(named)) {
        std::cerr << "kenosetup: " << *fault << "\n";
        return 2;
    }
    in_addr address{};
    if (!options.stationAddress.empty() && inet_pton(AF_INET, options.stationAddress.c_str(), &address) != 1) {
        std::cerr << "kenosetup: --station-address is the station's IPv4 address, such as 10.0.0.21.\n";
        return 2;
    }
    named.componentHost = options.stationHost;
    if (!options.stationHost.empty() && kenosetup::argumentFault(named)) {
        std::cerr << "kenosetup: --station-host is a host name: letters, digits, '.', '-' or '_'.\n";
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "kenosetup: the random number generator could not start.\n";
        return 1;
    }
    try {
        const kenosetup::Secrets secrets = kenosetup::addLocation(options);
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
        kenosetup::settleRestoredSite(home, std::cout);
        return 0;
    } catch (const std::exception &error) { // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "add-location") {
        if (const auto end = platform::answerCommandLine(argc - 1, argv + 1, help(), platform::Operands::Any))
            return *end;
        return addLocationCommand(argc, argv);
    }
    if (argc > 1 && std::string(argv[1]) == "station-certificate") {
        if (const auto end = platform::answerCommandLine(argc - 1, argv + 1, help()))
            return *end;
        return stationCertificate(argc, argv);
    }
    if (argc > 1 && std::string(argv[1]) == "restored") {
        if (const auto end = platform::answerCommandLine(argc - 1, argv + 1, help()))
            return *end;
        return restoredCommand(argc, argv);
    }
    if (argc > 1 && std::string(argv[1]) == "station-roles") {
        if (const auto end = platform::answerCommandLine(argc - 1, argv + 1, help()))
            return *end;
        return kenosetup::stationRolesCommand(argc, argv);
    }
    if (argc > 1 && std::string(argv[1]) == "check") {
        if (const auto end = platform::answerCommandLine(argc - 1, argv + 1, help()))
            return *end;
        return checkCommand(argc, argv);
    }
    // The subcommand's options are read as the set-up's are, after its word.
    if (argc > 1 && (std::string(argv[1]) == "renew-certificate" || std::string(argv[1]) == "database-certificate")) {
        if (const auto end = platform::answerCommandLine(argc - 1, argv + 1, help()))
            return *end;
        return std::string(argv[1]) == "renew-certificate" ? renewCertificate(argc, argv)
                                                           : databaseCertificate(argc, argv);
    }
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
