/*
 * Turns group indexes into ticket labels and back, stores the exploded ways as flat columns of one
 * fixed stride, and cuts delimited ticket strings into pieces. clear() has to come before
 * reserve() and append(), because it sets the stride they both use.
 */
#include "TicketArrays.h"

namespace composition {

std::string GetGroupAssignment(int index)
{
    if (index < 0 || index >= kMaxGroups)
        return {};
    if (index < 26)
        return std::string(1, char('A' + index));
    // Index 26 gives "aa" and 51 "az"; the last index, 79, is 53 past 26, so 53 / 26 = 2 and 53 %
    // 26 = 1 give "cb".
    const int twoLetter = index - 26; // "aa" is the first
    return {char('a' + twoLetter / 26), char('a' + twoLetter % 26)};
}

int GetGroupIndex(std::string_view label)
{
    for (int index = 0; index < kMaxGroups; ++index) {
        if (GetGroupAssignment(index) == label)
            return index;
    }
    return 0;
}

void ExplodedCombinations::clear(int maxSpots)
{
    m_stride = std::size_t(maxSpots < 1 ? 1 : maxSpots);
    m_spots.clear();
    m_numbers.clear();
}

void ExplodedCombinations::reserve(std::size_t columns)
{
    m_spots.reserve(columns);
    m_numbers.reserve(columns * m_stride);
}

void ExplodedCombinations::append(std::span<const std::uint8_t> numbers)
{
    const std::size_t kept = std::min(numbers.size(), m_stride);
    m_spots.push_back(int(kept));
    m_numbers.insert(m_numbers.end(), numbers.begin(), numbers.begin() + kept);
    // Pads the column with zeros to a full stride, so that column c starts at c * stride.
    m_numbers.resize(m_spots.size() * m_stride, 0);
}

std::vector<std::string> splitLimited(std::string_view text, char separator, int limit)
{
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    std::size_t start = 0;
    while (true) {
        // With limit 2, "1;2;3" gives "1" and "2;3".
        if (limit > 0 && int(pieces.size()) == limit - 1) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

} // namespace composition
