#pragma once

#include "WagerTables.h"

#include <string>

namespace core {
class ADOUtility;
}

namespace composition {

// The location's active wager types (by description) and the pairs (wager type, spots played) its
// pay tables cover, as the writer station loads them at start. Region types are left out of the
// pairs: their ways are not chosen per spot count. Database faults raise ComError.
WagerTables PopulateWagerTables(core::ADOUtility &data, const std::string &gameLocation);

// How many active wager types the database holds (the wager-type picker warns when none).
int CountActiveWagerTypes(core::ADOUtility &data);

} // namespace composition
