#pragma once

// The writer station's and the ball-draw console's program-wide values the administration screens
// read (g_intMinGameTimeOpen, g_intAutoBoardClear, g_strAutoGame) are core's now.
#include <core/Globals.h>
#include <core/WriterGlobals.h>
