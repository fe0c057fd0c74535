// The sale (Quillmark.clsTicketCreate.write_ticket, a one-way ticket for one game) as the stations
// make it, timed the way the bare programs in bare/ time the same statements, so scripts/bench can
// set the two side by side. Prints one line of figures (cpu.h).
//
//   sale_keno in-process sqlite|postgresql <sales>
//       on a fresh database in this process (PostgreSQL: the server KENO_TEST_DSN names)
//   sale_keno host <kenohost program> <stations> <sales each> [server pid]
//       on a fresh PostgreSQL database through a kenohost process started for the run; each station
//       is a thread with its own object. Reports the CPU kenohost (and, given its pid, the database
//       server) spent on the timed sales.
//   sale_keno strangers <kenohost program> sqlite|postgresql kept|per-call <addresses> <stations> <sales each>
//       the same on either engine, the stations keeping their connections or opening one for each
//       call (as a station's client does after a pause), while strangers hold an idle connection
//       from each of that many loopback addresses (127.0.0.2 on; 0 for none), each opened again
//       a moment after the host lets it go.
//   sale_keno own-address <kenohost program> sqlite|postgresql kept|per-call with|without <busy loops>
//                         <stations> <sales each> [server pid]
//       the same, with or without a stranger on the stations' own address (127.0.0.1) that holds
//       every place the host gives an address without the key (64) and opens each again the moment
//       the host lets it go, while that many processes spin on the machine's cores to load it.
//       Fails when a sale is not answered; reports each sale's time (median, 99th percentile,
//       longest) and the time of a TLS handshake from the stations' address, made every 20 ms
//       while the stations sell (median, 99th percentile, and those that failed).
//   sale_keno room <kenohost program> <stations> <seconds> [server pid]
//       a big room: that many stations sell for that many seconds on PostgreSQL through a kenohost
//       process, each with its own kept connection (station processes of 8 stations each, so that
//       no station waits for another's connection); reports the sales a second, each sale's time
//       (median, 99th percentile, longest), the sales refused, and the fewest and most sales of one
//       station. KENO_BENCH_ROOM_INI adds lines to the host's [Components] (Workers=16, for
//       instance); KENO_BENCH_BUSY_RESEND_MS sets how long the stations send a call the host was too
//       busy to run again (0: never, as the stations' client did before it did so).
//       The stations are kept to cores of their own, apart from kenohost and the database server
//       (given its pid), as a site's stations are machines of their own and take none of the
//       server's CPU (roomCoreSplit: KENO_BENCH_CLIENT_CPUS and KENO_BENCH_SERVER_CPUS, lists as
//       taskset takes them, or a quarter of the cores for the stations); KENO_BENCH_CPU_SPLIT=shared
//       runs every program on every core. The figures name the cores each side ran on.
#include <Servers.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/SiteCertificates.h>
#include <testsupport/SiteTls.h>
#include <testsupport/Strangers.h>
#include <testsupport/TlsBridge.h>
#include <core/security/CryptAll.h>
#include <testsupport/TestDatabase.h>

#include "cpu.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <sched.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kWarmUpSales = 20; // as the bare programs: statements prepared, connections open
const std::string kLocation = "A1";

std::unique_ptr<testsupport::TestDatabase> freshSite(testsupport::Engine engine)
{
    auto db = std::make_unique<testsupport::TestDatabase>(engine);
    std::filesystem::create_directories(db->homeFolder() / "translog");
    std::filesystem::create_directories(db->homeFolder() / "debug");
    std::ifstream seed(std::filesystem::path(KENO_BENCH_SOURCE_DIR) / "sale-seed.sql");
    for (std::string line; std::getline(seed, line);)
        if (!line.empty())
            db->exec(line.substr(0, line.find_last_of(';')));
    return db;
}

platform::VariantList saleArguments()
{
    core::CryptAll crypt;
    return {1, crypt.Encrypt("0;0;BI;?1;0.10;BI;?", kLocation), 2, crypt.Encrypt("1;1;?1;2;?", kLocation), 15,
            crypt.Encrypt("2|1|2|?", kLocation), 0, "12", "N", kLocation, "5", 999, "S"};
}

