// One component call with a sale's worth of arguments, made in this process and through the
// component host on 127.0.0.1, and a trivial call through the host with and without 200 idle
// connections held open on it. Reports each call's latency: median and 99th percentile in
// microseconds; the difference of the medians is what the host adds to a station's call.
#include <testsupport/SiteTls.h>
#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class BenchSale {
public:
    std::string write_ticket(std::int16_t games, const std::string &gcArray, std::int16_t grouping,
                             const std::string &ogArray, std::int16_t maxInGroup, const std::string &egArray,
                             std::int16_t egColumns, const std::string &terminal, const std::string &inkrolling,
                             const std::string &location, const std::string &logId, std::int16_t gameRange)
    {
        return "00012345|" + location + "|" + std::to_string(games + grouping + maxInGroup + egColumns + gameRange) +
               "|" + std::to_string(gcArray.size() + ogArray.size() + egArray.size()) + terminal + inkrolling + logId;
    }
};

class BenchPing {
public:
    long Ping(long value) { return value; }
};

const std::string kKey = "bench-site-key";

platform::VariantList saleArguments()
{
    return {1, "1,5,12,33,47,61,70,80|10|1.00", 1, "1,5,12,33,47,61,70,80", 8, "1,5,12,33,47,61,70,80",
            8, "12", "N", "A1", "1001", 1};
}

void registerBenchSale()
{
    platform::registerClass<BenchSale>("Bench.Sale", platform::TransactionAttribute::Required)
        .member("write_ticket", &BenchSale::write_ticket);
}

void measure(benchmark::State &state, platform::ComObject &object, const char *member = "write_ticket",
             const platform::VariantList &args = saleArguments())
{
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(object.call(member, args));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_ComponentCallInProcess(benchmark::State &state)
{
    registerBenchSale();
    auto object = platform::CreateObject("Bench.Sale");
    measure(state, *object);
}
BENCHMARK(BM_ComponentCallInProcess);

void BM_ComponentCallThroughHost(benchmark::State &state)
{
    registerBenchSale();
    platform::ComponentHostOptions options;
    options.siteKey = kKey;
    testsupport::useSiteTls(options);
    platform::ComponentHost host(options);
    const int port = host.start();
    platform::ComponentSettings settings;
    settings.siteKey = kKey;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    auto object = platform::CreateObject("Bench.Sale", "127.0.0.1:" + std::to_string(port));
    measure(state, *object);
}
BENCHMARK(BM_ComponentCallThroughHost)->UseRealTime();

// A trivial call through the host while idle connections (state.range(0) of them: stations that
// connected and said nothing yet) are held open on it: they must cost the real call nothing.
void BM_TrivialCallThroughHost(benchmark::State &state)
{
    platform::registerClass<BenchPing>("Bench.Ping", platform::TransactionAttribute::NotSupported)
        .member("Ping", &BenchPing::Ping);
    platform::ComponentHostOptions options;
    options.siteKey = kKey;
    testsupport::useSiteTls(options);
    options.idleTimeout = std::chrono::minutes(10); // held for the whole run
    options.maxConnectionsPerPeer = 1000;
    platform::ComponentHost host(options);
    const int port = host.start();
    std::vector<int> idle;
    for (int i = 0; i < state.range(0); ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            state.SkipWithError("cannot hold an idle connection");
            ::close(fd);
            break;
        }
        idle.push_back(fd);
    }
    platform::ComponentSettings settings;
    settings.siteKey = kKey;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    auto object = platform::CreateObject("Bench.Ping", "127.0.0.1:" + std::to_string(port));
    measure(state, *object, "Ping", {42});
    for (const int fd : idle)
        ::close(fd);
}
BENCHMARK(BM_TrivialCallThroughHost)->Arg(0)->Arg(200)->ArgName("idle_connections")->UseRealTime();

} // namespace

BENCHMARK_MAIN();
