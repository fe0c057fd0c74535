#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace platform {

// The one place that reads the wall clock and waits, so tests can set the time and skip the waits.
using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

TimePoint now();
void setNowSourceForTests(std::function<TimePoint()> source); // empty: the real clock again

// How many times a test set the time's or the tick's source: what a caller kept of the clock under
// one source says nothing of the next (a test that sets another time starts afresh).
std::uint64_t sourceChanges();

// "YYYY-MM-DD HH:MM:SS" of the local clock at that moment (by default now()): the stamp the
// system's rows and logs keep, which sorts as text in time order.
std::string localDateTimeText(TimePoint at);
std::string localDateTimeText();

// std::mktime, one call at a time in the process: with TZ unset, glibc's mktime sets its time zone
// up again at every call, freeing what the last call kept, under a lock of its own that the thread
// sanitizer cannot see. Every local time the system makes goes through here.
std::time_t localMakeTime(std::tm &local);

// Milliseconds from a steady source (the tick count of the timing procedures).
std::int64_t tickMs();
void setTickSourceForTests(std::function<std::int64_t()> source);

// Sleeps for the given time; where a program has set its event pump, in short slices with events
// let run between them. Tests install a sleeper that records the request and returns at once.
void sleepMs(std::int64_t ms);
void setSleeperForTests(std::function<void(std::int64_t ms)> sleeper);

// While set, every sleep returns at once and waitsCut() says so, so that a program asked to end
// from outside does not sit out a wait first (its ending sets it; any thread may).
void cutWaits(bool cut);
bool waitsCut();

// Lets pending events run (the programs' event loop sets it; servers leave it empty).
void processEvents();
void setEventPump(std::function<void()> pump);

} // namespace platform
