/*
 * Points the platform's record of unsettled money calls at a folder under the site folder; a
 * failure is reported but not rethrown, so the caller gets no sign of it.
 */
#include "StationComponents.h"

#include <component/ComError.h>
#include <component/CreateObject.h>

#include <syslog.h>

#include <cstdio>

namespace writer {

void keepStationCalls(const std::filesystem::path &siteFolder)
{
    const std::filesystem::path folder = siteFolder / "unsettled-calls";
    try {
        platform::keepUnsettledCallsIn(folder.string());
    } catch (const platform::ComError &error) {
        std::fprintf(stderr, "%s\n", error.description().c_str());
        syslog(LOG_ERR, "%s", error.description().c_str());
    }
}

} // namespace writer
