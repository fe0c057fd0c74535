#include "EngineFixture.h"

#include <testsupport/FakeSiteClock.h>
#include <testsupport/SiteTls.h>

#include <component/ComponentHost.h>

#include <mutex>

namespace enginetest {
namespace {

using engine::clsMain;

std::string twentyBalls(int first)
{
    std::string text;
    for (int ball = first; ball < first + 20; ++ball)
        text += std::to_string(ball) + (ball < first + 19 ? "," : "");
    return text;
}

TEST_F(EngineTest, OpensTheNextGameNumberAndRefusesOneThatExists)
{
    clsMain engine;
    EXPECT_EQ(engine.pubInsertBallDrawString(5, "A1"), 1);
    m_db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) VALUES (999, 999, 'A1', 'C')");
    EXPECT_EQ(engine.pubInsertBallDrawString(5, "A1"), 1001);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT GameNumber FROM keno_ball_draw WHERE absGameNumber = 1001")), 1);
    EXPECT_EQ(engine.GetGameNumber("A1"), -1); // games 1 and 1001 both open
    // The next number follows the state row's range, the displayed one the configuration's.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameRange = 1000");
    EXPECT_EQ(engine.pubInsertBallDrawString(5, "A1"), 1002);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT GameNumber FROM keno_ball_draw WHERE absGameNumber = 1002")), 2);
}

TEST_F(EngineTest, ClosingAGameLocksItsTicketsOpensTheNextAndTellsTheBoards)
{
    openGame(999);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL), (5, 'A1', NULL), "
              "(5, 'B2', NULL)");
    clsMain engine;
    EXPECT_TRUE(engine.CloseGame("A1", "5", "7", "N", ""));

    EXPECT_EQ(boardTexts(3), (std::vector<std::string>{"GS;2;~;~!", "PG;~;~;~!", "SM;2;~;~!"}));
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 999")), "C");
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 1001")), "O");
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'")), 2);
    auto rows = m_db.query("SELECT trans_type, absGameNumber, GameNumber, shift FROM keno_trans_log ORDER BY absGameNumber");
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(vb::CStr(rows.field("trans_type")), "CG");
    EXPECT_EQ(vb::CLng(rows.field("shift")), 3);
    rows.MoveNext();
    EXPECT_EQ(vb::CStr(rows.field("trans_type")), "OG");
    EXPECT_EQ(vb::CLng(rows.field("GameNumber")), 1);
    ASSERT_EQ(FakePrint::lines().size(), 2u);
    EXPECT_EQ(FakePrint::lines()[0][4], "999"); // the printed line carries the absolute number
    EXPECT_EQ(stateNumber("intGameNumber"), 999); // the closed game's balls are drawn next
}

// The close's lines are printed before it commits: a log printer that refuses them fails the close,
// which leaves the game open, its tickets unlocked, nothing logged and the boards untold.
TEST_F(EngineTest, ACloseWhoseLinesCannotBePrintedLeavesTheGameOpenAndFails)
{
    openGame(40);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL)");
    FakePrint::refusing() = true;
    clsMain engine;
    try {
        engine.CloseGame("A1", "5", "7", "N", "");
        ADD_FAILURE() << "the close succeeded";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), 61) << error.description();
    }
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 40")), "O");
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber = 41")), 0);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL")), 1);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log")), 0);
    EXPECT_TRUE(FakePrint::lines().empty());
    EXPECT_TRUE(m_board->texts(1, std::chrono::milliseconds(100)).empty());
}

TEST_F(EngineTest, ACloseOutsideGameHoursIsRefusedAndLocksNothing)
{
    openGame(40);
    m_db.exec("UPDATE keno_game_config SET GameStartTime = '23:58', GameFinishTime = '23:59'");
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL), (5, 'A1', 'G')");
    testsupport::setLocalClock(2026, 1, 1, 12, 0, 0);
    clsMain engine;
    EXPECT_FALSE(engine.CloseGame("A1", "5", "7", "N", ""));
    platform::setNowSourceForTests({});
    // The ticket held by an earlier close stays held; the open one stays open.
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL")), 1);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'")), 1);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log")), 0);
    EXPECT_TRUE(m_board->texts(1, std::chrono::milliseconds(100)).empty());
}

