// Verification of a game with 100,000 open tickets of mixed spot counts, as the ball-draw console
// has it verified (prjDrumlink.clsDrumlink.VerifyGame through the component host on 127.0.0.1,
// which runs the pay calculation), against the bare pass of BarePass.h over the same rows from the
// same run, paying from the same table. Each figure reports both times and their ratio. On SQLite,
// and on PostgreSQL when KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server.
#include "BarePass.h"
#include "PlayingSite.h"

#include <Servers.h>

#include <Spokewire/Spokewire.h>

#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using barepass::secondsSince;
constexpr long kVerifiedGame = 10;

// The draw of the verified game: twenty numbers spread over the board.
std::array<int, 20> drawnBalls()
{
    std::array<int, 20> balls{};
    for (int i = 0; i < 20; ++i)
        balls[static_cast<std::size_t>(i)] = (i * 37 + 11) % 80 + 1;
    return balls;
}

std::string drawText()
{
    std::string text;
    for (const int ball : drawnBalls())
        text += (text.empty() ? "" : ",") + std::to_string(ball);
    return text;
}

// The spots of one way, its n-th ticket's numbers spread over the board: "k|a|b|...|" in SQL.
std::string numbersExpression(const std::string &spots, int spread, int offset)
{
    std::string sql = spots + " || '|' || ((n * " + std::to_string(spread) + " + " + std::to_string(offset) +
                      ") % 80 + 1) || '|'";
    for (int j = 1; j < playingsite::kMaxSpots; ++j)
        sql += " || case when " + spots + " > " + std::to_string(j) + " then ((n * " + std::to_string(spread) + " + " +
               std::to_string(offset + 8 * j) + ") % 80 + 1) || '|' else '' end";
    return sql;
}

// Game 10 closed and drawn with `tickets` open tickets held by the close, game 11 open, the
// engine's state on game 10: what the console finds when it verifies. Ticket n is sold at one of
// the eight writer stations; its way plays 1 + n % 10 spots at 1.00; every tenth ticket has two
// more ways, of 4 and 7 spots at 0.50.
std::unique_ptr<testsupport::TestDatabase> closedGameSite(testsupport::Engine engine, long tickets)
{
    auto db = std::make_unique<testsupport::TestDatabase>(engine);
    const std::filesystem::path home = db->homeFolder();
    std::filesystem::create_directories(home / "translog");
    std::filesystem::create_directories(home / "debug");
    std::filesystem::create_directories(home / "spool" / "Inkroller");
    std::ofstream(home / "BallBoard.ini") << "[General]\r\nLinkCipherKey=47\r\n";
    playingsite::seedLocation(*db);
    playingsite::seedEngineState(*db, kVerifiedGame, drawText(), 20, 1);
    db->exec("insert into keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, BallDrawString, GameStatus) "
             "values (10, 10, 5, 'A1', ?, 'C'), (11, 11, 5, 'A1', '', 'O')",
             {drawText()});
    const std::string series = "with recursive s(n) as (select 1 union all select n + 1 from s where n < ?) ";
    const platform::VariantList count{static_cast<long long>(tickets)};
    db->exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
             "TicketType, specialtype, progressive, status) " +
                 series + "select 12 + n % 8, n, 'A1', 10, 10, 1, 'S', '', 'N', 'G' from s",
             count);
    if (db->isPostgreSQL()) // the sequence numbers given above are not drawn from the identity
        db->query("select setval(pg_get_serial_sequence('keno_parent', 'seqnumber'), (select max(SeqNumber) from keno_parent))");
    db->exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) " +
                 series + "select 12 + n % 8, n, " + numbersExpression("(n % 10 + 1)", 7, 0) +
                 ", n % 10 + 1, 1, 'KN', 'A1' from s",
             count);
    for (const int spots : {4, 7})
        db->exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) " +
                     series + "select 12 + n % 8, n, " + numbersExpression(std::to_string(spots), 11, spots) + ", " +
                     std::to_string(spots) + ", 0.5, 'KN', 'A1' from s where n % 10 = 0",
                 count);
    db->exec("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, Trans_Type, GameLocation, "
             "amount, shift, logid) " +
                 series + "select 12 + n % 8, n, 10, 10, 'CT', 'A1', 1, 1, 21 + n % 8 from s",
             count);
    // A site's server has statistics of its tables; a fresh copy has none until autovacuum comes by.
    if (db->isPostgreSQL())
        db->exec("analyze");
    return db;
}

