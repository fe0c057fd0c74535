#include "frmWriter.h"
#include "TicketSeller.h"

#include <composition/NumberGrid.h>
#include <composition/VbColors.h>
#include <composition/WagerTablesLoader.h>
#include <composition/frmGCA.h>
#include <composition/frmQuickPick.h>
#include <composition/frmWagerInfo.h>
#include <composition/frmWagerInfoDefaults.h>
#include <core/KeypadRules.h>
#include <core/frmCalculator.h>
#include <printing/TicketLayouts.h>

#include <core/Globals.h>
#include <core/ConsoleSession.h>
#include <core/FormRegistry.h>
#include <core/KeypadGlobals.h>
#include <core/WriterGlobals.h>
#include <core/frmChangePassword.h>
#include <core/frmMainMenu.h>
#include <clock/Clock.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>
#include <process/Process.h>
#include <component/ComError.h>

#include <QCloseEvent>
#include <QTimer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QLineEdit>

namespace writer {

frmWriter::frmWriter(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName("frmWriter");
    setWindowTitle("Keno Writer Station");
    setStyleSheet("QWidget { font-size: 22pt; } QMenuBar, QMenu { font-size: 20pt; }");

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
    tmrBallDraw = new QTimer(this);
    tmrBallDraw->setInterval(1000);
    connect(tmrBallDraw, &QTimer::timeout, this, &frmWriter::tmrBallDraw_Timer);

    auto *central = new QWidget(this);
    lblStation = new QLabel(central);
    lblStation->setStyleSheet("font-size: 14pt;");
    auto button = [central](const char *caption) {
        auto *b = new QPushButton(caption, central);
        b->setMinimumSize(110, 64);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    cmdBallDraw = button("Ball Draw");
    connect(cmdBallDraw, &QPushButton::clicked, this, &frmWriter::cmdBallDraw_Click);
    cmdGames = button("  Games   1");
    // It shows the games of the next ticket; choosing them comes with the keypad.
    cmdGames->setEnabled(false);
    cmdBallBoard = button("Display Board");
    connect(cmdBallBoard, &QPushButton::clicked, this, &frmWriter::cmdBallBoard_Click);
    cmdSpecialPrice = button("Special Price");
    cmdSpecialDescription = button("Special");
    cmdLastTenTickets = button("Last Ten");
    connect(cmdLastTenTickets, &QPushButton::clicked, this, &frmWriter::cmdLastTenTickets_Click);
    cmdExit = button("Exit");
    connect(cmdExit, &QPushButton::clicked, this, &frmWriter::cmdExit_Click);
    lblVend = new QLabel(central);
    lblPaid = new QLabel(central);
    lblVoid = new QLabel(central);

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
    right->addLayout(exitRow);

    auto *layout = new QHBoxLayout(central);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    setCentralWidget(central);
    resize(1024, 768);

    lastTenTickets = new frmLastTenTickets(this);
    writerMessage = new frmWriterMessage(this);
    topTenWinners = new frmTopTenWinners(this);
}

frmWriter::~frmWriter()
{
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
    show();
    raise();
    activateWindow();
}

void frmWriter::Form_Load()
{
    cmdBallDraw->setEnabled(core::g_strTerminalType == "M");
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
    ClearTheScreen();
    core::g_intQuickPickGroups = 1;

    const bool twoMonitors = core::g_intNumOfMonitors == 2;
    m_twoMonitors = twoMonitors;
    cmdBallBoard->setVisible(twoMonitors);
    cmdBallBoard->setEnabled(twoMonitors);

    lblStation->setText(QString::fromStdString("Location " + core::g_strGameLocation + "\nTerminal " +
                                               core::g_strTerminalNum + "\nWriter " + core::g_strLogId));
    if (core::g_fBallDrawRestart)
        return;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(platform::Clock::to_time_t(platform::now()));
    platform::MsgBox("System Date and Time is " + QLocale().toString(now, QLocale::ShortFormat).toStdString() +
                     ".  Is this correct?  If not, please contact your system administrator.");
}

void frmWriter::ResetTotals()
{
    m_intVendCount = m_intPaidCount = m_intVoidCount = 0;
    lblVend->setText(QString::fromStdString("Vend: Count = " + vb::Str(m_intVendCount)));
    lblPaid->setText(QString::fromStdString("Paid: Count = " + vb::Str(m_intPaidCount)));
    lblVoid->setText(QString::fromStdString("Void: Count = " + vb::Str(m_intVoidCount)));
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
            lastTenTickets->lblTransType[i]->setText(QString::fromStdString(tickets[i].transType));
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
    if (!core::g_fAuthorized)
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

// ---- the ticket being composed and its sale

QWidget *frmWriter::buildSalePanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    lblClock = new QLabel(panel);
    lblClock->setObjectName("lblClock");
    lblCurrentTicketText = new QLabel(panel);
    lblCurrentTicketText->setObjectName("lblCurrentTicketText");
    lblCurrentTicketText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto button = [panel](const char *caption, const char *name) {
        auto *b = new QPushButton(caption, panel);
        b->setObjectName(name);
        b->setMinimumSize(110, 64);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    cmdGroup = button("Group", "cmdGroup");
    cmdAllWays = button("All Ways", "cmdAllWays");
    cmdClearScreen = button("Clear", "cmdClearScreen");
    cmdPrint = button("Print", "cmdPrint");
    cmdPrint->setStyleSheet("QPushButton { font-weight: bold; }");
    connect(cmdGroup, &QPushButton::clicked, this, &frmWriter::cmdGroup_Click);
    connect(cmdAllWays, &QPushButton::clicked, this, &frmWriter::cmdAllWays_Click);
    connect(cmdClearScreen, &QPushButton::clicked, this, &frmWriter::cmdClearScreen_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmWriter::cmdPrint_Click);

    auto field = [this](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(name);
        return box;
    };
    txtVend = field("txtVend");
    txtTotal = field("txtTotal");
    for (QLineEdit *box : {txtVend, txtTotal}) {
        box->setReadOnly(true);
        box->setText("0");
        box->setFocusPolicy(Qt::NoFocus);
    }
    // The scanner types into these; they stay out of sight.
    txtRecallTicket = field("txtRecallTicket");
    txtReplayTicket = field("txtReplayTicket");
    txtRecallTicket->hide();
    txtReplayTicket->hide();
    cmdClearTotal = new QPushButton("Clear Total", this);
    cmdClearTotal->setObjectName("cmdClearTotal");
    cmdClearTotal->setMinimumSize(110, 64);

    m_gridArea = new QVBoxLayout;
    m_groupsArea = new QVBoxLayout;
    m_groupsArea->setAlignment(Qt::AlignTop);

    auto *heading = new QHBoxLayout;
    heading->addWidget(lblClock);
    heading->addStretch(1);
    heading->addWidget(lblCurrentTicketText);
    auto *ticketRow = new QHBoxLayout;
    for (QPushButton *b : {cmdGroup, cmdAllWays, cmdClearScreen, cmdPrint})
        ticketRow->addWidget(b);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(heading);
    layout->addLayout(m_gridArea, 1);
    layout->addLayout(ticketRow);
    return panel;
}

void frmWriter::loadComposition()
{
    delete m_grid;
    delete m_gca;
    delete m_wagerInfo;
    delete m_wagerInfoDefaults;
    delete m_quickPick;

    composition::CompositionConfig config;
    // A location row that failed to load keeps the composition's own defaults for the grid's size.
    if (core::g_intNumberOfBalls > 0)
        config.numberOfBalls = core::g_intNumberOfBalls;
    if (core::g_intBallsDrawnPerGame > 0)
        config.ballsDrawnPerGame = core::g_intBallsDrawnPerGame;
    if (core::g_intMaxNumsInGroup > 0)
        config.maxNumsInGroup = core::g_intMaxNumsInGroup;
    config.maxWager = m_config->game.maxWager;
    config.minWaysFifty = m_config->game.minWaysFifty;
    config.minWaysQuarter = m_config->game.minWaysQuarter;
    config.minWaysDime = m_config->game.minWaysDime;
    config.gameRange = core::g_intGameRange;
    m_ticket = std::make_unique<composition::TicketComposition>(
        config, m_config->wagerTables,
        composition::DefaultWager{core::g_strStationWagerType, core::g_dblStationBaseUOM, core::g_strStationWagerDesc},
        m_random);
    m_ticket->addListener(this);

    m_wagerInfo = new composition::frmWagerInfo(
        *m_ticket, *this, [this] { return composition::CountActiveWagerTypes(m_data); }, this);
    m_wagerInfoDefaults = new composition::frmWagerInfoDefaults(*m_ticket, *this, this);
    m_quickPick = new composition::frmQuickPick(*m_ticket, this);
    // The groups control sits beside the numbers instead of floating over them.
    m_gca = new composition::frmGCA(*m_ticket, *this, *m_wagerInfo, centralWidget());
    m_gca->setWindowFlags(Qt::Widget);
    m_groupsArea->addWidget(m_gca);
    m_grid = new composition::NumberGrid(*m_ticket, centralWidget());
    for (QPushButton *number : m_grid->cmdNums)
        number->setMinimumSize(44, 48);
    m_gridArea->addWidget(m_grid);
}

void frmWriter::askRowPrice(int row)
{
    // The keypad's modes 0 to 14 price the way row of that index.
    if (core::frmCalculator::hasDefaultInstance())
        core::frmCalculator::Ask(row, "Enter Dollar Amount");
}

void frmWriter::screenCleared()
{
    core::g_fWriterBusy = 0;
    m_ticket->quickPick.clear();
    groupsDisplayed();
}

void frmWriter::groupsDisplayed()
{
    // The keypad, the consoles and the printing read the ticket through the program's globals.
    core::g_intNumOfGames = m_ticket->numOfGames;
    core::g_strTicketType = m_ticket->ticketType;
    core::g_strSpecialType = m_ticket->specialType;
    core::g_strProgressive = m_ticket->progressive;
    core::g_intGroupState = m_ticket->groupState();
    lblCurrentTicketText->setText(QString::fromStdString(m_ticket->currentTicketText()));
    cmdGames->setText(QString::fromStdString("  Games  " + vb::Str(m_ticket->numOfGames)));
}

void frmWriter::ClearTheScreen()
{
    if (m_ticket)
        m_ticket->ClearTheScreen();
}

void frmWriter::cmdClearScreen_Click()
{
    m_fRecallMode = false;
    ClearTheScreen();
}

void frmWriter::cmdGroup_Click()
{
    if (m_ticket)
        composition::showMessages(m_ticket->cmdGroup_Click());
}

void frmWriter::cmdAllWays_Click()
{
    if (m_ticket)
        composition::showMessages(m_ticket->cmdAllWays_Click());
}

void frmWriter::cmdPrint_Click()
{
    if (!m_ticket)
        return;
    core::g_fWriterBusy = 1;
    if (core::g_fEnableScreen)
        m_grid->DisableAll();
    cmdPrint->setEnabled(false);
    // The keypad's Games mode writes the program's copy.
    m_ticket->numOfGames = core::g_intNumOfGames;

    TicketSeller seller(m_data, m_config->game, *m_ticket, [](const std::string &text) { platform::MsgBox(text); });
    const SaleOutcome outcome = seller.sell(m_ticket->quickPick);
    m_lngErrNum = seller.m_lngErrNum;
    m_strErrText = seller.m_strErrText;
    if (outcome.road == SaleRoad::Sold) {
        countSale(outcome.ticket.amount);
        core::g_strLastTicketNumber = outcome.ticket.serialNumber;
        printSoldTicket(outcome.ticket);
        ClearTheScreen();
    }

    if (core::g_dblCalcMode == core::kModeRecall && core::frmCalculator::hasDefaultInstance())
        core::frmCalculator::Ask(core::kModeRecall, "Enter Serial Number of Ticket to be Recalled");
    cmdPrint->setEnabled(true);
    QLineEdit *scanner = m_fRecallMode ? txtRecallTicket : txtReplayTicket;
    scanner->clear();
    scanner->setFocus();
    if (core::g_fEnableScreen)
        m_grid->EnableAll();
}

void frmWriter::countSale(double amount)
{
    ++m_intVendCount;
    txtVend->setText(QString::fromStdString(vb::Str(vb::Val(txtVend->text().toStdString()) + amount)));
    txtTotal->setText(QString::fromStdString(vb::Str(vb::RoundCents(vb::Val(txtTotal->text().toStdString()) + amount))));
    cmdClearTotal->setStyleSheet(QString("QPushButton { background-color: %1; color: white; }")
                                     .arg(composition::vbColor(composition::kVbBlue).name()));
    lblVend->setText(QString::fromStdString("Vend: Count = " + vb::Str(m_intVendCount)));
}

void frmWriter::printSoldTicket(const SoldTicket &sold)
{
    printing::StationSetup station;
    station.printer.speed = core::g_strPrinterSpeed.empty() ? station.printer.speed : vb::Trim(core::g_strPrinterSpeed);
    if (core::g_intPrinterHeat > 0)
        station.printer.heat = core::g_intPrinterHeat;
    if (!core::g_strSideBarCode.empty())
        station.printer.sideBarCode = core::g_strSideBarCode;
    station.casinoName = m_config->game.casinoName;
    station.numberOfBalls = m_ticket->config().numberOfBalls;
    station.gameRange = core::g_intGameRange;
    station.maxNumsInGroup = m_ticket->config().maxNumsInGroup;
    station.terminalNum = core::g_strTerminalNum;

    printing::TicketImage image;
    image.gca = m_ticket->gca();
    image.ticketType = m_ticket->ticketType;
    image.numOfGames = m_ticket->numOfGames;
    image.specialType = m_ticket->specialType;
    image.ogArray = m_ticket->OGArrayString();
    image.quickPicked = m_ticket->quickPick == "Y";
    image.card = m_ticket->groups();
    const printing::TicketArgs args{sold.serialNumber, sold.saleDate, sold.saleTime, m_ticket->numOfGames,
                                    sold.absoluteGame, "", ""};
    const auto language = printing::languageOf(core::g_strPrinterParameter);

    // The ticket is sold whatever the printer does: the writer may print it again until it comes out.
    for (;;) {
        const auto outcome = printing::printTicket(language, station, image, args, m_ticket->cardType);
        m_ticket->quickPick = "N";
        composition::showMessages(outcome.messages);
        if (outcome.printed)
            return;
        if (platform::MsgBox("Ticket " + sold.serialNumber + " was sold but did not print.  Print it again?",
                             platform::vbYesNo, "Print Ticket") != platform::vbYes)
            return;
        image.quickPicked = false;
    }
}

} // namespace writer
