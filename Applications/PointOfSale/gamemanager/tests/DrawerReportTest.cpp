/*
 * Runs the drawer report dialog and its date dialog against a scripted console and checks both
 * what they show and what reaches the label printer. Input travels through globals: the tests fill
 * the report lines, the archive date, the by-writer flag and the printer parameter, then open the
 * form, whose labels are read while it is still up. Printed jobs are compared whole with golden
 * files, or searched for single label commands. Since the globals outlive a test, the fixture
 * resets the report's own ones before and after each.
 */
#include "ConsoleFixture.h"

#include <frmDrawerReport.h>
#include <frmDrawerReportDate.h>

#include <core/rules/DrawerLines.h>
#include <core/screens/WriterGlobals.h>

#include <QCalendarWidget>

namespace {

using gamemanager::frmDrawerReport;

class DrawerReport : public ConsoleFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the globals below change only
        // while it stands.
        ConsoleFixture::SetUp();
        core::g_strTerminalLocation = "Main Floor";
        core::g_strLogId = "7";
        // An empty date stands for today's report; an ISO date such as 2026-03-10 turns it into an
        // archived one.
        core::g_strDrawerReportDate.clear();
        core::g_fDrawerReportByWriter = 0;
        core::g_drawerReportLines.clear();
    }
    void TearDown() override
    {
        core::g_strDrawerReportDate.clear();
        core::g_fDrawerReportByWriter = 0;
        core::g_drawerReportLines.clear();
        ConsoleFixture::TearDown();
    }

    // Opens the report as the writer station does and presses Print once, then OK.
    std::vector<std::string> shownAndPrinted()
    {
        std::vector<std::string> rows;
        // The callback runs while ShowForm has the dialog open, so capturing the local rows by
        // reference holds. The labels are read here because the form belongs to ShowForm.
        onDialog = [&rows](QDialog &dialog) {
            auto &report = dynamic_cast<frmDrawerReport &>(dialog);
            for (QLabel *label : report.lblDrawerReport)
                if (!label->isHidden())
                    rows.push_back(label->text().toStdString());
            // Print comes before OK, as OK ends the dialog.
            report.cmdPrint->click();
            report.cmdOK->click();
            return dialog.result();
        };
        EXPECT_TRUE(core::ShowForm("frmDrawerReport"));
        return rows;
    }

    // Amounts are in cents, so 10000 shows as $100.00. The twelve codes make thirteen printed
    // rows, because the report also derives totals.
    static std::vector<core::DrawerLine> everyLine()
    {
        return core::drawerLines({{"CT", 10000}, {"RT", 2000}, {"PT", -1000}, {"LP", -2000}, {"HP", -4000},
                                  {"VT", -500}, {"HV", -600}, {"QR", -700}, {"CO", -800}, {"CH", 900},
                                  {"FI", 1000}, {"FO", -1100}});
    }
};

TEST_F(DrawerReport, TodaysTerminalReportShowsItsRowsAndPrintsThemInOrder)
{
    // 1000 - 200 = 800 cents, hence $8.00 for both Cash and Net Handle; the negative amount is
    // shown in parentheses.
    core::g_drawerReportLines = core::drawerLines({{"CT", 1000}, {"VT", -200}});
    core::g_strPrinterParameter = "E";
    EXPECT_EQ(shownAndPrinted(), (std::vector<std::string>{"Write", "$10.00", "Void", "($2.00)", "Cash", "$8.00",
                                                           "Net Handle", "$8.00"}));
    // An assertion that stops the test, since the next line indexes the first job.
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0], golden("drawer-today.epl2"));
    EXPECT_TRUE(script.texts().empty());
}

// One print case. The name becomes part of the test's name, so it must be unique and hold only
// letters and digits.
struct Printout {
    const char *name;
    const char *printerParameter;
    bool archived;
    int byWriter;
    const char *golden;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Printout's namespace;
// without it a failure would list the struct's raw bytes.
void PrintTo(const Printout &c, std::ostream *os)
{
    *os << c.name;
}

class DrawerReportPrintouts : public DrawerReport, public ::testing::WithParamInterface<Printout> {};

// Today's report of the terminal with four rows; an archived one of the writer with all thirteen.
TEST_P(DrawerReportPrintouts, MatchTheLabelLanguage)
{
    const Printout &p = GetParam();
    core::g_strPrinterParameter = p.printerParameter;
    core::g_fDrawerReportByWriter = p.byWriter;
    if (p.archived) {
        core::g_strDrawerReportDate = "2026-03-10";
        core::g_drawerReportLines = everyLine();
    } else {
        core::g_drawerReportLines = core::drawerLines({{"CT", 1000}, {"VT", -200}});
    }
    // Called for the print job alone; the rows it returns are not looked at here.
    shownAndPrinted();
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0], golden(p.golden));
}

