// The display board of a site made by kenosetup and served by kenohost: the board program runs as
// a station of its own, the game engine runs the games as the ball-draw console does, its board
// messages go through the relay program, and the board's own log says which balls it showed.
#include "DayEnd.h"
#include "DisplayBoardProcess.h"
#include "SiteUnderTest.h"

#include <core/data/ADOUtility.h>
#include <core/screens/Globals.h>
#include <engine/GameRules.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>

#include <component/CreateObject.h>
#include <vb/Conversions.h>

#include <clock/Clock.h>
#include <testsupport/Patience.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <atomic>
#include <ctime>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::kLocation;


class DisplayBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        // The engine's waits are for the people at the console: they pass on a clock of the test's.
        // The board keeps its own pace, on the real clock of its own process.
        platform::setTickSourceForTests([this] { return m_tick.load(); });
        platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });
        // The site's games run until 23:59: the station's clock stands at the last noon and runs on
        // at the real pace, so that two closes are seconds apart whenever the test runs. Never a
        // noon to come: kenohost keeps the machine's clock, and a day end refuses a log whose
        // rows it reads as written later than its own time (a clock set back).
        const std::time_t real = std::time(nullptr);
        std::tm noon{};
        localtime_r(&real, &noon);
        if (noon.tm_hour < 12)
            --noon.tm_mday;
        noon.tm_hour = 12;
        noon.tm_min = 0;
        noon.tm_sec = 0;
        noon.tm_isdst = -1;
        const auto shift = platform::Clock::from_time_t(std::mktime(&noon)) - platform::Clock::from_time_t(real);
        platform::setNowSourceForTests([shift] { return platform::Clock::now() + shift; });
        // What the board shows; the days at a site show it on PostgreSQL.
        site = std::make_unique<e2e::SiteUnderTest>("site", e2e::SiteEngine::SQLite);
        ASSERT_EQ(site->setupStatus, 0) << site->setupOutput;
        ASSERT_TRUE(site->startHost());
        board = std::make_unique<e2e::DisplayBoardProcess>(site->folder(), site->hostName);
        ASSERT_TRUE(board->running()) << board->problem() << "\n" << board->output();

        core::ADOUtility ado;
        auto master = ado.OpenClientRecordSet(
            "SELECT TerminalNum FROM keno_terminal_config WHERE GameLocation = ? AND TerminalType = 'M'", {kLocation});
        m_terminal = std::to_string(master.field(std::size_t(0)).integer());
        // The master station's administrator, logged on there through the host as at its start.
        m_logId = site->adminId;
        ASSERT_EQ(site->logOnAtTheMaster(m_logId, site->adminPassword), "");
        m_range = ado.OpenClientRecordSet("SELECT GameRange FROM keno_game_config WHERE GameLocation = ?", {kLocation})
                      .field(std::size_t(0))
                      .integer();
        // The master station's board messages go out through the relay program, as the console's do.
        spokewire::useSpokewireProgram(SPOKEWIRE_PATH);
        engine::g_oSocket = std::make_shared<engine::clsSocket>();
        m_engine.emplace();
    }
    void TearDown() override
    {
        m_engine.reset();
        engine::g_oSocket.reset();
        spokewire::closePool();
        board.reset();
        site.reset();
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        platform::setNowSourceForTests({});
        core::resetGlobals();
    }

    // The console's board clear at the start of a game: the boards are connected afresh and told
    // the game's number, then cleared.
    void clearBoardsFor(long game)
    {
        engine::g_oSocket->Disconnect();
        engine::g_oSocket->ConnectSockets(static_cast<std::int32_t>(engine::displayedNumber(game, m_range)), kLocation);
        m_engine->Clear(kLocation, false);
    }
    // Closes the open game and draws its balls one by one, as the console's hand entry does; the
    // draw as the engine stored it.
    std::vector<int> closeAndDraw(long game, const std::vector<int> &balls)
    {
        EXPECT_TRUE(m_engine->CloseGame(kLocation, m_terminal, m_logId, "N", site->hostName));
        for (const int ball : balls)
            m_engine->DrawBall(static_cast<std::int16_t>(ball - 1), kLocation, m_logId, m_terminal, 0, "N", site->hostName);
        std::vector<int> stored;
        std::istringstream draw(m_engine->getBallDrawString(static_cast<std::int32_t>(game), kLocation));
        for (std::string ball; std::getline(draw, ball, ',');)
            stored.push_back(std::stoi(ball));
        return stored;
    }
    // The console has the ball-draw server in kenohost verify the game (the pay calculation
    // there settles its tickets), which moves the site on to the next game.
    std::string verify()
    {
        auto server = platform::CreateObject("prjDrumlink.clsDrumlink", site->hostName);
        return vb::CStr(server->call("VerifyGame", {std::string(kLocation), m_terminal, m_logId, site->hostName,
                                                    static_cast<int>(m_range), false, std::string("N")}));
    }
    // Twenty different balls in an order that is no sorting of them.
    std::vector<int> twentyBalls()
    {
        std::vector<int> numbers(80);
        std::iota(numbers.begin(), numbers.end(), 1);
        std::shuffle(numbers.begin(), numbers.end(), m_random);
        numbers.resize(20);
        if (std::is_sorted(numbers.begin(), numbers.end()))
            std::swap(numbers.front(), numbers.back());
        return numbers;
    }

    // A game drawn and verified, the day ended by its manager, who answers emptyTheLog to emptying
    // the transaction log, and the board started again afterwards (a station rebooted overnight):
    // whether the board started again said the day had ended.
    void startTheBoardAfterTheDayEnd(bool emptyTheLog)
    {
        const long game = m_engine->pubInsertBallDrawString(static_cast<std::int16_t>(std::stoi(m_terminal)), kLocation);
        ASSERT_GT(game, 0);
        clearBoardsFor(game);
        ASSERT_EQ(closeAndDraw(game, twentyBalls()).size(), 20u);
        ASSERT_EQ(verify(), "0");
        // No console is left to send the board anything: nothing of the day catches the board up.
        engine::g_oSocket->Disconnect();
        e2e::DayEndCaller manager;
        manager.managerLogId = site->adminId;
        manager.managerPassword = site->adminPassword;
        manager.emptyTheLog = emptyTheLog;
        ASSERT_EQ(e2e::endTheDay(site->hostName, site->folder(), manager), "");
        const auto said = [this](const std::string &shows) {
            const auto rows = board->log();
            return std::count(rows.begin(), rows.end(), std::pair<std::string, std::string>("STATE", shows));
        };
        ASSERT_EQ(said("Day Ended"), 0) << board->output();
        ASSERT_TRUE(board->restart()) << board->problem();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (said("Day Ended") == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(said("Day Ended"), 1) << board->output();
    }

    std::unique_ptr<e2e::SiteUnderTest> site;
    std::unique_ptr<e2e::DisplayBoardProcess> board;
    std::optional<engine::clsMain> m_engine;
    std::string m_terminal, m_logId;
    long m_range = 0;
    std::atomic<std::int64_t> m_tick{1'000'000};
    std::mt19937 m_random{std::random_device{}()};
};

