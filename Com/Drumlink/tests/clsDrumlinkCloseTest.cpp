/*
 * Runs closes of a keno game against a test database and checks what each one leaves in the
 * ticket, game, log and state tables, in the board messages and in the printed files. A close that
 * succeeds marks the open tickets G, sets the game's row to C, logs CG and OG and opens the next
 * game's row, which it leaves out during an edit. A close that is refused with a code or fails
 * with an error must leave all of these as they were. The tests arrange their start through the
 * fixture's database, call a helper that makes a new object for each close, and read the results
 * back.
 */
#include "DrumlinkFixture.h"

#include <Drumlink/DrumlinkCodes.h>
#include <Inkroll/LogOutput.h>

#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/GameLock.h>
#include <core/rules/SiteClock.h>
#include <testsupport/LocalZone.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <thread>

namespace drumlinktest {
namespace {

namespace codes = drumlink::codes;

// The object is created anew for every call, so one close can hand nothing to the next except
// through the database. Codes come back as text ("0" for a close that went through), while errors
// pass through to the caller, which is why tests that expect one wrap this in raisedBy.
std::string close(const std::string &terminal = "5", const std::string &logId = "7")
{
    return platform::CreateObject("prjDrumlink.clsDrumlink")->call("CloseGame", {"A1", terminal, logId, "N"}).text();
}

TEST_F(DrumlinkTest, ClosingLocksTheTicketsClosesTheGameAndOpensTheNextPastTheWrap)
{
    openGame(999);
    // Only the first ticket may be locked: the second already has a status and the third belongs
    // to another location. A close that missed either condition would make the count of G tickets
    // below 2 or 3.
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL), (5, 'A1', 'P'), "
              "(5, 'B2', NULL)");
    // The time is fixed because the same second is expected in the finish stamp, the next game's
    // start stamp, the state's StartTime and the printed lines.
    setTimeOfDay(14, 22, 7);
    EXPECT_EQ(close(), "0");

    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'"), 1);
    EXPECT_EQ(text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 999"), "C");
    EXPECT_EQ(text("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 999"), "2026-12-12 14:22:07");
    // Game 1000 would show as 0: the next game is 1001, shown as 1.
    EXPECT_EQ(text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 1001"), "O");
    EXPECT_EQ(count("SELECT GameNumber FROM keno_ball_draw WHERE absGameNumber = 1001"), 1);
    EXPECT_EQ(text("SELECT t_stamp_start FROM keno_ball_draw WHERE absGameNumber = 1001"), "2026-12-12 14:22:07");
    EXPECT_EQ(transTypes(), (std::vector<std::string>{"CG 999", "OG 1001"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_trans_log WHERE shift = 3 AND TerminalNum = 5 AND logid = 7"), 2);
    // The state keeps the closed game, its draw emptied, in the drawing phase.
    EXPECT_EQ(stateNumber("intGameNumber"), 999);
    EXPECT_EQ(stateText("StartTime"), "14:22:07");
    EXPECT_EQ(stateNumber("gamestatus"), 1);
    EXPECT_EQ(stateNumber("intBallCount"), 0);
    EXPECT_EQ(stateText("strBallDrawString"), "");
    // Its board messages are only logged: no station hears a close of the server.
    EXPECT_EQ(sentData(), (std::vector<std::string>{"PG;~;~;~!", "SM;2;~;~!"}));
    EXPECT_TRUE(m_board->texts(1, std::chrono::milliseconds(100)).empty());
    EXPECT_EQ(waits(), (std::vector<std::int64_t>{1000, 1000}));
    const std::string day = dayFile();
    // The printed lines carry the absolute game numbers.
    EXPECT_NE(day.find("   5  CG   12/12/2026  14:22:07    7    999 "), std::string::npos) << day;
    EXPECT_NE(day.find("   5  OG   12/12/2026  14:22:07    7   1001 "), std::string::npos) << day;
}

// On 1 November 2026 New York's clocks run 01:00 to 01:59 twice, first in daylight time (UTC-4),
// then in standard time (UTC-5). A close keeps beside the game's finish and the next game's start
// the offset of the run it was in, as its rows of the log do, so that they tell which moment they
// name.
TEST_F(DrumlinkTest, TheFinishAndTheNextStartKeepTheOffsetOfTheRepeatedHoursRunTheyWereIn)
{
    // The zone is set before the clock reading is forgotten, so that a reading kept from an
    // earlier test in another zone does not decide the offsets here.
    const testsupport::LocalZone newYork("America/New_York");
    core::forgetSiteClockReading();
    const struct {
        long game;
        std::time_t at;
        const char *stamp;
        int offset;
    } closes[] = {
        {40, 1793512500, "2026-11-01 01:55:00", -240}, // 05:55 UTC
        {50, 1793513400, "2026-11-01 01:10:00", -300}, // 06:10 UTC
    };
    // The second moment comes 900 seconds after the first, yet its wall clock reads 45 minutes
    // earlier (01:10 after 01:55). The stamps alone would put the two closes in the wrong order;
    // the offsets -240 and -300 put them right.
    for (const auto &c : closes) {
        SCOPED_TRACE(c.stamp);
        m_db.exec("DELETE FROM keno_ball_draw");
        openGame(c.game);
        const platform::TimePoint at = platform::Clock::from_time_t(c.at);
        // The lambda copies the moment, since the source stays installed after this pass of the
        // loop has ended and a reference to the local would then dangle.
        platform::setNowSourceForTests([at] { return at; });
        EXPECT_EQ(close(), "0");
        EXPECT_EQ(text("SELECT t_stamp_finish || ' ' || t_stamp_finish_offset FROM keno_ball_draw WHERE "
                       "absGameNumber = ?", {c.game}),
                  c.stamp + std::string(" ") + std::to_string(c.offset));
        // The start of the next game is the same moment as the finish of the closed one, so both
        // rows must carry the same stamp and the same offset.
        EXPECT_EQ(text("SELECT t_stamp_start || ' ' || t_stamp_start_offset FROM keno_ball_draw WHERE "
                       "absGameNumber = ?", {c.game + 1}),
                  c.stamp + std::string(" ") + std::to_string(c.offset));
    }
}

TEST_F(DrumlinkTest, TheNextGameSkipsTheNumberThatWouldShowAsZero)
{
    // With a range of 99 the shown number is the absolute number modulo 100. Closing 98 opens 99;
    // closing 99 would open 100, shown as 0, so 101 is opened; closing 101 opens 102 as usual.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameRange = 99");
    const struct {
        long closed;
        long opened;
    } cases[] = {{98, 99}, {99, 101}, {101, 102}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.closed);
        openGame(c.closed);
        // A close stores its time in StartTime. Emptying it starts each pass without the time of
        // the pass before.
        m_db.exec("UPDATE KENO_BDRAWPARAM2 SET StartTime = NULL");
        EXPECT_EQ(close(), "0");
        EXPECT_EQ(text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = ?", {c.opened}), "O");
        // The pass for 98 leaves a row for game 99, which is the game the next pass closes. A game
        // with two rows is refused, so the table is emptied between passes.
        m_db.exec("DELETE FROM keno_ball_draw");
    }
}

// One way a close is refused. The arrange step runs after the common setup and breaks one
// condition; expected is the code answered, and debugLines the whole text of the debug file, empty
// where the refusal writes none.
struct CloseRefusalCase {
    const char *name;
    const char *expected;
    void (*arrange)(DrumlinkTest &);
    const char *debugLines;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const CloseRefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

// The using declarations make these fixture members public here, because the arranging lambdas of
// the table are not members and could not reach them otherwise. The lambdas receive a DrumlinkTest
// and cast it to this class, which holds only while the table is used with this fixture.
class CloseRefusal : public DrumlinkTest, public ::testing::WithParamInterface<CloseRefusalCase> {
public:
    using DrumlinkTest::m_db;
    using DrumlinkTest::keepGameStatus;
    using DrumlinkTest::refuseUpdates;
};

// Each refusal leaves nothing: the tickets it held are open again, a ticket an earlier close held
// stays held, and no row, line or message of the close is kept.
TEST_P(CloseRefusal, AnswersItsCodeAndLeavesNothing)
{
    openGame(40);
    // One free ticket and one already held tell the wrong outcomes apart. A lock left in place
    // would give 0 free and 2 held, an undo that freed every held ticket 2 free and 0 held; only 1
    // and 1 passes.
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL), (5, 'A1', 'G')");
    // The state is given a start time and a half-entered draw, since a close empties the draw and
    // sets the time. Had these been empty from the start, a refusal that wrongly reset them would
    // go unseen.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET StartTime = '09:00:00', strBallDrawString = '1,2,', intBallCount = 2");
    setTimeOfDay(14, 22, 7);
    GetParam().arrange(*this);
    // Read after the arranging, not before, because a case may itself change the row:
    // ClosedAlready sets it to C and NoGameRow deletes it. The refusal is measured against what it
    // found.
    const std::string before = text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 40");

    EXPECT_EQ(close(), GetParam().expected);
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'"), 1);
    EXPECT_EQ(text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 40"), before);
    // Only open rows of game 41 are counted, because NextGameExists puts a closed row for that
    // game there itself.
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber = 41 AND GameStatus = 'O'"), 0);
    EXPECT_TRUE(transTypes().empty());
    EXPECT_TRUE(sentData().empty());
    EXPECT_EQ(stateNumber("gamestatus"), 0);
    EXPECT_EQ(stateText("strBallDrawString"), "1,2,");
    EXPECT_EQ(dayFile(), "");
    // The debug lines are the one trace a refusal may keep: they go to a file, which the undoing
    // of the database work does not reach.
    EXPECT_EQ(debugFile(), GetParam().debugLines);
}

// Several cases share a code, and the debug text tells some of them apart: GameRowNotOne stands
// for no row, for two rows and for a status that does not stay, with a different text for each.
const CloseRefusalCase kCloseRefusals[] = {
    {"ClosedAlready", codes::close::ClosedAlready,
     [](DrumlinkTest &t) {
         static_cast<CloseRefusal &>(t).m_db.exec("UPDATE keno_ball_draw SET GameStatus = 'C' WHERE absGameNumber = 40");
     },
     ""},
    {"EditClosedInTheSameSecond", codes::close::ClosedAlready,
     [](DrumlinkTest &t) {
         // The game's row is still open here. It is the edit flag together with a StartTime equal
         // to the present second, 14:22:07, that makes the close count as done already; outside an
         // edit two games may close within one second.
         static_cast<CloseRefusal &>(t).m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fEdit = -1, StartTime = '14:22:07'");
     },
     ""},
    {"LockRefused", codes::close::LockFailed,
     [](DrumlinkTest &t) { static_cast<CloseRefusal &>(t).refuseUpdates("keno_parent"); }, ""},
    {"OutsideHours", codes::close::OutsideHours,
     [](DrumlinkTest &t) {
         // The opening hours are moved to 23:58 until 23:59, which leaves the test's 14:22:07
         // outside them.
         static_cast<CloseRefusal &>(t).m_db.exec(
             "UPDATE keno_game_config SET GameStartTime = '23:58', GameFinishTime = '23:59'");
     },
     ""},
    {"NoGameRow", codes::close::GameRowNotOne,
     [](DrumlinkTest &t) { static_cast<CloseRefusal &>(t).m_db.exec("DELETE FROM keno_ball_draw WHERE absGameNumber = 40"); },
     "Record count for game in keno_ball_draw table was = 0.\r\n"},
    {"TwoGameRows", codes::close::GameRowNotOne,
     [](DrumlinkTest &t) {
         // openGame has already made a row for game 40, so this one brings the count to 2, the
         // number the debug line must show.
         static_cast<CloseRefusal &>(t).m_db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, "
                                                  "GameStatus) VALUES (40, 40, 'A1', 'O')");
     },
     "Record count for game in keno_ball_draw table was = 2.\r\n"},
    {"StatusThatDoesNotStay", codes::close::GameRowNotOne,
     [](DrumlinkTest &t) { static_cast<CloseRefusal &>(t).keepGameStatus(); },
     "Update to Game status failed.  Trying again.\r\nUpdate to Game status failed.  Trying again.\r\n"
     "Update to Game status failed.  Trying again.\r\nUpdate to Game status failed.  Trying again.\r\n"
     "Update to Game status failed.  Trying again.\r\n"},
    {"NextGameExists", codes::close::NextGameExists,
     [](DrumlinkTest &t) {
         // The row for game 41 is closed rather than open, so that the shared check for open rows
         // of that game can still expect none.
         static_cast<CloseRefusal &>(t).m_db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, "
                                                  "GameStatus) VALUES (41, 41, 'A1', 'C')");
     },
     ""},
};
// The case names become part of the test names, so each must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Drumlink, CloseRefusal, ::testing::ValuesIn(kCloseRefusals),
                         [](const ::testing::TestParamInfo<CloseRefusalCase> &info) { return std::string(info.param.name); });

// The close's CG and OG lines are printed before it commits: a log printer that cannot take them
// (here the disk of the day's file is full) fails the close and leaves the game open and nothing
// of the close kept or printed.
TEST_F(DrumlinkTest, ACloseWhoseLinesCannotBePrintedLeavesTheGameOpenAndFails)
{
    openGame(40);
    // The ticket is free at the start, so that finding it free at the end shows the lock taken by
    // the failed close was undone.
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL)");
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET StartTime = '09:00:00', strBallDrawString = '1,2,', intBallCount = 2");
    setTimeOfDay(14, 22, 7);

    // The shortage lasts for this one call. raisedBy hands the error back as a value, so the line
    // that lifts it is reached even though the close fails, and later prints have room again.
    inkroll::setFreeSpaceForTests(0);
    const Raised raised = raisedBy([&] { close(); });
    inkroll::setFreeSpaceForTests(std::nullopt);
    // 61 is Visual Basic's "Disk full", raised as an error and not answered as one of the close's
    // codes.
    EXPECT_EQ(raised.number, 61) << raised.description;
    EXPECT_EQ(raised.source, "clsMain.CloseGame");
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL"), 1);
    EXPECT_EQ(text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 40"), "O");
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber = 41"), 0);
    EXPECT_TRUE(transTypes().empty());
    EXPECT_TRUE(sentData().empty());
    EXPECT_EQ(stateNumber("gamestatus"), 0);
    EXPECT_EQ(stateText("strBallDrawString"), "1,2,");
    EXPECT_EQ(dayFile(), "");
}

// A money call whose host died with its link silent leaves its session holding the location: the
// close waits for it within the site's bound, then fails naming that session, the game open and
// nothing of the close kept, so that the console may close again once the session has ended.
TEST_F(DrumlinkTest, ACloseWaitsForItsLocationWithinTheBoundAndNamesWhoHoldsIt)
{
    if (!m_db.isPostgreSQL())
        GTEST_SKIP() << "SQLite's sessions end with their process";
    // A bound of one second keeps the test short. It is also the number the expected message
    // names, so the two must be changed together.
    std::ofstream(m_db.homeFolder() / "BallBoard.ini", std::ios::app) << "BoundaryWaitSeconds=1\r\n";
    openGame(40);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL)");
    setTimeOfDay(14, 22, 7);
    // A second session of the test's own plays the call left behind. It takes the location's lock
    // inside an open transaction and does not end it, so the lock stays until the session is
    // dropped.
    auto left = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=KENO.DSN"));
    left->execute("begin");
    const core::BoundStatement lock = core::moneyCallLock("A1");
    left->query(lock.text, lock.params);
    // The backend's process number is read from the holding session itself, because the close must
    // name exactly this session in its error.
    const std::string pid = left->query("select pg_backend_pid()::text").field(std::size_t{0}).text();

    // The close runs on another thread so that the test can put a limit on it: 15 seconds leave
    // ample room for the bound of 1, and a close that never gives up shows as a failure instead of
    // hanging the test.
    auto closing = std::async(std::launch::async, [] { return raisedBy([] { close(); }); });
    const bool done = closing.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    EXPECT_TRUE(done) << "the close waits for the location without a bound";
    // If the close is still waiting, the holder is dropped first. Otherwise the get below would
    // wait for a close that itself waits for this session.
    if (!done)
        left.reset();
    const Raised raised = closing.get();
    left.reset();
    EXPECT_EQ(raised.source, "clsMain.CloseGame");
    // rfind with position 0 tests for a prefix. The text after " from " depends on where the
    // session connected from, so it is not compared.
    EXPECT_EQ(raised.description.rfind("The location A1 is held by a call under way that did not end within 1 seconds: "
                                       "process " + pid + " from ",
                                       0),
              0u)
        << raised.description;
    EXPECT_EQ(text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 40"), "O");
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL"), 1);
    EXPECT_TRUE(transTypes().empty());
    EXPECT_EQ(close(), "0"); // the session gone, the console closes the game
}

// Stamps are kept to the second: two games may close within one second (the close time the state
// keeps is the first game's), while a game closes once, however long after its close.
TEST_F(DrumlinkTest, TwoGamesCloseWithinOneSecondButNoGameClosesTwice)
{
    openGame(40);
    setTimeOfDay(14, 22, 7);
    EXPECT_EQ(close(), "0");
    // Verifying moves the state on to game 41. Without this step the next close would still be
    // aimed at game 40, which is closed.
    EXPECT_EQ(drumlink()->call("VerifyGame", {"A1", "5", "7", "", 999, false, "N"}).text(), "0");
    EXPECT_EQ(close(), "0");
    // The rows come back ordered by their type and not by when they were written: the first close
    // wrote CG 40 and OG 41, the second CG 41 and OG 42.
    EXPECT_EQ(transTypes(), (std::vector<std::string>{"CG 40", "CG 41", "OG 41", "OG 42"}));
    // Two seconds later the refusal can no longer come from the stamps being equal; it has to come
    // from the game's own status.
    setTimeOfDay(14, 22, 9);
    EXPECT_EQ(close(), codes::close::ClosedAlready); // game 41 is not verified yet
    EXPECT_EQ(transTypes().size(), 4u);
    EXPECT_EQ(text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 42"), "O");
}

TEST_F(DrumlinkTest, TheStatusReadBackIsTriedAgainASecondApartAndThenGivenUp)
{
    openGame(40);
    keepGameStatus();
    EXPECT_EQ(close(), codes::close::GameRowNotOne);
    // The parentheses matter: they build kStatusRetries elements of 1000, where braces would build
    // a list of two numbers. One wait of a second is expected for each try, the last included.
    EXPECT_EQ(waits(), std::vector<std::int64_t>(codes::kStatusRetries, 1000));
}

TEST_F(DrumlinkTest, ACloseDuringAnEditLogsTheCloseAndTheOpeningButCreatesNoGame)
{
    openGame(40);
    // Flags in the state are stored as Visual Basic stores them, -1 for set and 0 for clear.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fEdit = -1");
    EXPECT_EQ(close(), "0");
    EXPECT_EQ(transTypes(), (std::vector<std::string>{"CG 40", "OG 41"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber = 41"), 0);
    // The SM message that an ordinary close sends after PG is absent, in line with no next game
    // being created.
    EXPECT_EQ(sentData(), (std::vector<std::string>{"PG;~;~;~!"}));
    EXPECT_EQ(stateNumber("fEdit"), -1);
}

TEST_F(DrumlinkTest, WithoutAShiftRowTheCloseLogsShiftZero)
{
    openGame(40);
    // An edit fails when the shift row is missing, but a close goes on and logs 0 in its CG and OG
    // rows.
    m_db.exec("DELETE FROM keno_shift");
    EXPECT_EQ(close(), "0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_trans_log WHERE shift = 0"), 2);
}

TEST_F(DrumlinkTest, OnlyAnActiveWriterAtAMasterStationOfTheLocationMayClose)
{
    // The station cases name writer 7 and the writer cases station 5, both of which may close, so
    // each case fails for one reason only. The terminal has to be a number as a whole; one that
    // merely begins with a number is refused like any other text.
    const struct {
        const char *terminal;
        const char *logId;
        codes::Refusal refusal;
    } cases[] = {
        {"8", "7", codes::NotMasterStation},  // a writer station
        {"6", "7", codes::NotMasterStation},  // a display board
        {"x", "7", codes::NotMasterStation},  // no number
        {"5 OR 1=1", "7", codes::NotMasterStation},
        {"5", "11", codes::NotActiveWriter}, // retired
        {"5", "12", codes::NotActiveWriter}, // another location's
        {"5", "", codes::NotActiveWriter},
    };
    // The game and the ticket are made once for all cases, because no refusal may change them; a
    // case that did would fail its own ticket check.
    openGame(40);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL)");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.terminal) + "/" + c.logId);
        const Raised raised = raisedBy([&] { close(c.terminal, c.logId); });
        EXPECT_EQ(raised.number, c.refusal.number);
        EXPECT_EQ(raised.description, c.refusal.text);
        EXPECT_EQ(raised.source, "clsMain.CloseGame");
        EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL"), 1);
        EXPECT_TRUE(transTypes().empty());
    }
}

// A text no console sends is refused before anything is read, written or sent to the board.
TEST_F(DrumlinkTest, ArgumentsOutsideTheirRulesAreRefusedAndNothingChanges)
{
    // The length is given because a string built from the literal alone would stop at the NUL and
    // be the valid location "A1".
    const std::string nul("A1\0", 3);
    // The edit names writer 7, whose level is too low for an edit, and is still refused for its
    // argument, which shows that the arguments are checked before the writer's rights.
    const struct {
        const char *name;
        const char *member;
        platform::VariantList arguments;
    } cases[] = {
        {"close at a location with a NUL", "CloseGame", {nul, "5", "7", "N"}},
        {"close at an empty location", "CloseGame", {"", "5", "7", "N"}},
        {"close at an over-long location", "CloseGame", {std::string(21, 'A'), "5", "7", "N"}},
        {"close at a location with the board's field mark", "CloseGame", {"A1~", "5", "7", "N"}},
        {"close with a NUL in the log-printing flag", "CloseGame", {"A1", "5", "7", std::string("Y\0", 2)}},
        {"close with another log-printing word", "CloseGame", {"A1", "5", "7", "yes"}},
        {"close naming a server with a blank", "CloseGame", {"A1", "5", "7", "N", "a host"}},
        {"close naming an over-long server", "CloseGame", {"A1", "5", "7", "N", std::string(256, 'h')}},
        {"verification naming a server with a NUL", "VerifyGame", {"A1", "5", "7", std::string("h\0", 2), 999, false, "N"}},
        {"edit with a line break in the log-printing flag", "Edit", {"A1", "7", "5", "", "999", "N\n"}},
        {"configuration of a location with a NUL", "PopulateGameConfig", {nul}},
        {"last ball of a location with a line break", "GetLastBallCalled", {"A1\n", 40, 1}},
        {"recalculation naming a server with a semicolon", "ReCalculateTickets", {"A1", "5", "7", 40, "h;x", 999, "N"}},
    };
    openGame(40);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Raised raised = raisedBy([&] { platform::CreateObject("prjDrumlink.clsDrumlink")->call(c.member, c.arguments); });
        EXPECT_EQ(raised.number, codes::BadArgument.number) << raised.description;
        EXPECT_EQ(raised.description, codes::BadArgument.text);
        // The error's source carries the name of the member that was called, so each entry point
        // has to report its own.
        EXPECT_EQ(raised.source, std::string("clsMain.") + c.member);
        EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL"), 1);
        EXPECT_TRUE(transTypes().empty());
    }
    // A ball entered with a flag no console sends is not taken.
    EXPECT_EQ(platform::CreateObject("prjDrumlink.clsDrumlink")->call("DrawBall", {3, "A1", "7", "5", 1, "N\r\nx"}),
              platform::Variant(false));
    // DrawBall answers False to the bad flag where the members above raise an error, so the log is
    // checked to see that nothing was kept.
    EXPECT_TRUE(transTypes().empty());
}

TEST_F(DrumlinkTest, TheCloseLogLivesInTheDebugFolderAndAMissingFolderFailsTheClose)
{
    openGame(40);
    // Removing the game's row is the simplest way to make the close write a debug line, whose
    // place is what this test looks for.
    m_db.exec("DELETE FROM keno_ball_draw");
    // Without DebugPath the site's debug/ folder holds it.
    std::ofstream(m_db.homeFolder() / "BallBoard.ini", std::ios::trunc) << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\n";
    EXPECT_EQ(close(), codes::close::GameRowNotOne);
    EXPECT_EQ(debugFile(), "Record count for game in keno_ball_draw table was = 0.\r\n");

    std::ofstream(m_db.homeFolder() / "BallBoard.ini", std::ios::trunc)
        << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\nDebugPath=" << (m_db.homeFolder() / "no-such-folder").string() << "/\r\n";
    // Added only now, for the second close: the ticket must be free again after the close fails
    // for want of the folder.
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL)");
    const Raised raised = raisedBy([] { close(); });
    // 76 is Visual Basic's "Path not found".
    EXPECT_EQ(raised.number, 76);
    EXPECT_EQ(raised.source, "clsMain.CloseGame");
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL"), 1);
    EXPECT_TRUE(sentData().empty());
}

TEST_F(DrumlinkTest, OfTwoConsolesClosingAtOnceExactlyOneCloses)
{
    openGame(40);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL), (5, 'A1', NULL)");
    // Each thread writes its own element and both are joined before either is read. A close that
    // raised an error in a thread would end the process, so the loser has to answer a code.
    std::string answers[2];
    std::thread first([&] { answers[0] = close(); });
    std::thread second([&] { answers[1] = close(); });
    first.join();
    second.join();
    // Adding the two comparisons counts the successes. Which console wins and which code the loser
    // gets are left open, since both depend on timing.
    EXPECT_EQ((answers[0] == "0") + (answers[1] == "0"), 1) << answers[0] << " " << answers[1];
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber = 41"), 1);
    EXPECT_EQ(transTypes(), (std::vector<std::string>{"CG 40", "OG 41"}));
    // Both tickets stay held by the close that won; the refusal of the other must not free them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'"), 2);
    EXPECT_EQ(sentData(), (std::vector<std::string>{"PG;~;~;~!", "SM;2;~;~!"}));
}

} // namespace
} // namespace drumlinktest
