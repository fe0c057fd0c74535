#include "ConsoleFixture.h"

#include <writer/frmTopTenWinners.h>

#include <engine/clsSocket.h>
#include <core/KenoHome.h>
#include <core/rules/DayEndNotice.h>
#include <testsupport/SiteTls.h>

#include <component/CreateObject.h>

#include <QAction>
#include <QEventLoop>

#include <filesystem>

namespace consoletest {
namespace {

using balldraw::frmBallDraw;

std::vector<int> firstBalls(int count)
{
    std::vector<int> balls;
    for (int ball = 1; ball <= count; ++ball)
        balls.push_back(ball);
    return balls;
}

// --- the board clear

struct ClearCase {
    const char *name;
    long lastVerified;
    long open;
    int fEdit;
    const char *announced; // the GM message of the reconnection
    const char *status;
};

class BoardClear : public ConsoleTest, public testing::WithParamInterface<ClearCase> {};

TEST_P(BoardClear, AnnouncesTheGameAfterTheLastVerified)
{
    const ClearCase &c = GetParam();
    verifiedAndOpen(c.lastVerified, c.open);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET fEdit = ?", {c.fEdit});
    frmBallDraw &console = load();
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    EXPECT_TRUE(boardRead(c.announced));
    EXPECT_EQ(console.lblGameStatus->text().toStdString(), c.status);
    EXPECT_EQ(labels(console), std::vector<std::string>(20, "0"));
    EXPECT_TRUE(console.tmrClearBoard->isActive());
    EXPECT_TRUE(console.Timer1->isActive());
    // CL again 10 s and 20 s later, then the resends stop.
    for (int tick = 0; tick < 3; ++tick)
        console.tmrClearBoard_Timer();
    EXPECT_FALSE(console.tmrClearBoard->isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Console, BoardClear,
    testing::Values(ClearCase{"MidRange", 1234, 1235, 0, "GM;235;~;~!", "Clearing Board"},
                    ClearCase{"LastOfTheRange", 1999, 2001, 0, "GM;1;~;~!", "Clearing Board"},
                    // Flags are stored -1: an edit in progress keeps the status it has.
                    ClearCase{"EditInProgress", 1234, 1235, -1, "GM;235;~;~!", "Game Status"}),
    [](const testing::TestParamInfo<ClearCase> &info) { return std::string(info.param.name); });

// A relay whose program has ended under its callers: every call fails as a call to an ended
// program does, and no new one comes up.
struct RelayAway {
    [[noreturn]] static void gone()
    {
        throw platform::ComError(462, "SpokewireHost.Spokewire", "The remote server machine does not exist or is unavailable");
    }
    void SendData(const std::string &) { gone(); }
    void ConnectAll(const platform::Recordset &) { gone(); }
    void DisconnectAll() { gone(); }
};

// The clear resends fail while the relay is away: each is skipped, none reaches the event loop (which
// would end the program), and they still stop after the second.
TEST_F(ConsoleTest, ClearResendsThatCannotReachTheRelayAreSkipped)
{
    verifiedAndOpen(1234, 1235);
    frmBallDraw &console = load();
    ASSERT_TRUE(console.tmrClearBoard->isActive());
    platform::registerClass<RelayAway>("SpokewireHost.Spokewire", platform::TransactionAttribute::NotSupported)
        .member("SendData", &RelayAway::SendData)
        .member("ConnectAll", &RelayAway::ConnectAll)
        .member("DisconnectAll", &RelayAway::DisconnectAll);
    engine::g_oSocket = std::make_shared<engine::clsSocket>();
    for (int tick = 0; tick < 2; ++tick) {
        EXPECT_NO_THROW(console.tmrClearBoard_Timer());
        EXPECT_TRUE(console.tmrClearBoard->isActive());
    }
    EXPECT_NO_THROW(console.tmrClearBoard_Timer());
    EXPECT_FALSE(console.tmrClearBoard->isActive());
    EXPECT_EQ(m_ended, 0);
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
}

// --- the clock at 00:00

struct EndCase {
    const char *name;
    int autoStart;
    bool shown;
    bool closes;
};

class ClockEnd : public ConsoleTest, public testing::WithParamInterface<EndCase> {};

TEST_P(ClockEnd, ClosesOnlyAutomaticGamesOfAConsoleInFront)
{
    const EndCase &c = GetParam();
    m_db.exec("UPDATE keno_game_config SET AutoStart = ?, MinGameTimeOpen = 5, AutoBoardClear = 1", {c.autoStart});
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    ASSERT_FALSE(console.cmdClear->isEnabled());
    core::g_fBallDrawShown = c.shown;
    pass(std::chrono::seconds(3));
    console.Timer1_Timer();
    runTheClear(console);
    // The console's own waits since its clock started count as selling time too.
    EXPECT_LE(countShown(console), c.autoStart > 5 ? c.autoStart - 3 : 2);
    pass(std::chrono::seconds(c.autoStart > 5 ? c.autoStart : 5));
    console.Timer1_Timer();
    runTheClose(console);
    EXPECT_TRUE(boardRead("TM;00:00;~;~!"));
    EXPECT_TRUE(boardRead("GS;2;~;~!"));
    // The game's sale stopped before the boards were told it is closed (its finish stamped, which
    // the ticket server refuses to sell into), until the close opens the next game.
    EXPECT_FALSE(vb::CStr(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 1002")).empty());
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT coalesce(t_stamp_finish, '') FROM keno_ball_draw WHERE GameStatus = 'O'"))
                  .empty(),
              c.closes);
    const auto &calls = devices(console).calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "next"), calls.end());
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'CG' AND absGameNumber = 1002"),
              c.closes ? 1 : 0);
    EXPECT_EQ(console.cmdCloseGame->isEnabled(), !c.closes);
    EXPECT_EQ(console.lblGameStatus->text().toStdString(), c.closes ? "Game in Progress" : "Clearing Board");
}

INSTANTIATE_TEST_SUITE_P(Console, ClockEnd,
                         testing::Values(EndCase{"AutomaticInFront", 30, true, true},
                                         EndCase{"AutomaticBehindTheWriter", 30, false, false},
                                         EndCase{"ByTheOperator", 0, true, false}),
                         [](const testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

// A box the operator opens on the master station and leaves unanswered: its event loop runs the
// console's timers until `done` holds, for thirty seconds at the most (far longer than any of the
// console's steps takes, however late a loaded machine runs them). The console's own waits let
// events run while it stands, as the program's do.
class UnansweredBox {
public:
    using Clock = std::chrono::steady_clock;

    UnansweredBox(platform::ScriptedUi &script, std::function<bool()> done) : m_done(std::move(done))
    {
        script.onModal([this](QDialog &) {
            m_shown = true;
            const auto until = Clock::now() + std::chrono::seconds(30);
            while (!m_done() && Clock::now() < until) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            m_doneUnderIt = m_done();
            m_answeredAt = Clock::now();
            return int(QDialog::Rejected);
        });
        platform::setEventPump([] { QCoreApplication::processEvents(); });
    }
    ~UnansweredBox() { platform::setEventPump({}); }
    UnansweredBox(const UnansweredBox &) = delete;
    UnansweredBox &operator=(const UnansweredBox &) = delete;

    // The operator's tap: the box is the next event to run.
    static void open()
    {
        QMetaObject::invokeMethod(
            qApp, [] {
                QDialog box;
                platform::ShowModal(box);
            },
            Qt::QueuedConnection);
    }
    // Runs events until the box has come and gone (fifteen seconds at the most for it to come):
    // whether `done` held while the box stood unanswered.
    bool doneWhileItStood()
    {
        for (const auto until = Clock::now() + std::chrono::seconds(15); !m_shown && Clock::now() < until;)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(m_shown) << "the box never came";
        return m_doneUnderIt;
    }
    Clock::time_point answeredAt() const { return m_answeredAt; }

private:
    std::function<bool()> m_done;
    bool m_shown = false;
    bool m_doneUnderIt = false;
    Clock::time_point m_answeredAt{};
};

// A box the operator opened on the master station just as the clock reached 00:00 runs an event
// loop of its own until it is answered: the game's close goes on inside it, a second a step, so
// the sale stops and the game closes on time while the box stands unanswered.
TEST_F(ConsoleTest, ABoxOpenAtZeroDoesNotHoldTheClose)
{
    m_db.exec("UPDATE keno_game_config SET AutoStart = 30, MinGameTimeOpen = 5, AutoBoardClear = 1");
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    core::g_fBallDrawShown = true;
    pass(std::chrono::seconds(3));
    console.Timer1_Timer(); // the board clear
    runTheClear(console);
    ASSERT_EQ(rows("CG", 1002), 0);

    UnansweredBox box(m_script, [this] { return rows("CG", 1002) == 1; });
    UnansweredBox::open();
    pass(std::chrono::seconds(30));
    const auto tickedAt = UnansweredBox::Clock::now();
    console.Timer1_Timer();
    EXPECT_TRUE(box.doneWhileItStood());
    // Three steps a second apart; a loaded machine fires them late, but never a box's time late.
    EXPECT_LT(box.answeredAt() - tickedAt, std::chrono::seconds(20));
    EXPECT_TRUE(boardRead("TM;00:00;~;~!"));
    EXPECT_TRUE(boardRead("GS;2;~;~!"));
    EXPECT_FALSE(vb::CStr(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 1002")).empty());
    EXPECT_EQ(count("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'"), 1003);
    EXPECT_FALSE(console.tmrCloseGame->isActive());
}

// Runs `then` once, the first time the widget is disabled.
class OnDisabled : public QObject {
public:
    OnDisabled(QWidget &widget, std::function<void()> then) : m_then(std::move(then)) { widget.installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget *>(watched)->isEnabled() && m_then)
            std::exchange(m_then, {})();
        return false;
    }

private:
    std::function<void()> m_then;
};

// A box opened on the master station while the clock clears the board runs an event loop of its
// own until it is answered: the clear goes on inside it, a second a step, so the boards are
// cleared and the clock runs again while the box stands unanswered.
TEST_F(ConsoleTest, ABoxOpenDuringTheClearDoesNotHoldTheClock)
{
    m_db.exec("UPDATE keno_game_config SET AutoStart = 30, MinGameTimeOpen = 5, AutoBoardClear = 1");
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    core::g_fBallDrawShown = true;
    ASSERT_TRUE(console.Timer1->isActive());

    // The clear stops the clock and greys the form; both come back at its end.
    UnansweredBox box(m_script,
                      [&console] { return console.Timer1->isActive() && console.centralWidget()->isEnabled(); });
    // The operator's tap comes just as the clear greys the form.
    OnDisabled tap(*console.centralWidget(), [] { UnansweredBox::open(); });
    pass(std::chrono::seconds(3));
    console.Timer1_Timer(); // the clock's board clear
    EXPECT_TRUE(box.doneWhileItStood());
    EXPECT_EQ(console.lblGameStatus->text().toStdString(), "Clearing Board");
    EXPECT_TRUE(console.tmrClearBoard->isActive());
}

// The day's end, told while the clock's clear is under way, stops the clear where it is: its rest
// never starts the clock again, whose texts would take the day's end off the boards, and the form
// is the operator's again.
TEST_F(ConsoleTest, TheDayEndStopsAClearUnderWay)
{
    m_db.exec("UPDATE keno_game_config SET AutoStart = 30, MinGameTimeOpen = 5, AutoBoardClear = 1");
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    OnDisabled dayEnds(*console.centralWidget(), [&console] {
        QMetaObject::invokeMethod(qApp, [&console] { console.DayEnded(); }, Qt::QueuedConnection);
    });
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    const std::shared_ptr<void> pumpGoes(nullptr, [](void *) { platform::setEventPump({}); });
    pass(std::chrono::seconds(3));
    console.Timer1_Timer(); // the clock's board clear
    runTheClear(console);
    QCoreApplication::processEvents();
    EXPECT_FALSE(console.Timer1->isActive());
    EXPECT_FALSE(console.Timer2->isActive());
    EXPECT_FALSE(console.tmrClear->isActive());
    EXPECT_TRUE(console.centralWidget()->isEnabled());
    EXPECT_TRUE(boardRead(balldraw::kDayEndedText));
}

// The hidden Reconnect, pressed while a game's close runs its steps after 00:00, connects the boards
// and leaves the close to end as it began: the game's sale stays stopped, no new clock sells it
// again, and it is closed once, by the clock or by the operator's Close Game.
struct ReconnectCase {
    const char *name;
    int autoStart;
    int stepsRun; // the close's steps already run when Reconnect is pressed
};

class ReconnectDuringTheClose : public ConsoleTest, public testing::WithParamInterface<ReconnectCase> {};

TEST_P(ReconnectDuringTheClose, LeavesTheCloseWhole)
{
    const ReconnectCase &c = GetParam();
    m_db.exec("UPDATE keno_game_config SET AutoStart = ?, MinGameTimeOpen = 5, AutoBoardClear = 1", {c.autoStart});
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    core::g_fBallDrawShown = true;
    pass(std::chrono::seconds(3));
    console.Timer1_Timer();
    runTheClear(console);
    pass(std::chrono::seconds(std::max(c.autoStart, 5)));
    console.Timer1_Timer(); // 00:00
    ASSERT_TRUE(console.tmrCloseGame->isActive());
    for (int step = 0; step < c.stepsRun; ++step) {
        pass(std::chrono::seconds(1));
        console.tmrCloseGame_Timer();
    }
    console.cmdConnect_Click();
    runTheClose(console);
    EXPECT_FALSE(console.Timer1->isActive());
    // The clock, had it started again, would have run out once more in this time.
    for (int second = 0; second < 60; ++second) {
        pass(std::chrono::seconds(1));
        if (console.Timer1->isActive())
            console.Timer1_Timer();
        runTheClear(console);
        runTheClose(console);
    }
    const bool byTheClock = c.autoStart > 0;
    const auto &calls = devices(console).calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "next"), 1); // the clock reached 00:00 once
    EXPECT_EQ(rows("CG", 1002), byTheClock ? 1 : 0);
    EXPECT_FALSE(vb::CStr(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 1002")).empty());
    EXPECT_FALSE(console.Timer1->isActive());
    EXPECT_EQ(console.cmdCloseGame->isEnabled(), !byTheClock);
    if (!byTheClock) {
        EXPECT_EQ(console.lblTime->text(), "00:00");
        console.cmdCloseGame_Click();
        EXPECT_EQ(rows("CG", 1002), 1);
    }
    EXPECT_EQ(count("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'"), 1003);
}

INSTANTIATE_TEST_SUITE_P(Console, ReconnectDuringTheClose,
                         testing::Values(ReconnectCase{"OperatorsGameAtZero", 0, 0},
                                         ReconnectCase{"OperatorsGameAfterItsSaleStopped", 0, 2},
                                         ReconnectCase{"AutomaticGameAfterTheBoardsReadZero", 30, 1}),
                         [](const testing::TestParamInfo<ReconnectCase> &info) { return std::string(info.param.name); });

// The game's selling time runs on the steady clock from its start: the wall clock stepped back an
// hour mid-game (the time service, the end of daylight saving) neither keeps the game selling past
// its time nor hides its close; stepped forward, it does not cut the game short.
TEST_F(ConsoleTest, TheCountdownKeepsTheGamesTimeWhenTheWallClockSteps)
{
    for (const int stepHours : {-1, 1}) {
        SCOPED_TRACE(stepHours);
        m_db.exec("UPDATE keno_game_config SET AutoStart = 0, MinGameTimeOpen = 300, AutoBoardClear = 1");
        core::g_intMinGameTimeOpen = 300;
        m_db.exec("DELETE FROM keno_ball_draw");
        m_db.exec("DELETE FROM keno_trans_log");
        verifiedAndOpen(1001, 1002);
        frmBallDraw &console = load();
        pass(std::chrono::seconds(100));
        console.Timer1_Timer(); // the board clear, whose steps count as selling time
        runTheClear(console);
        pass(std::chrono::seconds(1));
        console.Timer1_Timer();
        const int left = countShown(console);
        ASSERT_GT(left, 100);
        m_now += std::chrono::hours(stepHours);
        pass(std::chrono::seconds(1));
        console.Timer1_Timer();
        EXPECT_EQ(countShown(console), left - 1);
        EXPECT_FALSE(console.cmdCloseGame->isEnabled());
        EXPECT_EQ(vb::CStr(m_db.scalar("SELECT coalesce(t_stamp_finish, '') FROM keno_ball_draw WHERE absGameNumber = 1002")),
                  "");
        // The game's real end, whatever the wall clock reads.
        for (int second = 2; second < left; ++second) {
            pass(std::chrono::seconds(1));
            console.Timer1_Timer();
        }
        EXPECT_FALSE(console.cmdCloseGame->isEnabled());
        pass(std::chrono::seconds(1));
        console.Timer1_Timer();
        runTheClose(console);
        EXPECT_EQ(console.lblTime->text(), "00:00");
        EXPECT_TRUE(console.cmdCloseGame->isEnabled());
        EXPECT_FALSE(vb::CStr(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 1002")).empty());
        balldraw::unloadBallDrawConsole();
    }
}

// A console started again before the close of a game whose time ran out gives it a new clock:
// the game sells again, and its time running out stops its sale again.
TEST_F(ConsoleTest, AGameWhoseTimeRanOutSellsAgainForANewClock)
{
    m_db.exec("UPDATE keno_game_config SET AutoStart = 0, MinGameTimeOpen = 5, AutoBoardClear = 1");
    verifiedAndOpen(1001, 1002);
    m_db.exec("UPDATE keno_ball_draw SET t_stamp_finish = '2026-12-12 11:59:00' WHERE absGameNumber = 1002");
    frmBallDraw &console = load();
    EXPECT_EQ(vb::CStr(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 1002")), "");
    pass(std::chrono::seconds(6));
    console.Timer1_Timer(); // the board clear; the clock closes once the clear is done
    runTheClear(console);
    console.Timer1_Timer();
    runTheClose(console);
    EXPECT_TRUE(boardRead("GS;2;~;~!"));
    EXPECT_FALSE(vb::CStr(m_db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 1002")).empty());
}

// The day end tells the boards the day has ended through the loaded console, whose clock stops,
// so no later clock text takes its place on the boards; without a console the text goes all the
// same, on a link of its own.
TEST_F(ConsoleTest, TheDayEndTellsTheBoardsAndStopsTheClock)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    ASSERT_TRUE(console.Timer1->isActive());
    core::tellDayEnded();
    EXPECT_TRUE(boardRead("TM;Day Ended;~;~!"));
    EXPECT_FALSE(console.Timer1->isActive());
    EXPECT_FALSE(console.Timer2->isActive());

    balldraw::unloadBallDrawConsole();
    const auto before = m_board->texts(0, std::chrono::milliseconds(0)).size();
    core::tellDayEnded();
    ASSERT_TRUE(m_board->texts(before + 1).size() > before);
    EXPECT_EQ(m_board->texts(before + 1).back(), "TM;Day Ended;~;~!");
}

// --- closing

TEST_F(ConsoleTest, AClosingRefusedByTheServerLogsOut)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    // The game after the open one exists already.
    m_db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, BallDrawString, "
              "GameStatus) VALUES (3, 1003, 5, 'A1', '', 'C')");
    console.cmdCloseGame_Click();
    EXPECT_EQ(m_script.texts(), std::vector<std::string>{"There is already a game open for the next game number."});
    EXPECT_EQ(rows("CG", 1002), 0);
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'LO'"), 1);
    EXPECT_EQ(m_ended, 1);
}

TEST_F(ConsoleTest, AServerThatCannotBeReachedLogsOutBeforeAnythingChanges)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    core::g_strMTSServer = "127.0.0.1:1";
    // A station that knows its site's authority, so that the call goes as far as the host's address.
    platform::ComponentSettings settings;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    const std::shared_ptr<void> restore(nullptr, [](void *) { platform::setComponentSettings({}); });
    console.cmdCloseGame_Click();
    ASSERT_EQ(m_script.texts().size(), 1u);
    EXPECT_EQ(m_script.boxes().front().title, "cmdCloseGame");
    EXPECT_EQ(m_script.texts().front(), " 462 The remote server machine does not exist or is unavailable");
    EXPECT_EQ(rows("CG", 1002), 0);
    EXPECT_EQ(count("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'"), 1002);
    // The server writes the log-out: it is owed to the station's next start, and the program ends.
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'LO'"), 0);
    EXPECT_FALSE(std::filesystem::is_empty(core::kenoHome() / "owed-log-outs"));
    EXPECT_EQ(m_ended, 1);
}

// --- announcing a verified game

TEST_F(ConsoleTest, AnnouncesBigWinsAndTheTopTen)
{
    writer::frmTopTenWinners topTen;
    balldraw::writerLink().topTenWinners = [&topTen] { return &topTen; };
    core::g_strTopTenWinnersDisplay = "Y";
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    console.lblTime->setText("00:00");
    console.cmdCloseGame_Click();
    for (double amount : {1199.0, 1200.0, 30000.0})
        m_db.exec("INSERT INTO keno_big_wins (GameNumber, TerminalNum, seqnumber, WinAmount, GameLocation) "
                  "VALUES (1002, 8, 1, ?, 'A1')",
                  {amount});
    m_db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, GameLocation, ValueThisGame, ValueOfTicket, "
              "LastGameCalculated) VALUES (NULL, 1, 'A1', 9000, 9000, 1002)");
    for (int ticket = 1; ticket <= 12; ++ticket)
        m_db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, GameLocation, ValueThisGame, ValueOfTicket, "
                  "LastGameCalculated) VALUES (8, ?, 'A1', ?, ?, 1002)",
                  {ticket, ticket * 10, ticket * 100});
    click(console, firstBalls(20));
    EXPECT_EQ(m_script.texts(),
              (std::vector<std::string>{"Winner greater than 1200 .  Paperwork must be completed.",
                                        "Winner greater than 25000 .  Video must be observed and paperwork completed."}));
    EXPECT_EQ(topTen.lblTicketNum[0]->text(), " 8 12");
    EXPECT_EQ(topTen.lblLastGame[0]->text(), "120");
    EXPECT_EQ(topTen.lbTotalWinnings[0]->text(), "1200");
    EXPECT_EQ(topTen.lblTicketNum[9]->text(), " 8 3"); // ten rows; the row without a terminal is skipped
    EXPECT_TRUE(topTen.isVisible());
}

// --- the memory check

TEST_F(ConsoleTest, TheMemoryCheckEndsAStationAboveItsLimit)
{
    struct Shell {
        static std::vector<std::string> &commands()
        {
            static std::vector<std::string> recorded;
            return recorded;
        }
        std::string Execute(std::string line)
        {
            commands().push_back(line);
            return "";
        }
    };
    Shell::commands().clear();
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    core::g_intMemoryCheckPercentage = 80;
    core::g_strArchivePath = "/var/lib/keno/archive/";
    int load = 81;
    balldraw::setMemoryLoadSourceForTests([&load] { return load; });

    console.CheckMemoryUsage(); // no command runner on this station: nothing happens
    EXPECT_TRUE(m_script.texts().empty());

    platform::registerClass<Shell>("RemoteShell.Execute", platform::TransactionAttribute::NotSupported)
        .member("Execute", &Shell::Execute);
    load = 80;
    console.CheckMemoryUsage();
    EXPECT_TRUE(m_script.texts().empty());
    EXPECT_EQ(m_writerExit, 0);

    load = 81;
    console.CheckMemoryUsage();
    EXPECT_EQ(m_script.texts(),
              std::vector<std::string>{"The system is configured to utilize up to  80 percent of the memory.  The "
                                       "configuration of the memory usage can be set in the ini file.  The software "
                                       "will now shutdown.  Please contact a system administrator.  You will be able "
                                       "to restart the software immediately."});
    EXPECT_EQ(Shell::commands(), std::vector<std::string>{"/var/lib/keno/archive/resetsql.bat"});
    EXPECT_EQ(m_writerShown, 1);
    EXPECT_EQ(m_writerExit, 1);
    EXPECT_FALSE(core::g_fBallDrawShown);
}

// --- the blower station's start-up

TEST_F(ConsoleTest, ABlowerStationResumesThroughItsBlower)
{
    m_db.exec("UPDATE keno_game_config SET AutoGame = 1");
    core::g_strRng = "1";
    closedGame(1001, "5,12,", 2);
    openGame(1002);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1001, intBallCount = 2, strBallDrawString = '5,12,'");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'CG', 1001, 1)");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'VG', 999, 999)");
    frmBallDraw &console = load();
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    EXPECT_EQ(core::g_strRng, "2"); // the blower wins over random numbers
    EXPECT_EQ(devices(console).calls, (std::vector<std::string>{"open", "open blower", "start blower", "last"}));
    // The balls recorded before the restart stay the draw's: the console shows them.
    EXPECT_EQ(drawnButtons(console), 2);
    EXPECT_EQ(labels(console)[0] + "," + labels(console)[1], "5,12");
    EXPECT_EQ(enabledButtons(console), 80);
    EXPECT_EQ(text("SELECT VCRShouldBeOn FROM keno_vcr"), "Y");
    EXPECT_FALSE(console.mnuEditLastBallDraw->isEnabled());
}

// --- a restart in the middle of an edit

// The engine reloads a resumed manual draw without the edit's emptied place, so the replacement
// completes the draw at its end; nothing is lost or doubled and the game is verified once.
TEST_F(ConsoleTest, ARestartInsideAnEditCompletesTheEditedDraw)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw *console = &load();
    console->lblTime->setText("00:00");
    console->cmdCloseGame_Click();
    click(*console, firstBalls(20));
    ASSERT_EQ(rows("VG", 1002), 1);
    console->mnuEditLastBallDraw_Click();
    click(*console, {7});
    ASSERT_EQ(gameDraw(1002), "1,2,3,4,5,6,0,8,9,10,11,12,13,14,15,16,17,18,19,20");

    console->Command2_Click(); // the console starts again; the edit's hole waits
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    console = balldraw::ballDrawConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(core::g_fBallDrawRestart, 0);
    EXPECT_TRUE(balldraw::consoleState().m_fConsoleLoaded);
    EXPECT_EQ(labels(*console)[18], "20");
    EXPECT_EQ(drawnButtons(*console), 19);
    click(*console, {52});
    EXPECT_EQ(gameDraw(1002), "1,2,3,4,5,6,8,9,10,11,12,13,14,15,16,17,18,19,20,52");
    EXPECT_EQ(rows("VG", 1002), 1);
    EXPECT_EQ(m_ended, 0);
}

} // namespace
} // namespace consoletest