// Stamps are kept to the second: two games may close within one second, and still no game closes
// twice.
TEST_F(EngineTest, TwoGamesCloseWithinOneSecondButNoGameClosesTwice)
{
    testsupport::setLocalClock(2026, 1, 1, 12, 0, 0);
    openGame(40);
    EXPECT_TRUE(clsMain().CloseGame("A1", "5", "7", "N", ""));
    EXPECT_FALSE(clsMain().CloseGame("A1", "5", "7", "N", "")); // game 40 once more
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 41"); // verified: the state names the next game
    EXPECT_TRUE(clsMain().CloseGame("A1", "5", "7", "N", ""));
    platform::setNowSourceForTests({});
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log WHERE trans_type = 'CG'")), 2);
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 42")), "O");
}

// The game's rows carry the server's time, as its sales do, whatever the station's clock reads: the
// close, the next game's start, and that game's close after the station's clock stepped back an
// hour in the middle of it, which is never stamped before its start.
TEST_F(EngineTest, TheGamesRowsCarryTheServersClockWhateverTheStationsReads)
{
    testsupport::FakeSiteClock server;
    testsupport::setLocalClock(2026, 1, 1, 12, 0, 0);
    server.reading() = "2026-01-01 12:07:00";
    openGame(40);
    EXPECT_TRUE(clsMain().CloseGame("A1", "5", "7", "N", ""));
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 40")),
              "2026-01-01 12:07:00");
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT t_stamp_start FROM keno_ball_draw WHERE absGameNumber = 41")),
              "2026-01-01 12:07:00");
    auto rows = m_db.query("SELECT trans_type, t_stamp_date, t_stamp_time FROM keno_trans_log ORDER BY trans_type");
    ASSERT_EQ(rows.RecordCount(), 2);
    for (; !rows.eof(); rows.MoveNext()) {
        SCOPED_TRACE(vb::CStr(rows.field("trans_type")));
        EXPECT_EQ(vb::CStr(rows.field("t_stamp_date")) + " " + vb::CStr(rows.field("t_stamp_time")),
                  "2026-01-01 12:07:00");
    }

    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 41"); // verified: the state names the next game
    testsupport::setLocalClock(2026, 1, 1, 11, 5, 0);
    m_tick += 5 * 60 * 1000;
    server.reading() = "2026-01-01 12:12:00";
    EXPECT_TRUE(clsMain().CloseGame("A1", "5", "7", "N", ""));
    platform::setNowSourceForTests({});
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 41")),
              "2026-01-01 12:12:00");
}

