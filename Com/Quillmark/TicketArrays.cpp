/*
 * Cuts a ticket's "?"-separated arrays into rows held in the object and prices a game from them.
 * splitText does the cutting for the three parsers, whose differing limits decide where a closing
 * "?" ends up. CalcGameCost reads the rows the last ParseGCArray left, so that parse has to come
 * first.
 */
#include "TicketArrays.h"

#include <component/ComError.h>
#include <vb/Conversions.h>

namespace quillmark {

std::vector<std::string> splitText(const std::string &text, char separator, long limit)
{
    std::vector<std::string> parts;
    // Empty text gives no pieces, not one empty piece.
    if (text.empty() || limit == 0)
        return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        // A limit of -1 never equals the count, so only the end of the text stops the cutting.
        if (at == std::string::npos || static_cast<long>(parts.size()) + 1 == limit) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

void TicketArrays::ParseGCArray(std::int16_t n, const std::string &gcArray)
{
    m_GCARows.assign(n < 0 ? 0 : static_cast<std::size_t>(n) + 1, GCARow{});
    m_intWaysCount = 0;
    m_intRowsRead = 0;
    if (n < 0)
        return;
    const std::vector<std::string> pieces = splitText(gcArray, '?', n);
    std::int32_t ways = 0;
    for (std::int16_t i = 0; i < n; ++i) {
        if (static_cast<std::size_t>(i) >= pieces.size())
            return;
        const std::vector<std::string> fields = splitText(pieces[static_cast<std::size_t>(i)], ';', 3);
        if (fields.size() < 3 || !vb::IsNumeric(fields[1]))
            return;
        GCARow &row = m_GCARows[static_cast<std::size_t>(i)];
        try {
            row.Ways = vb::CInt(vb::Val(fields[0]));
        } catch (const platform::ComError &) {
            return;
        }
        row.Price = vb::CDbl(platform::Variant(fields[1]));
        row.WagerType = fields[2].substr(0, 2);
        // A row priced 0 still counts as read but adds no ways.
        if (row.Price != 0) {
            ways += row.Ways;
            if (ways > 32767 || ways < -32768)
                return; // the old Integer sum overflowed here and kept what it had
            m_intWaysCount = static_cast<std::int16_t>(ways);
        }
        m_intRowsRead = static_cast<std::int16_t>(i + 1);
    }
    // Reached only when the loop runs to its end: rows of 3 and 2 ways give 4, while a stop after
    // the first leaves 3.
    m_intWaysCount = static_cast<std::int16_t>(ways - 1);
}

void TicketArrays::ParseEGArray(std::int16_t count, const std::string &egArray, std::int16_t maxNums)
{
    if (count < 0 || maxNums < 0)
        throw platform::ComError(9, "Quillmark", "Subscript out of range");
    if (count == 32767)
        throw platform::ComError(6, "Quillmark", "Overflow");
    // With a count of 2, "a?b?" gives "a", "b" and an empty piece; SplitTicketRows, whose limit is
    // the count itself, gives "a" and "b?".
    m_EGRows = splitText(egArray, '?', count + 1);
}

void TicketArrays::SplitTicketRows(std::int16_t count, const std::string &text, std::int16_t maxNums)
{
    if (count < 0 || maxNums < 0)
        throw platform::ComError(9, "Quillmark", "Subscript out of range");
    m_SplitRows = splitText(text, '?', count);
}

std::int64_t TicketArrays::CalcGameCost(std::int16_t n) const
{
    if (n < 0 || static_cast<std::size_t>(n) > m_GCARows.size())
        return 0;
    std::int64_t cents = 0;
    for (std::int16_t i = 0; i < n; ++i) {
        const GCARow &row = m_GCARows[static_cast<std::size_t>(i)];
        // Rows the parse never reached hold zeros and add nothing; 3 ways at 1.50 add 3 * 150 =
        // 450.
        cents += row.Ways * vb::ToCents(row.Price);
    }
    return cents;
}

} // namespace quillmark
