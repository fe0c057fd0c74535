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
//                                                  would make otherwise, and what it lacks
//   kenosetup station-roles --home DIR             the stations' database roles of a PostgreSQL
//                                                  site and their rights, made or given anew


#include "Commands.h"
#include "StationRolesCommand.h"

#include <commandline/CommandLine.h>

#include <string>

namespace kenosetup {

platform::CommandHelp commandHelp()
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
        "The first form keeps the site in an embedded SQLite file in DIR: every program of such a site, a "
        "station's too, opens that file with its user's own rights and may read and change every table, the "
        "password hashes included, so a site whose stations must not is set up on PostgreSQL, where each "
        "station has a role of its own kind. The others set up a PostgreSQL site in an empty database, named by a data-source file or by the values to write one; the "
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
        "number a customer's paper carries is given out again; it writes back each game whose close, draw or "
        "verification the database lost and verifies it on the balls the files show (never drawn again), marks "
        "paid each ticket they show paid, writes each lost payment's and void's row again from its line, and lists "
        "what the database lost for the manager to settle. Until it has run, kenohost sells nothing at a location "
        "whose database is older than its day's files. Run again, it changes nothing.",
        "check shows, changing nothing, what the site in DIR holds that today's set-up would make otherwise: "
        "each key of BallBoard.ini whose value is not the one the set-up writes now or that is not set (the "
        "site's keys and kenohost's port left out), devices that share one port, and day's files that keep "
        "their name from before a location's files were named apart. It also shows what the site lacks that "
        "today's set-up makes and its stations need, each with the command that mends it: on the server's "
        "folder, each station row without a certificate of the site, kenohost's certificate within 30 days of "
        "its end or made for serving alone, a PostgreSQL site's station roles, their data-source files, rights "
        "and row rules, and each writer logged on in the database whose log-on kenohost has not checked; in a "
        "station's folder, its own certificate, missing or within 30 days of its end. Run it after installing a "
        "new version over a site, on the server and in each station's folder.",
        "A PostgreSQL site's stations log on to its database with roles of their own, which the set-up makes "
        "(DATABASE_writer, DATABASE_master and DATABASE_board, the site's account needing CREATEROLE for it, which "
        "the site takes back after) and "
        "whose data sources it writes to DIR/dsn/stations/KIND/KENO.DSN, for the copy into each station's "
        "folder: a station reads what its screens show and writes only the rows it still writes itself, never "
        "a password hash, a ticket, a payment or an account; kenohost keeps the site's account. station-roles "
        "makes the roles a site set up before them lacks, and gives every one its rights anew, after an upgrade; "
        "a role's password is made new only where its data-source file is missing. Only making a role or a "
        "password needs CREATEROLE: without it, it says how to give it for the run, and changes nothing."};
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
                       {"3", "check: the site lacks something today's set-up makes, shown with what mends it"},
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

} // namespace kenosetup

namespace {

// The commands with a word of their own, each reading its options after that word; a command line
// without one sets up a new site.
struct Command {
    const char *word;
    int (*run)(int argc, char **argv);
    platform::Operands operands = platform::Operands::None; // add-location's NAME is a word of its own
};

const Command kCommands[] = {
    {"add-location", kenosetup::addLocationCommand, platform::Operands::Any},
    {"station-certificate", kenosetup::stationCertificateCommand},
    {"restored", kenosetup::restoredCommand},
    {"station-roles", kenosetup::stationRolesCommand},
    {"check", kenosetup::checkCommand},
    {"renew-certificate", kenosetup::renewCertificateCommand},
    {"database-certificate", kenosetup::databaseCertificateCommand},
};

} // namespace

int main(int argc, char **argv)
{
    for (const Command &command : kCommands) {
        if (argc > 1 && std::string(argv[1]) == command.word) {
            // The command's own options, --help and --version among them, are read after its word.
            if (const auto end = platform::answerCommandLine(argc - 1, argv + 1, kenosetup::commandHelp(),
                                                             command.operands))
                return *end;
            return command.run(argc, argv);
        }
    }
    if (const auto end = platform::answerCommandLine(argc, argv, kenosetup::commandHelp()))
        return *end;
    return kenosetup::setUpCommand(argc, argv);
}
