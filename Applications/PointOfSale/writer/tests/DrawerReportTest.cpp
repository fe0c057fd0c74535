/*
 * Checks how drawer reports are built from transaction rows: each test inserts rows through the
 * fixture's helpers, asks for a live or archived report and compares its name and cents pairs.
 * Amounts go in as currency units and come back as whole cents. Line order is part of what is
 * compared, with Cash and Net Handle last.
 */
#include <writer/DrawerReport.h>

#include <core/data/ADOUtility.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<std::string, std::int64_t>>;

// Dereferences the optional unchecked, so it must be given a report that exists; the no-row cases
// test the optional itself instead.
Lines linesOf(const std::optional<std::vector<core::DrawerLine>> &report)
{
    Lines lines;
    for (const core::DrawerLine &line : *report)
        lines.emplace_back(line.name, line.cents);
    return lines;
}

// Writer 12 at terminals 3 and 4 of "MAIN"; other writers, terminals and locations beside them.
class DrawerReportTest : public testing::Test {
protected:
    void log(int terminal, int logId, const char *code, double amount, const char *location = "MAIN")
    {
        // The values bind by position, so their order follows the column list, not this helper's
        // parameters.
        db.exec("insert into keno_trans_log (TerminalNum, Trans_Type, GameLocation, amount, logid) values (?, ?, ?, ?, ?)",
                {terminal, code, location, amount, logId});
    }
    void archive(int terminal, int logId, const char *code, double amount, const char *date)
    {
        db.exec("insert into keno_archived_trans (TerminalNum, Trans_Type, GameLocation, amount, logid, "
                "trans_date_of_record) values (?, ?, 'MAIN', ?, ?, ?)",
                {terminal, code, amount, logId, date});
    }

    // Declared before data, so the database is constructed first and outlives it.
    testsupport::TestDatabase db;
    core::ADOUtility data;
};

TEST_F(DrawerReportTest, AWriteAndAVoidGiveFourRows)
{
    log(3, 12, "CT", 50);
    log(3, 12, "VT", -5);
    log(3, 12, "LI", 0);
    // The trailing blank in the location must still match rows stored as MAIN.
    const auto report = writer::liveDrawerReport(data, "MAIN ", true, "12", "3");
    EXPECT_EQ(linesOf(report), (Lines{{"Write", 5000}, {"Void", -500}, {"Cash", 4500}, {"Net Handle", 4500}}));
}

// The writer's report covers the writer at every terminal; the terminal's covers every writer there.
TEST_F(DrawerReportTest, ByWriterOrByTerminal)
{
    log(3, 12, "CT", 10);
    log(4, 12, "CT", 20);
    log(3, 13, "CT", 40);
    log(3, 12, "CT", 80, "WEST");
    log(3, 12, "PT", -100);
    log(4, 12, "LP", -20);
    // Write is 10 + 20 and Paid is PT -100 plus LP -20, giving -12000 cents. Paid lowers Cash but
    // leaves Net Handle at 3000.
    EXPECT_EQ(linesOf(writer::liveDrawerReport(data, "MAIN", true, "12", "3")),
              (Lines{{"Write", 3000}, {"Paid", -12000}, {"Cash", -9000}, {"Net Handle", 3000}}));
    EXPECT_EQ(linesOf(writer::liveDrawerReport(data, "MAIN", false, "12", "3")),
              (Lines{{"Write", 5000}, {"Paid", -10000}, {"Cash", -5000}, {"Net Handle", 5000}}));
}

// Rows that are no drawer code still make a report; a code summing to 0 gives no line.
TEST_F(DrawerReportTest, OnlyLogOnRowsOrSumsOfZeroLeaveCashAndNetHandle)
{
    log(3, 12, "LI", 0);
    log(3, 12, "CT", 5);
    log(3, 12, "CT", -5);
    EXPECT_EQ(linesOf(writer::liveDrawerReport(data, "MAIN", true, "12", "3")),
              (Lines{{"Cash", 0}, {"Net Handle", 0}}));
    // A writer with no rows at all gets no report, unlike writer 12, whose rows merely sum to
    // zero.
    EXPECT_FALSE(writer::liveDrawerReport(data, "MAIN", true, "99", "3"));
    EXPECT_EQ(writer::drawerReportNoRowMessage("99"), "DrawerReport: Could not find Drawer report info   for writer 99.");
}

TEST_F(DrawerReportTest, EveryLineAtOnceMakesThirteenRows)
{
    // LP is left out because it shares the Paid line with PT; these eleven codes each yield a line
    // of their own.
    const char *codes[] = {"CT", "RT", "PT", "HP", "VT", "HV", "QR", "CO", "CH", "FI", "FO"};
    for (const char *code : codes)
        log(3, 12, code, 1.25);
    const auto report = writer::liveDrawerReport(data, "MAIN", true, "12", "3");
    ASSERT_EQ(report->size(), 13u);
    // Cash, at index 11, adds up all eleven lines (1375 cents), while Net Handle takes in just
    // five (625).
    EXPECT_EQ(report->at(11).cents, 11 * 125);
    EXPECT_EQ(report->at(12).cents, 5 * 125);
}

// The archive is always the writer's, for one business day, over every terminal.
TEST_F(DrawerReportTest, ArchivedDaySumsBothTerminals)
{
    archive(3, 12, "CT", 123456789.12, "2026-12-11");
    archive(4, 12, "CT", 10, "2026-12-11");
    archive(4, 12, "CT", 99, "2026-12-10");
    archive(4, 13, "CT", 99, "2026-12-11");
    // 123456789.12 + 10 is 12345679912 cents, more than 32 bits can hold, so sums need 64-bit
    // cents.
    EXPECT_EQ(linesOf(writer::archivedDrawerReport(data, "MAIN", "12", "2026-12-11")),
              (Lines{{"Write", 12345679912}, {"Cash", 12345679912}, {"Net Handle", 12345679912}}));
    EXPECT_FALSE(writer::archivedDrawerReport(data, "MAIN", "12", ""));
}

TEST_F(DrawerReportTest, AListedCodeSummingToNullIsAnError)
{
    // The amount is omitted, so the sum is null rather than 0 and must raise an error instead of
    // dropping the line.
    db.exec("insert into keno_trans_log (TerminalNum, Trans_Type, GameLocation, logid) values (3, 'CT', 'MAIN', 12)");
    try {
        writer::liveDrawerReport(data, "MAIN", true, "12", "3");
        FAIL() << "no error";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), 94);
    }
}

} // namespace
