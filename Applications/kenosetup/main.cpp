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

#include "PrivateFile.h"
#include "SetupError.h"
#include "SetupOptions.h"
#include "SetupTrail.h"
#include "SiteDataSource.h"
#include "SiteDatabase.h"
#include "SiteFolders.h"
#include "SiteSecrets.h"
#include "SiteSettings.h"
#include "StagedDataSource.h"

#include <core/ADOUtility.h>
#include <core/Connection.h>
#include <core/DataSource.h>
#include <core/KenoCodes.h>
#include <core/OdbcConnection.h>
#include <core/PasswordHash.h>
#include <core/SYSGetComputerName.h>
#include <core/StationAddress.h>
#include <masterdata/ExpectedReturn.h>
#include <process/InstalledFile.h>

#include <sodium.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

void usage()
{
    std::cerr << "usage: kenosetup --home DIR [--location NAME] [--group NAME] [--schema FILE]\n"
                 "                 [--component-port N] [--component-host NAME]\n"
                 "         an embedded site: one SQLite file in DIR\n"
                 "       kenosetup --home DIR --dsn FILE [--location NAME] [--group NAME] [--schema FILE] [...]\n"
                 "       kenosetup --home DIR --server HOST [--port N] --database NAME --user NAME [...]\n"
                 "         a PostgreSQL site in an empty database, named by a data-source file or by the\n"
                 "         values to write one (the password, if any, from the environment variable\n"
                 "         PGPASSWORD: a command line is visible to every user of the machine)\n"
                 "       --component-port and --component-host: the port the site's kenohost listens on\n"
                 "         (7470) and the host name or address the stations reach it by (127.0.0.1)\n";
}

