// The ball-draw server's close of a game through the component host on 127.0.0.1, as the ball-draw
// console calls it, with many open tickets at the location: a close that commits, and one refused
// with "-9" whose rollback releases every ticket it held. On SQLite, and on PostgreSQL when
// KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server. The close's two paced one-second waits
// after the commit are skipped: the figures are the work of the close.
#include <testsupport/SiteTls.h>
#include <Servers.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>

#include <component/ComponentHost.h>
#include <component/CreateObject.h>

#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

using benchsite::available;

// Virtual milliseconds, shared by the tick source and the sleeper that Site installs. A wait of
// 1000 ms moves it from 0 to 1000 at once and no real time passes. It is not set back between
// sites, so the tick only ever rises.
std::atomic<std::int64_t> g_tick{0};

// A location with game 40 open, its tickets open, served by the host as kenohost serves it.
struct Site {
    testsupport::TestDatabase db;
    // Declared after db, because the host serves from that database and has to be gone before it.
    std::unique_ptr<platform::ComponentHost> host;
    std::string server;

    // Everything the host relies on is put in place before it starts: the ini file, the clock
    // hooks, the registered classes and the rows. The client's settings come last. nextGameExists
    // adds a game 41 beside the open game 40.
    Site(testsupport::Engine engine, long tickets, bool nextGameExists) : db(engine)
    {
        const std::filesystem::path home = db.homeFolder();
        // An output stream does not create folders, so this also makes sure that home itself
        // exists before BallBoard.ini is written into it.
        std::filesystem::create_directories(home / "debug");
        std::filesystem::create_directories(home / "translog");
        std::ofstream(home / "BallBoard.ini") << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\n";
        platform::setTickSourceForTests([] { return g_tick.load(); });
        // Each sleep moves the tick by at least 1, so a loop that sleeps 0 ms until a deadline
        // still reaches it.
        platform::setSleeperForTests([](std::int64_t ms) { g_tick += std::max<std::int64_t>(ms, 1); });
        kenohost::registerServers();
        spokewire::registerSpokewire();
        db.exec("INSERT INTO keno_game_config (GameLocation, GameRange, MinGameTimeOpen, AutoStart, AutoClose, "
                "AutoBoardClear, BallDrawDelaySecs, GameStartTime, GameFinishTime, ShutdownGame, TransLogNum) "
                "VALUES ('A1', 999, 5, 0, 0, 0, 0, '00:00', '00:00', 'N', 1)");
        db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('A1', 1)");
        db.exec("INSERT INTO keno_terminal_config (TerminalNum, IPAddress, TerminalType, Active, GameLocation) "
                "VALUES (5, '127.0.0.2', 'M', 'A', 'A1')");
        db.exec("INSERT INTO keno_writer (LogId, SecurityLevel, Active, GameLocation) VALUES (7, 300, 'A', 'A1')");
        // Game 40, terminal 5 and log id '7' agree with the terminal and writer rows above and
        // with the arguments closeGame passes to CloseGame.
        db.exec("INSERT INTO KENO_BDRAWPARAM2 (gamelocation, strGameLocation, fEdit, fReset, fGameExists, fOpenGame, "
                "intBallCount, strBallDrawString, intSelected, intBallFound, intGameNumber, intTerminalNum, strLogId, "
                "intMinGameTime, intAutoStart, intAutoClose, intAutoBoardClear, intGameRange, intNumGames, "
                "MaxBallsDrawn, gamestatus) VALUES ('A1', 'A1', 0, 0, 0, 0, 0, '', 0, 0, 40, 5, '7', 0, 0, 0, 0, 999, "
                "0, 20, 0)");
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                "VALUES (40, 40, 'A1', '', 'O')");
        // This row is the only difference between the two cases: with game 41 present the close is
        // expected to answer "-9", without it "0".
        if (nextGameExists)
            db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                    "VALUES (41, 41, 'A1', '', 'C')");
        // The recursive series yields its first row before it tests the bound, so a count of 0
        // would still insert one ticket. The condition keeps the empty case empty.
        if (tickets > 0)
            db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                    "INSERT INTO keno_parent (TerminalNum, GameLocation, status) SELECT 5, 'A1', NULL FROM n",
                    {tickets});
        platform::ComponentHostOptions options;
        // The client settings below copy this key, so both ends of the connection hold the same
        // one. It is separate from the SiteKey in BallBoard.ini.
        options.siteKey = "bench-key";
        testsupport::useSiteTls(options);
        host = std::make_unique<platform::ComponentHost>(options);
        // The port is known only once start has returned it, so the address is put together here.
        server = "127.0.0.1:" + std::to_string(host->start());
        platform::ComponentSettings client;
        client.siteKey = options.siteKey;
        testsupport::useSiteTls(client);
        platform::setComponentSettings(client);
    }
    ~Site()
    {
        // The host goes first, while the database and the clock hooks it may use still exist. The
        // hooks are cleared only after the pool is closed, and db, being a member, is destroyed
        // after this body.
        host.reset();
        spokewire::closePool();
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
    }
};

// Times one CloseGame call per iteration. A close changes the game and its tickets, so each
// iteration gets a site of its own, built and torn down while the timer is paused.
void closeGame(benchmark::State &state, testsupport::Engine kind, bool refused)
{
    if (!available(state, kind))
        return;
    // The game without tickets stays without them at any scale.
    const long tickets = state.range(0) ? benchsite::scaled(static_cast<int>(state.range(0))) : 0;
    const std::string expected = refused ? "-9" : "0";
    for (auto _ : state) {
        state.PauseTiming();
        // The refused flag doubles as nextGameExists: asking for a refusal means seeding game 41.
        auto site = std::make_unique<Site>(kind, tickets, refused);
        auto drumlink = platform::CreateObject("prjDrumlink.clsDrumlink", site->server);
        state.ResumeTiming();
        const std::string answer = drumlink->call("CloseGame", {"A1", "5", "7", "N", ""}).text();
        state.PauseTiming();
        // An answer other than the expected one means that different work was timed, so the run is
        // reported as failed. SkipWithError does not leave the loop by itself, hence the break.
        if (answer != expected) {
            state.SkipWithError(("the close answered " + answer).c_str());
            break;
        }
        site.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(tickets);
}

void BM_CloseGameThroughTheHost(benchmark::State &state, testsupport::Engine kind)
{
    closeGame(state, kind, false);
}
void BM_CloseGameRefusedThroughTheHost(benchmark::State &state, testsupport::Engine kind)
{
    closeGame(state, kind, true);
}

// The iteration count is fixed because Google Benchmark would otherwise choose it from the timed
// part alone, and every extra iteration also pays for an untimed site with up to 100,000 tickets.
BENCHMARK_CAPTURE(BM_CloseGameThroughTheHost, SQLite, testsupport::Engine::SQLite)
    ->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CloseGameThroughTheHost, PostgreSQL, testsupport::Engine::PostgreSQL)
    ->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CloseGameRefusedThroughTheHost, SQLite, testsupport::Engine::SQLite)
    ->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CloseGameRefusedThroughTheHost, PostgreSQL, testsupport::Engine::PostgreSQL)
    ->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
