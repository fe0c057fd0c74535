#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace composition {

// An active wager type of the location, as loaded when the writer station starts.
struct WagerType {
    std::string code;        // two characters
    std::string ticketType;  // "S" straight, "P"/"D" parlay, "L" lottery
    std::string specialType; // "", "N", "P" order matters, "B" "T" "L" "R" "E" regions, "G" card
    std::string description;
    double baseUOM = 0;      // price per way
    std::string progressive;
};

// A pair (wager type, spots played) that has a pay table.
struct WagerInfo {
    std::string code;
    int spots = 0;
    std::string description;
    std::string specialType;
};

struct WagerTables {
    std::vector<WagerType> types; // ordered by description
    std::vector<WagerInfo> info;  // ordered by wager type, then spots

    // First type whose trimmed code equals the trimmed code given; nullptr when none.
    const WagerType *findType(std::string_view code) const;
    // Description of the first type whose code equals the first two characters given; "" when none.
    std::string FindWagerTypeEntry(std::string_view code) const;
    bool hasPayTable(std::string_view code, int spots) const;
    bool hasPayTableForDescription(std::string_view description, int spots) const;
};

// Caption of a wager-type button: the code, a blank and the description in double quotes. The
// pickers read the code back as the first two characters.
std::string wagerButtonCaption(std::string_view code, std::string_view description);

} // namespace composition
