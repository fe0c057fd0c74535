/*
 * Drives engine::clsMain and engine::clsSocket against a test database and a listening board, and
 * judges them by the rows and texts they leave behind. A test first puts the state, configuration
 * or game rows in place, then makes the call, then reads the state row, the logs and the received
 * texts. Texts arrive asynchronously, so a test that expects no more of them waits 200 ms for one
 * too many and checks that the count has not grown. The clock, the engine's messages and the
 * station settings are replaced where a test needs them.
 */
#include "EngineFixture.h"

#include <component/ObjectContext.h>

namespace enginetest {
namespace {

using engine::clsMain;

TEST_F(EngineTest, StoringTheStateCopiesTheConfigurationAndKeepsTheDrawSizeUnlessGiven)
{
    // The draw size and range count only when the size is at least 1. With -1 and 500 the row
    // keeps its own 20 and 999, so the 500 is dropped too; with 18 and 500 both are stored.
    const struct {
        const char *label;
        std::int16_t maxBalls, range;
        long expectedMax, expectedRange;
    } cases[] = {
        {"thirteen arguments", 0, 0, 20, 999},
        {"draw size below 1", -1, 500, 20, 999},
        {"fifteen arguments", 18, 500, 18, 500},
    };
    openGame(12);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Undoes the previous pass and gives intNumGames a value other than the 0 expected below,
        // so that 0 proves the store wrote it.
        m_db.exec("UPDATE KENO_BDRAWPARAM2 SET MaxBallsDrawn = 20, intGameRange = 999, intNumGames = 4");
        clsMain engine;
        engine.SetParam(-1, 0, 3, "5,7,9,", 9, 77, 0, platform::Variant(4), 12, 1, "A1", "6", "8", c.maxBalls,
                        c.range);
        EXPECT_EQ(stateNumber("MaxBallsDrawn"), c.expectedMax);
        EXPECT_EQ(stateNumber("intGameRange"), c.expectedRange);
        EXPECT_EQ(stateNumber("intMinGameTime"), 5); // the configuration's, whatever was passed
        EXPECT_EQ(stateNumber("intAutoStart"), 1);
        EXPECT_EQ(stateNumber("intAutoBoardClear"), 1);
        EXPECT_EQ(stateNumber("intNumGames"), 0);
        EXPECT_EQ(stateNumber("fEdit"), -1);
        EXPECT_EQ(stateNumber("intBallFound"), 4);
        EXPECT_EQ(stateNumber("intTerminalNum"), 6);
        EXPECT_EQ(stateText("strBallDrawString"), "5,7,9,");
    }
    // Without its configuration row a store writes nothing.
    m_db.exec("DELETE FROM keno_game_config");
    // This call passes game 13 while the row holds 12, so a 12 at the end shows that the refused
    // store left the row alone.
    clsMain engine;
    try {
        engine.SetParam(0, 0, 0, "", 0, 0, 0, platform::Variant(0), 13, 0, "A1", "5", "7");
        FAIL() << "a store without configuration must be raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsMain.SetParam");
    }
    EXPECT_EQ(stateNumber("intGameNumber"), 12);
}

TEST_F(EngineTest, ReadsTheBallDelayOfASingleConfigurationRow)
{
    // One engine object serves all the calls, so the step from 2 to 7 shows that the delay is read
    // anew on each call and not kept.
    clsMain engine;
    EXPECT_DOUBLE_EQ(engine.GetBallDrawDelaySecs("A1"), 2);
    m_db.exec("UPDATE keno_game_config SET BallDrawDelaySecs = 7");
    EXPECT_DOUBLE_EQ(engine.GetBallDrawDelaySecs("A1"), 7);
    // Negative answers are codes, not delays: -2 when the location has no configuration row, -1
    // when it has more than one, as after the insert below.
    EXPECT_DOUBLE_EQ(engine.GetBallDrawDelaySecs("B2"), -2);
    m_db.exec("INSERT INTO keno_game_config (GameLocation, BallDrawDelaySecs) VALUES ('A1', 3)");
    EXPECT_DOUBLE_EQ(engine.GetBallDrawDelaySecs("A1"), -1);
}