// A row's date and time are one reading of the clock: a close read across midnight never stamps a
// row with one day's date and the other day's time, a moment a day before or after the close. The
// clock reads a second later at each reading, and the close starts a little earlier each round, so
// that midnight falls between every two of its readings in turn.
TEST_F(EngineTest, ACloseAcrossMidnightStampsEachRowWithTheDateAndTimeOfOneReading)
{
    for (int early = 0; early < 10; ++early) {
        SCOPED_TRACE(early);
        m_db.exec("DELETE FROM keno_trans_log");
        m_db.exec("DELETE FROM keno_ball_draw");
        testsupport::setLocalClock(2026, 12, 31, 23, 59, 59);
        const platform::TimePoint start = platform::now() - std::chrono::seconds(early);
        auto readings = std::make_shared<int>(0);
        platform::setNowSourceForTests([start, readings] { return start + std::chrono::seconds((*readings)++); });
        const std::string startText = platform::localDateTimeText(start);
        openGame(40);
        EXPECT_TRUE(clsMain().CloseGame("A1", "5", "7", "N", ""));
        platform::setNowSourceForTests({});

        std::vector<std::string> stamps{
            vb::CStr(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 40")),
            vb::CStr(m_db.scalar("SELECT t_stamp_start FROM keno_ball_draw WHERE absGameNumber = 41"))};
        auto rows = m_db.query("SELECT t_stamp_date, t_stamp_time FROM keno_trans_log");
        for (; !rows.eof(); rows.MoveNext())
            stamps.push_back(vb::CStr(rows.field(std::size_t{0})) + " " + vb::CStr(rows.field(std::size_t{1})));
        ASSERT_EQ(stamps.size(), 4u);
        // A moment the clock read: a date read apart from its time is a day early or a day late.
        const std::string lastText = platform::localDateTimeText(start + std::chrono::seconds(*readings));
        for (const std::string &stamp : stamps) {
            EXPECT_GE(stamp, startText) << testing::PrintToString(stamps);
            EXPECT_LE(stamp, lastText) << testing::PrintToString(stamps);
            EXPECT_EQ(stamp, stamps.front()) << testing::PrintToString(stamps);
        }
    }
}

TEST_F(EngineTest, VerifyingMovesTheStateOnOnlyAfterTheCalculationAnswersZero)
{
    closedGame(999, twentyBalls(1), 20);
    clsMain engine;
    FakeCalculation::answer() = "-4";
    try {
        engine.VerifyGame("A1", "5", "7", "", 999, false, "N");
        FAIL() << "a failed calculation must be raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), -4);
        EXPECT_EQ(error.description(), "No ticket data returned.  Calculate tickets failed.");
        EXPECT_EQ(error.source(), "clsMain.VerifyGame");
    }
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log")), 0);
    EXPECT_EQ(stateNumber("intGameNumber"), 999);
    EXPECT_TRUE(m_board->texts(1, std::chrono::milliseconds(100)).empty());

    FakeCalculation::answer() = "0";
    m_db.exec("UPDATE keno_terminal_config SET rng = '1'");
    EXPECT_TRUE(engine.VerifyGame("A1", "5", "7", "", 999, false, "N"));
    EXPECT_EQ(boardTexts(2), (std::vector<std::string>{"LT;20;~;~!", "GS;4;~;~!"}));
    // The calculation writes the VG row (the stand-in here writes none); the engine adds none of its own.
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log WHERE trans_type = 'VG'")), 0);
    EXPECT_EQ(stateNumber("intGameNumber"), 1001);
    EXPECT_EQ(stateText("strBallDrawString"), "");
    EXPECT_FALSE(engine.LastClosedGameEdited("A1"));
}

TEST_F(EngineTest, ClearingTheBoardResetsTheCountUnlessTheFormIsOpening)
{
    closedGame(12, "5,7,", 2);
    clsMain engine;
    engine.Clear("A1", true);
    EXPECT_EQ(stateNumber("intBallCount"), 2);
    EXPECT_EQ(boardTexts(2), (std::vector<std::string>{"GS;2;~;~!", "SM;1;~;~!"}));
    engine.Clear("A1", false);
    EXPECT_EQ(stateNumber("intBallCount"), 0);
    EXPECT_EQ(stateText("strBallDrawString"), "5,7,"); // the clear leaves the stored draw alone
}

// The first clear of a console started again tells the boards the state of the game its state names:
// a closed game (its draw under way, or drawn and not verified) stays closed with its balls on the
// boards, never announced open again; the open game is announced open on a cleared board.
TEST_F(EngineTest, TheFirstClearOfARestartedConsoleAnnouncesTheGameAsItStands)
{
    const struct {
        const char *what;
        bool closed;
        std::vector<std::string> texts;
    } cases[] = {
        {"closed, unverified", true, {"GS;2;~;~!"}},
        {"open", false, {"GS;1;~;~!", "CL;~;~;~!"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_db.exec("DELETE FROM keno_ball_draw");
        if (c.closed)
            closedGame(12, "5,7,", 2);
        else
            openGame(13);
        m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fOpenGame = 1"); // as the console's load sets it
        clsMain().Clear("A1", true);
        EXPECT_EQ(boardTexts(c.texts.size()), c.texts);
        EXPECT_EQ(m_board->texts(m_seen + 1, std::chrono::milliseconds(100)).size(), m_seen) << "nothing more";
    }
}

struct UndoCase {
    const char *label;
    int gpRows;
    int shiftRows;
    const char *code;
    const char *text;
};

TEST_F(EngineTest, TheUndoOfACalculationAnswersItsCodesAndChangesNothingOnFailure)
{
    const UndoCase cases[] = {
        {"two GP rows", 2, 1, "-31", "There are two GP transactions in the database."},
        {"no GP row", 0, 1, "-32", "There is no GP transaction in the database."},
        {"two shift rows", 1, 2, "-34", "There are two shift records in the database."},
        {"no shift row", 1, 0, "-35", "There is no shift record in the database."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        m_db.exec("DELETE FROM keno_trans_log");
        m_db.exec("DELETE FROM keno_shift");
        m_db.exec("DELETE FROM keno_parent");
        for (int i = 0; i < c.gpRows; ++i)
            m_db.exec("INSERT INTO keno_trans_log (GameLocation, trans_type, absGameNumber, amount) VALUES ('A1', 'GP', 40, 10)");
        for (int i = 0; i < c.shiftRows; ++i)
            m_db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('A1', 3)");
        m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL)");
        clsMain engine;
        EXPECT_EQ(engine.ReCalculateTickets("A1", "5", "7", 40, "", 999, "N"), c.code);
        EXPECT_EQ(engine::undoFailureText(std::stol(c.code)), c.text);
        EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL")), 1);
        EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log WHERE trans_type = 'RP'")), 0);
    }
}

TEST_F(EngineTest, TheUndoRestoresWhatTheCalculationChangedAndCancelsThePayout)
{
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, trans_type, absGameNumber, amount) VALUES ('A1', 'GP', 40, 125.5)");
    m_db.exec("INSERT INTO keno_parent (SeqNumber, TerminalNum, GameLocation, status, prevstatus, LastGameCalculated) "
              "VALUES (1, 5, 'A1', 'P', NULL, 40), (2, 5, 'A1', 'F', NULL, 40), (3, 5, 'A1', NULL, NULL, 0)");
    m_db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, GameLocation, ValueOfTicket, PrevValueOfTicket, "
              "RolloverValue, PrevRolloverValue, LastGameCalculated) VALUES (5, 1, 'A1', 50, 0, 4, 1, 40)");
    clsMain engine;
    EXPECT_EQ(engine.ReCalculateTickets("A1", "5", "7", 40, "", 999, "N"), "0");
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT status FROM keno_parent WHERE SeqNumber = 1")), "P");
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT status FROM keno_parent WHERE SeqNumber = 2")), "G"); // back to open, then held
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT status FROM keno_parent WHERE SeqNumber = 3")), "G");
    EXPECT_DOUBLE_EQ(vb::CDbl(m_db.scalar("SELECT ValueOfTicket FROM keno_child")), 0);
    EXPECT_DOUBLE_EQ(vb::CDbl(m_db.scalar("SELECT RolloverValue FROM keno_child")), 1);
    EXPECT_DOUBLE_EQ(vb::CDbl(m_db.scalar("SELECT amount FROM keno_trans_log WHERE trans_type = 'RP'")), -125.5);
}

TEST_F(EngineTest, AnEditKeepsTheStoredDrawAndChangesOnlyTheBallBeingCorrected)
{
    // Game 1001 (shown 1) is open; the game before it is 999, because 1000 would show as 0.
    const std::string draw = twentyBalls(1);
    closedGame(999, draw, 20);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1001");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, trans_type, absGameNumber, amount) VALUES ('A1', 'VG', 999, NULL), "
              "('A1', 'GP', 999, 10)");
    clsMain engine;
    engine.Edit("A1", "9", "5", "", "999", "N");

    EXPECT_EQ(gameDraw(999), draw);
    EXPECT_EQ(stateText("strBallDrawString"), draw);
    EXPECT_EQ(stateNumber("intBallCount"), 20);
    EXPECT_NE(stateNumber("fEdit"), 0);
    EXPECT_EQ(stateNumber("intGameNumber"), 999);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log WHERE trans_type = 'EV' AND absGameNumber = 999")), 1);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT logid FROM keno_trans_log WHERE trans_type = 'EG'")), 9);
    const auto texts = boardTexts(23);
    ASSERT_EQ(texts.size(), 23u);
    EXPECT_EQ(texts[0], "GS;3;~;~!");
    EXPECT_EQ(texts[1], "EB;999;~;~!");
    EXPECT_EQ(texts[2], "CL;~;~;~!");
    EXPECT_EQ(texts[3], "BD;1;1;1,!");
    EXPECT_EQ(texts[22], "BD;20;20;" + draw + "!");
    EXPECT_TRUE(engine.LastClosedGameEdited("A1"));

    // The operator takes ball 4 out: its place stays in the draw as 0 ...
    EXPECT_TRUE(engine.DrawBall(3, "A1", "9", "5"));
    EXPECT_EQ(gameDraw(999), "1,2,3,0,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    EXPECT_EQ(engine.GetBallPosition("A1"), 4);
    EXPECT_EQ(boardTexts(2)[0], "UD;4;19;1,2,3,0,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20!");
    // ... and puts ball 52 in its place.
    EXPECT_FALSE(engine.DrawBall(51, "A1", "9", "5", 4, "N", "", 4));
    const std::string corrected = "1,2,3,52,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20";
    EXPECT_EQ(gameDraw(999), corrected);
    EXPECT_EQ(stateNumber("intBallCount"), 20);
    EXPECT_EQ(boardTexts(2), (std::vector<std::string>{"BD;52;20;" + corrected + "!", "EG;~;~;~!"}));
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT notes FROM keno_trans_log WHERE trans_type = 'EB'")),
              "Ball Position =  4 Ball Number =  52 Ball Removed =  4");

    // Verified again with the edit flag: the calculation is done anew and the edit ends.
    EXPECT_TRUE(engine.VerifyGame("A1", "5", "9", "", 999, true, "N"));
    EXPECT_EQ(FakeCalculation::calls().back(), "ReCalculateTickets 999");
    EXPECT_EQ(stateNumber("fEdit"), 0);
    EXPECT_EQ(stateNumber("intGameNumber"), 1001);
}

