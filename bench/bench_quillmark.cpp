// Ticket sales through Quillmark.clsTicketCreate.write_ticket on a fresh site database: in this
// process on SQLite for a one-way and a 100-way ticket, and through the component host on
// 127.0.0.1 with eight stations selling at once, on SQLite and (when the environment names a
// server) on PostgreSQL. Each figure reports sales a second.
#include <testsupport/SiteTls.h>
#include <Servers.h>

#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <core/security/CryptAll.h>
#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every row freshSite seeds belongs to this location, but its SQL spells 'A1' out, so a change
// here has to be made there too.
const std::string kLocation = "A1";

// The rows have to agree with saleArguments: location A1, terminal 12, writer 5 and wager type BI
// appear in both. The caller owns the database and keeps it for as long as it sells.
std::unique_ptr<testsupport::TestDatabase> freshSite(testsupport::Engine engine)
{
    auto db = std::make_unique<testsupport::TestDatabase>(engine);
    std::filesystem::create_directories(db->homeFolder() / "translog");
    std::filesystem::create_directories(db->homeFolder() / "debug");
    db->exec("insert into keno_game_config (GameLocation, ShutdownGame, GameStartTime, GameFinishTime, MaxWager, "
             "GameRange, TransLogNum, Inkrolling, MaxGamesOnTicket, MaxNumsInGroup) "
             "values ('A1', 'N', '00:00', '00:00', 100, 999, 3, 'N', 20, 15)");
    db->exec("insert into keno_wager_type (WagerType, Active, GameLocation) values ('BI', 'A', 'A1')");
    // One row for each possible catch of a two-spot way: 0 or 1 hit pays nothing, 2 hits pay 10 a
    // unit.
    db->exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
             "GameLocation) values ('BI', 2, 0, 1, 0, 'A1'), ('BI', 2, 1, 1, 0, 'A1'), ('BI', 2, 2, 1, 10, 'A1')");
    db->exec("insert into keno_shift (GameLocation, Shift) values ('A1', 1)");
    db->exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) values (12, 'A1', 'A', 'W')");
    db->exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values (5, 200, 'A', 'A1', 12)");
    db->exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values (10, 10, 'A1', 'O')");
    return db;
}

// A ticket of `ways` (up to 105) two-spot ways at 0.10 each, made of as few of the numbers 1 to
// 15 as give that many pairs, each in a group of its own, as the grid's All Ways makes them.
platform::VariantList saleArguments(int ways)
{
    core::CryptAll crypt;
    int numbers = 2;
    // n numbers give n * (n - 1) / 2 pairs, so this stops at the smallest n that gives enough. One
    // way needs 2 numbers; 100 ways need 15, since 14 give 91 and 15 give 105.
    while (numbers * (numbers - 1) / 2 < ways)
        ++numbers;
    // Each group is its size, its numbers and a closing "?": two numbers make "1;1;?1;2;?".
    std::string og;
    for (int n = 1; n <= numbers; ++n)
        og += "1;" + std::to_string(n) + ";?";
    std::string eg;
    int made = 0;
    // b starts above a, so no pair repeats. Both loops test made because the target can fall
    // inside a row: 100 ways end at 12|13 and leave five of the 105 pairs unused.
    for (int a = 1; a <= numbers && made < ways; ++a)
        for (int b = a + 1; b <= numbers && made < ways; ++b, ++made)
            eg += "2|" + std::to_string(a) + "|" + std::to_string(b) + "|?";
    // One row for each spot count: the one-spot row is empty and the two-spot row holds the ways,
    // so 100 ways give "0;0;BI;?100;0.10;BI;?".
    const std::string gca = "0;0;BI;?" + std::to_string(ways) + ";0.10;BI;?";
    // The order is what write_ticket takes. The 2 after gca matches its two rows, and ways - 1 is
    // 0 for a one-way ticket. Encrypting here keeps that cost out of the timed loops.
    return {1, crypt.Encrypt(gca, kLocation), 2, crypt.Encrypt(og, kLocation), 15,
            crypt.Encrypt(eg, kLocation), ways - 1, "12", "N", kLocation, "5", 999, "S"};
}

