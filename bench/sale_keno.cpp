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
#include <Servers.h>

#include <component/CreateObject.h>
#include <testsupport/SiteTls.h>
#include <core/CryptAll.h>
#include <testsupport/TestDatabase.h>

#include "cpu.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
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

void sell(platform::ComObject &server, const platform::VariantList &args)
{
    if (server.call("write_ticket", args).text().size() <= 3)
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

int throughHost(const std::string &program, int stations, long salesEach, long serverPid)
{
    auto db = freshSite(testsupport::Engine::PostgreSQL);
    const int port = testsupport::freeTcpPort();
    const std::string siteKey = "bench-site-key";
    std::ofstream(db->homeFolder() / "BallBoard.ini")
        << "[Components]\nAddress=127.0.0.1\nPort=" << port << "\nSiteKey=" << siteKey << "\n";
    testsupport::placeSiteTls(db->homeFolder());
    HostProcess host(program, port);

    platform::ComponentSettings settings;
    settings.siteKey = siteKey;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    const std::string server = "127.0.0.1:" + std::to_string(port);
    const auto args = saleArguments();
    std::barrier start(stations + 1);
    std::barrier end(stations + 1);
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s)
        threads.emplace_back([&] {
            try {
                auto object = platform::CreateObject("Quillmark.clsTicketCreate", server);
                for (int i = 0; i < kWarmUpSales; ++i)
                    sell(*object, args);
                start.arrive_and_wait();
                for (long i = 0; i < salesEach; ++i)
                    sell(*object, args);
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
    const double serverStart = bench_tree_cpu_seconds(serverPid);
    end.arrive_and_wait();
    const double seconds = bench_now_seconds() - begun;
    const double cpu = bench_own_cpu_seconds() - cpuStart;
    const double hostCpu = bench_tree_cpu_seconds(host.pid()) - hostStart;
    const double serverCpu = bench_tree_cpu_seconds(serverPid) - serverStart;
    for (auto &thread : threads)
        thread.join();
    if (failed)
        return 1;
    const std::string what = "keno through kenohost, " + std::to_string(stations) + " stations";
    bench_report(what.c_str(), stations * salesEach, seconds, cpu, hostCpu, serverCpu);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: sale_keno in-process sqlite|postgresql <sales>\n"
                         "       sale_keno host <kenohost program> <stations> <sales each> [server pid]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "in-process" && (args[1] == "sqlite" || args[1] == "postgresql"))
            return inProcess(args[1], std::stol(args[2]));
        if ((args.size() == 4 || args.size() == 5) && args[0] == "host")
            return throughHost(args[1], std::stoi(args[2]), std::stol(args[3]),
                               args.size() == 5 ? std::stol(args[4]) : 0);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sale_keno: %s\n", error.what());
        return 1;
    }
    return usage();
}
