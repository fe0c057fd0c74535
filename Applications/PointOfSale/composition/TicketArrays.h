#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace composition {

// One way row of the ticket: row i prices the ways of i + 1 spots.
struct GcaRow {
    double ways = 0;        // whole number
    double pricePerWay = 0; // currency units; 0 = the spot count is not played
    std::string wagerType;  // two-character code
    int manualPrice = 0;    // non-zero: set by hand or recalled, the engine keeps the price
    int manualType = 0;     // non-zero: chosen by hand or recalled, the engine keeps type and name
    std::string rowName;    // the wager type's description, shown on the row's wager-type button
    int reserved = 0;
};

// Groups of a ticket are labelled "A".."Z", "aa".."az", "ba".."bz", "ca", "cb" (80 labels).
inline constexpr int kMaxGroups = 80;
std::string GetGroupAssignment(int index); // "" outside 0..79
int GetGroupIndex(std::string_view label); // 0 for any text that is not a label

// The exploded combinations of a way ticket, one column per way: its spot count and its numbers,
// group after group in ascending group order. Stored flat because a large way ticket has tens of
// thousands of them.
class ExplodedCombinations {
public:
    void clear(int maxSpots);
    int count() const { return static_cast<int>(m_spots.size()); }
    int spots(int column) const { return m_spots[column]; }
    std::span<const std::uint8_t> numbers(int column) const
    {
        return {m_numbers.data() + std::size_t(column) * m_stride, std::size_t(m_spots[column])};
    }
    void reserve(std::size_t columns);
    // Numbers beyond the stride given to clear() are dropped: callers never pass them.
    void append(std::span<const std::uint8_t> numbers);

private:
    std::size_t m_stride = 0;
    std::vector<int> m_spots;
    std::vector<std::uint8_t> m_numbers;
};

// Splits as the stations and the ticket server always have: at most `limit` pieces (0 = no limit),
// the last piece keeping the rest of the text; an empty text gives no piece.
std::vector<std::string> splitLimited(std::string_view text, char separator, int limit = 0);

} // namespace composition