// As the stations sell: through kenohost the sale carries an identity, which the host keeps with it.
void sell(platform::ComObject &server, const platform::VariantList &args)
{
    if (server.callOnce("write_ticket", args).text().size() <= 3)
        throw std::runtime_error("a sale was refused");
}

int inProcess(const std::string &engineName, long sales)
{
    kenohost::registerServers();
    const auto engine = engineName == "sqlite" ? testsupport::Engine::SQLite : testsupport::Engine::PostgreSQL;
    auto db = freshSite(engine);
    auto server = platform::CreateObject("Quillmark.clsTicketCreate");
    const auto args = saleArguments();
    for (int i = 0; i < kWarmUpSales; ++i)
        sell(*server, args);
    const double start = bench_now_seconds();
    const double cpuStart = bench_own_cpu_seconds();
    for (long i = 0; i < sales; ++i)
        sell(*server, args);
    const double seconds = bench_now_seconds() - start;
    bench_report(("keno in-process " + engineName).c_str(), sales, seconds, bench_own_cpu_seconds() - cpuStart, 0, 0);
    return 0;
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// kenohost as its own process, serving this run's site folder; stopped when the run ends.
class HostProcess {
public:
    HostProcess(const std::string &program, int port)
    {
        char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("kenohost could not be started: " + program);
        for (int i = 0; i < 200 && !accepts(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!accepts(port))
            throw std::runtime_error("kenohost does not answer on port " + std::to_string(port));
    }
    ~HostProcess()
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
};

// The places the host gives one address's connections without the key (its MaxConnectionsPerPeer,
// left at the default as kenosetup leaves it).
constexpr int kPlacesOfAnAddress = 64;

// Processes that spin for as long as this lives, loading the machine's cores as other programs
// would. Forked copies of this process, so made before it starts a thread.
class BusyLoops {
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long spins = 0;
                for (;;)
                    spins = spins + 1;
            }
            if (pid < 0)
                throw std::runtime_error("a busy loop could not be started");
            m_pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

private:
    std::vector<pid_t> m_pids;
};

// A TLS handshake from the stations' address every 20 ms, timed from the connection's opening to the
// handshake's end, as a station's new connection meets the host; the connection is then let go.
class HandshakeProbe {
public:
    HandshakeProbe(int port, bool on)
    {
        if (!on)
            return;
        m_thread = std::thread([this, port] {
            while (!m_stop) {
                const double begun = bench_now_seconds();
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(static_cast<std::uint16_t>(port));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                const int plain = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                                      ? testsupport::tlsBridge(fd, testsupport::siteTls().authority)
                                      : (::close(fd), -1);
                if (plain >= 0) {
                    m_ms.push_back((bench_now_seconds() - begun) * 1000);
                    ::close(plain);
                } else {
                    ++m_failed;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~HandshakeProbe() { stop(); }
    HandshakeProbe(const HandshakeProbe &) = delete;
    HandshakeProbe &operator=(const HandshakeProbe &) = delete;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Once stopped.
    const std::vector<double> &milliseconds() const { return m_ms; }
    int failed() const { return m_failed; }

private:
    std::atomic<bool> m_stop{false};
    std::vector<double> m_ms;
    int m_failed = 0;
    std::thread m_thread;
};

// The value below which that share of the times lies (1.0: the longest); 0 for none.
double percentileOf(std::vector<double> times, double share)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(times.size())));
    return times[std::min(times.size() - 1, at > 0 ? at - 1 : 0)];
}

struct HostRun {
    testsupport::Engine engine = testsupport::Engine::PostgreSQL;
    bool perCall = false;      // a new connection for every call
    int strangerAddresses = 0; // strangers' idle connections, one from each
    bool doorTimed = false;          // each sale's time and a probe's handshakes reported
    bool ownAddressStranger = false; // a stranger on the stations' own address, holding all its places
    int busyLoops = 0;               // processes that spin beside the run
    int stations = 8;
    long salesEach = 0;
    long serverPid = 0;
};

int throughHost(const std::string &program, const HostRun &run)
{
    const bool postgreSQL = run.engine == testsupport::Engine::PostgreSQL;
    auto db = freshSite(run.engine);
    const int port = testsupport::freeTcpPort();
    // A key as kenosetup makes one; the host's other settings are its defaults, as kenosetup leaves them.
    const std::string siteKey = "5e1f0c3a9b7d2e6f8a4c1b3d5e7f9a2c4b6d8e0f1a3c5e7b9d2f4a6c8e0b1d3f";
    std::ofstream(db->homeFolder() / "BallBoard.ini")
        << "[Components]\nAddress=127.0.0.1\nPort=" << port << "\nSiteKey=" << siteKey << "\n";
    testsupport::placeSiteTls(db->homeFolder());
    if ((run.strangerAddresses > 0 || run.ownAddressStranger) && !testsupport::roomForStrangers())
        throw std::runtime_error("the open-file limit is too low for the strangers' sockets");
    // Before any thread of this process, as the spinning children are forked copies of it.
    BusyLoops busy(run.busyLoops);
    HostProcess host(program, port);

    platform::ComponentSettings settings;
    settings.siteKey = siteKey;
    testsupport::useSiteTls(settings);
    if (run.perCall)
        settings.reuseIdle = std::chrono::milliseconds(0); // no connection is ever taken again
    platform::setComponentSettings(settings);
    const std::string server = "127.0.0.1:" + std::to_string(port);
    const auto args = saleArguments();
    // The strangers come before the stations' first sales, so that the timed ones meet the host
    // turning them over as it goes on doing.
    testsupport::Strangers strangers(port, testsupport::loopbackSources(run.strangerAddresses, 1));
    std::optional<testsupport::Strangers> neighbour;
    if (run.ownAddressStranger)
        neighbour.emplace(port, testsupport::loopbackSources(1, kPlacesOfAnAddress, true), std::chrono::milliseconds(0));
    if (run.strangerAddresses > 0 || run.ownAddressStranger)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::vector<double>> saleMs(static_cast<std::size_t>(run.stations));
    std::barrier start(run.stations + 1);
    std::barrier end(run.stations + 1);
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int s = 0; s < run.stations; ++s)
        threads.emplace_back([&, &times = saleMs[static_cast<std::size_t>(s)]] {
            try {
                auto object = platform::CreateObject("Quillmark.clsTicketCreate", server);
                for (int i = 0; i < kWarmUpSales; ++i)
                    sell(*object, args);
                times.reserve(static_cast<std::size_t>(run.salesEach));
                start.arrive_and_wait();
                for (long i = 0; i < run.salesEach; ++i) {
                    const double begun = bench_now_seconds();
                    sell(*object, args);
                    times.push_back((bench_now_seconds() - begun) * 1000);
                }
            } catch (const std::exception &error) {
                if (!failed.exchange(true))
                    std::fprintf(stderr, "sale_keno: %s\n", error.what());
                start.arrive_and_drop();
                end.arrive_and_drop();
                return;
            }
            end.arrive_and_wait();
        });
    start.arrive_and_wait();
    const double begun = bench_now_seconds();
    const double cpuStart = bench_own_cpu_seconds();
    const double hostStart = bench_tree_cpu_seconds(host.pid());
    const double serverStart = bench_tree_cpu_seconds(run.serverPid);
    const long turnedOverStart = strangers.ended() + (neighbour ? neighbour->ended() : 0);
    HandshakeProbe handshakes(port, run.doorTimed);
    end.arrive_and_wait();
    handshakes.stop();
    const double seconds = bench_now_seconds() - begun;
    const double cpu = bench_own_cpu_seconds() - cpuStart;
    const double hostCpu = bench_tree_cpu_seconds(host.pid()) - hostStart;
    const double serverCpu = bench_tree_cpu_seconds(run.serverPid) - serverStart;
    const long turnedOver = strangers.ended() + (neighbour ? neighbour->ended() : 0) - turnedOverStart;
    for (auto &thread : threads)
        thread.join();
    if (failed)
        return 1;
    if (run.doorTimed) {
        std::vector<double> all;
        for (const auto &times : saleMs)
            all.insert(all.end(), times.begin(), times.end());
        const auto hs = handshakes.milliseconds();
        std::printf("{\"what\": \"keno through kenohost, %d stations on %s, %s, %s a stranger holding the %d places of "
                    "their address, %d busy loops (%ld connections let go)\", \"sales\": %ld, \"seconds\": %.6f, "
                    "\"cpu_seconds\": %.6f, \"host_cpu_seconds\": %.6f, \"db_cpu_seconds\": %.6f, "
                    "\"p50_ms\": %.3f, \"p99_ms\": %.3f, \"worst_ms\": %.3f, \"handshakes\": %zu, "
                    "\"handshakes_failed\": %d, \"handshake_p50_ms\": %.3f, \"handshake_p99_ms\": %.3f}\n",
                    run.stations, postgreSQL ? "PostgreSQL" : "SQLite",
                    run.perCall ? "a connection a call" : "connections kept",
                    run.ownAddressStranger ? "beside" : "without", kPlacesOfAnAddress, run.busyLoops, turnedOver,
                    run.stations * run.salesEach, seconds, cpu, hostCpu, serverCpu, percentileOf(all, 0.5),
                    percentileOf(all, 0.99), percentileOf(all, 1.0), hs.size(), handshakes.failed(),
                    percentileOf(hs, 0.5), percentileOf(hs, 0.99));
        std::fflush(stdout);
        return 0;
    }
    std::string what = "keno through kenohost, " + std::to_string(run.stations) + " stations";
    if (run.engine == testsupport::Engine::SQLite || run.perCall || run.strangerAddresses > 0)
        what += std::string(postgreSQL ? " on PostgreSQL" : " on SQLite") +
                (run.perCall ? ", a connection a call" : ", connections kept") + ", strangers from " +
                std::to_string(run.strangerAddresses) + " addresses (" + std::to_string(turnedOver) +
                " of their connections let go)";
    bench_report(what.c_str(), run.stations * run.salesEach, seconds, cpu, hostCpu, serverCpu);
    return 0;
}

// The cores a list names, as taskset writes them: "0-1", "0,2,4" or "6".
cpu_set_t coresOf(const std::string &list)
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    std::stringstream ranges(list);
    for (std::string range; std::getline(ranges, range, ',');) {
        const auto dash = range.find('-');
        const int first = std::stoi(range.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        if (first < 0 || last >= CPU_SETSIZE || last < first)
            throw std::runtime_error("\"" + list + "\" is not a list of cores");
        for (int cpu = first; cpu <= last; ++cpu)
            CPU_SET(cpu, &cores);
    }
    return cores;
}

std::string listOf(const cpu_set_t &cores)
{
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &cores))
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &cores))
            ++last;
        list += (list.empty() ? "" : ",") + std::to_string(cpu) + (last > cpu ? "-" + std::to_string(last) : "");
        cpu = last;
    }
    return list;
}

