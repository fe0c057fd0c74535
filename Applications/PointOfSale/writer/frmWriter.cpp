#include "frmWriter.h"
#include "KenoBoardOutput.h"
#include "LostAnswers.h"

#include <composition/NumberGrid.h>
#include <composition/frmGCA.h>
#include <composition/frmQuickPick.h>
#include <composition/frmWagerInfo.h>
#include <composition/frmWagerInfoDefaults.h>

#include <core/screens/Globals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/frmChangePassword.h>
#include <core/screens/frmMainMenu.h>
#include <clock/Clock.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>
#include <core/rules/SiteClock.h>
#include <process/Process.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/RefusedHosts.h>
#include <liveness/Liveness.h>

#include <QCloseEvent>
#include <QTimer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMenu>

#include <utility>

#include <syslog.h>

#include <QGridLayout>
#include <QLineEdit>

namespace writer {

QPushButton *frmWriter::stationButton(const char *caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    if (name)
        b->setObjectName(name);
    b->setMinimumSize(110, 64);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

frmWriter::frmWriter(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName("frmWriter");
    setWindowTitle("Keno Writer Station");
    setStyleSheet("QWidget { font-size: 16pt; } QMenuBar, QMenu { font-size: 18pt; }");

    QMenu *hardware = menuBar()->addMenu("&Hardware");
    mnuHardwareCalibrateScreen = hardware->addAction("&CalibrateScreen");
    mnuHardwareShutdown = hardware->addAction("&Shutdown");
    mnuHardwareShutdown->setVisible(false);
    mnuHardwareTerminalNumber = hardware->addAction("TerminalNumber");
    QMenu *administration = menuBar()->addMenu("&Administration");
    mnuAdministrationGameManager = administration->addAction("&GameManager");
    mnuOpenDevelopment = administration->addAction("Open Development");
    mnuOpenDevelopment->setVisible(false);
    mnuOpenProduction = administration->addAction("Open Production");
    mnuOpenProduction->setVisible(false);
    mnuAdministrationChangePassword = administration->addAction("ChangePassword");
    connect(mnuHardwareCalibrateScreen, &QAction::triggered, this, &frmWriter::mnuHardwareCalibrateScreen_Click);
    connect(mnuHardwareShutdown, &QAction::triggered, this, &frmWriter::mnuHardwareShutdown_Click);
    connect(mnuHardwareTerminalNumber, &QAction::triggered, this, &frmWriter::mnuHardwareTerminalNumber_Click);
    connect(mnuAdministrationGameManager, &QAction::triggered, this,
            &frmWriter::mnuAdministrationGameManager_Click);
    connect(mnuOpenDevelopment, &QAction::triggered, this, &frmWriter::mnuOpenDevelopment_Click);
    connect(mnuOpenProduction, &QAction::triggered, this, &frmWriter::mnuOpenProduction_Click);
    connect(mnuAdministrationChangePassword, &QAction::triggered, this,
            &frmWriter::mnuAdministrationChangePassword_Click);
    buildSaleMenus();
    tmrBallDraw = new QTimer(this);
    tmrBallDraw->setInterval(1000);
    connect(tmrBallDraw, &QTimer::timeout, this, &frmWriter::tmrBallDraw_Timer);

    auto *central = new QWidget(this);
    lblStation = new QLabel(central);
    lblStation->setStyleSheet("font-size: 14pt;");
    auto button = [central](const char *caption) { return stationButton(caption, nullptr, central); };
    cmdBallDraw = button("Ball Draw");
    connect(cmdBallDraw, &QPushButton::clicked, this, &frmWriter::cmdBallDraw_Click);
    cmdGames = button("  Games   1");
    // It shows the games of the next ticket and asks the keypad for another number of them.
    connect(cmdGames, &QPushButton::clicked, this, &frmWriter::cmdGames_Click);
    cmdBallBoard = button("Display Board");
    connect(cmdBallBoard, &QPushButton::clicked, this, &frmWriter::cmdBallBoard_Click);
    cmdSpecialPrice = button("Special Price");
    connect(cmdSpecialPrice, &QPushButton::clicked, this, &frmWriter::cmdSpecialPrice_Click);
    cmdSpecialDescription = button("Special");
    cmdLastTenTickets = button("Last Ten");
    connect(cmdLastTenTickets, &QPushButton::clicked, this, &frmWriter::cmdLastTenTickets_Click);
    cmdExit = button("Exit");
    connect(cmdExit, &QPushButton::clicked, this, &frmWriter::cmdExit_Click);
    lblVend = new QLabel(central);
    lblPaid = new QLabel(central);
    lblVoid = new QLabel(central);
    // Each count's label is as wide from the start as its count of five digits, so that a growing
    // count moves nothing on the screen under the writer's finger.
    for (const auto &[label, caption] : {std::pair{lblVend, "Vend"}, std::pair{lblPaid, "Paid"}, std::pair{lblVoid, "Void"}}) {
        label->ensurePolished();
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString(caption) + ": Count = -99999"));
    }

