/*
 * Plays countdowns of the game clock against made-up tick values, so minutes of game time pass
 * without waiting. startClock puts a countdown into the ConsoleState, and each tickClock call gets
 * the current moment and answers with the messages due, whether the board clear is due, whether
 * the countdown ended and the caption. The helper runCountdown drives this once a second and turns
 * the answers into a list that the tests compare. The state outlives a run, which lets a test
 * follow a flag from one countdown into the next.
 */
#include <balldraw/ConsoleState.h>
#include <balldraw/GameClock.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A moment of the steady tick, in milliseconds: days, hours, minutes and seconds since it began.
std::int64_t at(int day, int hour, int minute, int second)
{
    // The 24LL makes the whole product 64 bits wide; in 32 bits the milliseconds would overflow
    // after about 24 days. Day 5 at 12:00:00 is 132 hours, or 475,200,000 ms.
    return ((((day * 24LL) + hour) * 60 + minute) * 60 + second) * 1000;
}

struct Event {
    int secondsAfterStart;
    std::string what; // a message, "clear", "end", or "" for a quiet tick
};

// Ticks every second from the start until the end and lists what each tick found due; the clear the
// console runs is marked done as the console marks it.
std::vector<Event> runCountdown(balldraw::ConsoleState &state, std::int64_t start, int countdown,
                                int boardClear, bool noReadPending = false, int noReadAt = -1)
{
    balldraw::startClock(state, start, countdown, boardClear);
    std::vector<Event> events;
    // Runs one tick past the countdown, so an end that comes a second late is listed at the wrong
    // second instead of being lost.
    for (int s = 1; s <= countdown + 1; ++s) {
        // From this second on the no-read stays pending for the rest of the run.
        if (s == noReadAt)
            noReadPending = true;
        const auto tick = balldraw::tickClock(state, start + s * 1000LL, noReadPending);
        for (const auto &message : tick.messages)
            events.push_back({s, message});
        if (tick.clearDue) {
            events.push_back({s, "clear"});
            state.m_fBoardClearedByClock = true;
        }
        if (tick.ended) {
            events.push_back({s, "end"});
            break;
        }
    }
    return events;
}

// The size check leaves this helper before the loop could index past a shorter list; the calling
// test carries on.
void expectEvents(const std::vector<Event> &actual, const std::vector<Event> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].secondsAfterStart, expected[i].secondsAfterStart) << expected[i].what;
        EXPECT_EQ(actual[i].what, expected[i].what);
    }
}

// A console on which the clock holds nothing back: start-up done, so the clear may fall due, and
// the first PG;1 not skipped.
balldraw::ConsoleState loadedConsole()
{
    balldraw::ConsoleState state;
    state.m_fConsoleLoaded = true;
    state.m_fSkipFirstPg1 = false;
    return state;
}

// Countdown 300 s, clear after 240 s, started at 12:00:00: PG;1 at 12:01:01, PG;2 at 12:02:01, the
// clear at 12:04:01, CL at 12:04:46, the end at 12:05:00. Started within a second, the same.
TEST(GameClock, SendsTheTimetableOfOneCountdown)
{
    // The pages count back from the clear: 240 - 180 = 60 and 240 - 120 = 120, each due one second
    // later, as is the clear itself. CL follows the clear at 241 by 45 s, at 286. The end comes at
    // exactly 300.
    const std::vector<Event> expected{{61, "PG;1;~;~!"}, {121, "PG;2;~;~!"}, {241, "clear"}, {286, "CL;~;~;~!"}, {300, "end"}};
    // The second start lies 999 ms into a second, and its countdown runs over midnight.
    for (const auto start : {at(5, 12, 0, 0), at(5, 23, 58, 0) + 999}) {
        auto state = loadedConsole();
        expectEvents(runCountdown(state, start, 300, 240), expected);
    }
}

TEST(GameClock, TimetableEdges)
{
    {
        SCOPED_TRACE("the clear plus 45 s falls after the end: no CL of the clock's own");
        auto state = loadedConsole();
        // With the clear at 290 the pages move along with it, to 111 and 171. CL would be due at
        // 291 + 45 = 336, after the end at 300.
        expectEvents(runCountdown(state, at(5, 12, 0, 0), 300, 290),
                     {{111, "PG;1;~;~!"}, {171, "PG;2;~;~!"}, {291, "clear"}, {300, "end"}});
    }
    {
        SCOPED_TRACE("the first PG;1 after a start-up is skipped; the next countdown sends it");
        auto state = loadedConsole();
        state.m_fSkipFirstPg1 = true;
        expectEvents(runCountdown(state, at(5, 12, 0, 0), 300, 240),
                     {{121, "PG;2;~;~!"}, {241, "clear"}, {286, "CL;~;~;~!"}, {300, "end"}});
        // Uses the same state again: the first countdown has used up the skip.
        EXPECT_EQ(runCountdown(state, at(5, 12, 10, 0), 300, 240).front().what, "PG;1;~;~!");
    }
    {
        SCOPED_TRACE("a no-read reported late is announced on the next tick");
        auto state = loadedConsole();
        const auto events = runCountdown(state, at(5, 12, 0, 0), 300, 240, false, 100);
        // Entry 0 is the PG;1 of second 61, so the no-read raised at second 100 is entry 1.
        EXPECT_EQ(events[1].secondsAfterStart, 100);
        EXPECT_EQ(events[1].what, "RN;~;~;~!");
    }
    {
        SCOPED_TRACE("no clear while editing or before the start-up is done");
        auto editing = loadedConsole();
        editing.m_fEditing = true;
        auto loading = loadedConsole();
        loading.m_fConsoleLoaded = false;
        for (auto *state : {&editing, &loading})
            for (const auto &event : runCountdown(*state, at(5, 12, 0, 0), 300, 240))
                EXPECT_NE(event.what, "clear");
    }
}

TEST(GameClock, CaptionsAndCountdownLength)
{
    // Minutes are not carried into hours: 3605 s is 60 minutes and 5 seconds, 3879 s is 64 minutes
    // and 39.
    const struct {
        long long left;
        const char *caption;
    } cases[] = {{247, "04:07"}, {270, "04:30"}, {9, "00:09"}, {725, "12:05"}, {3605, "60:05"}, {3879, "64:39"}};
    for (const auto &c : cases)
        EXPECT_EQ(balldraw::clockCaption(c.left), c.caption) << c.left;
    // A countdown of 0 gives way to the clear's 240 s; one as long as that or longer stands.
    EXPECT_EQ(balldraw::countdownSeconds(0, 240), 240);
    EXPECT_EQ(balldraw::countdownSeconds(240, 240), 240);
    EXPECT_EQ(balldraw::countdownSeconds(300, 240), 300);
}

TEST(GameClock, CountsDownOverTheWholeCountdown)
{
    auto state = loadedConsole();
    // The ticks here are far apart, so the time left has to come from the start and not from a
    // count of ticks. At 23:59:59, 29 s have gone and 91 are left, 01:31; two seconds later, past
    // midnight, 89 are left. The end comes at 120 s, not at 119.
    balldraw::startClock(state, at(5, 23, 59, 30), 120, 60);
    bool noRead = false;
    EXPECT_EQ(balldraw::tickClock(state, at(5, 23, 59, 59), noRead).caption, "01:31");
    EXPECT_EQ(balldraw::tickClock(state, at(6, 0, 0, 1), noRead).caption, "01:29");
    EXPECT_FALSE(balldraw::tickClock(state, at(6, 0, 1, 29), noRead).ended);
    EXPECT_TRUE(balldraw::tickClock(state, at(6, 0, 1, 30), noRead).ended);
}

} // namespace