cpu_set_t coresAllowed(pid_t pid)
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(pid, sizeof cores, &cores) != 0)
        throw std::runtime_error("the cores of process " + std::to_string(pid) + " cannot be read");
    return cores;
}

void keepTo(pid_t pid, const cpu_set_t &cores, const std::string &what)
{
    if (::sched_setaffinity(pid, sizeof cores, &cores) != 0)
        throw std::runtime_error(what + " cannot be kept to cores " + listOf(cores) + ": none of them may be used");
}

// Which cores a room's stations take and which the server's side (kenohost, the database and the
// delaying proxy) takes. On a site every station is a machine of its own and takes none of the
// server's CPU; here the whole room shares one machine, so by default ("site") the stations are
// kept to cores of their own: KENO_BENCH_CLIENT_CPUS and KENO_BENCH_SERVER_CPUS when given, else a
// quarter of the cores this process may use (at least one) for the stations and the rest for the
// server's side. KENO_BENCH_CPU_SPLIT=shared lets every program run on every core, as the room once
// did.
struct CoreSplit {
    bool shared = true;
    cpu_set_t stations{};
    cpu_set_t servers{};
    std::string text() const
    {
        return shared ? std::string("shared") : "stations " + listOf(stations) + ", servers " + listOf(servers);
    }
};

