/*
 * Supplies the time, ticks and waits of the platform, each through a source that can be replaced
 * while the program runs. The replacements sit in one structure behind a mutex, and an empty
 * function brings the default back. A wait tries the cut flag first, then a test's sleeper, then
 * the event pump, and sleeps plainly if none of them applies.
 */
#include <clock/Clock.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {

namespace {

struct Sources {
    std::mutex mutex;
    std::function<TimePoint()> now;
    std::function<std::int64_t()> tick;
    std::function<void(std::int64_t)> sleeper;
    std::function<void()> pump;
};

std::atomic<bool> g_waitsCut{false};
// Counts replacements of the time and tick sources, not of the sleeper or pump, so a caller can
// compare two readings to notice a change.
std::atomic<std::uint64_t> g_sourceChanges{0};

Sources &sources()
{
    static Sources s;
    return s;
}

// Returns a copy so that the caller runs it with the mutex released; a source that calls a setter
// would otherwise deadlock.
template <typename F> F copyOf(F Sources::*member)
{
    std::lock_guard lock(sources().mutex);
    return sources().*member;
}

} // namespace

TimePoint now()
{
    if (auto source = copyOf(&Sources::now))
        return source();
    return Clock::now();
}

void setNowSourceForTests(std::function<TimePoint()> source)
{
    std::lock_guard lock(sources().mutex);
    sources().now = std::move(source);
    ++g_sourceChanges;
}

std::uint64_t sourceChanges() { return g_sourceChanges; }

std::time_t localMakeTime(std::tm &local)
{
    // One lock for the whole process keeps callers of this function from running std::mktime at
    // the same time. The call also normalizes the fields of local.
    static std::mutex making;
    std::lock_guard lock(making);
    return std::mktime(&local);
}

std::string localDateTimeText(TimePoint at)
{
    const std::time_t seconds = Clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string localDateTimeText()
{
    return localDateTimeText(now());
}

std::int64_t tickMs()
{
    if (auto source = copyOf(&Sources::tick))
        return source();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setTickSourceForTests(std::function<std::int64_t()> source)
{
    std::lock_guard lock(sources().mutex);
    sources().tick = std::move(source);
    ++g_sourceChanges;
}

void sleepMs(std::int64_t ms)
{
    if (waitsCut())
        return;
    if (auto sleeper = copyOf(&Sources::sleeper)) {
        sleeper(ms);
        return;
    }
    auto pump = copyOf(&Sources::pump);
    if (!pump) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // A program keeps its window answering during a wait: sleep in short slices, letting events
    // run between them.
    constexpr std::int64_t kSliceMs = 20;
    // The end is fixed once, so time spent in the pump counts toward the wait. If the pump takes
    // no time, 50 ms is slept as 20, 20 and 10. The pump runs once even for 0 ms, and a cut is
    // noticed between slices.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(ms, 0));
    for (;;) {
        pump();
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero() || waitsCut())
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(kSliceMs)));
    }
}

void setSleeperForTests(std::function<void(std::int64_t)> sleeper)
{
    std::lock_guard lock(sources().mutex);
    sources().sleeper = std::move(sleeper);
}

void cutWaits(bool cut) { g_waitsCut = cut; }

bool waitsCut() { return g_waitsCut; }

void processEvents()
{
    if (auto pump = copyOf(&Sources::pump))
        pump();
}

void setEventPump(std::function<void()> pump)
{
    std::lock_guard lock(sources().mutex);
    sources().pump = std::move(pump);
}

} // namespace platform
