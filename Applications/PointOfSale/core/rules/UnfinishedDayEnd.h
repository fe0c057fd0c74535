#pragma once

#include <core/data/ADOUtility.h>

#include <cstdint>
#include <string>

namespace core {

// A day end cut short between its end of day (its number taken, wagering switched off) and its
// close-out of the transaction log leaves the location in that business day: until it is run again
// and finishes, wagering switched on would make the run again end a second day.
//
// The condition, to follow a WHERE on keno_game_config, that the row's location is not in such a
// day end; empty on a site database without the day end's record of its steps (no day end since
// it was made).
std::string notInUnfinishedDayEnd(ADOUtility &ado);
// Whether the location is in such a day end.
bool inUnfinishedDayEnd(ADOUtility &ado, const std::string &location);

// What the wagering switch answers while a day end is unfinished, and what the console says then.
inline constexpr std::int16_t kWageringHeldForDayEnd = -3;
inline constexpr const char *kWageringHeldForDayEndText =
    "Wagering stays off: the last End of Day of this location was cut short before its close-out. Run End of "
    "Day again to finish the day, then enable wagering.";

} // namespace core
