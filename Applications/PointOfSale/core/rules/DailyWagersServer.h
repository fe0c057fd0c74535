#pragma once

#include <string>

namespace core {

inline constexpr const char *kDailyWagersProgId = "Keno.DailyWagers";

// Serves "Keno.DailyWagers": BuildKeno_RolledUp_DailyWagers(location, station, log id) rebuilds the
// location's daily wager roll-up the writer's reports and drawer settlement print, as
// clsExceptions.BuildKeno_RolledUp_DailyWagers does, in one transaction, with its answers and
// errors. The station and the writer name who asks: the component host rebuilds it only for the
// writer logged on at the station whose certificate the call shows, and only for the location they
// logged on at, so no station's database account writes the roll-up itself.
void registerDailyWagers();

// The station's side, against the server it names (empty: this process, as a station of a site
// without a server runs it). Answers "0" or "-1" to "-8" as clsExceptions does; failures raise the
// server's ComError.
std::string rollUpDailyWagersAtServer(const std::string &serverName, const std::string &gameLocation,
                                      const std::string &terminalNum, const std::string &logId);

} // namespace core
