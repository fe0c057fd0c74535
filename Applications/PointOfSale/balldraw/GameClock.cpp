/*
 * Works out what the open game's countdown has due. startClock sets two deadlines in whole seconds
 * and clears the sent flags; each tickClock then compares the current second with them and marks
 * the messages it returns as sent. Nothing is sent or cleared here: the caller acts on the
 * ClockTick.
 */
#include "GameClock.h"

#include "ConsoleState.h"

namespace balldraw {

namespace {

std::int64_t wholeSeconds(std::int64_t tickMs)
{
    // Rounds down below zero too, where plain division would round towards zero: -1 ms gives -1
    // and -1001 ms gives -2.
    return tickMs >= 0 ? tickMs / 1000 : -((-tickMs + 999) / 1000);
}

} // namespace

int countdownSeconds(int autoStart, int minGameTimeOpen)
{
    return autoStart > minGameTimeOpen ? autoStart : minGameTimeOpen;
}

void startClock(ConsoleState &state, std::int64_t nowTickMs, int countdownSecs, int boardClearSecs)
{
    // Both deadlines count from the same second. m_fSkipFirstPg1 is left alone, so the skipped
    // first page is not skipped again at each new countdown.
    const std::int64_t start = wholeSeconds(nowTickMs);
    state.m_gameEndSecond = start + countdownSecs;
    state.m_boardClearSecond = start + boardClearSecs;
    state.m_fBoardClearedByClock = false;
    state.m_fClearSent = false;
    state.m_fPg2Sent = false;
    state.m_fPg1Sent = false;
}

bool countdownOver(const ConsoleState &state, std::int64_t nowTickMs)
{
    // The end second itself counts as over: with an end of 1200, 1199999 ms is still running and
    // 1200000 ms is not.
    return state.m_gameEndSecond <= wholeSeconds(nowTickMs);
}

ClockTick tickClock(ConsoleState &state, std::int64_t nowTickMs, bool &noReadPending)
{
    ClockTick tick;
    const std::int64_t at = wholeSeconds(nowTickMs);
    const std::int64_t clear = state.m_boardClearSecond;
    // The comparisons are strict. With the clear at 1000, RN is due from second 816, PG;1 from 821
    // and PG;2 from 881. A late tick returns whatever is overdue together, in this order.
    if (noReadPending && clear - 185 < at) {
        noReadPending = false;
        tick.messages.push_back("RN;~;~;~!");
    }
    // The flag is set even when the page is skipped; otherwise the next tick would send it.
    if (clear - 180 < at && !state.m_fPg1Sent) {
        state.m_fPg1Sent = true;
        // The first countdown after a start-up is usually a partial one: its first page change
        // would interrupt what the boards are showing.
        if (!state.m_fSkipFirstPg1)
            tick.messages.push_back("PG;1;~;~!");
        state.m_fSkipFirstPg1 = false;
    }
    if (clear - 120 < at && !state.m_fPg2Sent) {
        state.m_fPg2Sent = true;
        tick.messages.push_back("PG;2;~;~!");
    }
    const std::int64_t clearAnnouncement = clear + 45;
    // A game ending within 45 s of the clear gets no CL: clear 1000 and end 1040 fail the first
    // test, while end 1200 sends it from second 1046.
    if (clearAnnouncement < state.m_gameEndSecond && clearAnnouncement < at && !state.m_fClearSent) {
        state.m_fClearSent = true;
        tick.messages.push_back("CL;~;~;~!");
    }
    // Stays true on each tick until the caller sets m_fBoardClearedByClock, so a clear held back
    // by editing comes due once the editing ends.
    tick.clearDue = clear < at && !state.m_fBoardClearedByClock && !state.m_fEditing && state.m_fConsoleLoaded;
    const long long left = state.m_gameEndSecond - at;
    tick.ended = countdownOver(state, nowTickMs);
    if (!tick.ended)
        tick.caption = clockCaption(left);
    return tick;
}

std::string clockCaption(long long secondsLeft)
{
    // Expects zero or more; tickClock passes at least 1. For 65 the parts are 1 and 5, written
    // "01:05".
    const long long minutes = secondsLeft / 60;
    const long long secs = secondsLeft % 60;
    return (minutes < 10 ? "0" : "") + std::to_string(minutes) + (secs < 10 ? ":0" : ":") + std::to_string(secs);
}

} // namespace balldraw
