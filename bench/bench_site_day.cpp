// A day of 20 games at a location served by a kenohost process: eight writer stations sell one-way
// straight tickets of 1 to 10 spots (Quillmark.clsTicketCreate.write_ticket, each station a thread
// with its own object and connection, as a station makes the call over 127.0.0.1) for the whole day,
// while the master station runs the games as the ball-draw console does: it closes each game
// through the ball-draw server in kenohost (prjDrumlink.clsDrumlink.CloseGame), enters its twenty
// balls, drawn from the operating system's generator, through the game engine in this process, and
// has the game verified through the ball-draw server, which runs the pay calculation
// (prjDrumlink.clsDrumlink.VerifyGame). Reports the sales a second across the day and the longest
// any sale took while a game was closing or being verified, beside the longest of all.
//
// KENO_BENCH_GAME_SECONDS (3) is how long each game sells before the console closes it; the
// console's paced waits between balls, for people watching a board, pass at once. KENO_BENCH_GAMES
// (20) sets the games of the day, for a quick run, or for a soak of an hour or more. The host's
// resident memory is taken before the first sale and after each game: the figures give it after the
// fifth game and at the day's end, and KENO_BENCH_MEMORY_EACH_GAME=1 prints it game by game on
// standard error.
#include "PlayingSite.h"

#include <testsupport/SiteTls.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/LocalServer.h>
#include <core/security/CryptAll.h>
#include <testsupport/ServerProcess.h>
#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <regex>

