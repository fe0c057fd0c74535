/*
 * Builds a callback that kills the process at a chosen call stage; with either variable unset the
 * callback is empty, so a caller must test it before calling.
 */
#include "HostFaults.h"

#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace kenohost {

std::function<void(const std::string &, platform::CallStage)> faultFromEnvironment()
{
    const char *at = std::getenv("KENO_HOST_DIES_AT");
    const char *in = std::getenv("KENO_HOST_DIES_IN");
    if (!at || !in)
        return {};
    const platform::CallStage stage =
        std::string(at) == "work-done" ? platform::CallStage::WorkDone : platform::CallStage::Committed;
    // Outer commas make only whole names match: in ",AB,C," a search for ",A," finds nothing.
    const std::string members = "," + std::string(in) + ",";
    return [stage, members](const std::string &member, platform::CallStage now) {
        if (now == stage && members.find("," + member + ",") != std::string::npos)
            ::kill(::getpid(), SIGKILL);
    };
}

} // namespace kenohost
