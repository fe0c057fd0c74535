/*
 * Keeps the cells of one pay table and serves them by bookmark to the grid and by row number to
 * the code that loads and checks them. Cell access by bookmark goes through RowOfBookmark, whose
 * kNoRow turns a read into an empty value and a write into nothing. The cells are filled by
 * fillBlank or load, changed by CellWrite and read back by walkRow, which tests one row and
 * converts it to text. filledRows chooses the rows that have a catch, and missingCatches walks
 * those to find the catches not covered.
 */
#include "PayTableGrid.h"

#include <core/data/StrictNumber.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace masterdata {

namespace {

// A cell as the store receives it: its value, never the grid's display text ("$1.00").
std::string cellText(const platform::Variant &value)
{
    return vb::Trim(vb::CStr(value));
}

// A numeric 0 is not empty, which keeps the row for zero spots caught in the table.
bool isEmpty(const platform::Variant &value)
{
    return value.isNull() || (value.type() == platform::Variant::Type::Text && value.text().empty());
}

} // namespace

PayTableGrid::Bookmark PayTableGrid::BookmarkOfRow(long row)
{
    return std::to_string(row);
}

long PayTableGrid::RowOfBookmark(const Bookmark &bookmark, long offset)
{
    long row = 0;
    if (!bookmark) {
        // From null, offset -1 gives 41 - 1 = 40, the last shown row, and offset 1 gives row 0.
        // Offset 0 gives -1, which the range test below turns into kNoRow.
        row = offset < 0 ? kShownRows + offset : offset - 1;
    } else {
        const auto value = core::strictNumber(*bookmark);
        if (!value)
            return kNoRow;
        row = long(std::floor(vb::CDbl(*value))) + offset;
    }
    return row >= 0 && row < kShownRows ? row : kNoRow;
}

PayTableGrid::Bookmark PayTableGrid::BookmarkAtOffset(const Bookmark &bookmark, long offset)
{
    const long row = RowOfBookmark(bookmark, offset);
    if (row == kNoRow)
        return std::nullopt;
    return BookmarkOfRow(row);
}

platform::Variant PayTableGrid::StoredCellValue(const Bookmark &bookmark, int col) const
{
    const long row = RowOfBookmark(bookmark, 0);
    if (row == kNoRow || col < 0 || col >= kColumns)
        return {};
    return cell(int(row), col);
}

void PayTableGrid::CellWrite(const Bookmark &bookmark, int col, const platform::Variant &value)
{
    const long row = RowOfBookmark(bookmark, 0);
    if (row == kNoRow || col < 0 || col >= kColumns)
        return;
    m_cells[std::size_t(row)][std::size_t(col)] = value;
}

void PayTableGrid::clear()
{
    for (auto &row : m_cells)
        row.fill(platform::Variant(std::string()));
}

void PayTableGrid::fillBlank(int spots)
{
    clear();
    // A count of 10 fills 11 rows, 0 to 10; a count above 40 stops at the last shown row.
    for (int r = 0; r <= spots && r < kShownRows; ++r) {
        m_cells[std::size_t(r)][0] = r;
        for (int c = 1; c < kColumns; ++c)
            m_cells[std::size_t(r)][std::size_t(c)] = 0;
    }
}

int PayTableGrid::load(const platform::Recordset &rows)
{
    clear();
    int r = 0;
    const int columns[kColumns] = {rows.columnIndex("NumOfSpotsPosted"), rows.columnIndex("PayoutPerUOM"),
                                   rows.columnIndex("PayoutPerUOMSecondary"), rows.columnIndex("RolloverValue"),
                                   rows.columnIndex("LastBallBonus")};
    for (const auto &row : rows.rows()) {
        if (r >= kShownRows)
            break;
        // A column the recordset lacks has a negative index, which must not be used on the row;
        // its cell gets a default Variant instead.
        for (int c = 0; c < kColumns; ++c)
            m_cells[std::size_t(r)][std::size_t(c)] = columns[c] < 0 ? platform::Variant() : row[std::size_t(columns[c])];
        ++r;
    }
    return r;
}

PayTableGrid::Step PayTableGrid::walkRow(int row, const std::string &spotCount, bool progressive) const
{
    const int spots = spotCountOf(spotCount);
    if (row > spots || row >= kShownRows || isEmpty(cell(row, 0)))
        return End{};
    static const char *const messages[kColumns] = {
        "Spots Selected must be numeric.", "The Payout must be numeric.", "The Secondary Payout must be numeric.",
        "The Rollover Value must be numeric.", "The Last Ball Bonus must be numeric."};
    std::array<std::string, kColumns> texts;
    for (int c = 0; c < kColumns; ++c) {
        texts[std::size_t(c)] = cellText(cell(row, c));
        if (!core::strictNumber(texts[std::size_t(c)]))
            return Refusal{messages[c]};
    }
    // Safe to dereference, as the loop has already refused a catch that is not a number. The catch
    // and the spot count are compared as numbers, so their texts may differ.
    const auto caught = core::strictNumber(texts[0]);
    const auto count = core::strictNumber(spotCount);
    const bool topRow = count && vb::CDbl(*caught) == vb::CDbl(*count);
    return RowValues{texts[0], texts[1], texts[2], texts[3], texts[4], progressive && topRow ? "100" : "0"};
}

std::vector<int> PayTableGrid::filledRows(const std::string &spotCount) const
{
    std::vector<int> rows;
    const int last = std::min(spotCountOf(spotCount), kShownRows - 1);
    for (int row = 0; row <= last; ++row)
        if (!isEmpty(cell(row, 0)))
            rows.push_back(row);
    return rows;
}

std::vector<int> PayTableGrid::missingCatches(const std::string &spotCount, int ballsDrawn) const
{
    const int mostCaught = std::min(spotCountOf(spotCount), ballsDrawn);
    // One flag for each catch from 0 to mostCaught; the max keeps the size from going below 0 when
    // ballsDrawn is negative.
    std::vector<bool> named(std::size_t(std::max(mostCaught, -1) + 1), false);
    // A catch typed below an emptied row is there: only the empty row's own catch is missing.
    for (const int row : filledRows(spotCount)) {
        const auto step = walkRow(row, spotCount, false);
        const auto *values = std::get_if<RowValues>(&step);
        // A row with a cell that is not a number names no catch, so its catch is reported missing
        // unless another row has it.
        if (!values)
            continue;
        const double caught = vb::CDbl(platform::Variant(values->spotsSelected));
        // The range is tested before the value becomes an index, and the floor test drops a
        // fraction such as 2.5.
        if (caught >= 0 && caught <= mostCaught && std::floor(caught) == caught)
            named[std::size_t(caught)] = true;
    }
    std::vector<int> missing;
    for (int caught = 0; caught <= mostCaught; ++caught)
        if (!named[std::size_t(caught)])
            missing.push_back(caught);
    return missing;
}

int spotCountOf(const std::string &text)
{
    const std::string trimmed = vb::Trim(text);
    std::size_t digits = 0;
    // Stopping at four digits keeps std::stoi in range: "10 spots" gives 10 and "12345" gives
    // 1234. The cast matters because std::isdigit is undefined for negative char values.
    while (digits < trimmed.size() && digits < 4 && std::isdigit(static_cast<unsigned char>(trimmed[digits])))
        ++digits;
    return digits == 0 ? 0 : std::stoi(trimmed.substr(0, digits));
}

} // namespace masterdata
