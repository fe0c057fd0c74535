#pragma once

#include <filesystem>

namespace writer {

// The identities of the station's money calls are kept in its site folder (unsettled-calls/), from
// before each call is sent until it is settled, so that a call whose outcome the program never
// learnt (ended while it waited, or closed with a call not known) is settled at its next start.
// A folder that cannot be made is told on standard error and in the system log; the station's money
// calls are then refused (nothing is sent that could be forgotten).
void keepStationCalls(const std::filesystem::path &siteFolder);

} // namespace writer
