/*
 * Checks how a station's configuration gets from the database into the WriterConfiguration object
 * and the core globals. The fixture seeds one consistent site; each test then alters rows or
 * globals, builds a configuration with load(), calls the populating methods itself and compares
 * fields, globals and the messages shown. Those messages reach the fixture through a callback and
 * pile up across loads, so a test that loops over cases clears them or expects none at all. The
 * last two tests also replace the clocks, because the business day falls back to today when no
 * game close is logged.
 */
#include <writer/WriterConfiguration.h>

#include <core/data/ADOUtility.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/SYSGetComputerName.h>
#include <core/screens/WriterGlobals.h>

#include <printing/LabelJob.h>
#include <writer/TicketSeller.h>

#include <testsupport/FakeSiteClock.h>
#include <testsupport/MovedClocks.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <clock/Clock.h>

#include <string>
#include <vector>

namespace {

// A site with one location "MAIN", station 3 at 10.0.0.3 selling "ST" by default, and the
// location's configuration row.
class WriterConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals belong to the whole program, so they are emptied before the site's values
        // are set; resetting afterwards would wipe the location and address that the lookups need.
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        core::g_strGameLocation = "MAIN";
        core::g_strTerminalNum = "3";
        core::g_strIPAddress = "10.0.0.3";
        // The host name is this machine's own, so the lookup by name works wherever the test runs.
        // The trailing blanks in 'Y ' and 'ST ' are deliberate: the first must survive the load
        // and the second must be trimmed.
        db.exec("INSERT INTO keno_terminal_config (GameLocation, IPAddress, HostName, TerminalNum, vexaBoard,"
                " DefaultKenoType, TopTenWinnersDisplay, AllowWriterDrawerReports)"
                " VALUES ('MAIN', '10.0.0.3', ?, 3, 'Y ', 'ST ', 'N', '1')",
                {core::GetMachineName()});
        db.exec("INSERT INTO keno_wager_type (GameLocation, WagerType, Description, Active, TicketType, SpecialType,"
                " ProgressiveFlag, BaseUOM) VALUES ('MAIN', 'ST', 'STRAIGHT ', 'A', 'S', 'N', 'N', 1.5)");
        // Some values are chosen for their conversion: 12.5 lies halfway between two whole
        // numbers, the casino name has blanks on both sides, and the finish time carries seconds
        // that the loaded value drops.
        db.exec("INSERT INTO keno_game_config (GameLocation, OffSiteArchive, BallsDrawnPerGame, MaxNumsInGroup,"
                " NumberOfBalls, MaxWager, MinWaysFifty, MinWaysQuarter, MinWaysDime, MaxGamesOnTicket,"
                " NumOfVoidsGenerated, NumOfPaidsGenerated, CasinoName, MinWinGMApproval, MinWinOfficialNotify,"
                " MinWinGMVideo, LatePayAuthRequired, GameFinishTime, GameRange, MinGameTimeOpen, Inkrolling,"
                " MaxWinSatelite, WhereDrawTicketPrinted) VALUES ('MAIN', 'N', 20, 10, 80, 12.5, 50, 100, 200,"
                " 20, 2, 3, ' Lucky Star ', 1500, 1200, 5000, 'Y', '23:30:00', 999, 300, 'N', 25000, 1)");
    }
    void TearDown() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
    }

    writer::WriterConfiguration load()
    {
        // The callback holds a pointer to the fixture, so a configuration must not outlive its
        // test.
        writer::WriterConfiguration config(data, [this](const std::string &text) { messages.push_back(text); });
        return config;
    }

    testsupport::TestDatabase db;
    core::ADOUtility data;
    std::vector<std::string> messages;
};