namespace consoletest {
namespace {

// --- the last ball, the boards and the game queries

TEST_F(ConsoleTest, AVerificationRepeatsTheLastBallSixTimes)
{
    verifiedAndOpen(1001, 1002);
    balldraw::frmBallDraw &console = load();
    console.lblTime->setText("00:00");
    console.cmdCloseGame_Click();
    click(console, firstBalls(20));
    const auto resends = [&] {
        const auto &calls = devices(console).calls;
        return std::count(calls.begin(), calls.end(), "resend");
    };
    EXPECT_TRUE(console.tmrLastBall->isActive());
    EXPECT_EQ(resends(), 1);
    for (int tick = 0; tick < 5; ++tick)
        console.tmrLastBall_Timer();
    EXPECT_FALSE(console.tmrLastBall->isActive());
    EXPECT_EQ(resends(), 2); // with the first LB and the sixth
    EXPECT_EQ(balldraw::consoleState().m_intLastBallResends, 0);
    EXPECT_TRUE(boardRead("LB;~;20;" + gameDraw(1002) + "!"));
}

TEST_F(ConsoleTest, MenuAndServiceButtons)
{
    verifiedAndOpen(1001, 1002);
    balldraw::frmBallDraw &console = load();
    console.mnuDisplayLastGame_Click();
    EXPECT_TRUE(boardRead("LB;~;20;~!"));
    console.cmdConnect_Click();
    EXPECT_EQ(console.lblGameStatus->text(), "Connected");
    EXPECT_TRUE(console.cmdClear->isEnabled());
    EXPECT_TRUE(console.Timer1->isActive());
    console.Command1_Click(); // the board's port is not open: closing it is skipped, opening it fails
    ASSERT_EQ(m_script.texts().size(), 1u);
    EXPECT_EQ(m_script.texts().front().substr(0, 6), " 8002 ");
    console.cmdAuto_Click();
    EXPECT_EQ(m_script.texts().size(), 1u);
}

TEST_F(ConsoleTest, AStandaloneStationHandsTheClockToItsWriter)
{
    std::vector<std::string> handed;
    balldraw::writerLink().receive = [&handed](const std::string &text) { handed.push_back(text); };
    verifiedAndOpen(1001, 1002);
    balldraw::frmBallDraw &console = load();
    console.lblTime->setText("04:07");
    core::g_strStandalone = "Y";
    console.Timer2_Timer();
    EXPECT_EQ(handed, std::vector<std::string>{"TM;04:07;~;~!"});
    core::g_strStandalone = "N";
    console.Timer2_Timer();
    EXPECT_TRUE(boardRead("TM;04:07;~;~!"));
    EXPECT_EQ(handed.size(), 1u);
    balldraw::consoleState().m_fClearByProgram = true; // silent while the program clears the board
    console.Timer2_Timer();
    EXPECT_EQ(handed.size(), 1u);
}

TEST_F(ConsoleTest, GameQueriesAnswerZeroWithTheirMessage)
{
    verifiedAndOpen(1001, 1002);
    balldraw::frmBallDraw &console = load();
    EXPECT_EQ(console.GetLastVerifiedGame(), 1001);
    EXPECT_EQ(console.GetLastClosedGame(), 1001);
    EXPECT_EQ(console.GetGameBallDrawString(1001), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    m_db.exec("DELETE FROM keno_trans_log");
    EXPECT_EQ(console.GetLastVerifiedGame(), 0);
    EXPECT_EQ(console.GetGameBallDrawString(5), "");
    EXPECT_EQ(m_script.texts(), (std::vector<std::string>{" 94 Invalid use of Null",
                                                          "Query for Last Game Ball String failed.  Call an administrator."}));
}

} // namespace
} // namespace consoletest