    QWidget *sale = buildSalePanel(central);

    auto *gameRow = new QHBoxLayout;
    for (QPushButton *b : {cmdGames, cmdBallDraw, cmdBallBoard, cmdSpecialPrice, cmdSpecialDescription})
        gameRow->addWidget(b);
    auto *left = new QVBoxLayout;
    left->addWidget(sale, 1);
    left->addLayout(gameRow);

    auto *totals = new QGridLayout;
    totals->addWidget(lblVend, 0, 0);
    totals->addWidget(txtVend, 0, 1);
    totals->addWidget(new QLabel("Total:", central), 1, 0);
    totals->addWidget(txtTotal, 1, 1);
    totals->addWidget(lblPaid, 2, 0);
    totals->addWidget(lblVoid, 3, 0);
    totals->addWidget(cmdClearTotal, 2, 1, 2, 1);
    auto *exitRow = new QHBoxLayout;
    exitRow->addWidget(cmdLastTenTickets);
    exitRow->addStretch(1);
    exitRow->addWidget(cmdExit);
    auto *right = new QVBoxLayout;
    right->addWidget(lblStation);
    right->addLayout(m_groupsArea, 1);
    right->addLayout(totals);
    right->addWidget(buildSettlementPanel(central));
    right->addLayout(exitRow);

    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    setCentralWidget(central);
    resize(1024, 768);

    lastTenTickets = new frmLastTenTickets(this);
    writerMessage = new frmWriterMessage(this);
    topTenWinners = new frmTopTenWinners(this);

    // A money call that waits for its server (its answer, or the server's word on a lost one): the
    // writer sees the wait on the message line, drawn at once since the call holds the screen's
    // thread, and the station launcher sees a station that is busy, not hung.
    platform::setAnswerWaitNotice([this](const std::string &text) {
        platform::markWaitingForServer(!text.empty());
        lblPaidMessage->setText(QString::fromStdString(text));
        lblPaidMessage->repaint();
    });
    // A call refused for a reason whose box was shown already says so on the message line.
    platform::setRefusalRepeatNotice([this](const std::string &line) {
        lblPaidMessage->setText(QString::fromStdString(line));
        lblPaidMessage->repaint();
    });
    platform::setLateOutcomeNotice([](const platform::LateOutcome &outcome) {
        const std::string unprinted = keptSaleSerial(outcome, core::g_strGameLocation, core::g_strTerminalNum);
        if (!unprinted.empty())
            noteNotPrinted(unprinted);
        platform::MsgBox(lateOutcomeText(outcome, core::g_strGameLocation, core::g_strTerminalNum));
    });
}

frmWriter::~frmWriter()
{
    platform::setAnswerWaitNotice({});
    platform::setRefusalRepeatNotice({});
    platform::setLateOutcomeNotice({});
    // The views listen to the ticket, which goes before the widgets do.
    delete m_grid;
    delete m_gca;
    delete m_wagerInfo;
    delete m_wagerInfoDefaults;
    delete m_quickPick;
}

void frmWriter::Show()
{
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
        if (core::programEnding())
            return;
    }
    placeWindow();
    show();
    raise();
    activateWindow();
}

// The window manager may still take the maximised state away once the window is back (the news of
// its earlier hiding coming late): the writer station goes back to its one place.
void frmWriter::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !event->spontaneous() || m_twoMonitors || !m_loaded)
        return;
    if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !m_twoMonitors && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
                setWindowState(windowState() | Qt::WindowMaximized);
        });
}

// One place whichever screen was in front before it: maximised on the station's screen, or on the
// second screen of a station with two monitors (12085 twips down).
void frmWriter::placeWindow()
{
    if (m_twoMonitors) {
        setWindowState(Qt::WindowNoState);
        move(0, 12085 / 15);
        return;
    }
    // A window manager may drop the maximised state of a window it no longer shows without Qt
    // hearing of it: a hidden writer station asks for it anew before it is shown again.
    if (!isVisible())
        setWindowState(Qt::WindowNoState);
    setWindowState(Qt::WindowMaximized);
}