// Only an upper-case "E" selects EPL2. The empty parameter and "e" share the golden file of "D",
// which pins DPL as the fallback. The two archived cases cover both values of the by-writer flag.
INSTANTIATE_TEST_SUITE_P(Jobs, DrawerReportPrintouts,
                         ::testing::Values(Printout{"TodayDpl", "D", false, 0, "drawer-today.dpl"},
                                           Printout{"TodayEmptyParameterIsDpl", "", false, 0, "drawer-today.dpl"},
                                           Printout{"TodayLowerCaseEIsDpl", "e", false, 0, "drawer-today.dpl"},
                                           Printout{"ArchivedEpl2", "E", true, 0, "drawer-archived.epl2"},
                                           Printout{"ArchivedDpl", "D", true, 1, "drawer-archived.dpl"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DrawerReport, OneWritersReportNamesTheLogIdAndEveryLineFindsAPair)
{
    core::g_drawerReportLines = everyLine();
    core::g_fDrawerReportByWriter = 1;
    core::g_strPrinterParameter = "E";
    // Thirteen rows with a caption and an amount each give 26 visible labels.
    EXPECT_EQ(shownAndPrinted().size(), 26u);
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_NE(printed()[0].find("\"Log Id = 7\""), std::string::npos);
    // The four tabs of a row as the printer shows them: blanks to the stops of eight columns.
    EXPECT_NE(printed()[0].find("A10,1600,0,4,1,1,N,\"Net Handle                              $102.00\""),
              std::string::npos);
    // "Net Handle" ends at column 10 and four tabs lead to 16, 24, 32 and 40, so 30 blanks replace
    // them and no tab character may remain.
    EXPECT_EQ(printed()[0].find('\t'), std::string::npos);
}

TEST_F(DrawerReport, AMissingPrinterIsReportedInBothLanguagesAndTheDialogStays)
{
    removeTicketPrinter();
    core::g_drawerReportLines = core::drawerLines({{"CT", 1000}});
    for (const char *parameter : {"E", "D"}) {
        SCOPED_TRACE(parameter);
        // Cleared on each pass, so that exactly one box is counted per printer language.
        script.clear();
        core::g_strPrinterParameter = parameter;
        frmDrawerReport report;
        report.Fill(core::g_drawerReportLines);
        report.cmdPrint->click();
        ASSERT_EQ(script.texts().size(), 1u);
        const std::string procedure = parameter == std::string("E") ? "EltronPrint" : "DataMaxPrint";
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix check.
        EXPECT_EQ(script.texts()[0].rfind(" 5 " + procedure + ": Error in sPrintLabel", 0), 0u) << script.texts()[0];
        // Neither OK nor a close has run, so the result still has its initial 0.
        EXPECT_EQ(report.result(), 0);
    }
}

TEST_F(DrawerReport, TheDateDialogOpensOnTodayAndKeepsThePickedDayAsIsoText)
{
    // A marker that is no date shows whether closing the dialog without a pick writes to the
    // global.
    core::g_strDrawerReportDate = "unchanged";
    onDialog = [](QDialog &dialog) {
        auto &picker = dynamic_cast<gamemanager::frmDrawerReportDate &>(dialog);
        EXPECT_EQ(picker.Calendar1->selectedDate(), QDate(2026, 3, 14));
        return 0; // closed without a pick
    };
    core::ShowForm("frmDrawerReportDate");
    EXPECT_EQ(core::g_strDrawerReportDate, "unchanged");

    onDialog = [](QDialog &dialog) {
        auto &picker = dynamic_cast<gamemanager::frmDrawerReportDate &>(dialog);
        picker.Calendar1->setSelectedDate(QDate(2026, 2, 28));
        // Selecting a date in code is not a click, so the handler that stores the day is called
        // directly.
        picker.Calendar1_Click();
        return dialog.result();
    };
    core::ShowForm("frmDrawerReportDate");
    EXPECT_EQ(core::g_strDrawerReportDate, "2026-02-28");
}

} // namespace
