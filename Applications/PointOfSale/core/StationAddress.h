#pragma once

#include <string>

namespace core {

// This station's IPv4 address as the stations of a site know it (keno_terminal_config.IPAddress):
// BallBoard.ini, section "General", key "StationAddress" when it is set, else the first address of a
// network interface that is up and is not the loopback, else "127.0.0.1" (a machine without a network
// still finds its own row when it was set up the same way).
std::string stationAddress();

} // namespace core
