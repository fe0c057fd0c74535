#include "GameClock.h"

#include "ConsoleState.h"

#include <chrono>

namespace balldraw {

namespace {

using std::chrono::seconds;

platform::TimePoint wholeSeconds(platform::TimePoint t)
{
    return std::chrono::floor<seconds>(t);
}

} // namespace

int countdownSeconds(int autoStart, int minGameTimeOpen)
{
    return autoStart > minGameTimeOpen ? autoStart : minGameTimeOpen;
}

void startClock(ConsoleState &state, platform::TimePoint now, int countdownSecs, int boardClearSecs)
{
    const auto start = wholeSeconds(now);
    state.m_dtGameEndTime = start + seconds(countdownSecs);
    state.m_dtBoardClearTime = start + seconds(boardClearSecs);
    state.m_fBoardClearedByClock = false;
    state.m_fClearSent = false;
    state.m_fPg2Sent = false;
    state.m_fPg1Sent = false;
}

bool countdownOver(const ConsoleState &state, platform::TimePoint now)
{
    return state.m_dtGameEndTime <= wholeSeconds(now);
}

ClockTick tickClock(ConsoleState &state, platform::TimePoint now, bool &noReadPending)
{
    ClockTick tick;
    const auto at = wholeSeconds(now);
    const auto clear = state.m_dtBoardClearTime;
    if (noReadPending && clear - seconds(185) < at) {
        noReadPending = false;
        tick.messages.push_back("RN;~;~;~!");
    }
    if (clear - seconds(180) < at && !state.m_fPg1Sent) {
        state.m_fPg1Sent = true;
        // The first countdown after a start-up is usually a partial one: its first page change
        // would interrupt what the boards are showing.
        if (!state.m_fSkipFirstPg1)
            tick.messages.push_back("PG;1;~;~!");
        state.m_fSkipFirstPg1 = false;
    }
    if (clear - seconds(120) < at && !state.m_fPg2Sent) {
        state.m_fPg2Sent = true;
        tick.messages.push_back("PG;2;~;~!");
    }
    const auto clearAnnouncement = clear + seconds(45);
    if (clearAnnouncement < state.m_dtGameEndTime && clearAnnouncement < at && !state.m_fClearSent) {
        state.m_fClearSent = true;
        tick.messages.push_back("CL;~;~;~!");
    }
    tick.clearDue = clear < at && !state.m_fBoardClearedByClock && !state.m_fEditing && state.m_fConsoleLoaded;
    const long long left = std::chrono::duration_cast<seconds>(state.m_dtGameEndTime - at).count();
    tick.ended = countdownOver(state, now);
    if (!tick.ended)
        tick.caption = clockCaption(left);
    return tick;
}

std::string clockCaption(long long secondsLeft)
{
    const long long minutes = (secondsLeft / 60) % 60;
    const long long secs = secondsLeft % 60;
    return "0" + std::to_string(minutes) + (secs < 10 ? ":0" : ":") + std::to_string(secs);
}

} // namespace balldraw
