#pragma once

// How long a test waits for something another thread or process does. A sanitizer build runs the
// system several times slower (ThreadSanitizer 5 to 15 times), so a wait that is generous in the
// plain build is scaled by the build's factor (KENO_TEST_TIME_SCALE, set by the build) instead of
// being made generous everywhere. A bound the system promises, such as ending within two seconds of
// SIGTERM, is measured as this machine can show it: paced by how much slower than its quiet self
// the machine runs now (machinePace), so that other work on it cannot fail the test, and never
// below the promise itself. Better still, a promise is checked by what the program did.
#include <chrono>
#include <thread>

#ifndef KENO_TEST_TIME_SCALE
#define KENO_TEST_TIME_SCALE 1
#endif

namespace testsupport {

inline constexpr int kTimeScale = KENO_TEST_TIME_SCALE;

template <class Rep, class Period>
constexpr std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> wait)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(wait) * kTimeScale;
}

// How many times slower than on a quiet machine this process runs now: 1 on a quiet machine, about
// the load per processor on a crowded one, at most 8. Measured once, at its first asking (a test
// asks at its start), from the machine's load average and from how much of a processor a short
// spin of this process gets.
double machinePace();

// A bound the system promises, stretched by the machine's pace.
template <class Rep, class Period>
std::chrono::milliseconds paced(std::chrono::duration<Rep, Period> bound)
{
    const auto promised = std::chrono::duration_cast<std::chrono::milliseconds>(bound);
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(promised.count()) * machinePace()));
}

// Polls the condition until it holds or the wait (scaled for this build) is over; whether it held.
template <class Condition, class Rep, class Period>
bool waitUntil(Condition condition, std::chrono::duration<Rep, Period> wait)
{
    const auto deadline = std::chrono::steady_clock::now() + scaled(wait);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testsupport
