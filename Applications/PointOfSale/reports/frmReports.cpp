/*
 * Builds a screen of push buttons and turns each report button's click into one print run. A click
 * handler names a template and which station values go into parameter slots 0 and 1; runReport
 * then selects the printer, opens the template, fills the slots and prints. The station values are
 * read from core globals at the moment of the click, so they must be set before a report is run.
 * One engine object serves every run, which is why the slots are emptied after each. Failures end
 * in a message and leave the screen usable.
 */
#include "frmReports.h"

#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/SetDefaultPrinter.h>
#include <core/rules/DailyWagersServer.h>
#include <core/screens/frmMainMenu.h>
#include <core/modINIRdWr.h>

#include <component/ComError.h>
#include <ui/MsgBox.h>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// Makes a button owned by its parent widget, so nobody deletes it by hand. The object name passed
// in equals the member's name at every call, which lets the button be found by name as well as
// through the member.
QPushButton *reportButton(QWidget *parent, const char *caption, const char *name)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(440, 52);
    QFont font = button->font();
    font.setPointSize(13);
    button->setFont(font);
    return button;
}

// Spot Action's messages for the results of the roll-up it runs first.
const char *rollUpMessage(const std::string &result)
{
    // Success has a text too, so "0" also leads to a message box. A result outside "0" to "-8"
    // gives a null pointer, which the caller takes as nothing to show.
    if (result == "0") return "Build of Keno_RolledUp_DailyWagers successful";
    if (result == "-1") return "Delete of Keno_RolledUp_DailyWagers failed.";
    if (result == "-2") return "Rebuild of Keno_RolledUp_DailyWagers failed.";
    if (result == "-3") return "Multiple rows returned from sales sumation.";
    if (result == "-4") return "No rows returned from sales sumation.";
    if (result == "-5") return "Weighted Average Update to Keno_RolledUp_DailyWagers failed.";
    if (result == "-6") return "Total Sales Not greater than zero.";
    if (result == "-7") return "Roll up of keno_expectedreturns failed.";
    if (result == "-8") return "Delete of keno_expectedreturns failed.";
    return nullptr;
}

// Restores the pointer and empties the parameters however a run ends.
struct RunGuard {
    // Held by reference, so the engine must outlive the guard; runReport meets this by guarding
    // its own member's engine. Slots 0 and 1 are the ones runReport can fill, and a value left
    // there would still be set when the next template is opened.
    ReportEngine &engine;
    ~RunGuard()
    {
        QApplication::restoreOverrideCursor();
        engine.SetParameterText(0, "");
        engine.SetParameterText(1, "");
    }
};

} // namespace

std::string developmentReportsPath()
{
    // The path ends in a separator because templatePath joins folder and file name with nothing
    // between them; a value written in the ini file needs one as well.
    return core::ReadIniValue(core::iniFile().string(), "General", "ReportsDevPath", "c:\\reportsdev\\");
}

