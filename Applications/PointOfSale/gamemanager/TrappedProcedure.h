#pragma once

#include <functional>
#include <string>

namespace gamemanager {

// A trapped procedure of the game manager's screens: a failure shows its number (with a leading
// blank unless it is negative, as the console's boxes write it) and description, and the procedure
// ends. number and description keep the failure; 0 and "" after a clean run.
void runTrapped(const std::function<void()> &work, long &number, std::string &description);

} // namespace gamemanager
