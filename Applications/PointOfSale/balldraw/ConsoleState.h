#pragma once

#include <clock/Clock.h>

#include <array>
#include <cstdint>

namespace balldraw {

// The ball-draw console's form-level state. It lives outside the form, so a value the start-up does
// not set keeps what an earlier load of the console left (the reset flag, for one) and the devices
// read and write the same fields the console does.
struct ConsoleState {
    static constexpr int kQueueSlots = 61;
    static constexpr int kNoneRecorded = 500;

    std::int16_t m_intBallsDrawnPerGame = 0;
    std::int16_t m_intGameRange = 0;
    std::int16_t m_intBallCount = 0;

    // Game clock, in whole seconds of the steady tick (platform::tickMs): a step of the wall clock
    // (the time service, a daylight-saving change, midnight) neither lengthens nor shortens a game.
    std::int64_t m_gameEndSecond = 0;
    std::int64_t m_boardClearSecond = 0;
    bool m_fMidnightShift = false;
    bool m_fPg1Sent = false, m_fPg2Sent = false, m_fClearSent = false;
    bool m_fSkipFirstPg1 = true;
    bool m_fBoardClearedByClock = false;
    std::int16_t m_intClearResends = 0;
    std::int16_t m_intLastBallResends = 0;

    bool m_fLastGameVerified = false;
    bool m_fFirstClearAfterLoad = false;
    bool m_fClearByProgram = false;
    bool m_fConsoleLoaded = false;
    bool m_fReset = false;
    bool m_fEditing = false;
    bool m_fVerifyLogonRequired = false;
    bool m_fDrawAfterClose = false;
    std::int16_t m_intEditedBall = 0;
    std::int32_t m_lngBlowerDrawNumber = 0;
    // The blower draw in which a VCR stop was last told (0: none).
    std::int32_t m_lngVcrStoppedDraw = 0;

    // Clicked ball buttons waiting to be recorded (-1: empty slot).
    std::array<std::int16_t, kQueueSlots> m_intClickQueue{};
    std::int16_t m_intQueueHead = 0;
    std::int16_t m_intQueueTail = 0;
    std::int16_t m_intLastRecorded = kNoneRecorded;

    // Seven-segment codes of the digits 0-9 on the outside keno board (index 10 stays 0).
    std::array<std::int16_t, 11> m_intSegmentCode{};

    void emptyClickQueue()
    {
        m_intClickQueue.fill(-1);
        m_intQueueHead = 0;
        m_intQueueTail = 0;
        m_intLastRecorded = kNoneRecorded;
    }
};

// The one console state of the program (the console is a single form).
ConsoleState &consoleState();

} // namespace balldraw
