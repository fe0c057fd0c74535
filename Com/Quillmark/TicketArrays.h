#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmark {

// One row of a ticket's GCA array: the ways of one spot count, the price of one way and its wager type.
struct GCARow {
    std::int16_t Ways = 0;
    double Price = 0;
    std::string WagerType;
};

// The ticket in hand as the sale reads it from the station's arrays. Parsing keeps the station's
// long-standing leniency: a malformed GCA row ends the parse quietly with the rows read so far, and
// the sale's consistency checks (ways against EG rows, a price for every way) then refuse it.
class TicketArrays {
public:
    // Rows 0..n, row i for spot count i + 1 (row n stays empty); m_intWaysCount is the ways of the
    // priced rows less one, the index of the last way.
    void ParseGCArray(std::int16_t n, const std::string &gcArray);
    // The exploded rows, count + 1 of them for a well-formed array, the last keeping the closing "?".
    // Raises 9 for a negative count or maxNums and 6 for a count of 32767.
    void ParseEGArray(std::int16_t count, const std::string &egArray, std::int16_t maxNums);
    void SplitTicketRows(std::int16_t count, const std::string &text, std::int16_t maxNums);
    // The cost of one game in cents: the ways times the price of rows 0..n-1; 0 when n reaches past
    // the rows.
    std::int64_t CalcGameCost(std::int16_t n) const;

    std::vector<GCARow> m_GCARows;
    std::vector<std::string> m_SplitRows;
    std::vector<std::string> m_EGRows;
    std::int16_t m_intWaysCount = 0;
    std::int16_t m_intRowsRead = 0; // rows ParseGCArray read whole before it stopped
};

// VB's Split: at most limit pieces, the last keeping the rest; -1 for every piece.
std::vector<std::string> splitText(const std::string &text, char separator, long limit);

} // namespace quillmark
