#pragma once

#include <concepts>
#include <cstdint>

// Waits that keep a program's screen alive: they sleep, then let pending events run, so handlers
// of clicks, timers and sockets may run inside a wait (and may start a wait of their own).
namespace core {

// Milliseconds since the previous call on this thread; 0 on a thread's first call and whenever
// restart is true. The tick is a 64-bit steady count, so it never wraps the way a 32-bit tick does
// after 24.8 and 49.7 days of uptime; two calls more than 24.8 days apart give -1 (the distance does
// not fit the result) once, and the next call measures from this one again.
std::int32_t ElapsedMs(bool restart);

// One sleep of ms, then one pass of pending events; with 0 (or less) it yields and lets events run
// until at least 1 ms has passed.
void PauseMs(std::int64_t ms);
template <std::floating_point T> void PauseMs(T) = delete;

// Waits secs whole seconds (one sleep, then one pass of events). 0 and less, and more than 2,147,483
// seconds (past what the millisecond count of a wait can hold), return at once. A caller holding a
// fraction rounds it with vb::CLng first (half to even: 0.5 waits nothing, 1.5 waits 2 seconds);
// the deleted overload keeps a double from being cut short silently.
void WaitSecs(std::int64_t secs);
template <std::floating_point T> void WaitSecs(T) = delete;

} // namespace core
