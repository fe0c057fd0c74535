// The console's day-end printing against a recording engine: which templates, in which order, with
// which parameters, printed when, kept under which PDF names.

#include "RecordingReportEngine.h"

#include <reports/ConsoleReportPrinting.h>

#include <testsupport/TestDatabase.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <spool/Spool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace {

using reports::ConsoleReportContext;
using reports::ConsoleReportPrinting;
using Lines = std::vector<std::string>;

// Noon keeps the date clear of clock changes, which happen at night, and -1 leaves it to mktime to
// find out whether daylight time applies. The tm fields count from 1900 and from month 0, so 1
// January 2026 is stored as year 126, month 0, day 1.
platform::TimePoint localTime(int year, int month, int day)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return platform::Clock::from_time_t(std::mktime(&local));
}

// Each test gets its own database, log and message list. The engines made by the factory all write
// to the one log, so a test reads the calls of a whole procedure in order, whichever engine object
// made them.
class ConsoleReportPrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder under the spool folder stands for an installed printer, so this makes
        // "Inkroller" available to the printer search.
        std::filesystem::create_directories(platform::spoolFolder() / "Inkroller");
        // Exactly one shift row for MAIN is what the shift reports need; its 3 comes back as
        // "parameter 2 3" in the shift summary.
        db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('MAIN', 3)");
    }
    // The replaced clock is global and the monthly test's source refers to that test's loop
    // variables, so it must be removed before another test asks for the time.
    void TearDown() override { platform::setNowSourceForTests({}); }

    // Both callbacks capture the fixture, so the returned object must not be used after the test
    // ends.
    ConsoleReportPrinting printing()
    {
        return ConsoleReportPrinting(
            [this] { return std::make_unique<reports::testing::RecordingReportEngine>(log); },
            [this](const std::string &text) { messages.push_back(text); });
    }

    ConsoleReportContext context(const std::string &inkrolling) const
    {
        // The values are positional: location, template folder, PDF folder, the log printing
        // switch ("Y" or "N"), date of record and day number. The last two end up in the PDF
        // names.
        return {"MAIN", "/r/", "/t/", inkrolling, "20261211", 4};
    }

    testsupport::TestDatabase db;
    std::shared_ptr<Lines> log = std::make_shared<Lines>();
    Lines messages;
};

TEST_F(ConsoleReportPrintingTest, EndOfDayPrintsWhenLogPrintingIsOnAndKeepsEveryCopy)
{
    printing().PrintEndOfDayReports(context("Y"));
    Lines expected;
    // The order of this list is part of the expectation, since the whole log is compared line by
    // line.
    for (const std::string report : {"SpotActionReport", "DrawerReportByOverallSatellite", "DrawerReportOverallByWriter",
                                     "ActiveKenoWriters", "Exceptions", "CrossPay"}) {
        expected.push_back("open /r/" + report + ".rpt");
        // These three reports get an option, set after opening and before the first parameter.
        if (report == "DrawerReportByOverallSatellite" || report == "DrawerReportOverallByWriter" || report == "Exceptions")
            expected.push_back("option 8 2");
        expected.push_back("parameter 1 MAIN type 12");
        // The name is the report, the date, a hyphen, the location and the day number, as in
        // /t/CrossPay20261211-MAIN4.pdf. The export file is set before printing, and the export
        // itself comes last.
        expected.push_back("export file /t/" + report + "20261211-MAIN4.pdf");
        expected.push_back("print Inkroller");
        expected.push_back("export");
    }
    EXPECT_EQ(*log, expected);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(platform::defaultPrinter(), "Inkroller");

    // Log printing off, and a console that has run no End of Day (a reprint in a fresh console).
    log->clear();
    ConsoleReportContext fresh = context("N");
    // With no date and day number 0 the name shrinks to SpotActionReport-MAIN0.pdf; the copy is
    // still kept, without an error.
    fresh.dateOfRecord.clear();
    fresh.transLogNum = 0;
    printing().PrintEndOfDayReports(fresh);
    // rfind with position 0 tests for a line that begins with "print", so the "export" lines are
    // not counted.
    EXPECT_EQ(std::count_if(log->begin(), log->end(), [](const auto &line) { return line.rfind("print", 0) == 0; }), 0);
    // The first report logs open, parameter, export file in that order and no option line, so the
    // file name is at index 2.
    EXPECT_EQ((*log)[2], "export file /t/SpotActionReport-MAIN0.pdf");
}