// A display station whose folder holds none of the site's pictures still shows every ball.
TEST_F(DisplayBoardTest, ABoardWithoutPicturesShowsEveryBall)
{
    board.reset(); // the station with pictures is left without a listener: the relay passes it over
    board = std::make_unique<e2e::DisplayBoardProcess>(site->folder(), site->hostName, kLocation, "127.0.0.3", false);
    ASSERT_TRUE(board->running()) << board->problem() << "\n" << board->output();
    const long game = m_engine->pubInsertBallDrawString(static_cast<std::int16_t>(std::stoi(m_terminal)), kLocation);
    ASSERT_GT(game, 0);
    clearBoardsFor(game);
    const std::vector<int> balls = twentyBalls();
    ASSERT_EQ(closeAndDraw(game, balls), balls);
    EXPECT_EQ(board->ballsShown(20), (std::map<int, std::vector<int>>{{engine::displayedNumber(game, m_range), balls}}))
        << board->output();
}

// A launcher or a shutdown ends a board with SIGTERM: it ends as its window's close ends it, and
// leaves no liveness socket behind for a later board to trip over.
TEST_F(DisplayBoardTest, AStopFromOutsideEndsTheBoardAndLeavesNothingBehind)
{
    ASSERT_TRUE(board->running()) << board->problem() << "\n" << board->output();
    ASSERT_TRUE(board->leftALivenessSocket()); // while it runs, the watchdog's socket is there
    const int status = board->stop();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << board->output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << board->output();
    EXPECT_FALSE(board->leftALivenessSocket());
}

TEST_F(DisplayBoardTest, TheBoardShowsEachGamesTwentyBallsInTheOrderTheyWereDrawn)
{
    const long first = m_engine->pubInsertBallDrawString(static_cast<std::int16_t>(std::stoi(m_terminal)), kLocation);
    ASSERT_GT(first, 0);
    clearBoardsFor(first);
    const std::vector<int> firstBalls = twentyBalls();
    ASSERT_EQ(closeAndDraw(first, firstBalls), firstBalls);
    const long firstShown = engine::displayedNumber(first, m_range);
    // The balls come at once, not at the console's pace: the board is still showing the last
    // ball of a game when the next game's clear and balls come, and takes them in their order.
    std::map<int, std::vector<int>> shown = board->ballsShown(20);
    ASSERT_EQ(shown, (std::map<int, std::vector<int>>{{firstShown, firstBalls}})) << board->output();
    ASSERT_EQ(verify(), "0");

    // Closing the first game opened the next; the clear between them starts the board's count afresh.
    const long second = m_engine->GetGameNumber(kLocation);
    ASSERT_GT(second, first);
    clearBoardsFor(second);
    const std::vector<int> secondBalls = twentyBalls();
    ASSERT_EQ(closeAndDraw(second, secondBalls), secondBalls);
    shown = board->ballsShown(40);
    EXPECT_EQ(shown, (std::map<int, std::vector<int>>{{firstShown, firstBalls},
                                                      {engine::displayedNumber(second, m_range), secondBalls}}))
        << board->output();
}