CoreSplit roomCoreSplit()
{
    CoreSplit split;
    const char *mode = std::getenv("KENO_BENCH_CPU_SPLIT");
    const std::string modeText = mode && *mode ? mode : "site";
    if (modeText == "shared")
        return split;
    if (modeText != "site")
        throw std::runtime_error("KENO_BENCH_CPU_SPLIT is site or shared, not " + modeText);
    const char *stations = std::getenv("KENO_BENCH_CLIENT_CPUS");
    const char *servers = std::getenv("KENO_BENCH_SERVER_CPUS");
    if (stations && *stations && servers && *servers) {
        split.stations = coresOf(stations);
        split.servers = coresOf(servers);
    } else {
        std::vector<int> allowed;
        const cpu_set_t mine = coresAllowed(0);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &mine))
                allowed.push_back(cpu);
        if (allowed.size() < 2)
            return split; // one core cannot be split: the room shares it, and says so
        const std::size_t forStations = std::max<std::size_t>(1, allowed.size() / 4);
        CPU_ZERO(&split.stations);
        CPU_ZERO(&split.servers);
        for (std::size_t i = 0; i < allowed.size(); ++i)
            CPU_SET(allowed[i], i < forStations ? &split.stations : &split.servers);
    }
    cpu_set_t both;
    CPU_AND(&both, &split.stations, &split.servers);
    if (CPU_COUNT(&split.stations) == 0 || CPU_COUNT(&split.servers) == 0 || CPU_COUNT(&both) != 0)
        throw std::runtime_error("the stations' cores and the servers' must each name one at least and share none: " +
                                 listOf(split.stations) + " and " + listOf(split.servers));
    split.shared = false;
    return split;
}

