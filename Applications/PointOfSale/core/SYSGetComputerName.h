#pragma once

#include <string>

namespace core {

// This machine's host name as the system gives it; "" when it cannot be read.
std::string GetMachineName();

} // namespace core
