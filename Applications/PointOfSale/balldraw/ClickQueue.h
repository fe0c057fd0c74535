#pragma once

namespace balldraw {

struct ConsoleState;

// The queue of clicked ball buttons. Operator clicks and blower replies both queue here and whichever
// drain loop runs records them in order. A click that finds nothing waiting starts again at slot 0;
// when the slots behind the waiting clicks are used up the waiting ones move to the front. So the 61
// slots bound only the clicks waiting at once: a click that finds 61 waiting is refused (false) and
// nothing changes.
bool queueClick(ConsoleState &state, int index);

} // namespace balldraw