TEST_F(EngineTest, RebuildsTheBallArrayOnlyFromASingleStateRow)
{
    clsMain engine;
    // The blanks around the location and the empty piece between the two commas must both be
    // tolerated.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET strBallDrawString = '5,12,,7'");
    EXPECT_TRUE(engine.PopulateModuleLevelVariables(" A1 "));
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET strBallDrawString = ''");
    EXPECT_TRUE(engine.PopulateModuleLevelVariables("A1"));
    // More pieces than a draw holds: the last keeps the rest of the text and cannot be read.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET strBallDrawString = ?",
              {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21"});
    try {
        engine.PopulateModuleLevelVariables("A1");
        FAIL() << "an unreadable piece must be raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsMain.PopulateModuleLevelVariables");
    }
    // A second row for the location makes the state ambiguous. That is answered with False, unlike
    // an unreadable piece, which raises an error.
    m_db.exec("INSERT INTO KENO_BDRAWPARAM2 (gamelocation, strBallDrawString) VALUES ('A1', '')");
    EXPECT_FALSE(engine.PopulateModuleLevelVariables("A1"));
}

TEST_F(EngineTest, AStateFlaggingAnOpenGameClearsWithoutTheAfterClearNotice)
{
    // Both flags are set beforehand, so the zeros checked at the end show that the clear itself
    // resets them.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fOpenGame = 1, fReset = -1");
    clsMain engine;
    engine.Clear("A1", false);
    EXPECT_EQ(boardTexts(2), (std::vector<std::string>{"GS;1;~;~!", "CL;~;~;~!"}));
    // Asks for a third text and gives up after 200 ms; still having two means that no notice
    // followed the clear.
    EXPECT_TRUE(m_board->texts(3, std::chrono::milliseconds(200)).size() == 2);
    EXPECT_EQ(stateNumber("fReset"), 0);
    EXPECT_EQ(stateNumber("fOpenGame"), 0);
}

TEST_F(EngineTest, ACloseDuringAnEditRecordsTheCloseOnly)
{
    openGame(40);
    // The edit flag is what cuts the close short: the board gets just the two texts, the log just
    // the CG row, and no further game row joins game 40.
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fEdit = -1");
    clsMain engine;
    EXPECT_TRUE(engine.CloseGame("A1", "5", "7", "N", ""));
    EXPECT_EQ(boardTexts(2), (std::vector<std::string>{"GS;2;~;~!", "PG;~;~;~!"}));
    EXPECT_TRUE(m_board->texts(3, std::chrono::milliseconds(200)).size() == 2);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_ball_draw")), 1);
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT trans_type FROM keno_trans_log")), "CG");
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_trans_log")), 1);
}

TEST_F(EngineTest, WageringSwitchedOffDoesNotStopTheEnginesClose)
{
    openGame(40);
    // The wagering window lasts from 23:58 to 23:59 and the clock is set to noon, well outside it.
    m_db.exec("UPDATE keno_game_config SET GameStartTime = '23:58', GameFinishTime = '23:59', ShutdownGame = 'Y'");
    testsupport::setLocalClock(2026, 1, 1, 12, 0, 0);
    clsMain engine;
    // The result is kept so that the clock can be released before anything is checked.
    const bool closed = engine.CloseGame("A1", "5", "7", "N", "");
    platform::setNowSourceForTests({});
    EXPECT_TRUE(closed);
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 40")), "C");
}

TEST_F(EngineTest, LoadingTheOpenGameRedrawsTheStoredBallsInOrder)
{
    closedGame(12, "12,5,", 2);
    clsMain engine;
    // Drops the waits recorded while the game was being prepared, leaving those of the load alone.
    m_waitsMs.clear();
    engine.LoadOpenGame("A1");
    // The game is closed, its draw not verified: it stays closed, its balls drawn again over themselves.
    EXPECT_EQ(boardTexts(4),
              (std::vector<std::string>{"GS;2;~;~!", "SM;1;~;~!", "BD;12;1;12,!", "BD;5;2;12,5,!"}));
    // Drawing the balls again must not append to the stored text: it stays "12,5," and does not
    // become "12,5,12,5,".
    EXPECT_EQ(gameDraw(12), "12,5,");
    EXPECT_EQ(stateText("strBallDrawString"), "12,5,");
    EXPECT_EQ(stateNumber("intBallCount"), 2);
    // The clear's two seconds, one after it, and the ball pause and one second for each ball.
    std::vector<std::int64_t> waits;
    // Waits shorter than a second are left out, so the comparison covers the long pauses only.
    for (auto ms : m_waitsMs)
        if (ms >= 1000)
            waits.push_back(ms);
    // The first three entries belong to the clear and the second after it. Each of the two balls
    // then adds 2000 and 1000, which makes seven entries and nine seconds.
    EXPECT_EQ(waits, (std::vector<std::int64_t>{1000, 1000, 1000, 2000, 1000, 2000, 1000}));
}

