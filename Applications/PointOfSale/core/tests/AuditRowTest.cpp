/*
 * Writes audit rows to keno_trans_log and reads them back, then prints the first through a
 * recording object. The same row variable goes through both steps, so the time stamped on it at
 * the write is the one expected in print.
 */
#include <core/data/ADOUtility.h>
#include <core/rules/AuditRow.h>

#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <testsupport/TestDatabase.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Variant;
using platform::VariantList;

// Global because the registry creates the printer, so the test holds no RecordingPrinter to ask.
std::vector<VariantList> g_printed;

// Stands in for the log printing server: keeps each line's arguments.
class RecordingPrinter {
public:
    std::string PrintTrans(const std::string &code, const std::string &time, const std::string &logId,
                           const std::string &terminal, const std::string &location, const std::string &inkrolling,
                           const std::string &notes)
    {
        g_printed.push_back({code, time, logId, terminal, location, inkrolling, notes});
        return "";
    }
};

TEST(AuditRow, WritesOneBoundRowAndPrintsItWithTheSameMoment)
{
    testsupport::TestDatabase db;
    core::ADOUtility ado(core::Deliverable::drawhall);

    // The apostrophe would end a quoted SQL literal; reading it back unchanged shows the value was
    // bound.
    core::AuditRow row{"NP", "12", "3", "O'Hara's", "Pay table ST 4 spots", "", ""};
    ASSERT_TRUE(core::writeAuditRow(ado, row));
    // The write fills date and time in the caller's row, which printAuditRow later reads.
    EXPECT_EQ(row.date.size(), 10u);
    EXPECT_EQ(row.time.size(), 8u);
    const auto rows = db.query("SELECT TerminalNum, Trans_Type, GameLocation, logid, notes, T_stamp_date, "
                               "t_stamp_time FROM keno_trans_log");
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(vb::CStr(rows.field("TerminalNum")), "12");
    EXPECT_EQ(rows.field("Trans_Type").text(), "NP");
    EXPECT_EQ(rows.field("GameLocation").text(), "O'Hara's");
    EXPECT_EQ(vb::CStr(rows.field("logid")), "3");
    EXPECT_EQ(rows.field("notes").text(), "Pay table ST 4 spots");
    // Only the first ten characters count, so a time part after the date does not matter.
    EXPECT_EQ(vb::Trim(vb::CStr(rows.field("T_stamp_date"))).substr(0, 10), row.date);

    // A station or log id that is not a whole number is stored as no value, never as text.
    core::AuditRow odd{"UC", "0 or 1=1", "", "LOC", "", "", ""};
    ASSERT_TRUE(core::writeAuditRow(ado, odd));
    // The first row holds 12 and 3, so only the odd row can match.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_trans_log WHERE TerminalNum IS NULL AND logid IS NULL")
                  .integer(),
              1);

    g_printed.clear();
    platform::registerClass<RecordingPrinter>("Test.AuditPrinter", platform::TransactionAttribute::NotSupported)
        .member("PrintTrans", &RecordingPrinter::PrintTrans);
    const auto printer = platform::CreateObject("Test.AuditPrinter");
    core::printAuditRow(*printer, row, "Y", {row.notes});
    ASSERT_EQ(g_printed.size(), 1u);
    // The log id comes before the terminal here, the reverse of their order in AuditRow.
    EXPECT_EQ(g_printed[0], (VariantList{"NP", row.time, "3", "12", "O'Hara's", "Y", "Pay table ST 4 spots"}));
}

} // namespace
