#pragma once

#include "TicketArrays.h"
#include "WayEngine.h"

#include <optional>
#include <string_view>
#include <vector>

namespace composition {

// What a ticket handed to a sale may hold, as the composition makes it: the ticket server reads a
// station's strings with these, so a station can sell only what its grid could have composed.

// The groups of an original-group string ("3;5;12;33;?1;7;?"): each row its count and that many
// numbers, every field followed by ";" and the row by "?". None unless every row is so, every
// group has 1 to maxNumsInGroup numbers from 1 to 80, no number stands in two places and there
// are at most kMaxGroups groups. An empty string is a ticket without groups.
std::optional<std::vector<Group>> ReadGroups(std::string_view ogArray, int maxNumsInGroup);

// The numbers of one row of an exploded-combination string ("3|5|12|33|", without the "?" that
// closes it): none unless the leading spot count is followed by exactly that many distinct
// numbers from 1 to 80, each closed by "|".
std::optional<std::vector<int>> ReadWay(std::string_view egRow);

// Every way a ticket of these groups may play: the lines of a ZIGBO card, else the combinations
// of ExplodeGroups under the location's limits. False for a card that is not five columns of
// five numbers, each from its column's range (IsCard).
bool PlayableWays(const std::vector<Group> &groups, bool card, const CompositionConfig &config,
                  ExplodedCombinations &out);

} // namespace composition
