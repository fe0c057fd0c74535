#pragma once

#include <array>
#include <string>
#include <vector>

namespace writer {

// The pre-programmed region wagers of the writer's menu: a fixed region of the 8 x 10 board as the
// ticket's one way, at 5 a way. The ticket server plays the region's numbers from the wager type.
struct RegionWager {
    const char *caption;
    const char *wagerType;
    const char *rowName;
    const char *specialType; // also the letter shown on the region's numbers
    const char *ticketType;  // "" keeps the ticket's type; the parlay variants set theirs
    bool visible;            // the parlay variants are part of the menu but never shown
};

const std::array<RegionWager, 7> &regionWagers();

// The numbers of a region, ascending: "B" bottom (41-80), "T" top (1-40), "L" the five left
// columns, "R" the five right columns, "E" the 32 numbers of the edge.
std::vector<int> regionNumbers(const std::string &specialType);

} // namespace writer
