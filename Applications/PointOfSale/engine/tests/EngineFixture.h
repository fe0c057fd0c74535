/*
 * Gives each engine test a seeded database, a simulated clock and a real relay connection to a
 * receiver on loopback. SetUp installs the process-wide hooks and fakes, starts the receiver,
 * seeds the rows and connects the shared g_oSocket last, since that needs all the rest. Tests then
 * create games, draw balls through clsMain, and check the results in the database, the recorded
 * print lines or the board's texts. TearDown closes the socket before it removes the hooks and
 * classes.
 */
#pragma once

// A location "A1" with GameRange 999, a master station whose board listens on 127.0.0.2, the relay
// in this process, a log printer and a pay calculation that record their calls, and waits that
// return at once.

#include <core/data/ADOUtility.h>
#include <engine/EngineSettings.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>
#include <Spokewire/tests/TestReceiver.h>

#include <clock/Clock.h>
#include <vb/Conversions.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>

#include <testsupport/FakeCalculation.h>
#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

struct FakePrint {
    // Static, so tests can read the lines without holding the object that wrote them; SetUp clears
    // them between tests.
    static std::vector<std::vector<std::string>> &lines()
    {
        static std::vector<std::vector<std::string>> recorded;
        return recorded;
    }
    std::string PrintTrans(std::string type, std::string time, std::string logId, std::string terminal,
                           std::string location, std::string inkrolling, std::string game, std::string ticketTerminal,
                           std::string ticketNum, std::string games, std::string amount, std::string notes)
    {
        if (refusing())
            throw platform::ComError(61, "clsPrint.PrintTrans", "Disk full");
        // Keeps seven of the twelve arguments, so positions differ from the call: game is at index
        // 4 and notes at 6. A refused line is not recorded.
        lines().push_back({type, logId, terminal, location, game, ticketTerminal, notes});
        return "";
    }
    // While set, every line is refused, as by a log printer whose day's file cannot take it.
    static bool &refusing()
    {
        static bool refused = false;
        return refused;
    }
};

using testsupport::FakeCalculation;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(m_db.homeFolder() / "BallBoard.ini") << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\n";
        // Waits measure themselves on the tick: a wait advances it instead of sleeping.
        platform::setTickSourceForTests([this] { return m_tick.load(); });
        // A wait of 0 still moves the tick by 1, so a loop that polls the tick moves on. Waits of
        // 1000 and 0 advance it by 1001 but record only the 1000.
        platform::setSleeperForTests([this](std::int64_t ms) {
            if (ms > 0)
                m_waitsMs.push_back(ms);
            m_tick += std::max<std::int64_t>(ms, 1);
        });
        FakePrint::lines().clear();
        FakePrint::refusing() = false;
        FakeCalculation::reset();
        platform::registerClass<FakePrint>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
            .member("PrintTrans", &FakePrint::PrintTrans, platform::optionalArguments(5));
        testsupport::registerFakeCalculation();
        spokewire::registerSpokewire();
        // Port 0 lets the system pick a free port. The receiver must therefore exist before the
        // relay settings, which take the port it was given.
        m_board = std::make_unique<testsupport::TestReceiver>("127.0.0.2", 0);
        m_port = m_board->port();
        spokewire::RelaySettings relay;
        relay.remotePort = m_port;
        relay.connectWaitMs = 2000;
        spokewire::setRelaySettings(relay);
        // Settings are shared by the whole process; resetting them keeps one test's changes out of
        // the next.
        engine::stationSettings() = engine::StationSettings{};

        m_db.exec("INSERT INTO keno_game_config (GameLocation, GameRange, BallsDrawnPerGame, NumberOfBalls, "
                  "MinGameTimeOpen, AutoStart, AutoClose, AutoBoardClear, BallDrawDelaySecs, GameStartTime, "
                  "GameFinishTime, ShutdownGame, AutoGame, GamesNotArchived) "
                  "VALUES ('A1', 999, 20, 80, 5, 1, 0, 1, 2, '00:00', '00:00', 'N', 2, 10)");
        m_db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('A1', 3)");
        // The address is the receiver's, and Active 'A' makes a Station socket list it. With type
        // 'M' it does not count in getIpCount, which looks for 'V'.
        m_db.exec("INSERT INTO keno_terminal_config (TerminalNum, IPAddress, TerminalType, Active, GameLocation, rng) "
                  "VALUES (5, '127.0.0.2', 'M', 'A', 'A1', '0')");
        testsupport::addDrawState(m_db, "A1");

        engine::g_oSocket = std::make_shared<engine::clsSocket>();
        // Needs the relay class and the terminal row from above. Game 0 connects without a GM
        // message, so the board's texts do not start with an announcement.
        engine::g_oSocket->ConnectSockets(0, "A1");
    }

    void TearDown() override
    {
        // Released first: when this is the last reference, the destructor still calls the relay to
        // disconnect, which needs the pool open.
        engine::g_oSocket.reset();
        spokewire::closePool();
        // Both hooks capture this fixture, so they must be gone before it is destroyed.
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        platform::unregisterClass("Inkroll.clsPrint");
        platform::unregisterClass("Winreckon.clsWinreckon");
        platform::unregisterClass("SpokewireHost.Spokewire");
    }

    // Game `game` open at the location, the engine state naming it.
    void openGame(long game) { testsupport::addOpenGame(m_db, "A1", game); }
    // Game `game` closed with the given draw, the engine state drawing it.
    void closedGame(long game, const std::string &draw, int count)
    {
        testsupport::addClosedGame(m_db, "A1", game, draw, count);
    }
    void draw(engine::clsMain &engine, const std::vector<int> &balls)
    {
        // DrawBall takes the ball counted from zero: ball 1 is passed as 0 and ball 80 as 79.
        for (int ball : balls)
            engine.DrawBall(static_cast<std::int16_t>(ball - 1), "A1");
    }

    std::string stateText(const char *column)
    {
        // The column name is pasted into the statement, as a name cannot be a bound parameter. No
        // location is filtered, so this expects the single state row that SetUp adds.
        return vb::CStr(m_db.scalar(std::string("SELECT ") + column + " FROM KENO_BDRAWPARAM2"));
    }
    long stateNumber(const char *column)
    {
        return static_cast<long>(vb::CLng(m_db.scalar(std::string("SELECT ") + column + " FROM KENO_BDRAWPARAM2")));
    }
    std::string gameDraw(long game)
    {
        return vb::CStr(m_db.scalar("SELECT BallDrawString FROM keno_ball_draw WHERE absGameNumber = ?", {game}));
    }
    // The texts the board has read since the last call.
    std::vector<std::string> boardTexts(std::size_t expected)
    {
        // The receiver counts from the start of the test, so earlier texts are added to the
        // request. With 3 seen and 2 expected it asks for 5; if 6 have arrived, the last 3 are
        // returned and m_seen becomes 6. A result can thus be longer than expected.
        auto all = m_board->texts(m_seen + expected);
        std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(m_seen, all.size())), all.end());
        m_seen = all.size();
        return fresh;
    }

    // Declared first, so it is destroyed last, after the receiver.
    testsupport::TestDatabase m_db;
    std::unique_ptr<testsupport::TestReceiver> m_board;
    std::vector<std::int64_t> m_waitsMs;
    std::atomic<std::int64_t> m_tick{0};
    std::size_t m_seen = 0;
    int m_port = 0; // the boards' board-message port
};

} // namespace enginetest
