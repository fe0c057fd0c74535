#include "WriterFaults.h"

#include <core/data/DataSource.h>

#include <component/CallJournal.h>

#include <syslog.h>

namespace writer {

std::optional<std::string> databaseFaultText(const platform::ComError &error, const std::string &operation)
{
    if (error.number() == platform::kCallNotKept) {
        // The server itself found, once the database had ended the call's transaction, that nothing
        // of it was kept: the work was not made, and doing it again does it once.
        syslog(LOG_ERR, "drawhall: the server found the %s not kept: %ld %s: %s",
               operation.empty() ? "writer's request" : operation.c_str(), error.number(), error.source().c_str(),
               error.description().c_str());
        const std::string lost = "The site database was cut off as the server was finishing ";
        if (operation.empty())
            return lost + "the work: nothing was done.  Try again in a moment.";
        if (operation == "sale")
            return lost + "the sale: nothing was sold.  Sell the ticket again.";
        return lost + "the " + operation + ": it was not made.  Do it again.";
    }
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

std::optional<std::string> serverSilenceText(const platform::ComError &error, const std::string &operation,
                                             const std::string &routine)
{
    constexpr long kServerDidNotAnswer = 462;
    if (error.number() != kServerDidNotAnswer)
        return std::nullopt;
    syslog(LOG_ERR, "drawhall: the server did not answer the %s (%s): %ld %s: %s",
           operation.empty() ? "writer's request" : operation.c_str(), routine.c_str(), error.number(),
           error.source().c_str(), error.description().c_str());
    const std::string silent = "The server did not answer";
    // The component layer's own words for a call it sent whose outcome the server has not told.
    const bool mayHaveBeenMade = error.description().rfind("Not known whether", 0) == 0;
    if (operation.empty())
        return silent + ": nothing was done.  Try again in a moment.";
    if (operation == "sale")
        return mayHaveBeenMade ? silent + ": the ticket may have been sold.  Recall it (Last Ten shows it) before "
                                          "selling it again."
                               : silent + ": nothing was sold.  Sell the ticket again.";
    return mayHaveBeenMade ? silent + ": the " + operation + " may have been made.  Recall the ticket (Last Ten "
                                                               "shows it) before doing it again."
                           : silent + ": the " + operation + " was not made.  Do it again.";
}

} // namespace writer