std::string readText(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw SetupError("cannot read " + path.string());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The station's programs: installed, beside this one; in the build tree, each in its own folder.
std::string installedProgram(const fs::path &buildTreePath)
{
    return platform::siblingProgram(buildTreePath).string();
}

Secrets seedRows(SiteDatabase &db, const Options &options)
{
    const std::string &location = options.location;
    const std::string hostName = core::GetMachineName();
    const std::string address = core::stationAddress();
    // The station programs serve no server classes themselves: the master station reaches the
    // site's kenohost where the stations are to reach it, on the port the settings file is given.
    const std::string masterServer = options.componentServer();

    const std::int64_t terminal = db.insert(
        "INSERT INTO keno_terminal_config (IPAddress, Gateway, SubNetMask, KenoType, TerminalType, "
        "ParentIPAddress, NumOfSecondsBetweenBalls, DefaultKenoType, TerminalLocation, Active, "
        "AllowWriterDrawerReports, rng, rngWhere, GameLocation, prodmtsserver, devmtsserver, "
        "prodreportsserver, devreportsserver, postgamescreenflag, postgamescreenstart, "
        "postgamescreenshowtime, numberofanimations, PrinterParameter, vexaBoard, vcr, "
        "TopTenWinnersDisplay, HostName, NumOfMonitors, EnableScreen, PrinterSpeed, PrinterHeat, "
        "SideBarCode, standalone) VALUES (?, '', '', '1', ?, '', 3, '', ?, ?, '1', ?, '1', ?, ?, ?, '', "
        "'', 'N', 0, 0, 0, 'E', 'N', 'N', 'N', ?, 1, 'FALSE', 'G', 10, 'N', 'N')",
        {address, std::string(core::kTerminalMaster), location, std::string(core::kActive),
         std::string(core::kRngOn), location, masterServer, masterServer, hostName},
        "TerminalNum");

    // Equal start and finish hours keep the games open around the clock. The hours are read as
    // whole minutes, so a finish of 23:59:59 would refuse sales in the last minute of every day.
    db.exec("INSERT INTO keno_game_config (GameLocation, MinWinGMApproval, MinWinGMVideo, "
            "MinWinOfficialNotify, MinGameTimeOpen, MinAmountInAggregateCalc, MinWaysFifty, MinWaysQuarter, "
            "MinWaysDime, LatePayLimit, LatePayLimitMulti, MinGamesOnMulti, DaysTransArchived, "
            "FiscalYearStartMonth, MaxGamesOnTicket, MaxWinSatelite, MaxWager, MaxAggregateWinAmount, "
            "GameRange, Shift, NumOfPaidsGenerated, NumOfVoidsGenerated, CasinoName, WhereDrawTicketPrinted, "
            "BallsDrawnPerGame, NumberOfBalls, MaxNumsInGroup, GameStartTime, GameFinishTime, Parlay_Active, "
            "Permutation_Active, LatePayAuthRequired, GamesNotArchived, Inkrolling, BallDrawDelaySecs, "
            "OffSiteArchive, DaysBeforeArchive, AutoStart, AutoClose, AutoBoardClear, AutoGame, "
            "WageringAvailability, ShutdownGame, TransLogNum) VALUES (?, 1500, 1500, 10000, 300, 0, 2, 4, 10, "
            "30, 30, 2, 30, 1, 20, 600, 100, 250000, 999, 1, 1, 1, ?, ?, 20, 80, 10, '00:00:00', '00:00:00', "
            "'N', 'N', 'N', 100, 'N', 3, 'N', 30, 0, 0, 0, 0, 'Y', 'N', 1)",
            {location, location, terminal});
    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES (?, 1)", {location});
    // The first station's TerminalLocation names it: the terminal screen lists its location from here.
    db.exec("INSERT INTO keno_terminal_location (LocationName, LocationAddress, City, State, ZipCode, Phone, "
            "ContactName, GameLocation) VALUES (?, '', '', '', '', '', '', ?)",
            {location, location});
    db.exec("INSERT INTO keno_vcr (GameLocation, VCRShouldBeOn, VCRIsOn) VALUES (?, 'N', 'N')", {location});

    Secrets secrets;
    secrets.adminPassword = randomDigits(8);
    secrets.adminLogId = db.insert(
        "INSERT INTO keno_writer (password, FirstName, MiddleInit, LastName, UserName, SecurityLevel, "
        "Active, GameLocation, TerminalNum) VALUES (?, 'Site', '', 'Administrator', 'admin', ?, ?, ?, 0)",
        {core::hashPassword(secrets.adminPassword), core::kLevelAdministrator, std::string(core::kActive),
         location},
        "LogId");

    db.exec("INSERT INTO KENO_BDRAWPARAM2 (gamelocation, strGameLocation, fEdit, fReset, fGameExists, fOpenGame, "
            "intBallCount, strBallDrawString, intSelected, intBallFound, intGameNumber, intTerminalNum, strLogId, "
            "intMinGameTime, intAutoStart, intAutoClose, intAutoBoardClear, intGameRange, intNumGames, "
            "MaxBallsDrawn, StartTime, gamestatus) VALUES (?, ?, 0, 0, 0, 0, 0, '', 0, 0, 1, ?, ?, 300, 0, 0, 0, "
            "999, 0, 20, '00:00:00', ?)",
            {location, location, terminal, std::to_string(secrets.adminLogId), core::kEngineIdle});

    // The desktop settings and lookup lists are shared by every location of the database.
    const std::pair<const char *, std::string> desktop[] = {
        {"PrinterControl", folderText("bat")},
        {"DisplayExe", installedProgram("BallBoard/BALL_BOARD")},
        // What Pulsewatch starts: once the table has rows it has no defaults of its own.
        {"DrawhallExe", installedProgram("PointOfSale/drawhall/drawhall")},
        {"TapedeckExe", installedProgram("Tapedeck/Tapedeck")},
        {"fUseHostName", "False"}};
    for (const auto &[name, value] : desktop)
        db.exec("INSERT INTO Keno_Desktop_Config (Name, value) VALUES (?, ?)", {name, value});

    // The Admin Shell's password is a setting like any other: a random code, stored hashed.
    secrets.shellPassword = randomDigits(8);
    db.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('DEPLOY', 'FALSE', '')");
    db.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('PASSWORD', ?, '')",
            {core::hashPassword(secrets.shellPassword)});

    // The marquee editor only updates the five system lines, never inserts them: every site starts
    // with them, empty and off until a manager writes them.
    for (int line = 1; line <= 5; ++line)
        db.exec("INSERT INTO keno_Marquee (MarqueeID, Value, Active, Location) VALUES (?, '', 'FALSE', 'SYSTEM')",
                {line});

    const std::pair<const char *, const char *> terminalTypes[] = {
        {"M", "Master"}, {"V", "Display"}, {"W", "Writer"}, {"S", "Satellite"}};
    for (const auto &[type, description] : terminalTypes)
        db.exec("INSERT INTO keno_terminal_type (Terminal_Type, description) VALUES (?, ?)", {type, description});
    db.exec("INSERT INTO keno_type (type_number, description) VALUES ('1', 'Keno')");
    for (const int percentage : {0, 1, 2, 3, 4, 5})
        db.exec("INSERT INTO keno_progressive_percentages (Percentage) VALUES (?)", {percentage});
    return secrets;
}
// Every new site, embedded or on PostgreSQL, starts with one straight wager type, the station's
// default, with pay tables for 1 to 10 spots: a station's writer form reads its default type's
// unit at start-up and opens on nothing less, and the screens that set up a site's own games are
// reached from that form. Its managers replace it there with their own. Its code is not one of the
// pre-programmed board regions (SB, ST, SR, ...): the ticket server and the pay calculation play a
// ticket of such a code as the region's 40 numbers, not as the spots marked.
void seedDemoSales(SiteDatabase &db, const std::string &location)
{
    db.exec("INSERT INTO keno_wager_type (WagerType, Description, Active, TicketType, SpecialType, Progressive, "
            "ProgressiveFlag, ProgressiveAmount, BaseUOM, DDConsolation, GameLocation) "
            "VALUES ('SK', 'STRAIGHT', 'A', 'S', 'N', 0, 'N', 0, 1.00, 0, ?)",
            {location});
    db.exec("UPDATE keno_terminal_config SET DefaultKenoType = 'SK' WHERE GameLocation = ?", {location});
    // Pay per unit for each catch of each spot count; every catch from 0 to the spots has a row.
    const std::vector<std::vector<std::pair<int, int>>> pays = {
        {{1, 3}},
        {{2, 12}},
        {{2, 1}, {3, 42}},
        {{2, 1}, {3, 4}, {4, 120}},
        {{3, 1}, {4, 10}, {5, 800}},
        {{3, 1}, {4, 4}, {5, 70}, {6, 1600}},
        {{4, 1}, {5, 20}, {6, 400}, {7, 7000}},
        {{5, 9}, {6, 90}, {7, 1500}, {8, 25000}},
        {{5, 4}, {6, 40}, {7, 300}, {8, 4000}, {9, 40000}},
        {{5, 2}, {6, 20}, {7, 130}, {8, 1000}, {9, 5000}, {10, 100000}},
    };
    for (int spots = 1; spots <= int(pays.size()); ++spots) {
        for (int caught = 0; caught <= spots; ++caught) {
            int payout = 0;
            for (const auto &[catchCount, pay] : pays[std::size_t(spots - 1)])
                if (catchCount == caught)
                    payout = pay;
            // Worked out as the pay-table editor does, so the day-end roll-up totals a true return.
            const double expectedReturn = masterdata::CalcExpectedReturn(payout, 1.00, caught, spots, 20, 80);
            db.exec("INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, "
                    "PayoutPerUOM, PayoutPerUOMSecondary, RolloverValue, LastBallBonus, Progressive, "
                    "ExpectedReturn, GameLocation) VALUES ('SK', ?, ?, 1.00, ?, 0, 0, 0, '0', ?, ?)",
                    {spots, caught, payout, expectedReturn, location});
        }
    }
}

