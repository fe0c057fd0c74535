#pragma once

#include <string>

namespace core {

// Program-wide values that the game manager console reads and writes besides those of Globals.h.
inline std::string g_strInkrolling = "N";  // "Y": transaction lines also go to the log printer
inline bool g_fBallDrawShown = false;      // true while the ball-draw console is open
inline std::string g_strHandPayOrVoid;     // "HP" or "HV": the kind of the next hand transaction

inline void resetConsoleGlobals()
{
    g_strInkrolling = "N";
    g_fBallDrawShown = false;
    g_strHandPayOrVoid.clear();
}

} // namespace core