TEST_F(EngineTest, AFailedUndoLeavesNoTraceOfTheEdit)
{
    closedGame(40, twentyBalls(1), 20);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 41");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, trans_type, absGameNumber, amount) VALUES ('A1', 'VG', 40, NULL), "
              "('A1', 'GP', 40, 10), ('A1', 'GP', 40, 10)");
    clsMain engine;
    try {
        engine.Edit("A1", "9", "5", "", "999", "N");
        FAIL() << "the undo's code must be raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), -31);
        EXPECT_EQ(error.description(), "There are two GP transactions in the database.");
        EXPECT_EQ(error.source(), "clsMain.Edit");
    }
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log WHERE trans_type IN ('EG', 'EV')")), 0);
    EXPECT_EQ(stateNumber("fEdit"), 0);
    EXPECT_TRUE(m_board->texts(1, std::chrono::milliseconds(100)).empty());
    EXPECT_TRUE(FakePrint::lines().empty());
}

// On a site with a server the edit's rows, a ticket's value among them, are the server's to write,
// and it may refuse them: the refusal reaches the console as the edit's error, and nothing of the
// edit is done nor told to the boards.
TEST_F(EngineTest, OnASiteWithAServerTheEditIsWrittenByTheServerWhichMayRefuseIt)
{
    closedGame(40, twentyBalls(1), 20);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 41");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, trans_type, absGameNumber, amount) VALUES ('A1', 'VG', 40, NULL), "
              "('A1', 'GP', 40, 10)");
    m_db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, GameLocation, ValueOfTicket, PrevValueOfTicket, "
              "LastGameCalculated) VALUES (5, 1, 'A1', 80, 0, 40)");
    std::mutex mutex;
    std::vector<std::string> edits; // the edit calls the server was asked
    std::atomic<bool> refusing{true};
    platform::ComponentHostOptions options;
    options.siteKey = "engine-test-key";
    testsupport::useSiteTls(options);
    options.admitCall = [&](const platform::PeerIdentity &, const std::string &progId, const std::string &member,
                            const platform::VariantList &args, const std::string &) {
        if (platform::lowerCase(progId) != "keno.gamerecords")
            return;
        {
            std::lock_guard lock(mutex);
            edits.push_back(member + " by " + platform::detail::argumentText(args.at(1)));
        }
        if (refusing)
            throw platform::ComError(70, progId + "." + member, "Permission denied: not the master station.");
    };
    platform::ComponentHost host(options);
    const std::string server = "127.0.0.1:" + std::to_string(host.start());
    platform::ComponentSettings client;
    client.siteKey = options.siteKey;
    testsupport::useSiteTls(client);
    platform::setComponentSettings(client);
    const struct Reset {
        ~Reset() { platform::setComponentSettings({}); }
    } reset;
    const auto rows = [&](const char *types) {
        return vb::CLng(m_db.scalar(std::string("SELECT COUNT(*) FROM keno_trans_log WHERE trans_type IN (") + types + ")"));
    };

    clsMain engine;
    try {
        engine.Edit("A1", "9", "5", server, "999", "N");
        ADD_FAILURE() << "the server's refusal must be raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), 70);
        EXPECT_EQ(error.description(), "Permission denied: not the master station.");
        EXPECT_EQ(error.source(), "clsMain.Edit");
    }
    EXPECT_EQ(rows("'EG', 'EV', 'RP'"), 0);
    EXPECT_EQ(vb::CDbl(m_db.scalar("SELECT ValueOfTicket FROM keno_child")), 80);
    EXPECT_EQ(stateNumber("fEdit"), 0);
    EXPECT_TRUE(m_board->texts(1, std::chrono::milliseconds(100)).empty());

    refusing = false;
    engine.Edit("A1", "9", "5", server, "999", "N");
    EXPECT_EQ(rows("'EG', 'EV', 'RP'"), 3);
    EXPECT_EQ(vb::CDbl(m_db.scalar("SELECT ValueOfTicket FROM keno_child")), 0);
    EXPECT_NE(stateNumber("fEdit"), 0);
    EXPECT_EQ(stateNumber("intGameNumber"), 40);
    const auto texts = boardTexts(23); // then the draw again, ball by ball
    ASSERT_EQ(texts.size(), 23u);
    EXPECT_EQ(texts[0], "GS;3;~;~!");
    EXPECT_EQ(texts[1], "EB;40;~;~!");
    EXPECT_EQ(texts[2], "CL;~;~;~!");
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(edits, (std::vector<std::string>{"Edit by 9", "Edit by 9"}));
    }
}

