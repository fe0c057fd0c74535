#pragma once

#include <component/Recordset.h>
#include <component/Variant.h>

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace masterdata {

// The cells behind the pay-table editor's grid: 41 rows shown (one per spots caught, for up to 40
// spots), a 42nd kept empty, five cells a row (spots caught, payout, secondary payout, rollover
// value, last-ball bonus). The grid keeps no data of its own: it names rows by bookmarks (the row
// number as text, null before the first row and after the last) and asks here for every cell.
class PayTableGrid {
public:
    static constexpr int kRows = 42;
    static constexpr int kShownRows = 41;
    static constexpr int kColumns = 5;
    static constexpr long kNoRow = -9999;

    using Bookmark = std::optional<std::string>;

    static Bookmark BookmarkOfRow(long row);
    // The row offset rows from the bookmark; from null, a negative offset counts back from the end
    // and any other counts from before the first row. kNoRow outside the rows shown.
    static long RowOfBookmark(const Bookmark &bookmark, long offset);
    static Bookmark BookmarkAtOffset(const Bookmark &bookmark, long offset);
    platform::Variant StoredCellValue(const Bookmark &bookmark, int col) const;
    // The grid hands back an edited cell; anything outside the store is ignored.
    void CellWrite(const Bookmark &bookmark, int col, const platform::Variant &value);

    const platform::Variant &cell(int row, int col) const { return m_cells[std::size_t(row)][std::size_t(col)]; }

    // Every cell empty text.
    void clear();
    // The blank table of a spot count: rows 0 to spots with their catch and every amount 0.
    void fillBlank(int spots);
    // The rows of a found table in order; the number of rows loaded.
    int load(const platform::Recordset &rows);

    // One row of a Create or Modify walk.
    struct RowValues {
        std::string spotsSelected, payout, secondaryPayout, rolloverValue, lastBallBonus, progressive;
    };
    struct End {};   // the walk is over: past the spot count, or at a row without its catch
    struct Refusal { // a cell that is not a number; the grid takes the focus
        std::string message;
    };
    using Step = std::variant<End, Refusal, RowValues>;
    // Row r of the walk for the spot count (its text): every cell must read as a number; the
    // progressive share goes to the row whose catch equals the spot count as a number.
    Step walkRow(int row, const std::string &spotCount, bool progressive) const;
    // The rows of the table for this spot count, 0 to the spot count, that have their catch typed:
    // a row emptied between two others is left out, and the rows below it are kept.
    std::vector<int> filledRows(const std::string &spotCount) const;
    // The catches from none to the spot count (to the balls a game draws, when fewer: a region's 32
    // or 40 spots catch at most 20) that no row of the walk names. The pay calculation needs the
    // row of every catch a way can make, the ones that pay nothing included.
    std::vector<int> missingCatches(const std::string &spotCount, int ballsDrawn) const;

private:
    std::array<std::array<platform::Variant, kColumns>, kRows> m_cells{};
};

// The spot count of the editor's list text: the number at its start, 0 when there is none.
int spotCountOf(const std::string &text);

} // namespace masterdata
