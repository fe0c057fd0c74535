#include <balldraw/ClickQueue.h>
#include <balldraw/ConsoleState.h>

#include <gtest/gtest.h>

namespace {

balldraw::ConsoleState freshQueue()
{
    balldraw::ConsoleState state;
    state.emptyClickQueue();
    return state;
}

// A drain loop's recording of the click at the head, as the console does it.
void record(balldraw::ConsoleState &state)
{
    state.m_intLastRecorded = state.m_intQueueHead;
    ++state.m_intQueueHead;
}

TEST(ClickQueue, StartsAgainAtSlotZeroOnceNothingWaits)
{
    auto state = freshQueue();
    // A long game of clicks and removals: far more than 61 clicks, never more than one waiting.
    for (int click = 0; click < 500; ++click) {
        ASSERT_TRUE(balldraw::queueClick(state, click % 80));
        EXPECT_EQ(state.m_intQueueHead, 0);
        EXPECT_EQ(state.m_intQueueTail, 1);
        EXPECT_EQ(state.m_intClickQueue[0], click % 80);
        // The slot recorded last no longer holds back the next click in slot 0.
        EXPECT_EQ(state.m_intLastRecorded, balldraw::ConsoleState::kNoneRecorded);
        record(state);
    }
}

TEST(ClickQueue, BoundsOnlyTheClicksWaitingAtOnce)
{
    auto state = freshQueue();
    for (int i = 0; i < 61; ++i)
        ASSERT_TRUE(balldraw::queueClick(state, i));
    const auto full = state.m_intClickQueue;
    EXPECT_FALSE(balldraw::queueClick(state, 70)); // 61 waiting: refused, nothing changed
    EXPECT_EQ(state.m_intClickQueue, full);
    EXPECT_EQ(state.m_intQueueTail, 61);

    record(state);
    record(state); // two recorded: room for two, the waiting ones move to the front in order
    ASSERT_TRUE(balldraw::queueClick(state, 71));
    EXPECT_EQ(state.m_intQueueHead, 0);
    EXPECT_EQ(state.m_intQueueTail, 60);
    EXPECT_EQ(state.m_intClickQueue[0], 2);
    EXPECT_EQ(state.m_intClickQueue[58], 60);
    EXPECT_EQ(state.m_intClickQueue[59], 71);
    EXPECT_EQ(state.m_intClickQueue[60], -1);
    EXPECT_NE(state.m_intLastRecorded, state.m_intQueueHead); // the head's click is still to record
}

} // namespace
