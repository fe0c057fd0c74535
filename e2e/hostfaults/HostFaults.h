#pragma once

#include <component/ComponentHost.h>

#include <functional>
#include <string>

namespace kenohost {

// Where the test build of kenohost dies, from its environment: KENO_HOST_DIES_AT is "committed"
// (the call's work is durable, its answer not yet sent) or "work-done" (its member has returned,
// nothing is committed), and KENO_HOST_DIES_IN the members (comma-separated) whose first call to
// reach that stage it dies at, killing itself with SIGKILL as a host that dies there. Without
// KENO_HOST_DIES_AT it never dies.
std::function<void(const std::string &member, platform::CallStage)> faultFromEnvironment();

} // namespace kenohost
