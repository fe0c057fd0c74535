#include "ConsoleState.h"

#include <core/Globals.h>
#include <core/WriterGlobals.h>
#include <vb/Conversions.h>

namespace balldraw {

ConsoleState &consoleState()
{
    static ConsoleState state;
    return state;
}

std::string location() { return vb::Trim(core::g_strGameLocation); }

std::int16_t terminalNumber() { return vb::CInt(vb::Val(vb::Trim(core::g_strTerminalNum))); }

int gameRange()
{
    return core::g_intGameRange > 0 ? core::g_intGameRange : consoleState().m_intGameRange;
}

} // namespace balldraw
