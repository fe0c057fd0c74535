#pragma once

#include <component/CreateObject.h>

#include <string>

namespace writer {

// What the writer is told of a money call whose answer was lost and whose outcome was not known
// when its wait ended, once the server has told what became of it at a later call: which call it
// was, when it went, and whether it stands (a kept sale with its ticket's serial).
std::string lateOutcomeText(const platform::LateOutcome &outcome, const std::string &gameLocation,
                            const std::string &terminalNum);

} // namespace writer