void sellOrThrow(platform::ComObject &server, const platform::VariantList &args)
{
    const platform::Variant result = server.call("write_ticket", args);
    // An answer of 3 characters or fewer counts as a refusal; throwing keeps it out of the sales
    // figure.
    if (result.text().size() <= 3)
        throw std::runtime_error("a sale was refused");
}

void inProcess(benchmark::State &state, int ways)
{
    kenohost::registerServers();
    auto db = freshSite(testsupport::Engine::SQLite);
    auto server = platform::CreateObject("Quillmark.clsTicketCreate");
    // Seeding, creating the object and building the arguments all come before the loop, so an
    // iteration times one sale and nothing else.
    const auto args = saleArguments(ways);
    for (auto _ : state)
        sellOrThrow(*server, args);
    state.counters["sales_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WriteTicketInProcessSQLiteOneWay(benchmark::State &state) { inProcess(state, 1); }
void BM_WriteTicketInProcessSQLite100Ways(benchmark::State &state) { inProcess(state, 100); }
BENCHMARK(BM_WriteTicketInProcessSQLiteOneWay)->UseRealTime();
BENCHMARK(BM_WriteTicketInProcessSQLite100Ways)->UseRealTime();

// Eight stations, each with its own object, selling one-way tickets at once through the host.
void throughHost(benchmark::State &state, testsupport::Engine engine)
{
    // Checked before freshSite, which would otherwise try to use a server nobody has named.
    if (engine == testsupport::Engine::PostgreSQL && !testsupport::TestDatabase::postgreSQLConfigured()) {
        state.SkipWithError("no PostgreSQL server configured (KENO_TEST_DSN)");
        return;
    }
    constexpr int kStations = 8;
    constexpr int kSalesEach = 50;
    kenohost::registerServers();
    auto db = freshSite(engine);
    platform::ComponentHostOptions options;
    options.siteKey = "bench-site-key";
    testsupport::useSiteTls(options);
    platform::ComponentHost host(options);
    const std::string server = "127.0.0.1:" + std::to_string(host.start());
    platform::ComponentSettings settings;
    // The client settings must carry the host's site key, and they are put in place before a
    // station creates its object.
    settings.siteKey = options.siteKey;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    const auto args = saleArguments(1);
    long long sales = 0;
    for (auto _ : state) {
        // Starting the threads and creating the eight objects fall inside the timed loop, spread
        // over the 50 sales each station makes.
        std::vector<std::thread> stations;
        for (int s = 0; s < kStations; ++s)
            stations.emplace_back([&] {
                auto object = platform::CreateObject("Quillmark.clsTicketCreate", server);
                for (int i = 0; i < kSalesEach; ++i)
                    sellOrThrow(*object, args);
            });
        // The threads use args and server by reference, and their sales are added only once all
        // have finished.
        for (auto &station : stations)
            station.join();
        // An iteration is 8 * 50 = 400 sales, so the rate is taken from this total and not from
        // the iteration count; three iterations make 1,200.
        sales += kStations * kSalesEach;
    }
    state.counters["sales_per_s"] = benchmark::Counter(static_cast<double>(sales), benchmark::Counter::kIsRate);
}

void BM_WriteTicketThroughHost8StationsSQLite(benchmark::State &state) { throughHost(state, testsupport::Engine::SQLite); }
void BM_WriteTicketThroughHost8StationsPostgreSQL(benchmark::State &state)
{
    throughHost(state, testsupport::Engine::PostgreSQL);
}
BENCHMARK(BM_WriteTicketThroughHost8StationsSQLite)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteTicketThroughHost8StationsPostgreSQL)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
