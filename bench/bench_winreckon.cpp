// The pay calculation of a 100,000-ticket game (Winreckon.clsWinreckon.CalculateTickets) against the
// settling bare pass of BarePass.h over the same rows: every way the calculation reads, read in one
// query, each winning way's win written by one prepared update, and the game's tickets and ways
// finished by one statement each, in one transaction that commits, on a site of its own built as the
// calculated one is. On SQLite in this process; through the component host on 127.0.0.1 while eight
// stations sell for the open game, on PostgreSQL and on SQLite (to show how long a sale waits for the
// calculation's lock), with the same eight stations selling through the bare pass: both sides meet
// the same sales. Each figure reports the calculation's time, the bare pass's and their ratio, the
// peak memory of the process during the calculation, and the sales made and the longest sale during
// each side.
#include "BarePass.h"
#include "BenchSites.h"

#include <testsupport/SiteTls.h>
#include <Servers.h>
#include <Winreckon/tests/BigGame.h>

#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <core/data/ADOUtility.h>
#include <core/security/CryptAll.h>
#include <testsupport/TestDatabase.h>
#include <vb/Conversions.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident memory of this process since the last reset, in MB.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

constexpr long kGame = 10;

// Game 10 of BigGame.h, its tickets held by the close as the calculation finds them. A site's server
// has statistics of its tables, and has vacuumed them: on PostgreSQL the site is vacuumed and
// analysed once it is filled, as the verification benchmark's sites are.
std::unique_ptr<testsupport::TestDatabase> bigSite(testsupport::Engine engine)
{
    auto db = std::make_unique<testsupport::TestDatabase>(engine);
    std::filesystem::create_directories(db->homeFolder() / "translog");
    std::filesystem::create_directories(db->homeFolder() / "debug");
    // 100,000 tickets; KENO_BENCH_SCALE scales them for a quick run.
    winreckontest::seedBigGame(*db, benchsite::scaled(100000, 300));
    db->exec("update keno_parent set status = 'G' where GameLocation = 'A1' and absGameNumber <= ?", {kGame});
    if (db->isPostgreSQL())
        db->exec("vacuum analyze");
    return db;
}

// Writes the journal back to the database's files, so that each measured pass starts from the same
// point: PostgreSQL logs each page whole the first time it changes after a checkpoint.
void checkpoint(testsupport::TestDatabase &db)
{
    if (db.isPostgreSQL())
        db.exec("checkpoint");
    else
        db.query("pragma wal_checkpoint(truncate)");
}

// What the bare passes pay: game 10 was drawn 1..20, and each way is paid as a straight way from its
// wager type's table (a parlay pays only its full catch there too).
barepass::Counter payCounter(testsupport::TestDatabase &db)
{
    std::map<std::tuple<std::string, long, long>, double> units;
    const platform::Recordset table = db.query("select WagerType, NumofSpotsPlayed, NumOfSpotsPosted, "
                                               "PayoutPerUOM / BaseUOM from keno_pay_table where GameLocation = 'A1'");
    for (const auto &row : table.rows())
        units[{vb::CStr(row[0]), static_cast<long>(vb::CLng(row[1])), static_cast<long>(vb::CLng(row[2]))}] =
            row[3].isNull() ? 0.0 : vb::CDbl(row[3]);
    std::vector<int> draw(20);
    std::iota(draw.begin(), draw.end(), 1);
    return barepass::Counter(draw, [units = std::move(units)](long spots, long caught, double price, const char *wagerType) {
        const auto found = units.find({wagerType, spots, caught});
        return found == units.end() ? 0L : std::lround(found->second * price * 100);
    });
}

const std::string &heldWays()
{
    static const std::string read = barepass::readWays("A1", kGame, "= 'G'");
    return read;
}

// The tickets the game finished.
long long finishedTickets(testsupport::TestDatabase &db)
{
    return db.scalar("select count(*) from keno_parent where status = 'F' and LastGameCalculated = ?", {kGame}).integer();
}

platform::VariantList saleArguments()
{
    core::CryptAll crypt;
    return {1, crypt.Encrypt("0;0;BI;?1;0.10;BI;?", "A1"), 2, crypt.Encrypt("1;1;?1;2;?", "A1"), 15,
            crypt.Encrypt("2|1|2|?", "A1"), 0, "12", "N", "A1", "5", 999, "S"};
}

// Eight stations selling through the host until told to stop; the longest sale and the failures.
class Stations {
public:
    explicit Stations(const std::string &server)
    {
        for (int s = 0; s < 8; ++s)
            m_threads.emplace_back([this, server] {
                auto object = platform::CreateObject("Quillmark.clsTicketCreate", server);
                const auto args = saleArguments();
                while (!m_stop) {
                    const auto start = Clock::now();
                    try {
                        const platform::Variant result = object->call("write_ticket", args);
                        if (result.text().size() <= 3)
                            fail("answered " + core::CryptAll().Decrypt(result.text(), "A1"));
                    } catch (const platform::ComError &error) {
                        fail(error.description());
                    }
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                    long long longest = m_longestMs;
                    while (ms > longest && !m_longestMs.compare_exchange_weak(longest, ms)) {
                    }
                    ++m_sales;
                }
            });
    }
    ~Stations() { stop(); }
    void stop()
    {
        m_stop = true;
        for (auto &t : m_threads)
            if (t.joinable())
                t.join();
    }
    long long longestMs() const { return m_longestMs; }
    std::string firstFailure()
    {
        std::lock_guard lock(m_mutex);
        return m_firstFailure;
    }
    long long failed() const { return m_failed; }
    long long sales() const { return m_sales; }

private:
    void fail(const std::string &why)
    {
        std::lock_guard lock(m_mutex);
        if (m_failed++ == 0)
            m_firstFailure = why;
    }

