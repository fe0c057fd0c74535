// One component call with a sale's worth of arguments, made in this process and through the
// component host on 127.0.0.1. Reports each call's latency: median and 99th percentile in
// microseconds; the difference of the medians is what the host adds to a station's call.
#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <benchmark/benchmark.h>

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

void measure(benchmark::State &state, platform::ComObject &object)
{
    const auto args = saleArguments();
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(object.call("write_ticket", args));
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
    platform::ComponentHost host(options);
    const int port = host.start();
    platform::ComponentSettings settings;
    settings.siteKey = kKey;
    platform::setComponentSettings(settings);
    auto object = platform::CreateObject("Bench.Sale", "127.0.0.1:" + std::to_string(port));
    measure(state, *object);
}
BENCHMARK(BM_ComponentCallThroughHost)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
