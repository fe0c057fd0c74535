#include "WriterFaults.h"

#include <core/DataSource.h>

#include <syslog.h>

namespace writer {

std::optional<std::string> databaseFaultText(const platform::ComError &error, const std::string &operation)
{
    if (error.number() != core::kErrorFail)
        return std::nullopt;
    syslog(LOG_ERR, "drawhall: the site database failed under the %s: %ld %s: %s",
           operation.empty() ? "writer's request" : operation.c_str(), error.number(), error.source().c_str(),
           error.description().c_str());
    const std::string cannot = "The site database cannot be reached";
    const std::string persists = "  If it goes on, call the site's technician (the system log has the cause).";
    if (operation.empty())
        return cannot + ": nothing was done.  Try again in a moment." + persists;
    // A fault at the commit leaves the work either whole or not at all, and the station cannot tell.
    if (error.source().find("Commit") != std::string::npos)
        return cannot + " as the " + operation + " was being finished: it may have been made.  Recall the ticket "
               "(Last Ten shows it) before doing it again." + persists;
    return cannot + ": the " + operation + " was not made.  Try again in a moment." + persists;
}

} // namespace writer