// Two locations ending their days on one date with one day number keep their own copies, also
// where one name runs into the other's number (A1's day 15 and A11's day 5 once shared A115).
TEST_F(ConsoleReportPrintingTest, TwoLocationsEndingADayKeepTheirOwnCopies)
{
    // In these cases the tilde appears where the location ends in a digit and is absent after a
    // letter. Without it, A1 with day 15, A11 with day 5 and A with day 115 would all end in A115.
    const struct {
        const char *location;
        long day;
        const char *copy;
    } cases[] = {
        {"A1", 15, "/t/SpotActionReport20261211-A1~15.pdf"},
        {"A11", 15, "/t/SpotActionReport20261211-A11~15.pdf"},
        {"A11", 5, "/t/SpotActionReport20261211-A11~5.pdf"},
        {"A", 115, "/t/SpotActionReport20261211-A115.pdf"},
    };
    // pdfName is static and works from the context alone, so no printing object is needed.
    for (const auto &c : cases)
        EXPECT_EQ(ConsoleReportPrinting::pdfName({c.location, "/r/", "/t/", "N", "20261211", c.day}, "SpotActionReport"),
                  c.copy);
}

TEST_F(ConsoleReportPrintingTest, ShiftReportsPrintOnlyWithLogPrintingAndNeverKeepACopy)
{
    // With log printing off nothing is even opened, unlike the end of day, where the PDF copies
    // are still made.
    printing().PrintShiftReports(context("N"));
    EXPECT_TRUE(log->empty());
    printing().PrintShiftReports(context("Y"));
    // No export lines are expected. The second report also receives the current shift number, the
    // 3 inserted by SetUp.
    EXPECT_EQ(*log, (Lines{"open /r/DrawerReportByOverallSatellite.rpt", "parameter 1 MAIN type 12", "print Inkroller",
                           "open /r/ShiftSummaryOverallBySatellite.rpt", "parameter 1 MAIN type 12",
                           "parameter 2 3 type 7", "print Inkroller"}));

    log->clear();
    // A second row makes the current shift ambiguous, and the delete further down leaves none.
    // Either way the user gets a message and not one report is opened, not even the first, which
    // takes no shift number.
    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('MAIN', 4)");
    printing().PrintShiftReports(context("Y"));
    db.exec("DELETE FROM keno_shift");
    printing().PrintShiftReports(context("Y"));
    EXPECT_EQ(messages, (Lines{"More than one shift record for this location", "No shift record for this location"}));
    EXPECT_TRUE(log->empty());
}