    std::mutex m_mutex;
    std::string m_firstFailure;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_longestMs{0};
    std::atomic<long long> m_failed{0};
    std::atomic<long long> m_sales{0};
};

// One side of a figure: its time, the tickets it finished, and the stations' sales meanwhile.
struct Side {
    double seconds = 0;
    long long finished = 0;
    long long sales = 0;
    long long longestSaleMs = 0;
    std::string error;
};

// The eight stations selling through `server` from now until the side is over (none when empty).
class Selling {
public:
    explicit Selling(const std::string &server)
    {
        if (server.empty())
            return;
        m_stations.emplace(server);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    void stop(Side &side, const char *during)
    {
        if (!m_stations)
            return;
        m_stations->stop();
        side.sales = m_stations->sales();
        side.longestSaleMs = m_stations->longestMs();
        if (side.error.empty() && m_stations->failed() > 0)
            side.error = std::to_string(m_stations->failed()) + " sales failed during " + during + ", the first: " +
                         m_stations->firstFailure();
    }

private:
    std::optional<Stations> m_stations;
};

// The settling bare pass, committed on a site of its own.
Side bareSide(testsupport::Engine engine, const std::string &server)
{
    Side side;
    auto db = bigSite(engine);
    const barepass::Counter counter = payCounter(*db);
    try {
        // Rolled back: it only brings the site's rows into the database's cache.
        barepass::run(*db, heldWays(), counter, kGame, barepass::Pass::Settle);
        checkpoint(*db);
        Selling selling(server);
        try {
            side.seconds =
                barepass::run(*db, heldWays(), counter, kGame, barepass::Pass::Settle, barepass::Ending::Commit).seconds;
        } catch (const std::exception &failure) {
            side.error = std::string("the bare pass failed: ") + failure.what();
        }
        selling.stop(side, "the bare pass");
    } catch (const std::exception &failure) {
        side.error = std::string("the bare pass failed: ") + failure.what();
    }
    side.finished = finishedTickets(*db);
    return side;
}

// The calculation, in this process (`server` empty) or through the host at `server` while the
// stations sell.
Side calculationSide(benchmark::State &state, testsupport::Engine engine, const std::string &server)
{
    Side side;
    auto db = bigSite(engine);
    barepass::run(*db, heldWays(), payCounter(*db), kGame); // the rows into the cache, as on the bare side
    checkpoint(*db);
    Selling selling(server);
    resetPeakMemory();
    state.ResumeTiming();
    const auto start = Clock::now();
    try {
        const platform::Variant result = platform::CreateObject("Winreckon.clsWinreckon", server)
                                             ->call("CalculateTickets", {"A1", "5", "7", "", 999, "N"});
        if (result.text() != "0")
            side.error = "the calculation answered " + result.text();
    } catch (const platform::ComError &failure) {
        side.error = "the calculation failed: " + failure.description();
    }
    side.seconds = secondsSince(start);
    state.PauseTiming();
    selling.stop(side, "the calculation");
    side.finished = finishedTickets(*db);
    return side;
}

void measure(benchmark::State &state, testsupport::Engine engine, bool throughHost)
{
    if (!benchsite::available(state, engine))
        return;
    kenohost::registerServers();
    std::unique_ptr<platform::ComponentHost> host;
    std::string server;
    if (throughHost) {
        platform::ComponentHostOptions options;
        options.siteKey = "bench-site-key";
        testsupport::useSiteTls(options);
        host = std::make_unique<platform::ComponentHost>(options);
        server = "127.0.0.1:" + std::to_string(host->start());
        platform::ComponentSettings settings;
        settings.siteKey = options.siteKey;
        testsupport::useSiteTls(settings);
        platform::setComponentSettings(settings);
    }
    for (auto _ : state) {
        state.PauseTiming();
        const Side bare = bareSide(engine, server);
        const Side calculation = bare.error.empty() ? calculationSide(state, engine, server) : Side{};
        std::string error = bare.error.empty() ? calculation.error : bare.error;
        if (error.empty() && calculation.finished != bare.finished)
            error = "the calculation finished " + std::to_string(calculation.finished) + " tickets, the bare pass " +
                    std::to_string(bare.finished);
        state.counters["calculation_s"] = calculation.seconds;
        state.counters["bare_settle_s"] = bare.seconds;
        state.counters["x_bare_settle"] = bare.seconds > 0 ? calculation.seconds / bare.seconds : 0;
        state.counters["peak_memory_MB"] = peakMemoryMB();
        if (throughHost) {
            state.counters["sales_calculation"] = static_cast<double>(calculation.sales);
            state.counters["sales_bare"] = static_cast<double>(bare.sales);
            state.counters["longest_sale_calculation_ms"] = static_cast<double>(calculation.longestSaleMs);
            state.counters["longest_sale_bare_ms"] = static_cast<double>(bare.longestSaleMs);
        }
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();
    }
}

void BM_CalculateGame100kTicketsSQLite(benchmark::State &state)
{
    measure(state, testsupport::Engine::SQLite, false);
}
void BM_CalculateGame100kTicketsThroughHostSellingSQLite(benchmark::State &state)
{
    measure(state, testsupport::Engine::SQLite, true);
}
void BM_CalculateGame100kTicketsThroughHostSellingPostgreSQL(benchmark::State &state)
{
    measure(state, testsupport::Engine::PostgreSQL, true);
}
BENCHMARK(BM_CalculateGame100kTicketsSQLite)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CalculateGame100kTicketsThroughHostSellingSQLite)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CalculateGame100kTicketsThroughHostSellingPostgreSQL)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