TEST_F(WriterConfigurationTest, LoadsTheStationTheLocationAndTheWagerTables)
{
    auto config = load();
    ASSERT_TRUE(config.PopulateTerminalConfiguration());
    config.PopulateGameConfiguration();
    config.PopulateWagerTables();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();

    EXPECT_TRUE(config.terminal.vexaBoard);
    EXPECT_EQ(core::g_strVexaBoard, "Y ");
    EXPECT_EQ(core::g_strDefaultWagerType, "ST");
    EXPECT_EQ(core::g_strStationWagerType, "ST");
    EXPECT_EQ(config.terminal.allowWriterDrawerReports, "1");
    // The base unit is not in the station's row: it comes from the wager type row that the default
    // type ST names.
    EXPECT_DOUBLE_EQ(core::g_dblDefaultBaseUOM, 1.5);
    EXPECT_DOUBLE_EQ(core::g_dblStationBaseUOM, 1.5);
    EXPECT_EQ(core::g_strDefaultWagerDesc, "STRAIGHT");
    EXPECT_EQ(core::g_strStationWagerDesc, "STRAIGHT");

    const auto &g = config.game;
    EXPECT_EQ(core::g_intBallsDrawnPerGame, 20);
    EXPECT_EQ(core::g_intMaxNumsInGroup, 10);
    EXPECT_EQ(core::g_intMaxGamesOnTicket, 20);
    EXPECT_EQ(g.maxWager, 12); // a half rounds to the even neighbour
    EXPECT_DOUBLE_EQ(g.minWaysDime, 200);
    EXPECT_EQ(g.numOfPaidsGenerated, 3);
    EXPECT_EQ(g.casinoName, "Lucky Star");
    EXPECT_DOUBLE_EQ(core::g_dblMinWinGMVideo, 5000);
    EXPECT_EQ(g.gameFinishTime, "23:30");
    EXPECT_EQ(core::g_intGameRange, 999);
    EXPECT_EQ(core::g_intMinGameTimeOpen, 300);
    EXPECT_EQ(core::g_strInkrolling, "N");
    EXPECT_DOUBLE_EQ(core::g_dblMaxWinSatelite, 25000);
    EXPECT_EQ(core::g_strWhereDrawTicketPrinted, "1");

    ASSERT_EQ(config.wagerTables.types.size(), 1u);
    // A longer code still finds its entry, as STX does with ST; an unknown one gives an empty
    // text, not an error.
    EXPECT_EQ(config.FindWagerTypeEntry("STX"), "STRAIGHT");
    EXPECT_EQ(config.FindWagerTypeEntry("QQ"), "");
}

// The station row is found by address, or by host name when the station says so; a station that
// matches neither, or whose default wager type is missing, must end the program.
TEST_F(WriterConfigurationTest, AMissingStationOrDefaultWagerTypeEndsTheProgram)
{
    struct Case {
        const char *address;
        bool useHostName;
        const char *defaultType;
        bool found;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"10.0.0.3", false, "ST", true, ""},
        {"10.0.0.9", false, "ST", false,
         "PopulateTerminalConfiguration: Could not find the Terminal Configuration  for location MAIN: Terminal Number 3."},
        {"10.0.0.9", true, "ST", true, ""},
        {"10.0.0.3", false, "QQ", false,
         "PopulateTerminalConfiguration:  Could not find the baseUOM for where wager type is equal to QQ."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.defaultType);
        messages.clear();
        db.exec("UPDATE keno_terminal_config SET DefaultKenoType = ?", {std::string(c.defaultType)});
        core::g_strIPAddress = c.address;
        core::g_fUseHostName = c.useHostName;
        auto config = load();
        EXPECT_EQ(config.PopulateTerminalConfiguration(), c.found);
        EXPECT_EQ(messages.empty() ? "" : messages.front(), c.message);
    }
}

// A column that fails its conversion stops the load there: the columns before it are loaded, the
// ones after keep their previous values, and the failure is shown with its number.
TEST_F(WriterConfigurationTest, ABadColumnStopsTheLoadThere)
{
    struct Case {
        const char *assignment;
        const char *message;
        std::int16_t maxWager;
        std::string latePayAuthRequired;
    };
    // 13.5 rounds to the even 14, as 12.5 goes to 12. 40000 exceeds the 32767 a 16-bit integer
    // holds, so maxWager stays 0 and the late-pay flag, read later, stays empty. A null GameRange
    // fails further on, when both are already loaded.
    const std::vector<Case> cases = {
        {"MaxWager = 13.5", "", 14, "Y"},
        {"MaxWager = 40000", " 6 Overflow", 0, ""},
        {"GameRange = NULL", " 94 Invalid use of Null", 12, "Y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.assignment);
        messages.clear();
        // Without this reset the overflow case would still find the "Y" that the case before it
        // loaded, and a column that was skipped would look loaded.
        core::resetWriterGlobals();
        // Both columns are restored before one is spoiled; otherwise the 40000 would still be
        // there in the third case and overflow before GameRange was reached.
        db.exec("UPDATE keno_game_config SET MaxWager = 12.5, GameRange = 999");
        db.exec(std::string("UPDATE keno_game_config SET ") + c.assignment);
        auto config = load();
        config.PopulateGameConfiguration();
        EXPECT_EQ(messages.empty() ? "" : messages.front(), c.message);
        EXPECT_EQ(config.game.maxWager, c.maxWager);
        EXPECT_EQ(core::g_strLatePayAuthRequired, c.latePayAuthRequired);
        EXPECT_EQ(core::g_intBallsDrawnPerGame, 20);
        // MinGameTimeOpen is read after both columns under test, so it is loaded only when nothing
        // failed; a case with an empty message is the successful one.
        EXPECT_EQ(core::g_intMinGameTimeOpen, c.message[0] ? 0 : 300);
        EXPECT_EQ(config.m_lngErrNum != 0, c.message[0] != 0);
    }
}

TEST_F(WriterConfigurationTest, AMissingLocationRowIsShownAndKeepsThePreviousValues)
{
    db.exec("DELETE FROM keno_game_config");
    auto config = load();
    // 7 is neither the 12 the deleted row would have given nor the 0 of a fresh configuration, so
    // finding it again proves the field was not touched.
    config.game.maxWager = 7;
    config.PopulateGameConfiguration();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "PopulateGameConfiguration: Could not find the Game Configuration  for location MAIN.");
    EXPECT_EQ(config.game.maxWager, 7);
}

