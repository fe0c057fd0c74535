#pragma once

#include <core/data/ADOUtility.h>

#include <clock/Clock.h>
#include <component/Variant.h>

#include <cstdint>

namespace core {

// The moment the open game's sale ends, kept by the server on the game's row
// (keno_ball_draw.t_stamp_sale_end, milliseconds since the epoch on the site's clock) when the master
// station's console starts the game's clock. The ticket server refuses a sale past it by itself, so
// the sale stops on time even while the console is late to say so (a box open on it, a slow relay).
// Empty while no clock has started for the game: the console's own stop of sale then decides.

// Adds the column to a site database made before it was kept; nothing when it is there. Throws
// platform::ComError naming the statement its administrator runs when the account may not add it.
void ensureSaleEndColumn(ADOUtility &ado);

// The end stored for a clock of `seconds` started at `start`.
std::int64_t saleEndAfter(platform::TimePoint start, int seconds);

// Starts a game's clock of `seconds` now, in the server that keeps it: the end to store, by the
// site's clock, which this process also notes against its steady clock, so that its own judgement
// of that end counts the game's selling time whatever this machine's clock does meanwhile.
std::int64_t startSaleClock(int seconds);

// Whether a stored end has passed; a null or empty end never has. An end this process started
// passes when the game's selling time has run on the steady clock since; any other (a clock started
// by another server, or before this one's restart) when the site's clock reaches it.
bool saleEnded(const platform::Variant &end);

} // namespace core
