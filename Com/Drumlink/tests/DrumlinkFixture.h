/*
 * Gives a test a site of its own and the means to inspect it. SetUp puts a counter in place of the
 * tick clock and the sleeper, registers the component classes, starts two loopback receivers and
 * seeds the tables. A test then calls the server by its registered name and reads the outcome from
 * the database, the debug and day files, the recorded waits or the error raised. The clock hooks
 * and registrations lie outside the fixture object, so TearDown has to undo them.
 */
#pragma once

// A location "A1" with GameRange 999 for the ball-draw server: a master station 5 whose board
// listens on 127.0.0.2 and a retired display board on 127.0.0.3, a game manager (log id 7) and an
// administrator (log id 9), the real log printing server writing the day's transaction file, the
// pay calculation's stand-in, the relay in this process, and waits that return at once.

#include <Drumlink/clsDrumlink.h>

#include <Inkroll/clsPrint.h>
#include <Spokewire/Spokewire.h>
#include <Spokewire/tests/TestReceiver.h>

#include <clock/Clock.h>
#include <vb/Conversions.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <testsupport/FakeCalculation.h>
#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace drumlinktest {

using testsupport::FakeCalculation;

class DrumlinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const fs::path home = m_db.homeFolder();
        testsupport::beginSitePrinting(home);
        // The temporary stream closes at the end of the statement, so the settings are on disk
        // before the server classes are registered.
        std::ofstream(home / "BallBoard.ini") << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\nDebugPath=" << (home / "debug").string()
                                              << "/\r\n";
        platform::setTickSourceForTests([this] { return m_tick.load(); });
        platform::setSleeperForTests([this](std::int64_t ms) {
            std::lock_guard lock(m_waitsMutex);
            if (ms > 0)
                m_waitsMs.push_back(ms);
            // A sleep of zero still moves the clock by 1, so a loop that polls without pausing
            // reaches its deadline. Sleeps of 1000 and 0 move m_tick by 1001, while m_waitsMs
            // keeps just the 1000.
            m_tick += std::max<std::int64_t>(ms, 1);
        });
        FakeCalculation::reset();
        drumlink::registerDrumlink();
        inkroll::registerInkroll();
        testsupport::registerFakeCalculation();
        spokewire::registerSpokewire();
        // The board takes a port of its own; the retired board needs the same one on 127.0.0.3,
        // where a test running beside this one may hold it: another port then.
        for (int attempt = 0; !m_display; ++attempt) {
            // Port 0 lets the system pick a free port. On a retry the new receiver is built before
            // the old one is released, so it cannot be given the same port again.
            m_board = std::make_unique<testsupport::TestReceiver>("127.0.0.2", 0);
            try {
                m_display = std::make_unique<testsupport::TestReceiver>("127.0.0.3", m_board->port());
            } catch (const std::runtime_error &) {
                if (attempt == 20)
                    throw;
            }
        }
        spokewire::RelaySettings relay;
        // One remote port serves both addresses, which is why the two receivers must share it; it
        // is settled only after the loop.
        relay.remotePort = m_board->port();
        relay.connectWaitMs = 2000;
        spokewire::setRelaySettings(relay);

        m_db.exec("INSERT INTO keno_game_config (GameLocation, GameRange, BallsDrawnPerGame, NumberOfBalls, "
                  "MinGameTimeOpen, AutoStart, AutoClose, AutoBoardClear, BallDrawDelaySecs, GameStartTime, "
                  "GameFinishTime, ShutdownGame, AutoGame, TransLogNum) "
                  "VALUES ('A1', 999, 20, 80, 5, 1, 0, 1, 0, '00:00', '00:00', 'N', 2, 4)");
        m_db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('A1', 3)");
        // Terminal 8 is active but of type W, so it can stand for a caller that is no master
        // station.
        m_db.exec("INSERT INTO keno_terminal_config (TerminalNum, IPAddress, TerminalType, Active, GameLocation) "
                  "VALUES (5, '127.0.0.2', 'M', 'A', 'A1'), (6, '127.0.0.3', 'V', 'N', 'A1'), "
                  "(8, '127.0.0.4', 'W', 'A', 'A1')");
        // Log id 11 is inactive and 12 belongs to B2, so each breaks a different part of the rule
        // that a caller is an active writer of the location, whatever its level.
        m_db.exec("INSERT INTO keno_writer (LogId, SecurityLevel, Active, GameLocation) "
                  "VALUES (7, 300, 'A', 'A1'), (9, 400, 'A', 'A1'), (11, 500, 'I', 'A1'), (12, 500, 'A', 'B2')");
        testsupport::addDrawState(m_db, "A1");
    }

    void TearDown() override
    {
        spokewire::closePool();
        // The sleeper and tick hooks captured this fixture, so they must be gone before it is
        // destroyed.
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        platform::setNowSourceForTests({});
        platform::unregisterClass("prjDrumlink.clsDrumlink");
        platform::unregisterClass("Inkroll.clsPrint");
        platform::unregisterClass("Winreckon.clsWinreckon");
        platform::unregisterClass("SpokewireHost.Spokewire");
        testsupport::endSitePrinting();
    }

    static std::shared_ptr<platform::ComObject> drumlink()
    {
        // Goes through the registry, so the call runs in the transaction the component layer
        // begins for it.
        return platform::CreateObject("prjDrumlink.clsDrumlink");
    }

    // Game `game` open for sale, the engine state naming it.
    void openGame(long game) { testsupport::addOpenGame(m_db, "A1", game); }
    // Game `game` closed with the given draw, the next game open, the engine state drawing it.
    void closedGame(long game, const std::string &draw, int count)
    {
        testsupport::addClosedGame(m_db, "A1", game, draw, count);
    }

    long count(const std::string &sql, const platform::VariantList &params = {})
    {
        return static_cast<long>(vb::CLng(m_db.scalar(sql, params)));
    }
    std::string text(const std::string &sql, const platform::VariantList &params = {})
    {
        const platform::Variant value = m_db.scalar(sql, params);
        // A NULL gets a text of its own, so a test can tell it from an empty string.
        return value.isNull() ? std::string("<null>") : vb::CStr(value);
    }
    // The column is a name and cannot be bound as a parameter, so it is joined into the text. With
    // no WHERE clause, the result is definite only while the table holds one row.
    long stateNumber(const char *column) { return count(std::string("SELECT ") + column + " FROM KENO_BDRAWPARAM2"); }
    std::string stateText(const char *column) { return text(std::string("SELECT ") + column + " FROM KENO_BDRAWPARAM2"); }
    std::string gameDraw(long game)
    {
        return text("SELECT BallDrawString FROM keno_ball_draw WHERE absGameNumber = ?", {game});
    }
    // The board messages the server logged, in order.
    std::vector<std::string> sentData()
    {
        std::vector<std::string> texts;
        auto rows = m_db.query("SELECT Data, TerminalLocation, Action FROM KENO_SENT_DATA");
        for (; !rows.eof(); rows.MoveNext()) {
            EXPECT_EQ(vb::CStr(rows.field("TerminalLocation")), "clsSocket");
            EXPECT_EQ(vb::CStr(rows.field("Action")), "SEND");
            texts.push_back(vb::CStr(rows.field("Data")));
        }
        return texts;
    }
    std::vector<std::string> transTypes()
    {
        std::vector<std::string> types;
        // Sorting by game and then type makes the result independent of the order of writing:
        // closing game 40 gives CG 40, then OG 41.
        auto rows = m_db.query("SELECT trans_type, absGameNumber FROM keno_trans_log ORDER BY absGameNumber, trans_type");
        for (; !rows.eof(); rows.MoveNext())
            types.push_back(vb::CStr(rows.field(std::size_t{0})) + " " + vb::CStr(rows.field(std::size_t{1})));
        return types;
    }
    static std::string read(const std::filesystem::path &file)
    {
        // Binary mode keeps line ends as written. A file that is absent reads as an empty string.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string debugFile() const { return read(m_db.homeFolder() / "debug" / "drumlink.txt"); }
    std::string dayFile() const { return read(m_db.homeFolder() / "translog" / "A1~4.txt"); }

    // The clock stands at this time of day on 2026-12-12.
    static void setTimeOfDay(int hour, int minute, int second)
    {
        testsupport::setLocalClock(2026, 12, 12, hour, minute, second);
    }

    // A trigger that refuses every update of the table's rows.
    void refuseUpdates(const std::string &table)
    {
        // The trigger's name is fixed and created without a replace clause, so this can run only
        // once per database.
        if (m_db.isPostgreSQL()) {
            m_db.exec("CREATE FUNCTION refuse_update() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                      "LANGUAGE plpgsql");
            m_db.exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON " + table +
                      " FOR EACH ROW EXECUTE FUNCTION refuse_update()");
        } else {
            m_db.exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON " + table +
                      " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        }
    }
    // A trigger that keeps every game row's status as it was.
    void keepGameStatus()
    {
        // The update succeeds but the status does not change: setting O to C leaves O. PostgreSQL
        // can alter NEW before the row is stored. SQLite cannot, so its trigger writes the old
        // value back afterwards, which relies on recursive triggers staying off, their default.
        if (m_db.isPostgreSQL()) {
            m_db.exec("CREATE FUNCTION keep_status() RETURNS trigger AS $$ BEGIN NEW.gamestatus := OLD.gamestatus; "
                      "RETURN NEW; END $$ LANGUAGE plpgsql");
            m_db.exec("CREATE TRIGGER keep_status BEFORE UPDATE ON keno_ball_draw FOR EACH ROW EXECUTE FUNCTION "
                      "keep_status()");
        } else {
            m_db.exec("CREATE TRIGGER keep_status AFTER UPDATE OF GameStatus ON keno_ball_draw BEGIN "
                      "UPDATE keno_ball_draw SET GameStatus = OLD.GameStatus WHERE rowid = NEW.rowid; END");
        }
    }

    std::vector<std::int64_t> waits()
    {
        std::lock_guard lock(m_waitsMutex);
        return m_waitsMs;
    }

    testsupport::TestDatabase m_db;
    std::unique_ptr<testsupport::TestReceiver> m_board;
    std::unique_ptr<testsupport::TestReceiver> m_display;
    std::mutex m_waitsMutex;
    std::vector<std::int64_t> m_waitsMs;
    // Atomic because the tick source reads it without taking m_waitsMutex.
    std::atomic<std::int64_t> m_tick{0};
};

// The error a call raises, or none.
struct Raised {
    // Zero means that nothing was raised.
    long number = 0;
    std::string source;
    std::string description;
};
template <class Call>
Raised raisedBy(Call &&call)
{
    // Catches ComError alone; another kind of exception goes on to the test framework. The call's
    // own result is dropped.
    try {
        call();
    } catch (const platform::ComError &error) {
        return {error.number(), error.source(), error.description()};
    }
    return {};
}

} // namespace drumlinktest
