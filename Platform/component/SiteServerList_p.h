#pragma once

#include <string>

namespace platform::client {

// Whether host:port is one of the site's servers (setSiteServers); any host while no list is set.
bool siteServerAllows(const std::string &host, int port);

} // namespace platform::client
