/*
 * Runs a piece of work and turns a ComError into a number, a description and one message box;
 * exceptions of other types pass through to the caller.
 */
#include "TrappedProcedure.h"

#include <component/ComError.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

namespace gamemanager {

void runTrapped(const std::function<void()> &work, long &number, std::string &description)
{
    number = 0;
    description.clear();
    try {
        work();
    } catch (const platform::ComError &error) {
        number = error.number();
        description = error.description();
    }
    // Zero stands for success, so a ComError numbered 0 would show no box.
    if (number != 0)
        platform::MsgBox(vb::Str(number) + " " + description);
}

} // namespace gamemanager