void frmWriter::Form_Load()
{
    cmdBallDraw->setEnabled(core::g_strTerminalType == "M");
    m_intPrinterPaidDelay =
        vb::CInt(vb::Val(core::ReadIniValue(core::iniFile().string(), "General", "PrinterPaidDelay", "0")));
    core::g_strCustomerID.clear();

    m_config = std::make_unique<WriterConfiguration>(m_data, [](const std::string &text) { platform::MsgBox(text); });
    m_config->PopulateGameConfiguration();
    if (!m_config->PopulateTerminalConfiguration()) {
        // The station cannot sell without its row or its default wager type; nothing is logged out.
        core::EndProgram();
        return;
    }
    m_config->PopulateWagerTables();
    loadComposition();
    loadSettlement();
    ResetTotals();

    core::g_intNumOfGames = 1;
    cmdGames->setText(QString::fromStdString("  Games  " + vb::Str(core::g_intNumOfGames)));
    core::g_strTicketType = "S";
    core::g_strSpecialType.clear();
    core::g_strProgressive.clear();
    mnuAdministrationGameManager->setEnabled(core::g_intSecurityLevel >= 300);
    cmdSpecialPrice->setVisible(false);
    cmdSpecialDescription->setVisible(false);
    m_config->LoadOldestCloseDate();
    startBoardMessages();
    ClearTheScreen();
    EnableSpecialTicketMenus();
    core::g_intQuickPickGroups = 1;

    const bool twoMonitors = core::g_intNumOfMonitors == 2;
    m_twoMonitors = twoMonitors;
    cmdBallBoard->setVisible(twoMonitors);
    cmdBallBoard->setEnabled(twoMonitors);
    placeWindow();

    lblStation->setText(QString::fromStdString("Location " + core::g_strGameLocation + "   Terminal " +
                                               core::g_strTerminalNum + "   Writer " + core::g_strLogId));
    SettleEarlierCalls();
    if (core::g_fBallDrawRestart)
        return;
    platform::MsgBox(clockQuestion());
}

// The log-on's question of the date and time, with the server's clock beside the station's: the
// site's records carry the server's time, so a station that differs from it says so, here and in
// the system log.
std::string frmWriter::clockQuestion()
{
    const std::string station = platform::localDateTimeText();
    const auto shown = [](const std::string &reading) {
        const QDateTime at = QDateTime::fromString(QString::fromStdString(reading), "yyyy-MM-dd HH:mm:ss");
        return QLocale().toString(at, QLocale::ShortFormat).toStdString();
    };
    std::string text = "System Date and Time is " + shown(station);
    std::string warning;
    try {
        const std::string server = core::siteDateTimeText(core::g_strMTSServer);
        text += " (the server's " + shown(server) + ")";
        if (const auto skew = core::stationClockSkew(station, server, core::clockSkewToleranceSeconds())) {
            warning = "  " + *skew;
            syslog(LOG_WARNING, "drawhall: %s Station %s, server %s.", skew->c_str(), station.c_str(), server.c_str());
        }
    } catch (const platform::ComError &error) {
        warning = "  The server's clock could not be read: " + error.description();
        syslog(LOG_WARNING, "drawhall: the server's clock could not be read at log-on: %s", error.description().c_str());
    }
    return text + ".  Is this correct?  If not, please contact your system administrator." + warning;
}

// The money calls an earlier run of this station sent and never learnt the outcome of: each one
// the server can tell of now is told (a kept sale noted as never printed), each one it cannot is
// said, and the first money call to that server asks again before its own work.
void frmWriter::SettleEarlierCalls()
{
    const auto settings = platform::componentSettings();
    for (const std::string &notKnown :
         platform::settleUnsettledCalls(std::min<std::chrono::milliseconds>(settings.answerWait, std::chrono::seconds(5))))
        platform::MsgBox(notKnown);
}

void frmWriter::cmdLastTenTickets_Click()
{
    ShowLastTenTickets();
}

void frmWriter::ShowLastTenTickets()
{
    for (std::size_t i = 0; i < 10; ++i) {
        lastTenTickets->lblTicketNum[i]->clear();
        lastTenTickets->lblTransType[i]->clear();
    }
    try {
        const auto tickets = LastTenTickets(m_data, core::g_strGameLocation, core::g_strTerminalNum);
        if (tickets.empty())
            return;
        for (std::size_t i = 0; i < tickets.size(); ++i) {
            lastTenTickets->lblTicketNum[i]->setText(QString::fromStdString(tickets[i].seqNumber));
            // A sale the server kept after its answer was lost was never printed: the writer must
            // not take it for a ticket the customer holds.
            const bool sale = tickets[i].transType == "WT";
            const bool unprinted = sale && notPrinted(core::g_strTerminalNum + " " + tickets[i].seqNumber);
            lastTenTickets->lblTransType[i]->setText(
                QString::fromStdString(tickets[i].transType + (unprinted ? "  never printed" : "")));
        }
        lastTenTickets->show();
        lastTenTickets->raise();
    } catch (const platform::ComError &error) {
        if (m_config) {
            m_config->m_lngErrNum = error.number();
            m_config->m_strErrText = error.description();
        }
        if (error.number() != 0)
            platform::MsgBox(vb::Str(error.number()) + " " + error.description());
    }
}

