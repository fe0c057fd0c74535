#pragma once

// The consoles' program-wide values now live with the writer's (WriterGlobals.h); this header
// keeps the screens that include it by this name working.
#include <core/WriterGlobals.h>

namespace core {

inline void resetConsoleGlobals()
{
    resetWriterGlobals();
}

} // namespace core