Secrets loadSite(SiteDatabase &db, const fs::path &schema, const Options &options)
{
    for (const auto &statement : schemaStatements(schema))
        db.exec(statement);
    Secrets secrets = seedRows(db, options);
    seedDemoSales(db, options.location);
    return secrets;
}

// The settings file goes last, just before the database's commit: its presence marks a finished
// site, and a commit that fails takes it back with everything else.
void finishSite(SiteDatabase &db, const Options &options, SetupTrail &trail)
{
    const fs::path ini = options.home / "BallBoard.ini";
    trail.made(ini);
    writePrivateFile(ini, iniText(options));
    db.commit();
}

// The embedded site: its database is a file in the site folder.
Secrets setUpSQLite(const Options &options, SetupTrail &trail)
{
    const fs::path database = options.home / "keno.db";
    if (fs::exists(database))
        throw SetupError(database.string() + " exists without BallBoard.ini: an earlier set-up did not "
                         "finish. Remove it and run kenosetup again.");
    const std::string text = dsnText(database);
    refuseForeignDataSource(options.home, text);
    makeSiteFolders(options, trail);
    writeDataSource(options.home, text, trail);
    // The driver's journal files go with a database that is taken back.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        trail.made(database.string() + suffix);
    writePrivateFile(database, "");   // it holds password hashes: this account's alone
    SiteDatabase db(options.home / "dsn" / "KENO.DSN");
    const Secrets secrets =
        loadSite(db, options.schema.empty() ? installedSchema("sqlite", KENO_SQLITE_SCHEMA) : options.schema, options);
    finishSite(db, options, trail);
    return secrets;
}