TEST_F(EngineTest, ArchiveMovesAllButTheNewestGames)
{
    for (int game = 1; game <= 250; ++game)
        m_db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                  "VALUES (?, ?, 'A1', '1,', 'C')", {game, game});
    m_db.exec("INSERT INTO keno_ball_draw (GameNumber, GameLocation, GameStatus) VALUES (1, 'A1', 'C')");
    clsMain engine;
    EXPECT_TRUE(engine.Archive("A1"));
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT MIN(absGameNumber) FROM keno_ball_draw")), 240);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_ball_draw_hist")), 239);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber IS NULL")), 1);
    EXPECT_TRUE(engine.Archive("A1"));
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_ball_draw_hist")), 239);
    m_db.exec("INSERT INTO keno_game_config (GameLocation) VALUES ('A1')");
    EXPECT_FALSE(engine.Archive("A1"));
}

TEST_F(EngineTest, TopTenWinnersListsEveryTicketOfTheGameBestFirst)
{
    const struct { int seq; double win; } tickets[] = {{1, 0}, {2, 50}, {3, 0}, {4, 500}, {5, 5}};
    for (const auto &t : tickets)
        m_db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, GameLocation, ValueThisGame, ValueOfTicket, "
                  "LastGameCalculated) VALUES (5, ?, 'A1', ?, ?, 40)", {t.seq, t.win, t.win});
    m_db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, GameLocation, ValueThisGame, LastGameCalculated) "
              "VALUES (5, 9, 'A1', 900, 39)");
    clsMain engine;
    auto rs = engine.GetTopTenWinners(" A1 ", "40");
    ASSERT_EQ(rs.RecordCount(), 5);
    std::vector<long> order;
    for (; !rs.eof(); rs.MoveNext())
        order.push_back(vb::CLng(rs.field(std::size_t{1})));
    EXPECT_EQ(std::vector<long>(order.begin(), order.begin() + 3), (std::vector<long>{4, 2, 5}));
}

