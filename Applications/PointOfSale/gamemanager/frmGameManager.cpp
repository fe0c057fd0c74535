/*
 * Runs the manager's console window, whose buttons and menus open other screens by name, switch
 * wagering and start the day-end work. One instance is shared through g_console: Show builds it,
 * runs Form_Load once and raises it, and later calls reuse it until Unload or a close drops it.
 * Most handlers pass through a few helpers: openAndHide and openAndUnload for plain screens,
 * Secured for screens behind a log-on, Trapped for work whose failure ends in a message. The
 * day-end items share one DayEndOperations object, which talks to the user through Dialogs and
 * prints through the report object picked in the constructor.
 */
#include "frmGameManager.h"

#include "ConsoleCommands.h"
#include "SiteDayEndReports.h"
#include "TrappedProcedure.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/frmCalculator.h>
#include <core/screens/frmMainMenu.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QApplication>
#include <functional>
#include <QGridLayout>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

namespace gamemanager {

namespace {

// Turns null by itself when the window is destroyed, so closing the console from its title bar
// also makes the next Show build a new one.
QPointer<frmGameManager> g_console;
// Not owned here. The constructor hands the object on by reference, so it must outlive any console
// built while it is set.
DayEndReports *g_dayEndReports = nullptr;

// Twips of the two-monitor placement, at 15 twips to a pixel.
constexpr int kTwoMonitorWidth = 12085 / 15;

// Qt keeps override cursors on a stack, so every set needs exactly one restore. Tying the pair to
// a scope gives the restore on an early return or an exception too.
struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The day-end operations' questions and messages as the console's boxes, with its hourglass.
class frmGameManager::Dialogs : public DayEndDialogs {
public:
    // With defaultNo the second button, No, has the focus, so a careless Enter declines. Any
    // answer other than Yes counts as false.
    bool askYesNo(const std::string &text, const std::string &title, bool defaultNo) override
    {
        return platform::MsgBox(text, platform::vbYesNo | (defaultNo ? platform::vbDefaultButton2 : 0), title)
            == platform::vbYes;
    }
    void show(const std::string &text) override { platform::MsgBox(text); }
    // Acts only when the state changes, so the cursor stack holds at most one entry from this
    // object: busy(true), busy(true), busy(false) sets once and restores once.
    void busy(bool on) override
    {
        if (on && !m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!on && m_on)
            QApplication::restoreOverrideCursor();
        m_on = on;
    }
    // Gives the cursor back if an operation ended without its own busy(false).
    ~Dialogs() override { busy(false); }

private:
    // True while this object has its own cursor on the application's stack.
    bool m_on = false;
};

// Read only while a console is being constructed: a console that is already loaded keeps the
// reports it was built with, so set this before the first Show.
void frmGameManager::setDayEndReports(DayEndReports *reports)
{
    g_dayEndReports = reports;
}

// m_dayEnd is built from the dialogs and reports objects, so those two members must stay declared
// before it in the class; members are initialised in declaration order. The site's reports are
// created even when a replacement is set, and then simply not passed on.
frmGameManager::frmGameManager(QWidget *parent)
    : QMainWindow(parent)
    , m_dayEndDialogs(std::make_unique<Dialogs>())
    , m_siteReports(std::make_unique<SiteDayEndReports>())
    , m_dayEnd(std::make_unique<DayEndOperations>(*m_dayEndDialogs,
                                                 g_dayEndReports ? *g_dayEndReports : *m_siteReports))
{
    setObjectName("frmGameManager");
    setWindowTitle("Game Manager");
    setStyleSheet("QPushButton { font-size: 14pt; min-width: 220px; min-height: 64px; }");

    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    grid->setSpacing(18);
    // Makes one button under the central widget, which owns it. A negative row keeps the button
    // out of the grid and hides it, but it still exists with its object name and its connection,
    // so its click can be raised from code.
    const auto button = [&](const char *name, const char *caption, int row, int column) {
        auto *b = new QPushButton(QString::fromUtf8(caption), central);
        b->setObjectName(name);
        if (row >= 0)
            grid->addWidget(b, row, column);
        else
            b->hide();
        return b;
    };
    cmdSendMessage = button("cmdSendMessage", "Send Message", 0, 0);
    cmdLogWriterOff = button("cmdLogWriterOff", "Log Writer Off", 0, 1);
    cmdWagerTypes = button("cmdWagerTypes", "Wager Types", 0, 2);
    cmdFill = button("cmdFill", "Fills", 1, 0);
    cmdEnableWagering = button("cmdEnableWagering", "Enable Wagering", 1, 1);
    cmdDisableWagering = button("cmdDisableWagering", "Disable Wagering", 1, 2);
    cmdAutomateGame = button("cmdAutomateGame", "Automate Game", 2, 0);
    cmdAuthorizeBigWins = button("cmdAuthorizeBigWins", "Authorize Win", 2, 1);
    cmdCoupons = button("cmdCoupons", "Writer Coupons", 2, 2);
    cmdMarquis = button("cmdMarquis", "Marquis Management", 3, 0);
    cmdReports = button("cmdReports", "Reports", 3, 1);
    cmdBallDraw = button("cmdBallDraw", "Ball Draw", 3, 2);
    cmdWriteCheck = button("cmdWriteCheck", "Write Check", 4, 0);
    cmdWriterCreate = button("cmdWriterCreate", "Create Writers", 4, 1);
    cmdTerminalConfig = button("cmdTerminalConfig", "Terminal Configuration", 4, 2);
    cmdPayTables = button("cmdPayTables", "Pay Tables", 5, 0);
    cmdGameConfig = button("cmdGameConfig", "Game Configuration", 5, 1);
    cmdBallBlower = button("cmdBallBlower", "Automatic Ball Blower Controls", 5, 2);
    cmdWriterStation = button("cmdWriterStation", "Writer Station", 6, 1);
    cmdExit = button("cmdExit", "Exit", 6, 2);
    Command1 = button("Command1", "Command1", -1, 0);
    cmdInitialBallDraw = button("cmdInitialBallDraw", "Initialize Ball Draw", -1, 0);
    cmdHandVoid = button("cmdHandVoid", "Hand Void", -1, 0);
    cmdHandPay = button("cmdHandPay", "Hand Pay ", -1, 0);
    // Row 7 and column 3 hold no button. They take all the spare space, which keeps the buttons
    // together at the top left on a large screen.
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(3, 1);
    setCentralWidget(central);

    QMenu *writer = menuBar()->addMenu("&Writer");
    mnuWriterAdd = writer->addAction("&Add");
    mnuWriterPassword = writer->addAction("&Password");
    mnuWriterEdit = writer->addAction("&Edit");
    mnuWriterDelete = writer->addAction("&Delete");
    QMenu *reports = menuBar()->addMenu("&Reports");
    mnuReportsAllDrawerReports = reports->addAction("&AllDrawerReports");
    mnuReportsDrawerReports = reports->addAction("&DrawerReports");
    mnuReportsTicketDetails = reports->addAction("&TicketDetails");
    reports->addSeparator();
    mnuReportsEndOfShift = reports->addAction("EndOf&Shift");
    mnuReportsEndOfDay = reports->addAction("EndOf&Day");
    mnuReportsStartOfDay = reports->addAction("StartDay");
    mnuReportsReprintEndOfDay = reports->addAction("Reprint End Of Day");
    mnuReportsUnclaimedTickets = reports->addAction("Unclaimed Tickets");

    connect(cmdWagerTypes, &QPushButton::clicked, this, &frmGameManager::cmdWagerTypes_Click);
    connect(cmdFill, &QPushButton::clicked, this, &frmGameManager::cmdFill_Click);
    connect(cmdEnableWagering, &QPushButton::clicked, this, &frmGameManager::cmdEnableWagering_Click);
    connect(cmdDisableWagering, &QPushButton::clicked, this, &frmGameManager::cmdDisableWagering_Click);
    connect(cmdAutomateGame, &QPushButton::clicked, this, &frmGameManager::cmdAutomateGame_Click);
    connect(cmdAuthorizeBigWins, &QPushButton::clicked, this, &frmGameManager::cmdAuthorizeBigWins_Click);
    connect(cmdCoupons, &QPushButton::clicked, this, &frmGameManager::cmdCoupons_Click);
    connect(cmdMarquis, &QPushButton::clicked, this, &frmGameManager::cmdMarquis_Click);
    connect(cmdReports, &QPushButton::clicked, this, &frmGameManager::cmdReports_Click);
    connect(cmdBallDraw, &QPushButton::clicked, this, &frmGameManager::cmdBallDraw_Click);
    connect(cmdWriteCheck, &QPushButton::clicked, this, &frmGameManager::cmdWriteCheck_Click);
    connect(cmdWriterCreate, &QPushButton::clicked, this, &frmGameManager::cmdWriterCreate_Click);
    connect(cmdTerminalConfig, &QPushButton::clicked, this, &frmGameManager::cmdTerminalConfig_Click);
    connect(cmdPayTables, &QPushButton::clicked, this, &frmGameManager::cmdPayTables_Click);
    connect(cmdGameConfig, &QPushButton::clicked, this, &frmGameManager::cmdGameConfig_Click);
    connect(cmdBallBlower, &QPushButton::clicked, this, &frmGameManager::cmdBallBlower_Click);
    connect(cmdWriterStation, &QPushButton::clicked, this, &frmGameManager::cmdWriterStation_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmGameManager::cmdExit_Click);
    connect(cmdHandPay, &QPushButton::clicked, this, &frmGameManager::cmdHandPay_Click);
    connect(cmdHandVoid, &QPushButton::clicked, this, &frmGameManager::cmdHandVoid_Click);
    connect(cmdInitialBallDraw, &QPushButton::clicked, this, &frmGameManager::cmdInitialBallDraw_Click);
    connect(Command1, &QPushButton::clicked, this, &frmGameManager::Command1_Click);
    connect(mnuWriterAdd, &QAction::triggered, this, &frmGameManager::mnuWriterAdd_Click);
    connect(mnuReportsEndOfShift, &QAction::triggered, this, &frmGameManager::mnuReportsEndOfShift_Click);
    connect(mnuReportsEndOfDay, &QAction::triggered, this, &frmGameManager::mnuReportsEndOfDay_Click);
    connect(mnuReportsStartOfDay, &QAction::triggered, this, &frmGameManager::mnuReportsStartOfDay_Click);
    connect(mnuReportsReprintEndOfDay, &QAction::triggered, this, &frmGameManager::mnuReportsReprintEndOfDay_Click);
    connect(mnuReportsUnclaimedTickets, &QAction::triggered, this, &frmGameManager::mnuReportsUnclaimedTickets_Click);
}

// Form_Load runs only for a new instance. A console that was merely hidden comes back with the
// button states it had, even if the security level or terminal type has changed since.
void frmGameManager::Show()
{
    if (!g_console) {
        g_console = new frmGameManager;
        // Closing then destroys the window instead of hiding it, and that destruction is what
        // clears g_console.
        g_console->setAttribute(Qt::WA_DeleteOnClose);
        g_console->Form_Load();
    }
    g_console->show();
    g_console->raise();
    g_console->activateWindow();
}

frmGameManager *frmGameManager::loaded()
{
    return g_console.data();
}

// Places the window, then decides which buttons are enabled. Rights are applied first and missing
// screens second, and the order matters: the second step only ever switches buttons off.
void frmGameManager::Form_Load()
{
    // With two monitors the window is fixed at the top left of the desktop, 805 pixels wide (12085
    // / 15 in whole numbers drops the remainder) and 768 high. Otherwise it fills the screen.
    if (core::g_intNumOfMonitors == 2) {
        setWindowState(Qt::WindowNoState);
        setGeometry(0, 0, kTwoMonitorWidth, 768);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
    // These four stay off for a manager whose security level is too low, whether or not their
    // screens are registered.
    const bool senior = seniorButtonsEnabled(core::g_intSecurityLevel);
    for (QPushButton *b : {cmdBallBlower, cmdGameConfig, cmdPayTables, cmdTerminalConfig})
        b->setEnabled(senior);
    cmdBallDraw->setEnabled(ballDrawEnabled(core::g_strTerminalType));

    // A screen that this program does not hold cannot be opened: its button is not offered.
    const std::pair<QPushButton *, const char *> targets[] = {
        {cmdWagerTypes, "frmWagerType"},        {cmdFill, "frmFill"},
        {cmdAutomateGame, "frmAutomateGame"},   {cmdCoupons, "frmCoupon"},
        {cmdMarquis, "frmMarquis"},             {cmdReports, "frmReports"},
        {cmdBallDraw, "frmBallDraw"},           {cmdWriteCheck, "frmChecks"},
        {cmdWriterCreate, "frmWriterModifications"}, {cmdTerminalConfig, "frmTerminal"},
        {cmdPayTables, "frmPayTableGrid"},      {cmdGameConfig, "frmConfigOptions"},
        {cmdBallBlower, "frmBallBlower"},
    };
    // Never enables anything: cmdPayTables switched off above for its security level stays off
    // although frmPayTableGrid is registered. A new button that opens a screen by name needs its
    // row in this table.
    for (const auto &[b, form] : targets) {
        if (!core::isFormRegistered(form))
            b->setEnabled(false);
    }
    mnuWriterAdd->setEnabled(core::isFormRegistered("frmWriterModifications"));
    // Authorizing a win starts at the keypad, so the button depends on the calculator's default
    // instance and not on a registered form.
    cmdAuthorizeBigWins->setEnabled(core::frmCalculator::hasDefaultInstance());
}

// Forgets the instance before closing it. Qt deletes a closed window later, from the event loop,
// so the handler that called this can still return through the object, while a Show in the
// meantime already builds a fresh console. The comparison keeps an instance that is not the shared
// one from clearing the pointer.
void frmGameManager::Unload()
{
    if (g_console == this)
        g_console = nullptr;
    close();
}

void frmGameManager::HideToWriterStation()
{
    core::ShowWriterStation();
    hide();
}

// Unloads only after the screen has really opened; when ShowForm reports false the console stays,
// so the manager is not left without a window.
void frmGameManager::openAndUnload(const std::string &form)
{
    if (core::ShowForm(form))
        Unload();
}

// Like openAndUnload, but the instance and g_console survive, so the next Show brings back the
// same console without another Form_Load.
void frmGameManager::openAndHide(const std::string &form)
{
    if (core::ShowForm(form))
        hide();
}

// Asks for the log-on first and opens the screen only when it is granted. The result tells whether
// the log-on was granted. Every purpose except 8 also starts an administrator screen under the id
// that logged on, and this has to happen before ShowForm so that the screen finds it in place.
bool frmGameManager::Secured(std::int16_t purpose, const std::string &form, bool unloadAfter)
{
    const bool authorized = core::Authorize(purpose);
    if (authorized) {
        // The screen records its changes under the administrator who gave this log-on; the console
        // stays its own manager's.
        if (purpose != 8)
            core::beginAdministratorScreen(core::g_strAuthLogId);
        core::ShowForm(form);
        // The approval is used up by this one screen; left set, it would outlast the log-on that
        // gave it.
        core::g_fAuthorized = false;
    }
    // Cleared after a refusal as well, so that no purpose is left over for the next log-on.
    core::g_intLogonPurpose = 0;
    if (authorized && unloadAfter)
        Unload();
    return authorized;
}

void frmGameManager::cmdWagerTypes_Click()
{
    // Wager types change base units and progressive shares: secured like the pay tables.
    Secured(6, "frmWagerType", true);
}

// Uses the same log-on purpose, 6, as the wager types.
void frmGameManager::cmdPayTables_Click()
{
    Secured(6, "frmPayTableGrid", true);
}

void frmGameManager::cmdGameConfig_Click()
{
    Secured(7, "frmConfigOptions", true);
}

// Purpose 8 is the one for which Secured starts no administrator screen. The console also stays
// loaded behind this screen, unlike with the other secured buttons.
void frmGameManager::cmdBallBlower_Click()
{
    Secured(8, "frmBallBlower", false);
}

void frmGameManager::cmdAuthorizeBigWins_Click()
{
    // The serial first: the manager's approval box then shows the ticket and its win, and the
    // password typed there approves that one ticket.
    Trapped([] { core::frmCalculator::Ask(34, "Enter Serial Number of Ticket to be Authorized"); });
}

// Shared by both wagering buttons. SwitchWagering returns a list of messages, and each gets its
// own box, one after the other; an empty list shows nothing. The loop sits inside Trapped so that
// a failure of the switch ends in the error message.
void frmGameManager::Wagering(bool disable)
{
    Trapped([disable] {
        for (const std::string &message : ConsoleCommands().SwitchWagering(disable))
            platform::MsgBox(message);
    });
}

void frmGameManager::cmdEnableWagering_Click()
{
    Wagering(false);
}

void frmGameManager::cmdDisableWagering_Click()
{
    Wagering(true);
}

void frmGameManager::cmdFill_Click()
{
    openAndHide("frmFill");
}

void frmGameManager::cmdCoupons_Click()
{
    openAndHide("frmCoupon");
}

void frmGameManager::cmdWriteCheck_Click()
{
    openAndHide("frmChecks");
}

void frmGameManager::mnuWriterAdd_Click()
{
    openAndHide("frmWriterModifications");
}

void frmGameManager::cmdAutomateGame_Click()
{
    openAndUnload("frmAutomateGame");
}

void frmGameManager::cmdMarquis_Click()
{
    openAndUnload("frmMarquis");
}

void frmGameManager::cmdReports_Click()
{
    openAndUnload("frmReports");
}

void frmGameManager::cmdWriterCreate_Click()
{
    openAndUnload("frmWriterModifications");
}

void frmGameManager::cmdTerminalConfig_Click()
{
    openAndUnload("frmTerminal");
}

// Written out instead of using openAndUnload because it adds the hourglass and the global flag.
// The flag is set only when the form opened, and the inner block ends the hourglass before the
// console is unloaded.
void frmGameManager::cmdBallDraw_Click()
{
    bool shown = false;
    {
        Hourglass hourglass;
        shown = core::ShowForm("frmBallDraw");
        if (shown)
            core::g_fBallDrawShown = true;
    }
    if (shown)
        Unload();
}

// The kind must be in the global before the form opens, because frmHandPayOrVoid reads it in
// Form_Load to choose its option.
void frmGameManager::cmdHandPay_Click()
{
    core::g_strHandPayOrVoid = "HP";
    openAndUnload("frmHandPayOrVoid");
}

// Same path as cmdHandPay_Click with the other kind, "HV", set before the form loads.
void frmGameManager::cmdHandVoid_Click()
{
    core::g_strHandPayOrVoid = "HV";
    openAndUnload("frmHandPayOrVoid");
}

// Shows the writer station first and unloads afterwards, without a condition.
void frmGameManager::cmdWriterStation_Click()
{
    core::ReturnToWriterStation();
    Unload();
}

// The console goes only when the log-out succeeded; otherwise it stays open and usable.
void frmGameManager::cmdExit_Click()
{
    if (core::LogOutAndEnd())
        Unload();
}

void frmGameManager::cmdInitialBallDraw_Click()
{
    Trapped([] { ConsoleCommands().InitializeBallDraw(); });
}

void frmGameManager::Command1_Click()
{
    Trapped([] { ConsoleCommands().MonthlySummary(); });
}

void frmGameManager::mnuReportsEndOfShift_Click()
{
    m_dayEnd->EndOfShift();
}

// A false result from EndOfDay leaves the program running with the console open. After a true one
// there are two ways out, and both end in Unload unless the log-out fails.
void frmGameManager::mnuReportsEndOfDay_Click()
{
    // The day is over on this station: the program ends as after its Exit, with the log-out row,
    // unless the day end wrote it before it cleaned the log. A log-out the database refuses shows
    // its message and the console stays, as Exit's does.
    if (!m_dayEnd->EndOfDay())
        return;
    // The log-out row already exists in this case, so going through LogOutAndEnd would log the
    // manager out a second time.
    if (m_dayEnd->loggedOut())
        core::EndProgram();
    else if (!core::LogOutAndEnd())
        return;
    Unload();
}

void frmGameManager::mnuReportsStartOfDay_Click()
{
    m_dayEnd->StartOfDay();
}

// Runs on the same m_dayEnd as the End of Day item, the object that keeps the last date of record.
void frmGameManager::mnuReportsReprintEndOfDay_Click()
{
    m_dayEnd->ReprintEndOfDay();
}

// Neither hides nor unloads the console, which stays open behind the ticket screen.
void frmGameManager::mnuReportsUnclaimedTickets_Click()
{
    Trapped([] { core::ShowForm("frmUnclaimedTickets"); });
}

// Passes this console's own error fields to runTrapped, so a failure's number and description are
// kept per instance.
void frmGameManager::Trapped(const std::function<void()> &work)
{
    runTrapped(work, lngErrNumber, strErrDescription);
}

} // namespace gamemanager
