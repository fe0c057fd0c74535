// The reports screen: each button's template, path and parameters, emptied after the run, and
// Spot Action's roll-up messages.

#include "RecordingReportEngine.h"

#include <reports/frmReports.h>

#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <testsupport/SiteTls.h>
#include <testsupport/TestDatabase.h>

#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <ui/MsgBox.h>

#include <QPushButton>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The form runs its reports on a recording engine, and the tests read what it was asked to do from
// the log they share with it. The globals outlive a test, so they are reset both before and after
// each one.
class frmReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::g_strGameLocation = "ABC";
        core::g_strLogId = "17";
        core::g_strTerminalLocation = "North Bar";
        core::g_strReportsPath = "/srv/reports/";
        // Done here and not in a constructor because log is declared after form and exists only
        // once all members are built.
        form.setReportEngine(std::make_unique<reports::testing::RecordingReportEngine>(log));
    }
    void TearDown() override { core::resetGlobals(); }

    testsupport::TestDatabase db;
    platform::ScriptedUi ui;
    reports::frmReports form;
    std::shared_ptr<Lines> log = std::make_shared<Lines>();
};

TEST_F(frmReportsTest, EachButtonRunsItsTemplateWithItsParametersThenEmptiesThem)
{
    const std::string location = "text 0 GameLocation;ABC;true";
    // One row a button, which is named by a pointer to member so that the loop can click it on the
    // form. An empty parameter means that its slot isn't set before the print: the ticket details
    // fill slot 1 and leave slot 0 alone.
    const struct {
        QPushButton *reports::frmReports::*button;
        const char *templateName;
        std::string parameter0, parameter1;
    } cases[] = {
        {&reports::frmReports::cmdDrawerReportByWriter, "DrawerReportByWriter.rpt", "text 0 LogId;17;true",
         "text 1 GameLocation;ABC;true"},
        {&reports::frmReports::cmdDrawerReportBySatellite, "DrawerReportBySatellite.rpt", location,
         "text 1 LocationName;North Bar;true"},
        {&reports::frmReports::cmdDrawerReportByWriterArchives, "DrawerReportByWriterArchives.rpt", "",
         "text 1 GameLocation;ABC;true"},
        {&reports::frmReports::cmdTicketDetails, "TicketDetails.rpt", "", "text 1 GameLocation;ABC;true"},
        {&reports::frmReports::cmdTransactionCodes, "TransactionTypes.rpt", "", ""},
        {&reports::frmReports::cmdBigWins, "BigWins.rpt", location, ""},
        {&reports::frmReports::cmdActiveKenoWriters, "ActiveKenoWriters.rpt", location, ""},
        {&reports::frmReports::cmdTransactionsByLogId, "ArchivedTransLogByLogId.rpt", location, ""},
        {&reports::frmReports::cmdUnclaimedWinners, "UnclaimedWinsDaily.rpt", location, ""},
    };
    // "P" takes the templates from g_strReportsPath, "D" from the development folder.
    for (const std::string environment : {"P", "D"}) {
        core::g_strEnvironment = environment;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.templateName) + " in " + environment);
            // All the cases share one log, so the calls of the last click must go before the next.
            log->clear();
            (form.*c.button)->click();
            // For BigWins in "P" the list becomes "open /srv/reports/BigWins.rpt", "text 0
            // GameLocation;ABC;true", "print ", "text 0 ", "text 1 ".
            Lines expected{"open " + (environment == "P" ? std::string("/srv/reports/") : reports::developmentReportsPath())
                           + c.templateName};
            for (const std::string &parameter : {c.parameter0, c.parameter1})
                if (!parameter.empty())
                    expected.push_back(parameter);
            // Both slots are emptied after each run, even those that were never set, so the next
            // report can't inherit a value.
            expected.insert(expected.end(), {"print ", "text 0 ", "text 1 "});
            EXPECT_EQ(*log, expected);
        }
    }
    EXPECT_TRUE(ui.boxes().empty());
    // The form is never shown, so isVisible would be false for every button; isVisibleTo tells
    // whether this one itself is hidden.
    EXPECT_FALSE(form.cmdSpotAction->isVisibleTo(&form));
}