// What a way of the location's one wager type wins, from the table the site was given.
barepass::Counter payCounter()
{
    const auto balls = drawnBalls();
    return barepass::Counter({balls.begin(), balls.end()}, [](long spots, long caught, double price, const char *) {
        if (spots < 1 || spots > playingsite::kMaxSpots)
            throw std::runtime_error("a way of " + std::to_string(spots) + " spots");
        return std::lround(playingsite::kPayTable[static_cast<std::size_t>(spots)][static_cast<std::size_t>(caught)] *
                           price * 100);
    });
}

// ---- The verification as the console makes it ---------------------------------------------------

void BM_VerifyGame100kTickets(benchmark::State &state, testsupport::Engine engine)
{
    if (engine == testsupport::Engine::PostgreSQL && !testsupport::TestDatabase::postgreSQLConfigured()) {
        state.SkipWithError("no PostgreSQL server named (KENO_TEST_DSN)");
        return;
    }
    const long tickets = state.range(0);
    kenohost::registerServers();
    spokewire::registerSpokewire();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = closedGameSite(engine, tickets);
        ::setenv("KENO_SPOOL_DIR", (db->homeFolder() / "spool").c_str(), 1);
        ::setenv("CUPS_SERVER", (db->homeFolder() / "no-cups.sock").c_str(), 1);
        platform::ComponentHostOptions options;
        options.siteKey = "bench-site-key";
        auto host = std::make_unique<platform::ComponentHost>(options);
        const std::string server = "127.0.0.1:" + std::to_string(host->start());
        platform::ComponentSettings client;
        client.siteKey = options.siteKey;
        platform::setComponentSettings(client);
        std::string error;
        barepass::Result bare;
        try {
            const std::string read = barepass::readWays(playingsite::kLocation, kVerifiedGame, "= 'G'");
            const barepass::Counter counter = payCounter();
            barepass::run(*db, read, counter); // both sides then find the rows in the database's cache
            bare = barepass::run(*db, read, counter);
        } catch (const std::exception &failure) {
            error = std::string("the bare pass failed: ") + failure.what();
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        if (error.empty()) {
            try {
                const std::string answer =
                    platform::CreateObject("prjDrumlink.clsDrumlink", server)
                        ->call("VerifyGame", {playingsite::kLocation, std::to_string(playingsite::kMasterStation),
                                              std::to_string(playingsite::kManager), server, 999, false, "N"})
                        .text();
                if (answer != "0")
                    error = "the verification answered " + answer;
            } catch (const platform::ComError &failure) {
                error = "the verification failed: " + failure.description();
            }
        }
        const double verification = secondsSince(start);
        state.PauseTiming();
        if (error.empty()) {
            const long settled = static_cast<long>(
                db->scalar("select count(*) from keno_parent where status = 'F' and lastgamecalculated = 10").integer());
            const long won = static_cast<long>(
                db->scalar("select count(*) from keno_child where lastgamecalculated = 10 and ValueThisGame > 0").integer());
            if (settled != tickets || won != bare.wins)
                error = "the verification settled " + std::to_string(settled) + " tickets with " + std::to_string(won) +
                        " winning ways; the bare pass found " + std::to_string(bare.wins);
        }
        state.counters["verification_s"] = verification;
        state.counters["bare_pass_s"] = bare.seconds;
        state.counters["x_bare_pass"] = bare.seconds > 0 ? verification / bare.seconds : 0;
        state.counters["ways"] = static_cast<double>(bare.ways);
        state.counters["winning_ways"] = static_cast<double>(bare.wins);
        host.reset();
        spokewire::closePool();
        db.reset();
        ::unsetenv("KENO_SPOOL_DIR");
        ::unsetenv("CUPS_SERVER");
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_VerifyGame100kTickets, SQLite, testsupport::Engine::SQLite)
    ->Arg(100000)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_VerifyGame100kTickets, PostgreSQL, testsupport::Engine::PostgreSQL)
    ->Arg(100000)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
