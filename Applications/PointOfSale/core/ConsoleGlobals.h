#pragma once

#include <cstdint>
#include <string>

namespace core {

// Program-wide values that the game manager console reads and writes besides those of Globals.h.
inline std::string g_strInkrolling = "N";  // "Y": transaction lines also go to the log printer
inline bool g_fBallDrawShown = false;      // true while the ball-draw console is open
inline std::string g_strHandPayOrVoid;     // "HP" or "HV": the kind of the next hand transaction
// Balls drawn per game, as the writer station loaded it: the pay-table editor works the expected
// returns out of it (0: not loaded, and the editor's store refuses to guess).
inline std::int16_t g_intBallsDrawnPerGame = 0;

inline void resetConsoleGlobals()
{
    g_strInkrolling = "N";
    g_fBallDrawShown = false;
    g_strHandPayOrVoid.clear();
    g_intBallsDrawnPerGame = 0;
}

} // namespace core