TEST_F(EngineTest, AGameRunsFromOpenToClearWithTheBoardsFollowing)
{
    clsMain engine;
    const long first = engine.pubInsertBallDrawString(5, "A1");
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = ?", {first});
    EXPECT_TRUE(engine.CloseGame("A1", "5", "7", "N", ""));
    boardTexts(3);
    // The ball-draw server empties the stored draw when it closes; the engine's close leaves it.
    std::vector<int> balls;
    for (int ball = 21; ball <= 40; ++ball)
        balls.push_back(ball);
    draw(engine, balls);
    EXPECT_EQ(gameDraw(first), twentyBalls(21));
    EXPECT_TRUE(engine.VerifyGame("A1", "5", "7", "", 999, false, "N"));
    engine.Clear("A1", false);
    const auto texts = boardTexts(26);
    ASSERT_EQ(texts.size(), 26u);
    EXPECT_EQ(texts[21], "LT;40;~;~!");
    EXPECT_EQ(texts[22], "GS;4;~;~!");
    EXPECT_EQ(texts[23], "GS;1;~;~!");
    EXPECT_EQ(texts[24], "CL;~;~;~!");
    EXPECT_EQ(texts[25], "SM;1;~;~!");
    EXPECT_EQ(stateNumber("intGameNumber"), first + 1);
    EXPECT_EQ(engine.GetGameNumber("A1"), first + 1);
}

} // namespace
} // namespace enginetest