// The database server's processes (the postmaster and every process it started) kept to the
// servers' cores for the room's run, and given back the cores they had after it: the backends a
// room's connections start are the postmaster's children and take its cores.
class DatabaseCores {
public:
    DatabaseCores(long serverPid, const CoreSplit &split) : m_pid(static_cast<pid_t>(serverPid))
    {
        if (split.shared || m_pid <= 0)
            return;
        m_before = coresAllowed(m_pid);
        m_kept = true;
        for (const pid_t pid : tree())
            keepTo(pid, split.servers, "the database server's process " + std::to_string(pid));
    }
    ~DatabaseCores()
    {
        if (!m_kept)
            return;
        for (const pid_t pid : tree())
            ::sched_setaffinity(pid, sizeof m_before, &m_before); // a process that ended meanwhile needs none
    }
    DatabaseCores(const DatabaseCores &) = delete;
    DatabaseCores &operator=(const DatabaseCores &) = delete;

private:
    std::vector<pid_t> tree() const
    {
        std::vector<pid_t> pids{m_pid};
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            char *end = nullptr;
            const long pid = std::strtol(name.c_str(), &end, 10);
            long parent = 0;
            if (end != name.c_str() && *end == '\0' && pid != m_pid) {
                bench_process_ticks(pid, &parent, 0);
                if (parent == m_pid)
                    pids.push_back(static_cast<pid_t>(pid));
            }
        }
        return pids;
    }

    pid_t m_pid = 0;
    bool m_kept = false;
    cpu_set_t m_before{};
};

// A room's processes agree its start and end as milliseconds of the steady clock, which every process
// of the machine reads alike (Linux's monotonic clock) and which a step of the wall clock does not
// move: on the system clock a step forward can end the timed part before it begins, a room that
// sells nothing.
using RoomClock = std::chrono::steady_clock;

long long roomNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(RoomClock::now().time_since_epoch()).count();
}

RoomClock::time_point roomTime(long long ms)
{
    return RoomClock::time_point(std::chrono::milliseconds(ms));
}