void frmWriter::mnuAdministrationChangePassword_Click()
{
    core::frmChangePassword form(this);
    platform::ShowModal(form);
}

void frmWriter::cmdBallDraw_Click()
{
    // A ticket the writer is still working on comes first: the console opens once it is done.
    if (core::g_fWriterBusy) {
        tmrBallDraw->start();
        return;
    }
    // The ball-draw console belongs to the console program; until it is registered the button
    // says so instead of doing nothing.
    if (!core::ShowForm("frmBallDraw")) {
        platform::MsgBox("The ball draw console is not available on this station.");
        return;
    }
    hide();
}

void frmWriter::tmrBallDraw_Timer()
{
    tmrBallDraw->stop();
    cmdBallDraw_Click();
}

void frmWriter::cmdBallBoard_Click()
{
    startProgram(core::g_strDisplayExe, "display board");
}

void frmWriter::mnuAdministrationGameManager_Click()
{
    const std::int16_t startingLevel = core::g_intSecurityLevel;
    core::g_intLogonPurpose = 5;
    core::frmMainMenu logon(this);
    platform::ShowModal(logon);
    // The log-on's own grant counts even when another window cleared the flag meanwhile.
    if (!logon.granted() && !core::g_fAuthorized)
        return;
    if (!core::isFormRegistered("frmGameManager")) {
        platform::MsgBox("The game manager console is not available on this station.");
        return;
    }
    // The console acts for the manager who logged on until the writer station is shown again.
    core::beginConsoleSession(core::g_strAuthLogId, startingLevel);
    core::ShowForm("frmGameManager");
    hide();
    core::g_fAuthorized = false;
    core::g_intLogonPurpose = 0;
}

void frmWriter::mnuHardwareCalibrateScreen_Click()
{
    startProgram(core::ReadIniValue(core::iniFile().string(), "File Location", "TouchScreenPath", ""),
                 "touch-screen calibration");
}

void frmWriter::mnuHardwareShutdown_Click()
{
    core::EndProgram();
}

void frmWriter::mnuHardwareTerminalNumber_Click()
{
    platform::MsgBox("Terminal Number is " + core::g_strTerminalNum);
}

void frmWriter::mnuOpenDevelopment_Click()
{
    switchEnvironment(Environment::Development, "YOU ARE MOVING TO THE DEVELOPMENT ENVIRONMENT. IS THAT WHAT YOU WANT?",
                      "Move to Development", "You are still in the production environment.");
}

void frmWriter::mnuOpenProduction_Click()
{
    switchEnvironment(Environment::Production, "YOU ARE MOVING TO THE PRODUCTION ENVIRONMENT. IS THAT WHAT YOU WANT?",
                      "Move to Production", "You are still in the development environment.");
}

void frmWriter::switchEnvironment(Environment wanted, const std::string &question, const std::string &title,
                                  const std::string &stayedMessage)
{
    // Either answer selects an environment: No the other one.
    const bool yes = platform::MsgBox(question, platform::vbYesNo, title) == platform::vbYes;
    const Environment chosen =
        yes ? wanted : (wanted == Environment::Development ? Environment::Production : Environment::Development);
    if (const auto failure = selectEnvironment(chosen)) {
        platform::MsgBox(*failure);
        return;
    }
    if (!yes)
        platform::MsgBox(stayedMessage);
}

void frmWriter::startProgram(const std::string &commandLine, const std::string &what)
{
    if (commandLine.empty() || platform::startCommandLine(commandLine).empty())
        platform::MsgBox("The " + what + " program " + (commandLine.empty() ? "is not set up" : "\"" + commandLine + "\" could not be started") +
                         " on this station.");
}

void frmWriter::cmdExit_Click()
{
    if (core::LogOutAndEnd())
        hide();
}

void frmWriter::closeEvent(QCloseEvent *event)
{
    if (core::programEnding())
        event->accept();
    else
        event->ignore();
}

} // namespace writer