TEST_F(ConsoleReportPrintingTest, MonthlyReportsCoverThePreviousMonthOnTheFirstDay)
{
    // 1 January 2026 must give month 12 of 2025, so the year moves back together with the month; 2
    // January stays in January, and 1 March gives February of the same year.
    const struct {
        int month, day;
        const char *monthText, *yearText;
    } cases[] = {{1, 1, "12", "2025"}, {1, 2, "1", "2026"}, {3, 1, "2", "2026"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
        log->clear();
        // The source captures the loop variable by reference, so it is valid for this pass only
        // and is replaced at the start of the next one.
        platform::setNowSourceForTests([&] { return localTime(2026, c.month, c.day); });
        printing().PrintMonthlySummary(context("Y"));
        printing().PrintUnclaimedWins(context("N"));
        // The first call, with "Y", runs the monthly and then the yearly summary, both printed and
        // kept. The second, with "N", lacks just the print line. On 1 January the yearly summary
        // covers 2025 as well. The file names keep the context's 20261211, whatever the replaced
        // clock says.
        EXPECT_EQ(*log, (Lines{"open /r/MonthlySummary.rpt", "option 8 2", "parameter 1 MAIN type 12",
                               std::string("parameter 2 ") + c.monthText + " type 7",
                               std::string("parameter 3 ") + c.yearText + " type 7",
                               "export file /t/MonthlySummary20261211-MAIN4.pdf", "print Inkroller", "export",
                               "open /r/YearSummary.rpt", "option 8 2", "parameter 1 MAIN type 12",
                               std::string("parameter 2 ") + c.yearText + " type 7",
                               "export file /t/YearSummary20261211-MAIN4.pdf", "print Inkroller", "export",
                               "open /r/UnclaimedWinsDaily.rpt", "parameter 1 MAIN type 12",
                               std::string("parameter 2 ") + c.monthText + " type 7",
                               std::string("parameter 3 ") + c.yearText + " type 7",
                               "export file /t/UnclaimedWinsDaily20261211-MAIN4.pdf", "export"}));
    }
}

TEST_F(ConsoleReportPrintingTest, TheLogPrinterIsTheFirstWhoseNameBeginsWithInkroller)
{
    // Takes away the printer that SetUp created; remove deletes a folder only when it is empty.
    std::filesystem::remove(platform::spoolFolder() / "Inkroller");
    EXPECT_EQ(ConsoleReportPrinting::selectLogPrinter(), "Inkroller"); // none: the name as it stands
    // This name contains "Inkroller" but does not begin with it, so it must not be chosen over
    // "Inkroller-2".
    std::filesystem::create_directories(platform::spoolFolder() / "MyInkroller");
    std::filesystem::create_directories(platform::spoolFolder() / "Inkroller-2");
    EXPECT_EQ(ConsoleReportPrinting::selectLogPrinter(), "Inkroller-2");
    EXPECT_EQ(platform::defaultPrinter(), "Inkroller-2");
}

// A failing report ends the procedure with one message, the reports before it done.
TEST_F(ConsoleReportPrintingTest, AFailureIsShownOnceAndStopsTheRest)
{
    struct FailingOnThird : reports::testing::RecordingReportEngine {
        using RecordingReportEngine::RecordingReportEngine;
        // Counted per engine object. The third open is reached because one engine serves the whole
        // end of day; a new engine for each report would never get past 1.
        int opened = 0;
        void OpenReport(const std::string &path) override
        {
            if (++opened == 3)
                throw platform::ComError(53, "ReportEngine", "Report template X.rpt not found.");
            RecordingReportEngine::OpenReport(path);
        }
    };
    ConsoleReportPrinting failing([this] { return std::make_unique<FailingOnThird>(log); },
                                  [this](const std::string &text) { messages.push_back(text); });
    failing.PrintEndOfDayReports(context("Y"));
    // The text is a blank, the error number, a blank and the description; the error's source is
    // left out.
    EXPECT_EQ(messages, (Lines{" 53 Report template X.rpt not found."}));
    // Two exports show that the first two of the six reports were completed before the third
    // failed.
    EXPECT_EQ(std::count(log->begin(), log->end(), "export"), 2);

    // The shift reports say so too: the shift has ended, the manager must know they did not print.
    messages.clear();
    // The shift procedure opens two templates, too few to reach a third open on a new engine.
    failing.PrintShiftReports(context("Y"));
    EXPECT_TRUE(messages.empty()); // the engine fails on its third open only
    ConsoleReportPrinting missing(
        [this] {
            struct Missing : reports::testing::RecordingReportEngine {
                using RecordingReportEngine::RecordingReportEngine;
                // Throws before anything is recorded, so the very first report of the procedure
                // fails.
                void OpenReport(const std::string &) override
                {
                    throw platform::ComError(53, "ReportEngine", "Report template X.rpt not found.");
                }
            };
            return std::make_unique<Missing>(log);
        },
        [this](const std::string &text) { messages.push_back(text); });
    missing.PrintShiftReports(context("Y"));
    // Two reports were due but one message is expected: the first failure ends the procedure here
    // too.
    EXPECT_EQ(messages, (Lines{" 53 Report template X.rpt not found."}));
}

} // namespace
