/*
 * Drives the pay-table grid without a window: bookmarks are turned into rows and back, cells are
 * written as text, and rows are walked as a save would read them. A walk step yields the row's
 * values, an end mark or a refusal with a message, and the tests tell these apart by the variant's
 * type.
 */
#include <masterdata/PayTableGrid.h>

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using masterdata::PayTableGrid;

TEST(PayTableGrid, BookmarksEndAtBothEndsOfTheGrid)
{
    // Rows run from 0 to 40. A null bookmark stands just outside them: offset 1 reaches row 0, 41
    // reaches row 40, 42 falls off, and -1 enters from the far end at row 40. -9999 means no such
    // row.
    const struct {
        PayTableGrid::Bookmark bookmark;
        long offset, row;
    } cases[] = {
        {std::nullopt, 1, 0},   {std::nullopt, -1, 40},   {std::nullopt, 41, 40}, {std::nullopt, 42, -9999},
        {"0", 0, 0},            {"0", -1, -9999},         {"40", 0, 40},          {"40", 1, -9999},
        {"39", 1, 40},          {"41", 0, -9999},         {"x", 0, -9999},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bookmark.value_or("null") + " " + std::to_string(c.offset));
        EXPECT_EQ(PayTableGrid::RowOfBookmark(c.bookmark, c.offset), c.row);
        EXPECT_EQ(PayTableGrid::BookmarkAtOffset(c.bookmark, c.offset),
                  c.row < 0 ? PayTableGrid::Bookmark() : PayTableGrid::Bookmark(std::to_string(c.row)));
    }
    PayTableGrid grid;
    // Filling for 40 spots makes 41 rows, since catching none counts as a row, with the catch in
    // column 0. An unknown row, a column past the last or a null bookmark reads as null.
    grid.fillBlank(40);
    EXPECT_EQ(grid.StoredCellValue("40", 0), platform::Variant(40));
    EXPECT_TRUE(grid.StoredCellValue("41", 0).isNull());
    EXPECT_TRUE(grid.StoredCellValue("3", 5).isNull());
    EXPECT_TRUE(grid.StoredCellValue(std::nullopt, 0).isNull());
}

TEST(PayTableGrid, WalkStopsPastTheSpotCountOrAtAnEmptyCatch)
{
    PayTableGrid grid;
    grid.fillBlank(8);
    grid.CellWrite("9", 0, "9");   // typed past the spot count: never read
    grid.CellWrite("9", 1, "x");
    grid.CellWrite("2", 1, "7.5");
    int rows = 0;
    while (std::holds_alternative<PayTableGrid::RowValues>(grid.walkRow(rows, "8", false)))
        ++rows;
    // Eight spots give rows 0 to 8. The loop would also stop at a refusal, so the count of 9 shows
    // that each of them was readable.
    EXPECT_EQ(rows, 9);
    const auto row2 = std::get<PayTableGrid::RowValues>(grid.walkRow(2, "8", false));
    EXPECT_EQ(row2.spotsSelected, "2");
    EXPECT_EQ(row2.payout, "7.5");
    EXPECT_EQ(row2.secondaryPayout, "0");

    grid.CellWrite("3", 0, "");
    EXPECT_TRUE(std::holds_alternative<PayTableGrid::End>(grid.walkRow(3, "8", false)));

    const struct {
        int column;
        const char *message;
    } refusals[] = {{0, "Spots Selected must be numeric."},     {1, "The Payout must be numeric."},
                    {2, "The Secondary Payout must be numeric."}, {3, "The Rollover Value must be numeric."},
                    {4, "The Last Ball Bonus must be numeric."}};
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.column);
        PayTableGrid typed;
        // A new grid per case leaves one bad cell in it, so the message can come from that column
        // alone.
        typed.fillBlank(2);
        typed.CellWrite("1", r.column, "$1.00");
        EXPECT_EQ(std::get<PayTableGrid::Refusal>(typed.walkRow(1, "2", false)).message, r.message);
    }
}

TEST(PayTableGrid, ShareGoesToTheRowCatchingEverySpot)
{
    PayTableGrid grid;
    grid.fillBlank(8);
    // Typed as "08" to show that the catch is compared with the spot count as a number, not as
    // text.
    grid.CellWrite("8", 0, "08");
    for (int row = 0; row <= 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(std::get<PayTableGrid::RowValues>(grid.walkRow(row, "8", true)).progressive,
                  row == 8 ? "100" : "0");
        EXPECT_EQ(std::get<PayTableGrid::RowValues>(grid.walkRow(row, "8", false)).progressive, "0");
    }
    EXPECT_EQ(masterdata::spotCountOf(" 12 "), 12);
    // A text that is no number counts as 0 spots instead of raising an error.
    EXPECT_EQ(masterdata::spotCountOf("x"), 0);
}

} // namespace
