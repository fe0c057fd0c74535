#include "Patience.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace testsupport {

namespace {

double threadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double measurePace()
{
    // The load average counts what waits for a processor over the last minute, on every processor
    // of the machine; the spin, what this process gets of one now (a run held to a few processors
    // shares those whatever the rest of the machine does).
    double byLoad = 1;
    if (double load[1]; ::getloadavg(load, 1) == 1)
        byLoad = load[0] / std::max(1, ::get_nprocs());
    const auto begun = std::chrono::steady_clock::now();
    const double cpuBegun = threadSeconds();
    volatile unsigned long sum = 0;
    while (std::chrono::steady_clock::now() - begun < std::chrono::milliseconds(100))
        for (unsigned long i = 0; i < 10000; ++i)
            sum = sum + i;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    const double cpu = threadSeconds() - cpuBegun;
    const double bySpin = cpu > 0 ? wall / cpu : 8;
    return std::clamp(std::max(byLoad, bySpin), 1.0, 8.0);
}

} // namespace

double machinePace()
{
    static const double pace = measurePace();
    return pace;
}

} // namespace testsupport
