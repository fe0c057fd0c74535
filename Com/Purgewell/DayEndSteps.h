#pragma once

// What the day end's steps did for each day of a location, so that a step run again for the same
// business day (its answer lost to a killed host or console, the manager running the day end
// again) answers what it did then and does nothing twice: no second day number, no second day's
// file, no staged tickets emptied under the archive script that is carrying them.

#include <core/data/ADOUtility.h>

#include <cstdint>
#include <optional>
#include <string>

namespace purgewell::detail {

inline constexpr const char *kEndOfDayStep = "EndOfDay";
inline constexpr const char *kCleanTicketsStep = "V2_CleanTickets";
inline constexpr const char *kCleanTransStep = "CleanTrans";

// Whether the site database has the table (one that a day end makes on a database made before it).
bool tableExists(core::ADOUtility &ado, const std::string &table);

// The answer the step gave for the location's day, where it did its work for that day; nothing
// otherwise (also on a site database made before the day end kept its steps).
std::optional<std::string> stepDone(core::ADOUtility &ado, const std::string &location, std::int32_t day,
                                    const char *step);

// Records, in the step's own transaction, that it did its work for the day with this answer. The
// table is made on a site database made before it. Raises what the database refused.
void recordStepDone(core::ADOUtility &ado, const std::string &location, std::int32_t day, const char *step,
                    const std::string &answer);

// Records under the day's trans date of record the tickets the day's V2_CleanTickets staged for
// the site's archive script, so that the day's zip file can be made again with that day's own
// tickets after later day ends have refilled the staging. Nothing where V2_CleanTickets did not
// run for the day. The table is made on a site database made before it. Raises what the
// database refused.
void recordArchivedTickets(core::ADOUtility &ado, const std::string &location, std::int32_t day,
                           const std::string &dateOfRecord);

} // namespace purgewell::detail