// One process of a big room's stations: each thread sells from the agreed start until the agreed
// end and notes each sale's time.
int roomStations(int port, const std::string &siteKey, const std::filesystem::path &home, int first, int stations,
                 long long startMs, long long endMs, const std::string &cores)
{
    // Before the stations' threads start, which take this process's cores.
    if (cores != "shared")
        keepTo(0, coresOf(cores), "the room's stations");
    platform::ComponentSettings settings;
    settings.siteKey = siteKey;
    settings.certificateAuthorityFile = (home / platform::kSiteAuthorityFile).string();
    // One process stands in for many stations: it shows the host's own certificate, as a server does.
    settings.clientCertificateFile = (home / platform::kHostCertificateFile).string();
    settings.clientKeyFile = (home / platform::kHostKeyFile).string();
    if (const char *resend = std::getenv("KENO_BENCH_BUSY_RESEND_MS"))
        settings.busyResendFor = std::chrono::milliseconds(std::stoll(resend));
    platform::setComponentSettings(settings);
    const std::string server = "127.0.0.1:" + std::to_string(port);
    const auto args = saleArguments();
    struct Station {
        std::vector<float> latenciesMs;
        long refused = 0;
        std::string firstRefusal; // the host's words, for a room that sells nothing
        std::string error;
    };
    std::vector<Station> results(static_cast<std::size_t>(stations));
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s)
        threads.emplace_back([&, s] {
            Station &mine = results[static_cast<std::size_t>(s)];
            try {
                // The stations of a room come in one after another, as a room's do, and not all in
                // one instant: connections that have not shown the key yet are few by design.
                std::this_thread::sleep_for(std::chrono::milliseconds(10) * (first + s));
                auto object = platform::CreateObject("Quillmark.clsTicketCreate", server);
                for (int i = 0; i < kWarmUpSales && RoomClock::now() < roomTime(startMs); ++i)
                    sell(*object, args);
                std::this_thread::sleep_until(roomTime(startMs));
                while (RoomClock::now() < roomTime(endMs)) {
                    const auto begun = std::chrono::steady_clock::now();
                    try {
                        sell(*object, args);
                    } catch (const platform::ComError &refusal) {
                        // The host refused it (busy, or this station's resend ran out): the writer
                        // would see a failed sale.
                        if (mine.refused++ == 0)
                            mine.firstRefusal = refusal.description();
                        continue;
                    }
                    mine.latenciesMs.push_back(std::chrono::duration<float, std::milli>(
                                                   std::chrono::steady_clock::now() - begun)
                                                   .count());
                }
            } catch (const std::exception &error) {
                mine.error = error.what();
            }
        });
    for (auto &thread : threads)
        thread.join();
    // The cores the stations ran on, the host's words of the first refusal if any, then one line a
    // station: its refusals, then each sale's milliseconds.
    std::printf("cores %s\n", listOf(coresAllowed(0)).c_str());
    for (const auto &station : results)
        if (station.refused > 0) {
            std::string words = station.firstRefusal;
            std::replace(words.begin(), words.end(), '\n', ' ');
            std::printf("refusal %s\n", words.c_str());
            break;
        }
    for (const auto &station : results) {
        if (!station.error.empty()) {
            std::fprintf(stderr, "sale_keno: %s\n", station.error.c_str());
            return 1;
        }
        std::printf("%ld", station.refused);
        for (float ms : station.latenciesMs)
            std::printf(" %.3f", static_cast<double>(ms));
        std::printf("\n");
    }
    return 0;
}

// KENO_BENCH_ROOM_INI's blank-separated key=value pairs, a line each.
std::string roomLines()
{
    std::string lines;
    if (const char *pairs = std::getenv("KENO_BENCH_ROOM_INI")) {
        std::istringstream in(pairs);
        for (std::string pair; in >> pair;)
            lines += pair + "\n";
    }
    return lines;
}