TEST_F(frmReportsTest, SpotActionRebuildsTheRollUpAndRunsItsReportWhateverItAnswers)
{
    form.cmdSpotAction_Click(); // no sales: the roll-up answers -6
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Total Sales Not greater than zero."}));
    // The report is opened although the roll-up gave a message. No environment is set after the
    // reset, and the path is then the development one.
    EXPECT_EQ(log->front(), "open " + reports::developmentReportsPath() + "SpotActionReport.rpt");
}

// On a site with a server the roll-up Spot Action reads is rebuilt by the server the station names,
// for this station, its location and the writer logged on here, and its answer shown as before.
TEST_F(frmReportsTest, SpotActionHasTheStationsServerRollUpTheWagers)
{
    // Guards the list of calls, as the host may run admitCall on a thread other than the test's.
    std::mutex mutex;
    std::vector<std::string> asked;
    platform::ComponentHostOptions options;
    options.siteKey = "reports-key";
    testsupport::useSiteTls(options);
    // Writes each call down as its name followed by its arguments and returns without throwing,
    // which lets the call go ahead.
    options.admitCall = [&](const platform::PeerIdentity &, const std::string &progId, const std::string &member,
                            const platform::VariantList &args, const std::string &) {
        std::string call = progId + "." + member;
        for (const auto &arg : args)
            call += " " + arg.text();
        const std::lock_guard lock(mutex);
        asked.push_back(call);
    };
    platform::ComponentHost host(options);
    platform::ComponentSettings settings;
    // The station needs the same site key and matching TLS settings as the host it calls.
    settings.siteKey = options.siteKey;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    // start() returns the port the host listens on, so the address can be put together only once
    // it is running.
    core::g_strMTSServer = "127.0.0.1:" + std::to_string(host.start());
    core::g_strTerminalNum = "4";

    form.cmdSpotAction_Click(); // no sales: the roll-up answers -6
    // These settings hold for the whole process, so they are emptied before the checks and don't
    // reach later tests.
    platform::setComponentSettings({});
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Total Sales Not greater than zero."}));
    EXPECT_EQ(log->front(), "open " + reports::developmentReportsPath() + "SpotActionReport.rpt");
    const std::lock_guard lock(mutex);
    // Exactly one call, with the location ABC, the terminal 4 and the log id 17 in that order.
    EXPECT_EQ(asked, (std::vector<std::string>{"Keno.DailyWagers.BuildKeno_RolledUp_DailyWagers ABC 4 17"}));
}

TEST_F(frmReportsTest, AFailedRunIsShownAndLeavesNoParameterBehind)
{
    // Only the print fails; opening and setting parameters are still recorded by the base class.
    struct Failing : reports::testing::RecordingReportEngine {
        using RecordingReportEngine::RecordingReportEngine;
        void PrintOut(const std::string &) override { throw platform::ComError(482, "ReportEngine", "No printer."); }
    };
    form.setReportEngine(std::make_unique<Failing>(log));
    form.cmdDrawerReportBySatellite->click();
    // The box shows the error's number and description, but not its source.
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"482 No printer."}));
    // The emptying calls must be the last two in the log, so they also run when the print throws.
    EXPECT_EQ(Lines(log->end() - 2, log->end()), (Lines{"text 0 ", "text 1 "}));
}

TEST_F(frmReportsTest, NavigationShowsTheOtherScreens)
{
    std::vector<std::string> shown;
    // Both handlers hold a reference to the local list, so they are unregistered below before it
    // goes out of scope.
    core::registerForm("frmGameManager", [&] { shown.push_back("console"); });
    core::setWriterStationHandler([&] { shown.push_back("writer"); });
    form.cmdGameManager->click();
    form.cmdWriterStation->click();
    EXPECT_EQ(shown, (std::vector<std::string>{"console", "writer"}));
    core::clearFormsForTests();
    core::setWriterStationHandler({});
}

} // namespace
