#pragma once

#include "TicketArrays.h"
#include "WayEngine.h"

#include <vector>

namespace composition {

// A ZIGBO card is five groups, one per card column of five numbers (top to bottom); the third
// number of the middle column is the free centre square, drawn and kept but in no pattern.
inline constexpr int kCardColumns = 5;
inline constexpr int kCardRows = 5;
inline constexpr int kCardPatterns = 14;
// Card column c holds numbers from kCardColumnBase[c] to kCardColumnBase[c] + kCardColumnWidth[c] - 1:
// 1-15, 16-30, 31-45, 46-60 and 61-80.
inline constexpr int kCardColumnWidth[kCardColumns] = {15, 15, 15, 15, 20};
inline constexpr int kCardColumnBase[kCardColumns] = {1, 16, 31, 46, 61};

// Whether the groups are a card: five columns of five numbers, each number from its column's range.
bool IsCard(const std::vector<Group> &groups);

// The 14 patterns the card is played on (columns, rows, corners, diagonals), as its ways.
void BuildCardLines(const std::vector<Group> &card, ExplodedCombinations &out);

// The card's way rows: 5 four-spot ways at .10, 8 five-spot ways at .05, 1 eight-spot way at .10,
// all of wager type "BI" and named "ZIGBO": 1.00 a game. Needs at least 8 way rows.
void BuildCardGCA(std::vector<GcaRow> &rows, int maxNumsInGroup);

} // namespace composition
