// The pay calculation of a 100,000-ticket game (Winreckon.clsWinreckon.CalculateTickets) against the
// bare pass of BarePass.h over the same rows: every way the calculation reads, read in one query, and
// each winning way's win written by one prepared update, in one transaction (rolled back, so the
// calculation then sees the same game). On SQLite in this process; on PostgreSQL through the component host on 127.0.0.1
// while eight stations sell for the open game, and on SQLite the same way to show how long a sale
// waits for the calculation's lock. Each figure reports the calculation's time, the bare pass's
// time and their ratio, the peak memory of the process during the calculation and the longest sale.
#include "BarePass.h"
#include "BenchSites.h"

#include <Servers.h>
#include <Winreckon/tests/BigGame.h>

#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <core/ADOUtility.h>
#include <core/CryptAll.h>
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

std::unique_ptr<testsupport::TestDatabase> bigSite(testsupport::Engine engine)
{
    auto db = std::make_unique<testsupport::TestDatabase>(engine);
    std::filesystem::create_directories(db->homeFolder() / "translog");
    std::filesystem::create_directories(db->homeFolder() / "debug");
    // 100,000 tickets; KENO_BENCH_SCALE scales them for a quick run.
    winreckontest::seedBigGame(*db, benchsite::scaled(100000, 300));
    return db;
}

// The bare pass of BarePass.h over the game's ways: game 10 was drawn 1..20, and each way is paid
// as a straight way from its wager type's table (a parlay pays only its full catch there too).
double barePass(testsupport::TestDatabase &db)
{
    std::map<std::tuple<std::string, long, long>, double> units;
    const platform::Recordset table = db.query("select WagerType, NumofSpotsPlayed, NumOfSpotsPosted, "
                                               "PayoutPerUOM / BaseUOM from keno_pay_table where GameLocation = 'A1'");
    for (const auto &row : table.rows())
        units[{vb::CStr(row[0]), static_cast<long>(vb::CLng(row[1])), static_cast<long>(vb::CLng(row[2]))}] =
            row[3].isNull() ? 0.0 : vb::CDbl(row[3]);
    std::vector<int> draw(20);
    std::iota(draw.begin(), draw.end(), 1);
    const barepass::Counter counter(draw, [&units](long spots, long caught, double price, const char *wagerType) {
        const auto found = units.find({wagerType, spots, caught});
        return found == units.end() ? 0L : std::lround(found->second * price * 100);
    });
    const std::string read = barepass::readWays("A1", 10, "is null");
    barepass::run(db, read, counter, 10); // both sides then find the rows in the database's cache
    return barepass::run(db, read, counter, 10).seconds;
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

void report(benchmark::State &state, double calculation, double bare)
{
    state.counters["calculation_s"] = calculation;
    state.counters["bare_pass_s"] = bare;
    state.counters["x_bare_pass"] = calculation / bare;
    state.counters["peak_memory_MB"] = peakMemoryMB();
}

void BM_CalculateGame100kTicketsSQLite(benchmark::State &state)
{
    kenohost::registerServers();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = bigSite(testsupport::Engine::SQLite);
        const double bare = barePass(*db);
        resetPeakMemory();
        state.ResumeTiming();
        const auto start = Clock::now();
        const platform::Variant result =
            platform::CreateObject("Winreckon.clsWinreckon")->call("CalculateTickets", {"A1", "5", "7", "", 999, "N"});
        const double calculation = secondsSince(start);
        if (result.text() != "0")
            state.SkipWithError("the calculation failed");
        report(state, calculation, bare);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CalculateGame100kTicketsSQLite)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

// Through the component host on 127.0.0.1 as the writer's evaluation calls it, with eight stations
// selling for the open game meanwhile.
void throughHostWhileSelling(benchmark::State &state, testsupport::Engine engine)
{
    if (engine == testsupport::Engine::PostgreSQL && !testsupport::TestDatabase::postgreSQLConfigured()) {
        state.SkipWithError("no PostgreSQL server configured (KENO_TEST_DSN)");
        return;
    }
    kenohost::registerServers();
    platform::ComponentHostOptions options;
    options.siteKey = "bench-site-key";
    platform::ComponentHost host(options);
    const std::string server = "127.0.0.1:" + std::to_string(host.start());
    platform::ComponentSettings settings;
    settings.siteKey = options.siteKey;
    platform::setComponentSettings(settings);
    for (auto _ : state) {
        state.PauseTiming();
        auto db = bigSite(engine);
        const double bare = barePass(*db);
        resetPeakMemory();
        Stations stations(server);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.ResumeTiming();
        const auto start = Clock::now();
        std::string error;
        try {
            const platform::Variant result = platform::CreateObject("Winreckon.clsWinreckon", server)
                                                 ->call("CalculateTickets", {"A1", "5", "7", "", 999, "N"});
            if (result.text() != "0")
                error = "the calculation answered " + result.text();
        } catch (const platform::ComError &failure) {
            error = "the calculation failed: " + failure.description();
        }
        const double calculation = secondsSince(start);
        state.PauseTiming();
        stations.stop();
        if (error.empty() && stations.failed() > 0)
            error = std::to_string(stations.failed()) + " sales failed during the calculation, the first: " +
                    stations.firstFailure();
        report(state, calculation, bare);
        state.counters["longest_sale_ms"] = static_cast<double>(stations.longestMs());
        state.counters["sales"] = static_cast<double>(stations.sales());
        db.reset();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();
    }
}

void BM_CalculateGame100kTicketsThroughHostSellingSQLite(benchmark::State &state)
{
    throughHostWhileSelling(state, testsupport::Engine::SQLite);
}
void BM_CalculateGame100kTicketsThroughHostSellingPostgreSQL(benchmark::State &state)
{
    throughHostWhileSelling(state, testsupport::Engine::PostgreSQL);
}
BENCHMARK(BM_CalculateGame100kTicketsThroughHostSellingSQLite)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CalculateGame100kTicketsThroughHostSellingPostgreSQL)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
