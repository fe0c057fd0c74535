#pragma once

#include <core/WriterGlobals.h>

namespace core {

// The values the consoles and administration screens set live in WriterGlobals.h with the rest of
// what the writer station loads; this puts back the ones those screens change.
inline void resetConsoleGlobals()
{
    g_strInkrolling = "N";
    g_fBallDrawShown = false;
    g_strHandPayOrVoid.clear();
    g_intBallsDrawnPerGame = 0;
}

} // namespace core