// Starts with the real engine. The handlers reach it through m_engine at click time, so an engine
// set later with setReportEngine is used from the next click without connecting anything again.
frmReports::frmReports(QWidget *parent)
    : QWidget(parent)
    , m_engine(std::make_unique<KenoReportEngine>())
{
    setObjectName("frmReports");
    setWindowTitle("Reports");
    resize(1024, 768);

    // These buttons are created without a position; the grid and the navigation row further down
    // place them. A new report needs four things: a button here, a cell in one of the columns, a
    // row in the handler table and a click handler.
    cmdDrawerReportByWriter = reportButton(this, "Drawer Report By Writer", "cmdDrawerReportByWriter");
    cmdDrawerReportOverallByWriter = reportButton(this, "Drawer Report Overall By Writer", "cmdDrawerReportOverallByWriter");
    cmdDrawerReportByOverallSatellite =
        reportButton(this, "Drawer Report Overall By Satellite", "cmdDrawerReportByOverallSatellite");
    cmdDrawerReportBySatellite = reportButton(this, "Drawer Report By Satellite", "cmdDrawerReportBySatellite");
    cmdDrawerReportByWriterArchives =
        reportButton(this, "Drawer Report By Writer Archives", "cmdDrawerReportByWriterArchives");
    cmdDrawerReportBySatelliteMonthly =
        reportButton(this, "Drawer Report By Satellite Monthly", "cmdDrawerReportBySatelliteMonthly");
    cmdExceptions = reportButton(this, "Exceptions Log", "cmdExceptions");
    cmdActiveTickets = reportButton(this, "Active Tickets", "cmdActiveTickets");
    cmdCrossPay = reportButton(this, "Cross Pay", "cmdCrossPay");
    cmdBigWins = reportButton(this, "Big Wins", "cmdBigWins");
    cmdSpotAction = reportButton(this, "Spot Action", "cmdSpotAction");
    cmdMonthlySummary = reportButton(this, "Monthly Summary", "cmdMonthlySummary");
    cmdSevenDayHandle = reportButton(this, "Seven Day Handle", "cmdSevenDayHandle");
    cmdShiftSummaryOverallBySatellite =
        reportButton(this, "Shift Summary Overall By Satellite", "cmdShiftSummaryOverallBySatellite");
    cmdActivePayTables = reportButton(this, "Active Pay Tables", "cmdActivePayTables");
    // The caption and the member differ here: "Proof Of Win" runs the TicketDetails template.
    cmdTicketDetails = reportButton(this, "Proof Of Win", "cmdTicketDetails");
    cmdUnclaimedWinners = reportButton(this, "Unclaimed Winners", "cmdUnclaimedWinners");
    cmdExciseTax = reportButton(this, "ExciseTax", "cmdExciseTax");
    cmdTransactionCodes = reportButton(this, "Transaction Codes", "cmdTransactionCodes");
    cmdActiveKenoWriters = reportButton(this, "Active Dire Dozavis", "cmdActiveKenoWriters");
    cmdTransactionsByLogId = reportButton(this, "Archived Transactions By LogId", "cmdTransactionsByLogId");
    cmdGameManager = reportButton(this, "Game Manager", "cmdGameManager");
    cmdWriterStation = reportButton(this, "Writer Station", "cmdWriterStation");
    cmdExit = reportButton(this, "Exit", "cmdExit");
    // Replaces the 440 by 52 minimum of reportButton. Three of these share one row, and 3 x 260 =
    // 780 fits the 1024 wide window, where 3 x 440 = 1320 would not.
    for (QPushButton *navigation : {cmdGameManager, cmdWriterStation, cmdExit})
        navigation->setMinimumSize(260, 60);
    // This button is in neither column below, so if it were visible it would sit unplaced in the
    // window's top left corner, over other widgets. An explicit hide also survives the showing of
    // the parent, which reveals only children that were not hidden themselves. Its click handler
    // is still connected.
    cmdSpotAction->setVisible(false);

    menuBar = new QMenuBar(this);
    mnuTotals = menuBar->addMenu("&Totals");
    for (const char *entry : {"&AllDrawerReports", "&DrawerReports", "&TicketDetails", "EndOf&Shift", "EndOf&Day"})
        mnuTotals->addAction(entry);

    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    // Both columns must hold exactly ten buttons, because the loop below runs to a fixed 10 and
    // indexes both arrays with the same row.
    const QPushButton *left[] = {cmdDrawerReportByWriter,        cmdDrawerReportOverallByWriter,
                                 cmdDrawerReportByOverallSatellite, cmdDrawerReportBySatellite,
                                 cmdDrawerReportByWriterArchives, cmdDrawerReportBySatelliteMonthly,
                                 cmdExceptions,                  cmdActiveTickets,
                                 cmdCrossPay,                    cmdBigWins};
    const QPushButton *right[] = {cmdMonthlySummary,   cmdSevenDayHandle,     cmdShiftSummaryOverallBySatellite,
                                  cmdActivePayTables,  cmdTicketDetails,      cmdUnclaimedWinners,
                                  cmdExciseTax,        cmdTransactionCodes,   cmdActiveKenoWriters,
                                  cmdTransactionsByLogId};
    for (int row = 0; row < 10; ++row) {
        // The arrays hold pointers to const buttons while addWidget needs a modifiable widget,
        // hence the cast; the buttons themselves were not created const.
        grid->addWidget(const_cast<QPushButton *>(left[row]), row, 0);
        grid->addWidget(const_cast<QPushButton *>(right[row]), row, 1);
    }
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    auto *navigation = new QHBoxLayout;
    navigation->addWidget(cmdGameManager);
    navigation->addWidget(cmdWriterStation);
    navigation->addWidget(cmdExit);
    // Built on this widget, so it becomes the screen's layout and takes ownership of the grid and
    // navigation layouts added to it, which were created without a parent.
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(grid);
    layout->addWidget(line);
    layout->addLayout(navigation);

    // Pairs each button with its member function. A button missing from this table would still be
    // drawn but would do nothing when clicked.
    const std::pair<QPushButton *, void (frmReports::*)()> handlers[] = {
        {cmdDrawerReportByWriter, &frmReports::cmdDrawerReportByWriter_Click},
        {cmdDrawerReportOverallByWriter, &frmReports::cmdDrawerReportOverallByWriter_Click},
        {cmdDrawerReportByOverallSatellite, &frmReports::cmdDrawerReportByOverallSatellite_Click},
        {cmdDrawerReportBySatellite, &frmReports::cmdDrawerReportBySatellite_Click},
        {cmdDrawerReportByWriterArchives, &frmReports::cmdDrawerReportByWriterArchives_Click},
        {cmdDrawerReportBySatelliteMonthly, &frmReports::cmdDrawerReportBySatelliteMonthly_Click},
        {cmdExceptions, &frmReports::cmdExceptions_Click},
        {cmdActiveTickets, &frmReports::cmdActiveTickets_Click},
        {cmdCrossPay, &frmReports::cmdCrossPay_Click},
        {cmdBigWins, &frmReports::cmdBigWins_Click},
        {cmdSpotAction, &frmReports::cmdSpotAction_Click},
        {cmdMonthlySummary, &frmReports::cmdMonthlySummary_Click},
        {cmdSevenDayHandle, &frmReports::cmdSevenDayHandle_Click},
        {cmdShiftSummaryOverallBySatellite, &frmReports::cmdShiftSummaryOverallBySatellite_Click},
        {cmdActivePayTables, &frmReports::cmdActivePayTables_Click},
        {cmdTicketDetails, &frmReports::cmdTicketDetails_Click},
        {cmdUnclaimedWinners, &frmReports::cmdUnclaimedWinners_Click},
        {cmdExciseTax, &frmReports::cmdExciseTax_Click},
        {cmdTransactionCodes, &frmReports::cmdTransactionCodes_Click},
        {cmdActiveKenoWriters, &frmReports::cmdActiveKenoWriters_Click},
        {cmdTransactionsByLogId, &frmReports::cmdTransactionsByLogId_Click},
        {cmdGameManager, &frmReports::cmdGameManager_Click},
        {cmdWriterStation, &frmReports::cmdWriterStation_Click},
        {cmdExit, &frmReports::cmdExit_Click},
    };
    // With this screen as the receiver, Qt drops the connections when the screen is destroyed.
    for (const auto &[button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, handler);
}

frmReports::~frmReports() = default;

std::string frmReports::templatePath(const std::string &templateName) const
{
    // Exactly "P" selects the production folder; any other value, an empty or lower case one
    // included, goes to the development folder. The ini file is read only in that second case, and
    // anew for each report.
    return (core::g_strEnvironment == "P" ? core::g_strReportsPath : developmentReportsPath()) + templateName;
}

// Each argument's place is its slot number, so the order in the click handlers must match the
// order the template expects. The outcome is not returned: a caller cannot tell a printed report
// from a failed one.
void frmReports::runReport(const std::string &templateName, Value parameter0, Value parameter1)
{
    // Builds the engine's "Name;value;true" text. With the location MAIN, Value::Location gives
    // "GameLocation;MAIN;true".
    const auto text = [](Value value) -> std::string {
        switch (value) {
        case Value::Location: return "GameLocation;" + core::g_strGameLocation + ";true";
        case Value::LogId: return "LogId;" + core::g_strLogId + ";true";
        case Value::LocationName: return "LocationName;" + core::g_strTerminalLocation + ";true";
        case Value::None: break;
        }
        // Reached for None only; runReport tests for None before it asks for a text, so an empty
        // text is not sent from here.
        return {};
    };
    // Must come before PrintOut, which is given an empty printer name below and so relies on the
    // default printer chosen here.
    core::SelectDefaultPrinter("Inkroller");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Created straight after the wait cursor is set, so each override is paired with one restore.
    // It stands outside the try block, so it also covers the path through the catch and acts once
    // that has finished.
    const RunGuard guard{*m_engine};
    try {
        m_engine->OpenReport(templatePath(templateName));
        // A None slot is skipped, not written. It is empty already, because the guard of the run
        // before cleared it.
        if (parameter0 != Value::None)
            m_engine->SetParameterText(0, text(parameter0));
        if (parameter1 != Value::None)
            m_engine->SetParameterText(1, text(parameter1));
        m_engine->PrintOut("");
    } catch (const platform::ComError &error) {
        // A missing template, a refused parameter or a failed print that the engine reports as a
        // ComError all end here with its number and text. Other exception types pass through.
        core::showFailure(error.number(), error.description());
    }
}

// The writer's report takes the user in slot 0 and the location in slot 1. Most reports below take
// the location in slot 0, so this order is not to be evened out.
void frmReports::cmdDrawerReportByWriter_Click() { runReport("DrawerReportByWriter.rpt", Value::LogId, Value::Location); }
void frmReports::cmdDrawerReportOverallByWriter_Click() { runReport("DrawerReportOverallByWriter.rpt", Value::Location, Value::None); }
void frmReports::cmdDrawerReportByOverallSatellite_Click() { runReport("DrawerReportByOverallSatellite.rpt", Value::Location, Value::None); }
void frmReports::cmdDrawerReportBySatellite_Click() { runReport("DrawerReportBySatellite.rpt", Value::Location, Value::LocationName); }
// Slot 0 stays empty and the location goes into slot 1, as for TicketDetails.rpt below. Moving the
// location to slot 0 would hand the template a value at another position.
void frmReports::cmdDrawerReportByWriterArchives_Click() { runReport("DrawerReportByWriterArchives.rpt", Value::None, Value::Location); }
void frmReports::cmdDrawerReportBySatelliteMonthly_Click() { runReport("DrawerReportBySatelliteMonthly.rpt", Value::Location, Value::None); }
void frmReports::cmdExceptions_Click() { runReport("Exceptions.rpt", Value::Location, Value::None); }
void frmReports::cmdActiveTickets_Click() { runReport("ActiveTickets.rpt", Value::Location, Value::None); }
void frmReports::cmdCrossPay_Click() { runReport("CrossPay.rpt", Value::Location, Value::None); }
void frmReports::cmdBigWins_Click() { runReport("BigWins.rpt", Value::Location, Value::None); }
void frmReports::cmdMonthlySummary_Click() { runReport("MonthlySummary.rpt", Value::Location, Value::None); }
void frmReports::cmdSevenDayHandle_Click() { runReport("SevenDayHandle.rpt", Value::Location, Value::None); }
void frmReports::cmdShiftSummaryOverallBySatellite_Click() { runReport("ShiftSummaryOverallBySatellite.rpt", Value::Location, Value::None); }
void frmReports::cmdActivePayTables_Click() { runReport("ActivePayTables.rpt", Value::Location, Value::None); }
void frmReports::cmdTicketDetails_Click() { runReport("TicketDetails.rpt", Value::None, Value::Location); }
void frmReports::cmdUnclaimedWinners_Click() { runReport("UnclaimedWinsDaily.rpt", Value::Location, Value::None); }
void frmReports::cmdExciseTax_Click() { runReport("ExciseTax.rpt", Value::Location, Value::None); }
// The one report run without any parameter, so its content does not depend on the station's
// location.
void frmReports::cmdTransactionCodes_Click() { runReport("TransactionTypes.rpt", Value::None, Value::None); }
void frmReports::cmdActiveKenoWriters_Click() { runReport("ActiveKenoWriters.rpt", Value::Location, Value::None); }
void frmReports::cmdTransactionsByLogId_Click() { runReport("ArchivedTransLogByLogId.rpt", Value::Location, Value::None); }

// The report reads the day's wager roll-up, so the station's server builds it again first; the
// report runs whatever the roll-up answers.
void frmReports::cmdSpotAction_Click()
{
    // Done before the roll-up as well as in runReport, so the printer has been switched even when
    // the roll-up throws and no report follows.
    core::SelectDefaultPrinter("Inkroller");
    try {
        // The message box blocks until it is dismissed, so the report starts after the user has
        // read the result. An unlisted result shows no box and goes straight to the report.
        if (const char *message = rollUpMessage(core::rollUpDailyWagersAtServer(
                core::g_strMTSServer, core::g_strGameLocation, core::g_strTerminalNum, core::g_strLogId)))
            platform::MsgBox(message);
    } catch (const platform::ComError &error) {
        core::showFailure(error.number(), error.description());
        // An exception is not an answer from the roll-up: here the report is skipped, whereas a
        // failure code such as "-4" is shown and the report still runs.
        return;
    }
    runReport("SpotActionReport.rpt", Value::Location, Value::None);
}

void frmReports::cmdGameManager_Click()
{
    // The next screen is asked for before this one closes. By default Qt ends the application when
    // its last visible window closes, so the reverse order could leave no window open in between.
    core::ShowForm("frmGameManager");
    close();
}

void frmReports::cmdWriterStation_Click()
{
    // Same order as for the game manager: open the other screen first, then close this one.
    core::ShowWriterStation();
    close();
}

void frmReports::cmdExit_Click()
{
    core::LogOutAndEnd();
}

} // namespace reports
