// The game engine's hot paths: the database work of one ball, the close of a game with many open
// tickets, and one board message relayed to thirty receivers on loopback; on SQLite, and on
// PostgreSQL when KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server.
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>
#include <Spokewire/tests/TestReceiver.h>

#include <clock/Clock.h>

#include <component/ComponentRegistry.h>

#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <fstream>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

using benchsite::available;

struct NullPrint {
    std::string PrintTrans(std::string, std::string, std::string, std::string, std::string, std::string, std::string,
                           std::string, std::string, std::string, std::string, std::string)
    {
        return "";
    }
};

std::atomic<std::int64_t> g_tick{0};

// PostgreSQL figures need a server named in the environment (scripts/bench starts one).
// A location drawing game 12, waits skipped, messages going to a relay with no receivers.
struct Site {
    testsupport::TestDatabase db;
    explicit Site(testsupport::Engine engine) : db(engine)
    {
        std::ofstream(db.homeFolder() / "BallBoard.ini") << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\n";
        platform::setTickSourceForTests([] { return g_tick.load(); });
        platform::setSleeperForTests([](std::int64_t ms) { g_tick += std::max<std::int64_t>(ms, 1); });
        platform::registerClass<NullPrint>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
            .member("PrintTrans", &NullPrint::PrintTrans, platform::optionalArguments(5));
        spokewire::registerSpokewire();
        db.exec("INSERT INTO keno_game_config (GameLocation, GameRange, MinGameTimeOpen, AutoStart, AutoClose, "
                "AutoBoardClear, BallDrawDelaySecs, GameStartTime, GameFinishTime, ShutdownGame) "
                "VALUES ('A1', 999, 5, 0, 0, 0, 0, '00:00', '00:00', 'N')");
        db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('A1', 1)");
        db.exec("INSERT INTO KENO_BDRAWPARAM2 (gamelocation, strGameLocation, fEdit, fReset, fGameExists, fOpenGame, "
                "intBallCount, strBallDrawString, intSelected, intBallFound, intGameNumber, intTerminalNum, strLogId, "
                "intMinGameTime, intAutoStart, intAutoClose, intAutoBoardClear, intGameRange, intNumGames, "
                "MaxBallsDrawn, gamestatus) VALUES ('A1', 'A1', 0, 0, 0, 0, 0, '', 0, 0, 12, 5, '7', 0, 0, 0, 0, 999, 0, 20, 0)");
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                "VALUES (12, 12, 'A1', '', 'C')");
        engine::g_oSocket = std::make_shared<engine::clsSocket>();
    }
    ~Site()
    {
        engine::g_oSocket.reset();
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
    }
};

// Everything DrawBall does for one ball but its paced waits: add it, then take it back out.
void BM_DrawBallDatabaseWork(benchmark::State &state, testsupport::Engine kind)
{
    if (!available(state, kind))
        return;
    Site site(kind);
    engine::clsMain engine;
    for (auto _ : state)
        engine.DrawBall(6, "A1");
}
BENCHMARK_CAPTURE(BM_DrawBallDatabaseWork, SQLite, testsupport::Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawBallDatabaseWork, PostgreSQL, testsupport::Engine::PostgreSQL)->Unit(benchmark::kMillisecond);

// The close of a game with n open tickets at the location (the lock of every one of them).
void BM_CloseGameWithOpenTickets(benchmark::State &state, testsupport::Engine kind)
{
    if (!available(state, kind))
        return;
    const long tickets = benchsite::scaled(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto site = std::make_unique<Site>(kind);
        site->db.exec("UPDATE keno_ball_draw SET GameStatus = 'O'");
        site->db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO keno_parent (TerminalNum, GameLocation, status) SELECT 5, 'A1', NULL FROM n",
                      {tickets});
        engine::clsMain engine;
        state.ResumeTiming();
        engine.CloseGame("A1", "5", "7", "N", "");
        state.PauseTiming();
        site.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(tickets);
}

// The close figures by engine, with the fit of their growth where the engine is measured: Google
// Benchmark fits it over the runs that did not fail, and a family all of whose runs were skipped
// (no PostgreSQL server named) brings the program down.
void registerCloseGame()
{
    for (const auto &[engine, name] : {std::pair{testsupport::Engine::SQLite, "SQLite"},
                                       std::pair{testsupport::Engine::PostgreSQL, "PostgreSQL"}}) {
        auto *family = benchmark::RegisterBenchmark((std::string("BM_CloseGameWithOpenTickets/") + name).c_str(),
                                                    BM_CloseGameWithOpenTickets, engine)
                           ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
        if (benchsite::serverNamed(engine))
            family->Complexity();
    }
}

// One text to 30 receivers on loopback, until the last of them has read it.
void BM_RelayFanOut(benchmark::State &state)
{
    testsupport::TestDatabase db;
    std::ofstream(db.homeFolder() / "BallBoard.ini") << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\n";
    const int port = testsupport::freeTcpPort();
    spokewire::RelaySettings settings;
    settings.remotePort = port;
    spokewire::setRelaySettings(settings);
    std::vector<std::unique_ptr<testsupport::TestReceiver>> boards;
    std::vector<std::vector<platform::Variant>> rows;
    for (int n = 2; n <= 31; ++n) {
        boards.push_back(std::make_unique<testsupport::TestReceiver>("127.0.0." + std::to_string(n), port));
        rows.push_back({platform::Variant("127.0.0." + std::to_string(n))});
    }
    spokewire::Spokewire relay;
    relay.ConnectAll(platform::Recordset({"IPADDRESS"}, rows));
    std::size_t sent = 0;
    for (auto _ : state) {
        relay.SendData("BD;17;5;3,9,40,61,17,!");
        ++sent;
        for (auto &board : boards)
            board->texts(sent);
    }
    relay.DisconnectAll();
    spokewire::closePool();
}
BENCHMARK(BM_RelayFanOut)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    registerCloseGame();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
