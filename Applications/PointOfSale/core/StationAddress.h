#pragma once

#include <string>

namespace core {

// This station's IPv4 address as the stations of a site know it (keno_terminal_config.IPAddress):
// BallBoard.ini, section "General", key "StationAddress" when it is set, else the first address of a
// network interface that is up and is not the loopback, else "127.0.0.1" (a machine without a network
// still finds its own row when it was set up the same way).
std::string stationAddress();

// The address a display board or writer station listens on for board messages. The relays connect
// to the address of the station's row, so that is the one to take: a second station on the same PC
// then listens on an address of its own (a loopback address such as 127.0.0.2, or a second address
// of the network card) instead of finding port 2700 taken on every address. BallBoard.ini, section
// "General", key "BoardMessageAddress" names another; empty means every address of the PC, which is
// also what a row address that is none of this PC's gives (a station behind address translation).
std::string boardMessageAddress(const std::string &rowAddress);

// Whether an IPv4 address is one this PC can listen on: the loopback network or an interface's.
bool isAddressOfThisMachine(const std::string &address);

} // namespace core
