#include "FirstRows.h"

#include "SetupOptions.h"
#include "SiteDatabase.h"
#include "SiteSettings.h"

#include <BallBoard/BallPictures.h>
#include <core/KenoCodes.h>
#include <core/security/PasswordHash.h>
#include <core/SYSGetComputerName.h>
#include <core/StationAddress.h>
#include <masterdata/ExpectedReturn.h>
#include <process/InstalledFile.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

// The station's programs: installed, beside this one; in the build tree, each in its own folder.
std::string installedProgram(const fs::path &buildTreePath)
{
    return platform::siblingProgram(buildTreePath).string();
}

} // namespace

Secrets seedRows(SiteDatabase &db, const Options &options)
{
    // The station programs serve no server classes themselves: the master station reaches the
    // site's kenohost where the stations are to reach it, on the port the settings file is given.
    Secrets secrets = seedLocationRows(
        db, options.location, {core::stationAddress(), core::GetMachineName(), options.componentServer()});
    seedSiteRows(db, secrets);
    return secrets;
}

Secrets seedLocationRows(SiteDatabase &db, const std::string &location, const MasterStation &station)
{
    const std::string &hostName = station.hostName;
    const std::string &address = station.address;
    const std::string &masterServer = station.componentServer;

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
    secrets.masterTerminal = terminal;
    return secrets;
}

void seedSiteRows(SiteDatabase &db, Secrets &secrets)
{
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

    // The display board's theme: a new site's board is dressed in the look its pictures were drawn
    // for, the dark ground players' boards have. A site makes a theme of its own the active one.
    const ballboard::BoardTheme &theme = ballboard::kDefaultTheme;
    db.exec("INSERT INTO Ball_BoardProperties (TopBk, BottomBk, ScrollBk, TopLeftBk, BottomLeftBk, ScrollFont, "
            "ScrollFontSize, ScrollFontBold, ScrollFontItalic, Active, PGroupID, SGroupID) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'ACTIVE', '', '')",
            {theme.background, theme.background, theme.background, theme.background, theme.background,
             std::string(theme.font), theme.fontSize, std::string(theme.bold ? "True" : "False"),
             std::string(theme.italic ? "True" : "False")});

    // The terminal screen's legend reads "M=Master, W=Writer, V=Video Monitor": its list says the same.
    const std::pair<const char *, const char *> terminalTypes[] = {
        {"M", "Master"}, {"V", "Video Monitor"}, {"W", "Writer"}, {"S", "Satellite"}};
    for (const auto &[type, description] : terminalTypes)
        db.exec("INSERT INTO keno_terminal_type (Terminal_Type, description) VALUES (?, ?)", {type, description});
    db.exec("INSERT INTO keno_type (type_number, description) VALUES ('1', 'Keno')");
    for (const int percentage : {0, 1, 2, 3, 4, 5})
        db.exec("INSERT INTO keno_progressive_percentages (Percentage) VALUES (?)", {percentage});
}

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

} // namespace kenosetup