// The oldest game close of this location still in the log; none gives today.
TEST_F(WriterConfigurationTest, TheOldestCloseDateIsTheLocationsEarliestGameCloseElseToday)
{
    platform::setNowSourceForTests([] { return platform::Clock::from_time_t(1'800'000'000); }); // 2027-01-15
    auto config = load();
    config.LoadOldestCloseDate();
    // The set moment is 08:00 UTC, which is still the 14th in zones more than eight hours behind;
    // the year and month are the same in every zone.
    EXPECT_EQ(core::g_dtOldestCloseDate.substr(0, 7), "2027-01");

    // The two closes are out of order, and both the WT row and the EAST row are older, so the
    // result is right only if type, location and minimum are all applied.
    db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, T_stamp_date) VALUES"
            " ('MAIN', 'CG', '2026-12-11'), ('MAIN', 'CG', '2026-12-10'), ('MAIN', 'WT', '2026-12-01'),"
            " ('EAST', 'CG', '2026-11-30')");
    config.LoadOldestCloseDate();
    EXPECT_EQ(core::g_dtOldestCloseDate, "2026-12-10");
    EXPECT_TRUE(messages.empty());
    // TearDown resets only the globals, so the clock is given back here. A failed EXPECT does not
    // leave the test, so this line is still reached.
    platform::setNowSourceForTests({});
}

// A station's clock may be hours or a day off the server's: the day it sells in, the turn of the
// day that wants yesterday's day end, and the date its tickets print are the server's.
TEST_F(WriterConfigurationTest, TheStationsDayIsTheServersWhateverItsOwnClockSays)
{
    // Each case gives another result if the station's clock is used. In the first, the station is
    // at 01:01 on the 19th, past the 00:30 finish, but the server is still on the 18th. In the
    // second, the server is past 02:00 on the 18th with the 17th still open, while the station
    // believes it is the 17th.
    const struct {
        const char *name;
        int stationDay, stationHour, stationMinute;
        const char *server;
        const char *closed; // the oldest game close in the log; empty: none
        const char *gameFinish;
        const char *businessDay;
        bool refused;
        const char *printedDate;
    } cases[] = {
        {"3 hours ahead, late in the server's day", 19, 1, 1, "2026-12-18 22:01:00", "2026-12-18", "00:30",
         "2026-12-18", false, "12/18/2026"},
        {"a day behind, yesterday not ended", 17, 10, 0, "2026-12-18 10:00:00", "2026-12-17", "02:00", "2026-12-17",
         true, "12/18/2026"},
        {"a day behind, nothing closed", 17, 10, 0, "2026-12-18 10:00:00", "", "02:00", "2026-12-18", false,
         "12/18/2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::MovedClocks station(2026, 12, c.stationDay, c.stationHour, c.stationMinute, 0);
        testsupport::FakeSiteClock server;
        testsupport::FakeSiteClock::reading() = c.server;
        // A close left from the case before would count as the oldest, and the case with nothing
        // closed would not fall back to the server's day.
        db.exec("DELETE FROM keno_trans_log");
        if (*c.closed)
            db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, T_stamp_date) VALUES ('MAIN', 'CG', ?)",
                    {std::string(c.closed)});
        auto config = load();
        // This goes before the refusal check, which is handed only the finish time and not the
        // business day.
        config.LoadOldestCloseDate();
        EXPECT_EQ(core::g_dtOldestCloseDate, c.businessDay);
        EXPECT_EQ(writer::endOfDayRefusalNow(c.gameFinish).has_value(), c.refused);
        EXPECT_EQ(printing::currentDate(), c.printedDate);
        // The first 11 characters are the date and the blank after it, so "2026-12-18 22:01:00"
        // leaves "22:01:00".
        EXPECT_EQ(printing::currentTime(), std::string(c.server).substr(11));
    }
    EXPECT_TRUE(messages.empty());
}

} // namespace
