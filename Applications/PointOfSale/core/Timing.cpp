#include <core/Timing.h>

#include <clock/Clock.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace core {

namespace {

// Each thread measures on its own: the servers run calls on several threads at once.
thread_local std::optional<std::int64_t> t_previousTick;

constexpr std::int64_t kMaxWaitSecs = std::numeric_limits<std::int32_t>::max() / 1000;

} // namespace

std::int32_t ElapsedMs(bool restart)
{
    if (restart)
        t_previousTick.reset();
    const std::int64_t now = platform::tickMs();
    std::int32_t result = 0;
    if (t_previousTick) {
        const std::int64_t elapsed = now - *t_previousTick;
        result = elapsed > std::numeric_limits<std::int32_t>::max() || elapsed < std::numeric_limits<std::int32_t>::min()
            ? -1
            : static_cast<std::int32_t>(elapsed);
    }
    t_previousTick = now;
    return result;
}

// A wait measures from its own start. The program's sleep lets events run inside it, and a handler
// that runs there and waits in turn restarts ElapsedMs's measure: counted from the previous call,
// the outer wait would see only the time after that handler, and beside a timer of its own period
// (the console's one-second clock inside a one-second wait) it would see nothing, wait after wait,
// and never end. ElapsedMs is still called as each wait has always called it.
void PauseMs(std::int64_t ms)
{
    ElapsedMs(false);
    const std::int64_t start = platform::tickMs();
    std::int64_t total = 0;
    while (total < 1 && !platform::waitsCut()) {
        platform::sleepMs(std::max<std::int64_t>(ms, 0));
        total = platform::tickMs() - start;
        ElapsedMs(false);
        platform::processEvents();
    }
}

void WaitSecs(std::int64_t secs)
{
    if (secs <= 0 || secs > kMaxWaitSecs)
        return;
    const std::int64_t ms = secs * 1000;
    ElapsedMs(false);
    const std::int64_t start = platform::tickMs();
    std::int64_t total = 0;
    // Sleep again for what is left if a sleep came back early, so the wait never ends before its time,
    // unless the program is ending: then nothing waits for the wait.
    while (total < ms && !platform::waitsCut()) {
        platform::sleepMs(ms - std::max<std::int64_t>(total, 0));
        total = platform::tickMs() - start;
        ElapsedMs(false);
        platform::processEvents();
    }
}

} // namespace core
