#include "ClickQueue.h"

#include "ConsoleState.h"

namespace balldraw {

bool queueClick(ConsoleState &state, int index)
{
    auto &slots = state.m_intClickQueue;
    const int head = state.m_intQueueHead;
    const int tail = state.m_intQueueTail;
    if (head >= tail) {
        // Nothing waits: every slot is free again. The last recorded slot no longer names a slot
        // of this run, so it must not hold back the click about to sit in slot 0.
        slots.fill(-1);
        state.m_intQueueHead = 0;
        state.m_intQueueTail = 0;
        state.m_intLastRecorded = ConsoleState::kNoneRecorded;
    } else if (tail >= ConsoleState::kQueueSlots) {
        if (head == 0)
            return false;
        // Move the waiting clicks to the front; head, tail and the last recorded slot move with
        // them, so a drain loop in the middle of a recording still finds its click at the head.
        const int waiting = tail - head;
        for (int i = 0; i < ConsoleState::kQueueSlots; ++i)
            slots[i] = i < waiting ? slots[head + i] : static_cast<std::int16_t>(-1);
        if (state.m_intLastRecorded != ConsoleState::kNoneRecorded)
            state.m_intLastRecorded = state.m_intLastRecorded >= head
                                          ? static_cast<std::int16_t>(state.m_intLastRecorded - head)
                                          : static_cast<std::int16_t>(ConsoleState::kNoneRecorded);
        state.m_intQueueHead = 0;
        state.m_intQueueTail = static_cast<std::int16_t>(waiting);
    }
    slots[state.m_intQueueTail] = static_cast<std::int16_t>(index);
    ++state.m_intQueueTail;
    return true;
}

} // namespace balldraw
