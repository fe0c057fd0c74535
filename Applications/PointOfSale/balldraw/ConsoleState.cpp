/*
 * Holds the one shared state, built on first use.
 */
#include "ConsoleState.h"

namespace balldraw {

ConsoleState &consoleState()
{
    static ConsoleState state;
    return state;
}

} // namespace balldraw
