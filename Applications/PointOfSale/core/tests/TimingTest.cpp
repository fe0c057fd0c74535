#include <core/Timing.h>

#include <core/SYSGetComputerName.h>

#include <clock/Clock.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>
#include <thread>
#include <vector>

namespace {

// A tick that moves only when the code under test sleeps (or when a test moves it), and a record of
// every sleep and every pass of events.
class Timing : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setTickSourceForTests([this] { return m_tick; });
        platform::setSleeperForTests([this](std::int64_t ms) {
            m_sleeps.push_back(ms);
            m_tick += m_sleepCut ? ms / 2 : ms;
            m_sleepCut = false;
        });
        platform::setEventPump([this] {
            ++m_eventPasses;
            if (m_onEvents)
                m_onEvents();
        });
        core::ElapsedMs(true);
    }
    void TearDown() override
    {
        platform::setTickSourceForTests({});
        platform::setSleeperForTests({});
        platform::setEventPump({});
        platform::cutWaits(false);
    }

    std::int64_t m_tick = 1000;
    std::vector<std::int64_t> m_sleeps;
    int m_eventPasses = 0;
    bool m_sleepCut = false;
    std::function<void()> m_onEvents;
};

TEST_F(Timing, ElapsedMsMeasuresFromThePreviousCallWhereverTheTickStands)
{
    // Tick values past the 32-bit signed and unsigned limits, where a 32-bit count would wrap.
    const struct { std::int64_t tick; bool restart; std::int32_t expected; } steps[] = {
        {5000, false, 4000},           {5000, true, 0},
        {2147483000, false, 2147478000}, {2147484000, false, 1000},
        {4294967000, false, 2147483000}, {4294968000, false, 1000},
        {4294968000, false, 0},
        {4294968000 + 2147483648LL, false, -1},   // too far apart for the result
        {4294968000 + 2147483648LL + 5, false, 5},   // ... and the next call measures again
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.tick);
        m_tick = step.tick;
        EXPECT_EQ(core::ElapsedMs(step.restart), step.expected);
    }
}

TEST_F(Timing, EachThreadKeepsItsOwnPreviousTick)
{
    std::int32_t firstOnOtherThread = -2;
    m_tick = 3000;   // the main thread's previous tick is 1000
    std::thread([&] { firstOnOtherThread = core::ElapsedMs(false); }).join();
    EXPECT_EQ(firstOnOtherThread, 0);
    m_tick = 3500;
    EXPECT_EQ(core::ElapsedMs(false), 2500);
}

TEST_F(Timing, PauseSleepsOnceThenLetsEventsRun)
{
    core::PauseMs(250);
    EXPECT_EQ(m_sleeps, std::vector<std::int64_t>{250});
    EXPECT_EQ(m_eventPasses, 1);
}

TEST_F(Timing, PauseOfNothingYieldsUntilAMillisecondHasPassed)
{
    for (const std::int64_t ms : {0, -40}) {
        SCOPED_TRACE(ms);
        m_sleeps.clear();
        m_eventPasses = 0;
        m_onEvents = [this] { ++m_tick; };
        core::PauseMs(ms);
        EXPECT_EQ(m_sleeps, (std::vector<std::int64_t>{0, 0}));   // never a sleep of a negative time
        EXPECT_EQ(m_eventPasses, 2);
    }
}

TEST_F(Timing, WaitSecsSleepsTheWholeSecondsAsked)
{
    const struct { std::int64_t secs; std::vector<std::int64_t> sleeps; } cases[] = {
        {1, {1000}},
        {3, {3000}},
        {vb::CLng(1.5), {2000}},
        {vb::CLng(2.5), {2000}},
        {vb::CLng(0.5), {}},
        {0, {}},
        {-2, {}},
        {2147483, {2147483000}},
        {2147484, {}},   // the milliseconds would not fit: no wait at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.secs);
        m_sleeps.clear();
        m_eventPasses = 0;
        core::WaitSecs(c.secs);
        EXPECT_EQ(m_sleeps, c.sleeps);
        EXPECT_EQ(m_eventPasses, c.sleeps.empty() ? 0 : 1);
    }
}

TEST_F(Timing, WaitSecsNeverEndsEarly)
{
    m_sleepCut = true;   // the first sleep comes back after half its time
    core::WaitSecs(2);
    EXPECT_EQ(m_sleeps, (std::vector<std::int64_t>{2000, 1000}));
}

// A program asked to end from outside (its waits cut while events ran inside a wait) waits no
// longer: the wait under way stops after the sleep it was in, and later sleeps do not sleep.
TEST_F(Timing, AWaitStopsOnceTheProgramIsAskedToEnd)
{
    m_sleepCut = true; // the first sleep comes back after half its time
    m_onEvents = [] { platform::cutWaits(true); };
    core::WaitSecs(2);
    EXPECT_EQ(m_sleeps, (std::vector<std::int64_t>{2000}));
    core::WaitSecs(5);
    core::PauseMs(500);
    platform::sleepMs(500);
    EXPECT_EQ(m_sleeps, (std::vector<std::int64_t>{2000}));
}

TEST_F(Timing, AWaitInsideAnEventHandlerDoesNotCutTheOuterWaitShort)
{
    bool nested = false;
    m_onEvents = [&] {
        if (std::exchange(nested, true))
            return;
        core::PauseMs(10);
    };
    m_sleepCut = true;
    core::WaitSecs(1);
    EXPECT_EQ(m_sleeps, (std::vector<std::int64_t>{1000, 10, 500}));
}

// The program's sleep lets events run inside it: a one-second timer whose handler waits (a board
// text's pause) comes due at the end of each sleep of a one-second wait. The wait still ends once
// its second has passed; measured from the handler's last call it saw nothing and never ended.
TEST_F(Timing, AWaitEndsOnTimeWhenAHandlerWaitsInsideEachOfItsSleeps)
{
    int handlers = 0;
    bool inHandler = false;
    platform::setSleeperForTests([&](std::int64_t ms) {
        m_sleeps.push_back(ms);
        m_tick += std::max<std::int64_t>(ms, 1);
        // Bounded, so that a wait that would never end fails instead of hanging the test.
        if (std::exchange(inHandler, true) || handlers == 10)
            return;
        ++handlers;
        core::PauseMs(0);
        inHandler = false;
    });
    core::WaitSecs(1);
    EXPECT_EQ(handlers, 1);
    EXPECT_EQ(m_sleeps, (std::vector<std::int64_t>{1000, 0}));
}

TEST(MachineName, IsTheSystemsHostName)
{
    std::string expected;
    std::getline(std::ifstream("/proc/sys/kernel/hostname"), expected);
    EXPECT_EQ(core::GetMachineName(), expected);
}

} // namespace
