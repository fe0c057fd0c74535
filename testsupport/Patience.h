#pragma once

// How long a test waits for something another thread or process does. A sanitizer build runs the
// system several times slower (ThreadSanitizer 5 to 15 times), so a wait that is generous in the
// plain build is scaled by the build's factor (KENO_TEST_TIME_SCALE, set by the build) instead of
// being made generous everywhere. A bound the system promises, such as ending within two seconds of
// SIGTERM, is not a wait and is never scaled.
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