// The site of several machines: an empty PostgreSQL database that a data-source file names.
Secrets setUpPostgreSQL(const Options &options, SetupTrail &trail)
{
    std::string text;
    if (!options.dsn.empty()) {
        text = readText(options.dsn);
        if (core::resolveDataSource("FILEDSN=" + fs::absolute(options.dsn).string()).dialect
            != core::Dialect::PostgreSQL)
            throw SetupError(options.dsn.string() + " names no PostgreSQL database; nothing was changed.");
    } else {
        text = postgreSQLDsnText(options);
    }
    refuseForeignDataSource(options.home, text);

    const StagedDataSource staged(text);
    SiteDatabase db(staged.file());
    const std::vector<std::string> tables = db.existingTables();
    for (const std::string &table : tables) {
        if (table == "keno_game_config")
            throw SetupError("The database already holds a keno site; nothing was changed.");
    }
    if (!tables.empty())
        throw SetupError("The database is not empty (it holds the table " + tables.front()
                         + "); a site is set up only in an empty one. Nothing was changed.");
    const Secrets secrets = loadSite(
        db, options.schema.empty() ? installedSchema("postgresql", KENO_POSTGRESQL_SCHEMA) : options.schema, options);
    // The folders and the data-source file are made before the commit: a site folder that cannot be
    // made takes the database's tables back with it.
    makeSiteFolders(options, trail);
    writeDataSource(options.home, text, trail);
    finishSite(db, options, trail);
    return secrets;
}

int setUp(Options options)
{
    options.home = fs::absolute(options.home);
    if (fs::exists(options.home / "BallBoard.ini")) {
        std::cout << "A keno site is already set up in " << options.home.string() << "; nothing was changed.\n";
        return 0;
    }
    // Everything below reads the site's own settings: none of the caller's.
    setenv("KENO_HOME", options.home.c_str(), 1);
    unsetenv("KENO_DSN_DIR");

    SetupTrail trail;
    const Secrets secrets = options.postgreSQL() ? setUpPostgreSQL(options, trail) : setUpSQLite(options, trail);
    trail.keep();

    std::cout << "Keno site set up in " << options.home.string() << " for location " << options.location << ".\n"
              << "\nFirst administrator: log id " << secrets.adminLogId << ", password "
              << secrets.adminPassword << "\n"
              << "Admin Shell password: " << secrets.shellPassword << "\n"
              << "These passwords are shown only this once and are stored only as hashes: note them now.\n";
    return 0;
}

} // namespace

} // namespace kenosetup

int main(int argc, char **argv)
{
    const auto options = kenosetup::parseArguments(argc, argv);
    if (!options) {
        kenosetup::usage();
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
        return kenosetup::setUp(*options);
    } catch (const std::exception &error) {   // database failures arrive as ComError, one of these
        std::cerr << "kenosetup: " << error.what() << "\n";
    }
    return 1;
}