// After a verification the console repeats the last game's draw (LB, six times, five seconds apart)
// while its clock clears the boards for the next game, at once on a site whose boards clear with
// the clock's start. A board then shows the next game under its number: the last game's balls are
// not drawn again in the round window, under the next game's number or any other.
TEST_F(DisplayBoardTest, TheLastGamesRepeatsAfterTheClearShowNothingUnderTheNextGame)
{
    const long first = m_engine->pubInsertBallDrawString(static_cast<std::int16_t>(std::stoi(m_terminal)), kLocation);
    ASSERT_GT(first, 0);
    clearBoardsFor(first);
    const std::vector<int> balls = twentyBalls();
    ASSERT_EQ(closeAndDraw(first, balls), balls);
    const long firstShown = engine::displayedNumber(first, m_range);
    ASSERT_EQ(board->ballsShown(20), (std::map<int, std::vector<int>>{{firstShown, balls}})) << board->output();
    ASSERT_EQ(verify(), "0");

    std::string draw;
    for (const int ball : balls)
        draw += (draw.empty() ? "" : ",") + std::to_string(ball);
    // The console's reconnect names the verified game and repeats its draw, then its clock clears
    // the boards for the next game while the repeats go on.
    engine::g_oSocket->Disconnect();
    engine::g_oSocket->ConnectSockets(static_cast<std::int32_t>(firstShown), kLocation);
    engine::g_oSocket->SendData("LB;~;~;~!");
    const long second = m_engine->GetGameNumber(kLocation);
    clearBoardsFor(second);
    for (int repeat = 0; repeat < 5; ++repeat) {
        engine::g_oSocket->SendData("LB;~;20;" + draw + "!");
        engine::g_oSocket->SendData("TM;04:5" + std::to_string(9 - repeat) + ";~;~!");
    }
    EXPECT_EQ(board->ballsShown(), (std::map<int, std::vector<int>>{{firstShown, balls}})) << board->output();
}

// A board ended (SIGTERM, as its launcher does before starting it again) and started again while
// the console's clock runs: within a few seconds of its start it has the game's number and the
// clock again, without the console connecting the boards afresh (the relay connects to it again
// and catches it up).
TEST_F(DisplayBoardTest, ABoardStartedAgainWhileTheClockRunsGetsTheGameAndTheClockAtOnce)
{
    const auto atOnce = testsupport::paced(std::chrono::seconds(10));
    const long game = m_engine->pubInsertBallDrawString(static_cast<std::int16_t>(std::stoi(m_terminal)), kLocation);
    ASSERT_GT(game, 0);
    clearBoardsFor(game);
    const std::string announced = "GM;" + std::to_string(engine::displayedNumber(game, m_range)) + ";~;~!";
    int second = 299;
    const auto tick = [&] {
        const std::string clock = "TM;0" + std::to_string(second / 60) + ":" + (second % 60 < 10 ? "0" : "") +
                                  std::to_string(second % 60) + ";~;~!";
        engine::g_oSocket->SendData(clock);
        --second;
        return clock;
    };
    tick();
    const auto waitUntil = [](const std::function<bool()> &done, const std::function<void()> &meanwhile) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return done();
    };
    ASSERT_TRUE(waitUntil([&] { return board->receivedCount(announced) == 1; }, [] {})) << board->output();

    ASSERT_TRUE(board->restart()) << board->problem();
    const auto started = std::chrono::steady_clock::now();
    std::string lastClock;
    ASSERT_TRUE(waitUntil([&] { return board->receivedCount(announced) == 2; }, [&] { lastClock = tick(); }))
        << board->output();
    const auto caughtUp = std::chrono::steady_clock::now() - started;
    // The clock comes with the game, and goes on.
    ASSERT_TRUE(waitUntil([&] { return board->receivedCount(lastClock) == 1; }, [] {})) << board->output();
    const std::string next = tick();
    EXPECT_TRUE(waitUntil([&] { return board->receivedCount(next) == 1; }, [] {})) << board->output();
    EXPECT_LT(caughtUp, atOnce) << "the board took so long to start and be caught up";
}

// A board started after its location's day ended shows the day ended, whichever answer the
// manager gave to emptying the transaction log: with the log kept, the day's rows stay and the day
// end has switched wagering off after the day's last close.
TEST_F(DisplayBoardTest, ABoardStartedAfterADayEndThatKeptTheLogShowsTheDayEnded)
{
    startTheBoardAfterTheDayEnd(false);
}

TEST_F(DisplayBoardTest, ABoardStartedAfterADayEndThatEmptiedTheLogShowsTheDayEnded)
{
    startTheBoardAfterTheDayEnd(true);
}

} // namespace