TEST_F(EngineTest, InitGameOpensTheStateGameOnceAndEndsTheProgramOnASecondTry)
{
    std::vector<std::string> messages;
    int ends = 0;
    // Stands in for the message box and the program's end, so the second try can be counted
    // without stopping the test run.
    engine::setEngineUi({[&](const std::string &text) { messages.push_back(text); }, [&] { ++ends; }});
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 41");
    clsMain engine;
    engine.InitGame("A1");
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 41")), "O");
    EXPECT_EQ(stateNumber("fGameExists"), -1);
    EXPECT_EQ(ends, 0);
    engine.InitGame("A1");
    // The callbacks hold references to this test's local variables and must be removed before
    // those go out of scope.
    engine::setEngineUi({});
    EXPECT_EQ(messages, std::vector<std::string>{"Attempted to open a game failed, because game was already open.  "
                                                 "Software will exit."});
    EXPECT_EQ(ends, 1);
    // The refused second try must not have added another row for the game.
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM keno_ball_draw")), 1);
}

TEST_F(EngineTest, ActivatingOutsideAComponentCallIsRefused)
{
    clsMain engine;
    try {
        engine.Activate();
        FAIL() << "no context: must be raised";
    } catch (const platform::ComError &error) {
        // Subtracting 2^32 turns the unsigned code into the negative number a signed 32-bit error
        // carries, -2147201503, even where long has 64 bits.
        EXPECT_EQ(error.number(), static_cast<long>(0x80044E21 - 0x100000000LL));
        EXPECT_EQ(error.description(), "MTS Object Context not set.");
    }
    EXPECT_TRUE(engine.CanBePooled());
}

TEST_F(EngineTest, TheSocketClientAnnouncesTheGameAndUsesTheLocalLinkOfAStandaloneStation)
{
    engine::clsSocket socket;
    socket.ConnectSockets(12, "A1");
    EXPECT_EQ(m_board->texts(1), std::vector<std::string>{"GM;12;~;~!"});
    // The announcement was read directly from the board, so boardTexts has to be told to start
    // after it.
    m_seen = 1;

    std::vector<std::string> local;
    engine::stationSettings().standalone = "Y";
    // A standalone station with two monitors sends through the local link and the board gets
    // nothing new. With one monitor, below, the text goes to the board again and the link stays at
    // one text.
    engine::stationSettings().numOfMonitors = 2;
    engine::stationSettings().localLink = [&](const std::string &text) { local.push_back(text); };
    socket.SendData("TM;01:00;~;~!");
    EXPECT_EQ(local, std::vector<std::string>{"TM;01:00;~;~!"});
    EXPECT_EQ(m_board->texts(2, std::chrono::milliseconds(200)).size(), 1u);
    engine::stationSettings().numOfMonitors = 1;
    socket.SendData("TM;00:59;~;~!");
    EXPECT_EQ(boardTexts(1), std::vector<std::string>{"TM;00:59;~;~!"});
    EXPECT_EQ(local.size(), 1u);
    EXPECT_EQ(vb::CLng(m_db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA")), 0);
}

TEST_F(EngineTest, TheServersSocketClientLogsEveryTextAndListsInactiveStationsToo)
{
    const int port = m_port;
    // Listens on the same port as the board but on another loopback address, so the configuration
    // row's address alone leads to it.
    testsupport::TestReceiver inactive("127.0.0.3", port);
    m_db.exec("INSERT INTO keno_terminal_config (TerminalNum, IPAddress, TerminalType, Active, GameLocation) "
              "VALUES (6, '127.0.0.3', 'V', 'I', 'A1')");
    {
        // The default client skips the station marked 'I'. The inner scope ends this client before
        // the server's one connects.
        engine::clsSocket station;
        station.ConnectSockets(0, "A1");
        station.SendData("CL;~;~;~!");
        EXPECT_TRUE(inactive.texts(1, std::chrono::milliseconds(200)).empty());
    }
    engine::clsSocket server(engine::SocketVariant::Server);
    // Game number 0 sends no announcement, so the first text this receiver gets is the GS one.
    server.ConnectSockets(0, "A1");
    server.SendData("GS;1;~;~!");
    EXPECT_EQ(inactive.texts(1), std::vector<std::string>{"GS;1;~;~!"});
    auto rows = m_db.query("SELECT TerminalLocation, Action, Data FROM KENO_SENT_DATA");
    // One row in total: the station client's earlier text was not logged. The assertion stops the
    // test here if there is no row to read fields from.
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(vb::CStr(rows.field("TerminalLocation")), "clsSocket");
    EXPECT_EQ(vb::CStr(rows.field("Action")), "SEND");
    EXPECT_EQ(vb::CStr(rows.field("Data")), "GS;1;~;~!");
}

} // namespace
} // namespace enginetest
