/*
 * Asks for a number of games, has the station's server count the draws, and prints a report of the
 * counts. Show keeps a single form in a static QPointer, which turns null by itself once the
 * closed window is deleted, so the next Show builds and loads a new one. Submit works in a fixed
 * order: read the number, count on the server, and print only if the server found games in the
 * range. A failed count is shown to the operator, while a failed print is passed over.
 */
#include "frmBallFrequency.h"

#include "BallFrequency.h"

#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/SetDefaultPrinter.h>
#include <core/screens/frmMainMenu.h>
#include <core/modINIRdWr.h>
#include <reports/ReportEngine.h>

#include <component/ComError.h>
#include <component/TypedCall.h>
#include <spool/Spool.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace balldraw {

namespace {

constexpr const char *kLogPrinter = "Inkroller";

QPointer<frmBallFrequency> &formSlot()
{
    static QPointer<frmBallFrequency> slot;
    return slot;
}

} // namespace

frmBallFrequency::frmBallFrequency(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("frmBallFrequency");
    setWindowTitle("Ball Frequency");
    // Closing deletes the form, so a pointer from loaded() must not be kept past a return to the
    // event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet("QWidget { font-size: 20pt; } QLineEdit { min-height: 70px; } QPushButton { min-height: 90px; }");
    auto *grid = new QGridLayout(this);
    lblHowManyGames = new QLabel("How Many Games", this);
    txtNumOfGames = new QLineEdit(this);
    txtNumOfGames->setObjectName("txtNumOfGames");
    cmdSubmit = new QPushButton("Submit", this);
    cmdReturnToWriter = new QPushButton("Writer Station", this);
    grid->addWidget(lblHowManyGames, 0, 0);
    grid->addWidget(txtNumOfGames, 0, 1);
    grid->addWidget(cmdSubmit, 1, 0);
    grid->addWidget(cmdReturnToWriter, 1, 1);
    resize(640, 320);
    connect(cmdSubmit, &QPushButton::clicked, this, &frmBallFrequency::cmdSubmit_Click);
    connect(cmdReturnToWriter, &QPushButton::clicked, this, &frmBallFrequency::cmdReturnToWriter_Click);
}

void frmBallFrequency::Show()
{
    QPointer<frmBallFrequency> &slot = formSlot();
    if (!slot) {
        slot = new frmBallFrequency;
        // Runs for a new form only; one that is already open is just raised and keeps the number
        // typed into it.
        slot->Form_Load();
    }
    slot->show();
    slot->raise();
}

// Null while no form exists.
frmBallFrequency *frmBallFrequency::loaded()
{
    return formSlot().data();
}

void frmBallFrequency::Form_Load()
{
    txtNumOfGames->clear();
}

void frmBallFrequency::cmdSubmit_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The lambda lets the early returns leave the work without leaving the slot, so the wait
        // cursor is still taken off below. A plain return here would leave it on.
        [&] {
            const auto games = BallFrequency::gamesAsked(txtNumOfGames->text().toStdString());
            if (!games) {
                platform::MsgBox("You must enter a number in the text box.");
                return;
            }
            // Counted and written by the station's server, for the writer logged on here.
            if (!platform::callMember(*ballFrequencyAt(core::g_strMTSServer), "WriteBallFrequency",
                                      &BallFrequency::WriteBallFrequency, vb::Trim(core::g_strGameLocation), *games,
                                      core::g_strTerminalNum, core::g_strLogId))
                return; // no game in the range: nothing to print
            PrintBallFrequency();
        }();
    } catch (const platform::ComError &error) {
        core::showFailure(error.number(), error.description());
    }
    QApplication::restoreOverrideCursor();
}

std::string frmBallFrequency::templatePath()
{
    if (core::g_strEnvironment == "P")
        return core::g_strReportsPath + "ballfrequency.rpt";
    return core::ReadIniValue(core::iniFile().string(), "General", "ReportsDevPath", "c:\\reportsdev\\")
           + "ballfrequency.rpt";
}

std::string frmBallFrequency::logPrinter()
{
    for (const platform::PrinterInfo &printer : platform::installedPrinters())
        if (printer.name.find(kLogPrinter) != std::string::npos)
            return printer.name;
    return kLogPrinter;
}

void frmBallFrequency::PrintBallFrequency()
{
    try {
        const std::string printer = logPrinter();
        core::SelectDefaultPrinter(kLogPrinter);
        reports::KenoReportEngine engine;
        engine.OpenReport(templatePath());
        // The text holds name, value and a flag separated by semicolons: for location A1 it is
        // "GameLocation;A1;true".
        engine.SetParameterText(0, "GameLocation;" + vb::Trim(core::g_strGameLocation) + ";true");
        engine.PrintOut(printer);
    } catch (const platform::ComError &) {
        // The counts stay in keno_ball_frequency; the report can be printed again from there.
    }
}

void frmBallFrequency::cmdReturnToWriter_Click()
{
    // The writer station comes up before this form closes; by default Qt ends the application when
    // its last visible window is closed.
    core::ShowWriterStation();
    close();
}

} // namespace balldraw
