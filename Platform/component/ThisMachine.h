#pragma once

#include <string>

namespace platform {

// Whether a server name means this machine.
bool isThisMachine(const std::string &serverName);

} // namespace platform