#include <signal.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kFirstGame = 1;
const std::string kSiteKey = "bench-site-key";

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// An environment variable set for the day and put back after it.
class EnvironmentSetting {
public:
    EnvironmentSetting(const char *name, const std::string &value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentSetting()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    EnvironmentSetting(const EnvironmentSetting &) = delete;
    EnvironmentSetting &operator=(const EnvironmentSetting &) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// kenohost as its own process on the site folder of the day; stopped when the day ends, with the
// relay it started for the board messages.
class HostProcess {
public:
    HostProcess() : m_host(KENOHOST_PATH)
    {
        if (m_host.waitForLine(std::regex("serving components on 127\\.0\\.0\\.1 port ([0-9]+)")).empty())
            throw std::runtime_error("kenohost did not serve: " + m_host.output());
    }
    ~HostProcess()
    {
        m_host.terminate();
        stopRelay();
    }
    HostProcess(const HostProcess &) = delete;
    HostProcess &operator=(const HostProcess &) = delete;

    // Its resident memory in MB, as the kernel counts it.
    double residentMb() const
    {
        std::ifstream status("/proc/" + std::to_string(m_host.pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atof(line.c_str() + 6) / 1024.0;
        return 0;
    }

private:
    // The relay program outlives the processes that started it; it leaves its id beside its socket.
    static void stopRelay()
    {
        std::ifstream pidFile(platform::localServerSocketPath("SpokewireHost.Spokewire") + ".pid");
        pid_t relay = 0;
        if (!(pidFile >> relay) || relay <= 0 || ::kill(relay, SIGTERM) != 0)
            return;
        for (int attempt = 0; attempt < 500 && ::kill(relay, 0) == 0; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::kill(relay, 0) == 0)
            ::kill(relay, SIGKILL);
    }

    testsupport::ServerProcess m_host;
};

struct Sale {
    Clock::time_point start, end;
    bool sold = false;
};

struct Interval {
    Clock::time_point start, end;
};

// Eight writer stations selling until told to stop. Station s is terminal 12 + s with writer 21 + s.
class Stations {
public:
    explicit Stations(const std::string &server)
    {
        for (int s = 0; s < playingsite::kStations; ++s)
            m_sales.emplace_back();
        for (int s = 0; s < playingsite::kStations; ++s)
            m_threads.emplace_back([this, server, s] { sell(server, s); });
    }
    ~Stations() { stop(); }
    Stations(const Stations &) = delete;
    Stations &operator=(const Stations &) = delete;

    void stop()
    {
        m_stop = true;
        for (auto &thread : m_threads)
            if (thread.joinable())
                thread.join();
    }
    std::vector<Sale> sales() const
    {
        std::vector<Sale> all;
        for (const auto &station : m_sales)
            all.insert(all.end(), station.begin(), station.end());
        return all;
    }
    std::string firstFailure()
    {
        std::lock_guard lock(m_mutex);
        return m_firstFailure;
    }

private:
    void sell(const std::string &server, int station)
    {
        core::CryptAll crypt;
        const std::string terminal = std::to_string(playingsite::kFirstWriterStation + station);
        const std::string writer = std::to_string(playingsite::kFirstWriter + station);
        std::mt19937 numbers(std::random_device{}());
        std::vector<int> board(80);
        std::iota(board.begin(), board.end(), 1);
        std::shared_ptr<platform::ComObject> object;
        auto &sales = m_sales[static_cast<std::size_t>(station)];
        sales.reserve(100000);
        for (long i = 0; !m_stop; ++i) {
            // A one-way straight ticket of 1 to 10 spots at 1.00, the spot counts taken in turn.
            const int spots = static_cast<int>(i % playingsite::kMaxSpots) + 1;
            std::shuffle(board.begin(), board.end(), numbers);
            std::vector<int> marked(board.begin(), board.begin() + spots);
            std::sort(marked.begin(), marked.end());
            std::string gca, og = std::to_string(spots) + ";", eg = playingsite::numbersPlayed(marked) + "?";
            for (int row = 1; row <= spots; ++row)
                gca += row == spots ? "1;1.00;KN;?" : "0;0;KN;?";
            for (const int n : marked)
                og += std::to_string(n) + ";";
            og += "?";
            const platform::VariantList args{1, crypt.Encrypt(gca, playingsite::kLocation), spots,
                                             crypt.Encrypt(og, playingsite::kLocation), 15,
                                             crypt.Encrypt(eg, playingsite::kLocation), 0, terminal, "N",
                                             playingsite::kLocation, writer, 999, "S"};
            Sale sale;
            sale.start = Clock::now();
            try {
                if (!object)
                    object = platform::CreateObject("Quillmark.clsTicketCreate", server);
                const std::string answer = crypt.Decrypt(object->call("write_ticket", args).text(), playingsite::kLocation);
                sale.sold = answer.size() > 3;
                if (!sale.sold)
                    fail("a sale answered " + answer);
            } catch (const platform::ComError &error) {
                object.reset();
                fail("a sale failed: " + error.description());
            }
            sale.end = Clock::now();
            sales.push_back(sale);
        }
    }
    void fail(const std::string &why)
    {
        std::lock_guard lock(m_mutex);
        if (m_firstFailure.empty())
            m_firstFailure = why;
    }

    std::mutex m_mutex;
    std::string m_firstFailure;
    std::vector<std::vector<Sale>> m_sales;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
};

// Twenty different balls from the operating system's generator.
std::vector<int> drawTwenty()
{
    std::random_device source;
    std::vector<int> board(80);
    std::iota(board.begin(), board.end(), 1);
    std::shuffle(board.begin(), board.end(), source);
    return {board.begin(), board.begin() + 20};
}

double gameSeconds()
{
    const char *setting = std::getenv("KENO_BENCH_GAME_SECONDS");
    return setting ? std::max(0.1, std::atof(setting)) : 3.0;
}

int games()
{
    const char *setting = std::getenv("KENO_BENCH_GAMES");
    return setting ? std::max(1, std::atoi(setting)) : 20;
}

// The master station's part of one game: close, draw, verify. Returns what went wrong, or "".
std::string runGame(platform::ComObject &drumlink, const std::string &server, std::vector<Interval> &closes,
                    std::vector<Interval> &verifications)
{
    const std::string station = std::to_string(playingsite::kMasterStation);
    const std::string manager = std::to_string(playingsite::kManager);
    Interval close{Clock::now(), {}};
    const std::string closed =
        drumlink.call("CloseGame", {playingsite::kLocation, station, manager, "N", server}).text();
    close.end = Clock::now();
    closes.push_back(close);
    if (closed != "0")
        return "the close answered " + closed;
    engine::clsMain engine;
    // Each ball entered as the console's hand entry enters it; an answer of true would mean the
    // engine took the ball back out, as for a second click on a drawn ball.
    for (const int ball : drawTwenty())
        if (engine.DrawBall(static_cast<std::int16_t>(ball - 1), playingsite::kLocation, manager, station, 0, "N", server))
            return "ball " + std::to_string(ball) + " was taken out again";
    Interval verification{Clock::now(), {}};
    const std::string verified =
        drumlink.call("VerifyGame", {playingsite::kLocation, station, manager, server, 999, false, "N"}).text();
    verification.end = Clock::now();
    verifications.push_back(verification);
    return verified == "0" ? "" : "the verification answered " + verified;
}

// The longest sale that was under way during one of the intervals, in ms.
double longestDuring(const std::vector<Sale> &sales, const std::vector<Interval> &intervals)
{
    double longest = 0;
    for (const Sale &sale : sales)
        for (const Interval &interval : intervals)
            if (sale.start < interval.end && sale.end > interval.start)
                longest = std::max(longest, secondsBetween(sale.start, sale.end) * 1000);
    return longest;
}

void BM_DayOf20Games(benchmark::State &state, testsupport::Engine engineKind)
{
    if (engineKind == testsupport::Engine::PostgreSQL && !testsupport::TestDatabase::postgreSQLConfigured()) {
        state.SkipWithError("no PostgreSQL server named (KENO_TEST_DSN)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<testsupport::TestDatabase>(engineKind);
        const std::filesystem::path home = db->homeFolder();
        for (const char *folder : {"translog", "debug", "spool/Inkroller", "spool/TicketPrinter", "runtime"})
            std::filesystem::create_directories(home / folder);
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        // The relay and the host's local sockets live in this day's own runtime folder, and
        // nothing reaches a real printer.
        EnvironmentSetting runtime("XDG_RUNTIME_DIR", (home / "runtime").string());
        EnvironmentSetting spool("KENO_SPOOL_DIR", (home / "spool").string());
        EnvironmentSetting cups("CUPS_SERVER", (home / "no-cups.sock").string());
        playingsite::seedLocation(*db);
        playingsite::seedEngineState(*db, kFirstGame, "", 0, 0);
        db->exec("insert into keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, BallDrawString, "
                 "GameStatus) values (?, ?, 5, 'A1', '', 'O')",
                 {kFirstGame, kFirstGame});
        const int port = testsupport::freeTcpPort();
        std::ofstream(home / "BallBoard.ini") << "[General]\nLinkCipherKey=47\nBoardMessagePort=0\n"
                                              << "[Components]\nAddress=127.0.0.1\nPort=" << port
                                              << "\nSiteKey=" << kSiteKey << "\nSiteServers=127.0.0.1:" << port << "\n";
        testsupport::placeSiteTls(home);
        platform::ComponentSettings client;
        client.port = port;
        client.siteKey = kSiteKey;
        testsupport::useSiteTls(client);
        platform::setComponentSettings(client);
        const std::string server = "127.0.0.1:" + std::to_string(port);
        // The console's paced waits pass at once, on a clock of their own.
        std::atomic<std::int64_t> tick{1'000'000};
        platform::setTickSourceForTests([&tick] { return tick.load(); });
        platform::setSleeperForTests([&tick](std::int64_t ms) { tick += std::max<std::int64_t>(ms, 1); });

        std::string error;
        std::vector<Interval> closes, verifications;
        std::vector<Sale> sales;
        std::vector<double> memoryMb; // the host's, before the first sale and after each game
        double daySeconds = 0;
        std::string firstFailure;
        {
            auto host = std::make_unique<HostProcess>();
            spokewire::useSpokewireProgram(SPOKEWIRE_PATH);
            engine::g_oSocket = std::make_shared<engine::clsSocket>();
            engine::g_oSocket->ConnectSockets(0, playingsite::kLocation);
            auto drumlink = platform::CreateObject("prjDrumlink.clsDrumlink", server);
            state.ResumeTiming();
            const auto dayStart = Clock::now();
            memoryMb.push_back(host->residentMb());
            const bool eachGame = std::getenv("KENO_BENCH_MEMORY_EACH_GAME") != nullptr;
            Stations stations(server);
            const auto selling = std::chrono::duration<double>(gameSeconds());
            const int dayGames = games();
            for (int game = 0; game < dayGames && error.empty(); ++game) {
                std::this_thread::sleep_for(selling);
                try {
                    error = runGame(*drumlink, server, closes, verifications);
                } catch (const platform::ComError &failure) {
                    error = "game " + std::to_string(kFirstGame + game) + ": " + failure.description();
                }
                memoryMb.push_back(host->residentMb());
                if (eachGame)
                    std::fprintf(stderr, "game %d at %.0f s: kenohost %.1f MB\n", game + 1,
                                 secondsBetween(dayStart, Clock::now()), memoryMb.back());
            }
            stations.stop();
            daySeconds = secondsBetween(dayStart, Clock::now());
            state.PauseTiming();
            sales = stations.sales();
            firstFailure = stations.firstFailure();
            engine::g_oSocket.reset();
            spokewire::closePool();
            drumlink.reset();
        }
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        platform::setComponentSettings({});

        const auto sold = std::count_if(sales.begin(), sales.end(), [](const Sale &s) { return s.sold; });
        double longest = 0;
        for (const Sale &sale : sales)
            longest = std::max(longest, secondsBetween(sale.start, sale.end) * 1000);
        const auto longestOf = [](const std::vector<Interval> &intervals) {
            double most = 0;
            for (const Interval &interval : intervals)
                most = std::max(most, secondsBetween(interval.start, interval.end) * 1000);
            return most;
        };
        state.counters["games"] = static_cast<double>(verifications.size());
        state.counters["sales"] = static_cast<double>(sold);
        state.counters["refused_or_failed"] = static_cast<double>(static_cast<long>(sales.size()) - sold);
        state.counters["sales_per_s"] = daySeconds > 0 ? static_cast<double>(sold) / daySeconds : 0;
        state.counters["longest_sale_ms"] = longest;
        state.counters["longest_sale_during_close_ms"] = longestDuring(sales, closes);
        state.counters["longest_sale_during_verification_ms"] = longestDuring(sales, verifications);
        state.counters["longest_close_ms"] = longestOf(closes);
        state.counters["longest_verification_ms"] = longestOf(verifications);
        if (!memoryMb.empty()) {
            state.counters["host_mb_at_start"] = memoryMb.front();
            state.counters["host_mb_after_game_5"] = memoryMb[std::min<std::size_t>(5, memoryMb.size() - 1)];
            state.counters["host_mb_at_end"] = memoryMb.back();
            state.counters["host_mb_most"] = *std::max_element(memoryMb.begin(), memoryMb.end());
        }
        if (error.empty() && static_cast<long>(sales.size()) != sold)
            error = std::to_string(static_cast<long>(sales.size()) - sold) + " sales were not made, the first: " + firstFailure;
        const long recorded = error.empty() ? static_cast<long>(db->scalar("select count(*) from keno_parent").integer()) : 0;
        if (error.empty() && recorded != sold)
            error = std::to_string(sold) + " sales answered, " + std::to_string(recorded) + " tickets recorded";
        db.reset();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_DayOf20Games, SQLite, testsupport::Engine::SQLite)
    ->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_DayOf20Games, PostgreSQL, testsupport::Engine::PostgreSQL)
    ->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
