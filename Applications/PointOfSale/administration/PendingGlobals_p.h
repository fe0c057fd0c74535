#pragma once

#include <core/WriterGlobals.h> // g_intMinGameTimeOpen

#include <cstdint>
#include <string>

// TODO: the ball-draw console's program-wide values (g_intAutoBoardClear, g_strAutoGame) are on
// their way into core with the work on that program. Until core holds them, the administration screens keep them here; this file goes as
// soon as core's headers declare them.
namespace core {

inline std::int16_t g_intAutoBoardClear = 0;  // seconds after the clock start that the board is cleared
inline std::string g_strAutoGame;             // "1" the automated ball blower draws, "2" it does not

} // namespace core
