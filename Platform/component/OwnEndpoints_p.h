#pragma once

#include <component/ComponentHost.h>

#include <string>

namespace platform::host {

// A host of this process that serves its own calls in it, listening on address and port, from its
// start to its stop (servedInThisProcess).
void addOwnEndpoint(const ComponentHost *host, const std::string &address, int port);
void removeOwnEndpoint(const ComponentHost *host);

} // namespace platform::host
