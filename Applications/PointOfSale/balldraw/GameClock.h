#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace balldraw {

struct ConsoleState;

// The countdown of the open game: when it ends, and the board messages due before and after the
// automatic board clear. Times are milliseconds of the steady tick (platform::tickMs), which the wall
// clock's steps do not move: the selling time is the game's whole time, whatever the clock on the
// wall says meanwhile.

// The countdown length: AutoStart when it is longer than the minimum time a game stays open.
int countdownSeconds(int autoStart, int minGameTimeOpen);

// The clock start: the end of the countdown and the board clear from now, the once-per-countdown
// flags cleared.
void startClock(ConsoleState &state, std::int64_t nowTickMs, int countdownSecs, int boardClearSecs);

// What one tick of the clock finds due, in the order the tick acts on it.
struct ClockTick {
    std::vector<std::string> messages; // RN, PG;1, PG;2 and CL, already marked as sent
    bool clearDue = false;             // run the board clear, then mark it done (boardClearedByClock)
    bool ended = false;                // no time left
    std::string caption;               // "0m:ss" while time is left
};

// Whether the countdown has run out at `now`: the selling time of the open game is over.
bool countdownOver(const ConsoleState &state, std::int64_t nowTickMs);

// One tick at `now`. A pending no-read is announced (and cleared) 185 s before the board clear.
ClockTick tickClock(ConsoleState &state, std::int64_t nowTickMs, bool &noReadPending);

// The clock caption of a time left: the minutes, at least two digits ("04:39", "64:39"), ":" and
// two-digit seconds.
std::string clockCaption(long long secondsLeft);

} // namespace balldraw