int room(const std::string &program, int stations, double seconds, long serverPid)
{
    auto db = freshSite(testsupport::Engine::PostgreSQL);
    const int port = testsupport::freeTcpPort();
    const std::string siteKey = "5e1f0c3a9b7d2e6f8a4c1b3d5e7f9a2c4b6d8e0f1a3c5e7b9d2f4a6c8e0b1d3f";
    // Every station of the room calls from 127.0.0.1, so the share of one address is raised to the
    // room; the rest are the host's defaults unless KENO_BENCH_ROOM_INI says otherwise.
    std::ofstream(db->homeFolder() / "BallBoard.ini")
        << "[Components]\nAddress=127.0.0.1\nPort=" << port << "\nSiteKey=" << siteKey
        << "\nMaxConnectionsPerPeer=" << 2 * stations + 16 << "\n" << roomLines();
    testsupport::placeSiteTls(db->homeFolder());
    const CoreSplit split = roomCoreSplit();
    const DatabaseCores databaseCores(serverPid, split);
    // kenohost takes the cores of the thread that starts it.
    if (!split.shared)
        keepTo(0, split.servers, "the room's kenohost");
    HostProcess host(program, port);
    const std::string stationCores = split.shared ? std::string("shared") : listOf(split.stations);

    constexpr int kStationsAProcess = 8; // the client keeps 8 idle connections to a host
    // Time for every station to connect and warm up before the timed part starts.
    const long long startMs = roomNowMs() + 3000 + 20LL * stations;
    const long long endMs = startMs + static_cast<long long>(seconds * 1000);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    struct Child {
        pid_t pid = 0;
        FILE *out = nullptr;
    };
    std::vector<Child> children;
    for (int first = 0; first < stations; first += kStationsAProcess) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            throw std::runtime_error("no pipe for a station process");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const std::vector<std::string> words = {self, "room-stations", std::to_string(port), siteKey,
                                                db->homeFolder().string(), std::to_string(first),
                                                std::to_string(std::min(kStationsAProcess, stations - first)),
                                                std::to_string(startMs), std::to_string(endMs), stationCores};
        std::vector<char *> argv;
        for (const auto &word : words)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        Child child;
        const int spawned = posix_spawn(&child.pid, self.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (spawned != 0)
            throw std::runtime_error("a station process could not be started");
        child.out = ::fdopen(pipeEnds[0], "r");
        children.push_back(child);
    }
    std::this_thread::sleep_until(roomTime(startMs));
    const double hostStart = bench_tree_cpu_seconds(host.pid());
    const double serverStart = bench_tree_cpu_seconds(serverPid);
    std::this_thread::sleep_until(roomTime(endMs));
    const double hostCpu = bench_tree_cpu_seconds(host.pid()) - hostStart;
    const double serverCpu = bench_tree_cpu_seconds(serverPid) - serverStart;
    // The cores each side was held to, as the system has them: what the figures were taken on.
    const std::string hostCores = listOf(coresAllowed(host.pid()));
    const std::string databaseCoresNow = serverPid > 0 ? listOf(coresAllowed(static_cast<pid_t>(serverPid))) : "";

    std::vector<float> latencies;
    std::vector<long> salesOfStation;
    long refused = 0;
    std::string firstRefusal;
    bool failed = false;
    cpu_set_t stationsRanOn;
    CPU_ZERO(&stationsRanOn);
    for (auto &child : children) {
        char *line = nullptr;
        std::size_t size = 0;
        while (::getline(&line, &size, child.out) > 0) {
            if (std::strncmp(line, "cores ", 6) == 0) {
                std::string list(line + 6);
                list.erase(list.find_last_not_of('\n') + 1);
                const cpu_set_t ran = coresOf(list);
                CPU_OR(&stationsRanOn, &stationsRanOn, &ran);
                continue;
            }
            if (std::strncmp(line, "refusal ", 8) == 0) {
                if (firstRefusal.empty()) {
                    firstRefusal = line + 8;
                    firstRefusal.erase(firstRefusal.find_last_not_of('\n') + 1);
                }
                continue;
            }
            std::istringstream in(line);
            long stationRefused = 0;
            in >> stationRefused;
            refused += stationRefused;
            long sales = 0;
            for (float ms; in >> ms; ++sales)
                latencies.push_back(ms);
            salesOfStation.push_back(sales);
        }
        std::free(line);
        std::fclose(child.out);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "sale_keno: a process of the room's stations %s %d\n",
                         WIFEXITED(status) ? "ended with" : "was killed by signal",
                         WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
            failed = true;
        }
    }
    if (failed)
        return 1;
    if (latencies.empty()) {
        std::fprintf(stderr, "sale_keno: the room's %d stations sold nothing in %.1f s (%ld sales refused%s%s)\n",
                     stations, seconds, refused, firstRefusal.empty() ? "" : ", the first: ", firstRefusal.c_str());
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) {
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(std::ceil(p * latencies.size())) - 1)];
    };
    std::printf("{\"what\": \"room of %d stations\", \"stations\": %d, \"sales\": %zu, \"seconds\": %.3f, "
                "\"p50_ms\": %.3f, \"p99_ms\": %.3f, \"worst_ms\": %.3f, \"refused\": %ld, "
                "\"fewest_of_a_station\": %ld, \"most_of_a_station\": %ld, "
                "\"host_cpu_seconds\": %.6f, \"db_cpu_seconds\": %.6f, \"cores\": \"%s\", "
                "\"station_cores\": \"%s\", \"host_cores\": \"%s\", \"database_cores\": \"%s\"}\n",
                stations, stations, latencies.size(), seconds, static_cast<double>(percentile(0.5)),
                static_cast<double>(percentile(0.99)), static_cast<double>(latencies.back()), refused,
                *std::min_element(salesOfStation.begin(), salesOfStation.end()),
                *std::max_element(salesOfStation.begin(), salesOfStation.end()), hostCpu, serverCpu,
                split.shared ? "shared" : "site", listOf(stationsRanOn).c_str(), hostCores.c_str(),
                databaseCoresNow.c_str());
    std::fflush(stdout);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: sale_keno in-process sqlite|postgresql <sales>\n"
                         "       sale_keno host <kenohost program> <stations> <sales each> [server pid]\n"
                         "       sale_keno strangers <kenohost program> sqlite|postgresql kept|per-call <addresses> "
                         "<stations> <sales each> [server pid]\n"
                         "       sale_keno own-address <kenohost program> sqlite|postgresql kept|per-call with|without "
                         "<busy loops> <stations> <sales each> [server pid]\n"
                         "       sale_keno room <kenohost program> <stations> <seconds> [server pid]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "in-process" && (args[1] == "sqlite" || args[1] == "postgresql"))
            return inProcess(args[1], std::stol(args[2]));
        if ((args.size() == 4 || args.size() == 5) && args[0] == "host") {
            HostRun run;
            run.stations = std::stoi(args[2]);
            run.salesEach = std::stol(args[3]);
            run.serverPid = args.size() == 5 ? std::stol(args[4]) : 0;
            return throughHost(args[1], run);
        }
        if ((args.size() == 7 || args.size() == 8) && args[0] == "strangers" &&
            (args[2] == "sqlite" || args[2] == "postgresql") && (args[3] == "kept" || args[3] == "per-call")) {
            HostRun run;
            run.engine = args[2] == "sqlite" ? testsupport::Engine::SQLite : testsupport::Engine::PostgreSQL;
            run.perCall = args[3] == "per-call";
            run.strangerAddresses = std::stoi(args[4]);
            run.stations = std::stoi(args[5]);
            run.salesEach = std::stol(args[6]);
            run.serverPid = args.size() == 8 ? std::stol(args[7]) : 0;
            return throughHost(args[1], run);
        }
        if ((args.size() == 8 || args.size() == 9) && args[0] == "own-address" &&
            (args[2] == "sqlite" || args[2] == "postgresql") && (args[3] == "kept" || args[3] == "per-call") &&
            (args[4] == "with" || args[4] == "without")) {
            HostRun run;
            run.engine = args[2] == "sqlite" ? testsupport::Engine::SQLite : testsupport::Engine::PostgreSQL;
            run.perCall = args[3] == "per-call";
            run.doorTimed = true;
            run.ownAddressStranger = args[4] == "with";
            run.busyLoops = std::stoi(args[5]);
            run.stations = std::stoi(args[6]);
            run.salesEach = std::stol(args[7]);
            run.serverPid = args.size() == 9 ? std::stol(args[8]) : 0;
            return throughHost(args[1], run);
        }
        if ((args.size() == 4 || args.size() == 5) && args[0] == "room")
            return room(args[1], std::stoi(args[2]), std::stod(args[3]), args.size() == 5 ? std::stol(args[4]) : 0);
        if (args.size() == 9 && args[0] == "room-stations") {
            kenohost::registerServers();
            return roomStations(std::stoi(args[1]), args[2], args[3], std::stoi(args[4]), std::stoi(args[5]),
                                std::stoll(args[6]), std::stoll(args[7]), args[8]);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sale_keno: %s\n", error.what());
        return 1;
    }
    return usage();
}
