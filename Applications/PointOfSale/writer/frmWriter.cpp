#include "frmWriter.h"
#include "BoardMessagePort.h"
#include "KenoBoardOutput.h"
#include "RegionWagers.h"
#include "TicketSeller.h"
#include "WriterAccount.h"

#include <composition/NumberGrid.h>
#include <composition/VbColors.h>
#include <composition/WagerTablesLoader.h>
#include <composition/frmGCA.h>
#include <composition/frmQuickPick.h>
#include <composition/frmWagerInfo.h>
#include <composition/frmWagerInfoDefaults.h>
#include <core/KeypadRules.h>
#include <core/LocalLink.h>
#include <core/Timing.h>
#include <printing/BallDrawLayouts.h>
#include <serial/SerialPort.h>
#include <Spokewire/BoardLink.h>
#include <engine/EngineSettings.h>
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
#include <component/CreateObject.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMenu>

#include <syslog.h>
#include <QGridLayout>
#include <QLineEdit>

namespace writer {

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
    auto button = [central](const char *caption) {
        auto *b = new QPushButton(caption, central);
        b->setMinimumSize(110, 64);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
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

    lblStation->setText(QString::fromStdString("Location " + core::g_strGameLocation + "   Terminal " +
                                               core::g_strTerminalNum + "   Writer " + core::g_strLogId));
    if (core::g_fBallDrawRestart)
        return;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(platform::Clock::to_time_t(platform::now()));
    platform::MsgBox("System Date and Time is " + QLocale().toString(now, QLocale::ShortFormat).toStdString() +
                     ".  Is this correct?  If not, please contact your system administrator.");
}

void frmWriter::ResetTotals()
{
    for (QLineEdit *box : {txtCashIn, txtPaid, txtVoid, txtVend, txtTotal})
        box->setText("0");
    cmdClearTotal->setStyleSheet(QString("QPushButton { background-color: %1; color: black; }")
                                     .arg(composition::vbColor(composition::kVbYellow).name()));
    m_intVendCount = m_intPaidCount = m_intVoidCount = 0;
    lblVend->setText(QString::fromStdString("Vend: Count = " + vb::Str(m_intVendCount)));
    lblPaid->setText(QString::fromStdString("Paid: Count = " + vb::Str(m_intPaidCount)));
    lblVoid->setText(QString::fromStdString("Void: Count = " + vb::Str(m_intVoidCount)));
    lblPaidMessage->clear();
    lblTotal_Click();
    try {
        const auto language = printing::languageOf(core::g_strPrinterParameter);
        const printing::StationSetup station = stationSetup();
        printPaidReceipts(
            m_PaidReceipts, m_config->game.numOfPaidsGenerated,
            [&](const PaidReceipt &r) {
                composition::showMessages(printing::printPaidReceipt(
                    language, station, r.ticket,
                    {r.TicketInfo, r.PaidDate, r.PaidTime, r.NumberOfGames, r.GameNumber, r.Amount, r.LatePay},
                    m_intPrinterPaidDelay));
            },
            [] {
                core::WaitSecs(1);
                QCoreApplication::processEvents();
            });
    } catch (const platform::ComError &error) {
        // The receipts not printed in full stay queued for the next cash-out.
        m_lngErrNum = error.number();
        m_strErrText = error.description();
        platform::MsgBox(vb::Str(m_lngErrNum) + " " + m_strErrText);
        return;
    }
    ShowCustomerWelcome();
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
    // The link's texts arrive here; the field stays out of sight.
    txtDDE = field("txtDDE");
    txtDDE->hide();
    connect(txtDDE, &QLineEdit::textChanged, this, &frmWriter::txtDDE_Change);
    txtRecallTicket = field("txtRecallTicket");
    txtReplayTicket = field("txtReplayTicket");
    // The scanner types into whichever of these has the focus, and a hidden field can never take
    // it: they stay shown, one pixel in the corner, without a frame.
    for (QLineEdit *scanner : {txtRecallTicket, txtReplayTicket}) {
        scanner->setFrame(false);
        scanner->setFixedSize(1, 1);
        scanner->move(0, 0);
    }
    cmdClearTotal = new QPushButton("Clear Total", this);
    cmdClearTotal->setObjectName("cmdClearTotal");
    cmdClearTotal->setMinimumSize(110, 64);
    connect(cmdClearTotal, &QPushButton::clicked, this, &frmWriter::cmdClearTotal_Click);
    txtCashIn = field("txtCashIn");
    txtCashIn->hide();

    m_gridArea = new QVBoxLayout;
    m_groupsArea = new QVBoxLayout;
    m_groupsArea->setAlignment(Qt::AlignTop);

    auto *heading = new QHBoxLayout;
    heading->addWidget(lblClock);
    heading->addStretch(1);
    heading->addWidget(lblCurrentTicketText);
    cmdQuickPick = button("Quik Pik", "cmdQuickPick");
    cmdQuickPickWay = button("Quik Pik       Way", "cmdQuickPickWay");
    cmdQuickPickWay->setText("Quik Pik\nWay"); // the caption's run of blanks wraps it on the old screen
    cmdAmount = button("Amount", "cmdAmount");
    cmdWagerType = button("Wager Type", "cmdWagerType");
    cmdSaveTicket = button("Save Ticket", "cmdSaveTicket");
    cmdCashOut = button("Cash Out", "cmdCashOut");
    cmdCustomerAcct = button("Cust Acct Number", "cmdCustomerAcct");
    cmdRepeatTickets = button("Simulator", "cmdRepeatTickets");
    for (QPushButton *hidden : {cmdSaveTicket, cmdCashOut, cmdCustomerAcct, cmdRepeatTickets})
        hidden->hide();
    connect(cmdQuickPick, &QPushButton::clicked, this, &frmWriter::cmdQuickPick_Click);
    connect(cmdQuickPickWay, &QPushButton::clicked, this, &frmWriter::cmdQuickPickWay_Click);
    connect(cmdAmount, &QPushButton::clicked, this, &frmWriter::cmdAmount_Click);
    connect(cmdWagerType, &QPushButton::clicked, this, &frmWriter::cmdWagerType_Click);
    connect(cmdSaveTicket, &QPushButton::clicked, this, &frmWriter::cmdSaveTicket_Click);
    connect(cmdCashOut, &QPushButton::clicked, this, &frmWriter::cmdCashOut_Click);
    connect(cmdCustomerAcct, &QPushButton::clicked, this, &frmWriter::cmdCustomerAcct_Click);
    connect(cmdRepeatTickets, &QPushButton::clicked, this, &frmWriter::cmdRepeatTickets_Click);
    auto *pickRow = new QHBoxLayout;
    for (QPushButton *b : {cmdQuickPick, cmdQuickPickWay, cmdAmount, cmdWagerType})
        pickRow->addWidget(b);
    auto *ticketRow = new QHBoxLayout;
    for (QPushButton *b : {cmdGroup, cmdAllWays, cmdClearScreen, cmdPrint})
        ticketRow->addWidget(b);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(heading);
    layout->addLayout(m_gridArea, 1);
    layout->addLayout(pickRow);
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
        number->setMinimumSize(40, 48);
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
    // A region wager's price and name go with it.
    cmdSpecialPrice->hide();
    cmdSpecialDescription->hide();
    cmdWagerType->setEnabled(m_ticket->wagerTypeButtonEnabled);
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
    lblTotal_Click();
    DisplayCustomerTotal("");
}

printing::StationSetup frmWriter::stationSetup() const
{
    printing::StationSetup station;
    if (!core::g_strPrinterSpeed.empty())
        station.printer.speed = vb::Trim(core::g_strPrinterSpeed);
    if (core::g_intPrinterHeat > 0)
        station.printer.heat = core::g_intPrinterHeat;
    if (!core::g_strSideBarCode.empty())
        station.printer.sideBarCode = core::g_strSideBarCode;
    station.casinoName = m_config->game.casinoName;
    station.numberOfBalls = m_ticket->config().numberOfBalls;
    station.gameRange = core::g_intGameRange;
    station.maxNumsInGroup = m_ticket->config().maxNumsInGroup;
    station.terminalNum = core::g_strTerminalNum;
    return station;
}

void frmWriter::printSoldTicket(const SoldTicket &sold)
{
    const printing::StationSetup station = stationSetup();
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

// ---- board messages

void frmWriter::startBoardMessages()
{
    if (!m_boardPort) {
        m_boardPort = new BoardMessagePort([senders = spokewire::siteSenderAddresses()](const std::string &address) {
            return spokewire::isSiteSender(address, senders);
        }, this);
        connect(m_boardPort, &BoardMessagePort::textArrived, this, &frmWriter::dsSocket2_Receive);
        // Every address of the PC unless the settings name one: a PC that holds another receiver
        // of the site's board messages (a display board) gives each its own address to listen on.
        const std::string ini = core::iniFile().string();
        const std::string port = core::ReadIniValue(ini, "General", "BoardMessagePort", "2700");
        const std::string address = vb::Trim(core::ReadIniValue(ini, "General", "BoardMessageAddress", ""));
        const QHostAddress where = address.empty() ? QHostAddress(QHostAddress::Any)
                                                   : QHostAddress(QString::fromStdString(address));
        if (where.isNull() || !m_boardPort->listen(static_cast<quint16>(vb::Val(port)), where)) {
            const std::string why = where.isNull() ? "BoardMessageAddress " + address + " is no address"
                                                   : m_boardPort->errorString().toStdString();
            syslog(LOG_ERR, "writer board messages: cannot listen on TCP port %s: %s", port.c_str(), why.c_str());
            platform::MsgBox("The writer station cannot receive board messages on TCP port " + port + " (" + why +
                             ").  The game clock and the game messages will not show.");
        }
        m_localLink = new LocalLinkSource(this);
        if (!m_localLink->listen(core::LocalLinkName("drawhall|LinkTopic", "txtDDE")))
            syslog(LOG_ERR, "writer local link: cannot offer the board-message box to a display board");
    }
    // A standalone station with two monitors has no relay: its own game engine writes here.
    engine::stationSettings().localLink = [this](const std::string &text) { txtDDE->setText(QString::fromStdString(text)); };

    m_kenoBoard.reset();
    if (m_config->terminal.vexaBoard) {
        m_kenoBoard = std::make_unique<KenoBoardOutput>(
            core::ReadIniValue(core::iniFile().string(), "General", "WriterVexaPort", "1"));
        if (m_kenoBoard->probe() == platform::kSerialInvalidPort)
            platform::MsgBox("The station is configured to send messages to a Vexa Keno Board.   The device is not "
                             "connected to comm port " + m_kenoBoard->portValue() + ".");
    }
}

void frmWriter::txtDDE_Change()
{
    m_localLink->publish(txtDDE->text().toStdString());
    if (core::g_strStandalone == "Y" && core::g_intNumOfMonitors == 2)
        dsSocket2_Receive(txtDDE->text().toStdString());
}

void frmWriter::dsSocket2_Receive(const std::string &received)
{
    try {
        const std::string text = core::g_strStandalone == "Y" ? received : spokewire::decipherBoardText(received);
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t semicolon = text.find(';', start);
            fields.push_back(text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
            if (semicolon == std::string::npos)
                break;
            start = semicolon + 1;
        }
        if (core::g_strStandalone == "N" && core::g_intNumOfMonitors == 2)
            txtDDE->setText(QString::fromStdString(text));
        const auto field = [&fields](std::size_t index) -> const std::string & {
            if (index >= fields.size())
                throw platform::ComError(9, "frmWriter", "Subscript out of range");
            return fields[index];
        };
        const auto orEmpty = [](const std::string &value) { return value == "~" ? std::string() : value; };
        const std::string &code = fields[0];
        if (code == "TM") {
            lblClock->setText(QString::fromStdString(orEmpty(field(1))));
            QCoreApplication::processEvents();
        } else if (code == "GC") {
            writerMessage->lblMessage->setText(QString::fromStdString(
                "Game " + field(1) + " is now closed.  You are now writing tickets for game " + field(2) + "."));
            if (core::g_strTerminalType == "S")
                writerMessage->show();
        } else if (code == "EB") {
            platform::MsgBox("Game " + orEmpty(field(1)) + " is now being edited.");
        } else if (code == "KB") {
            if (m_kenoBoard)
                m_kenoBoard->SendKBToSerialBoard(field(1));
        } else if (code == "VG") {
            const long displayed = static_cast<long>(vb::Val(field(2))) % (core::g_intGameRange + 1L);
            if (vb::Trim(field(1)) == vb::Trim(core::g_strTerminalNum))
                for (int copy = 0; copy < 2; ++copy) {
                    printBallDraw(std::to_string(displayed));
                    QCoreApplication::processEvents();
                    core::WaitSecs(1);
                }
        }
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::Str(error.number()) + " " + error.description());
    }
}

void frmWriter::printBallDraw(const std::string &gameNumber)
{
    printing::BallDrawContext context;
    context.clockText = lblClock->text().toStdString();
    context.gameLocation = core::g_strGameLocation;
    context.numberOfBalls = core::g_intNumberOfBalls;
    context.ballsDrawnPerGame = core::g_intBallsDrawnPerGame;
    const auto outcome = printing::printBallDraw(printing::languageOf(core::g_strPrinterParameter), stationSetup(), context,
                                                 gameNumber, "Y", m_intPrinterPaidDelay);
    composition::showMessages(outcome.messages);
}

// ---- pre-programmed, saved and quick tickets; the account

void frmWriter::buildSaleMenus()
{
    QMenu *preProg = menuBar()->addMenu("&PreProg");
    const auto &regions = regionWagers();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        mnuPreProgRegion[i] = preProg->addAction(regions[i].caption);
        mnuPreProgRegion[i]->setVisible(regions[i].visible);
        connect(mnuPreProgRegion[i], &QAction::triggered, this, [this, i] { mnuPreProgRegion_Click(int(i)); });
    }
    mnuPreProg1908Vertical = preProg->addAction("190/8&Vertical");
    mnuPreProg1908Boxed = preProg->addAction("190/8&Boxed");
    mnuPreProgBingo = preProg->addAction(" &Bingo");
    mnuPreProgSaveTicket = preProg->addAction("SaveTicket");
    mnuPreProgRecallSaveTicket = preProg->addAction("RecallSavedTicket");
    // The two 190/8 wagers are saved tickets 1 and 2 of the site.
    connect(mnuPreProg1908Vertical, &QAction::triggered, this, [this] { RecallOfPreProgrammedTicket("1"); });
    connect(mnuPreProg1908Boxed, &QAction::triggered, this, [this] { RecallOfPreProgrammedTicket("2"); });
    connect(mnuPreProgBingo, &QAction::triggered, this, &frmWriter::mnuPreProgBingo_Click);
    connect(mnuPreProgSaveTicket, &QAction::triggered, this, &frmWriter::cmdSaveTicket_Click);
    connect(mnuPreProgRecallSaveTicket, &QAction::triggered, this, &frmWriter::cmdRecallSavedTicket_Click);

    QMenu *administration = nullptr;
    for (QAction *entry : menuBar()->actions())
        if (entry->menu() && entry->text() == "&Administration")
            administration = entry->menu();
    mnuAdministrationCoupon = administration->addAction("&Coupon");
    mnuAdministrationFill = administration->addAction("Fill");
    mnuAdministrationFill->setVisible(false);
    mnuAdministrationWagerType = administration->addAction("Wager Type");
    mnuAdministrationWagerType->setVisible(false);
    connect(mnuAdministrationCoupon, &QAction::triggered, this, &frmWriter::mnuAdministrationCoupon_Click);
    connect(mnuAdministrationFill, &QAction::triggered, this, &frmWriter::mnuAdministrationFill_Click);
    connect(mnuAdministrationWagerType, &QAction::triggered, this, &frmWriter::mnuAdministrationWagerType_Click);

    QMenu *customer = menuBar()->addMenu("&Customer");
    customer->menuAction()->setVisible(false);
    mnuCustomerNumber = customer->addAction("&CustNum");
    connect(mnuCustomerNumber, &QAction::triggered, this, &frmWriter::cmdCustomerAcct_Click);
}

void frmWriter::EnableSpecialTicketMenus()
{
    // Only the region wagers of the location's active wager types can be chosen; nothing here
    // enables an entry again.
    const std::pair<const char *, QAction *> entries[] = {
        {"SE", mnuPreProgRegion[4]}, {"SB", mnuPreProgRegion[0]}, {"ST", mnuPreProgRegion[1]},
        {"BI", mnuPreProgBingo},     {"SL", mnuPreProgRegion[2]}, {"SR", mnuPreProgRegion[3]},
    };
    for (const auto &[code, entry] : entries)
        if (!IsSpecialWagerTypeActive(code))
            entry->setEnabled(false);
}

bool frmWriter::IsSpecialWagerTypeActive(const std::string &code)
{
    try {
        auto server = platform::CreateObject("Quillmark.clsTicketCreate", core::g_strMTSServer);
        const long r = vb::CInt(server->call("IsWagerTypeActive", {core::g_strGameLocation, code}));
        if (r == 0)
            return true;
        if (r == -1)
            platform::MsgBox("Wager type " + code + " is defined more than once in the database.");
        else if (r == -2)
            platform::MsgBox("Wager type " + code + " is not defined in the database.");
    } catch (const platform::ComError &error) {
        m_config->m_lngErrNum = error.number();
        m_config->m_strErrText = error.description();
        platform::MsgBox(vb::Str(error.number()) + " " + error.description());
    }
    return false;
}

bool frmWriter::askKeypad(int mode, const std::string &prompt)
{
    if (!core::frmCalculator::hasDefaultInstance()) {
        platform::MsgBox("The keypad is not available on this station.");
        return false;
    }
    core::frmCalculator::Ask(mode, prompt);
    return true;
}

void frmWriter::mnuPreProgRegion_Click(int index)
{
    if (!m_ticket)
        return;
    const RegionWager &region = regionWagers()[std::size_t(index)];
    const auto refusal = m_ticket->setRegionWager(region.wagerType, region.rowName, 5, region.specialType,
                                                  region.ticketType, regionNumbers(region.specialType));
    composition::showMessages(refusal);
    if (!refusal.empty())
        return;
    const auto &row = m_ticket->gca().front();
    lblCurrentTicketText->setText(QString::fromStdString(m_ticket->currentTicketText()));
    cmdSpecialPrice->setText(QString::fromStdString(vb::Str(row.pricePerWay)));
    cmdSpecialDescription->setText(QString::fromStdString(row.rowName));
    cmdSpecialPrice->setVisible(true);
    cmdSpecialDescription->setVisible(true);
    cmdWagerType->setEnabled(false);
}

void frmWriter::mnuPreProgBingo_Click()
{
    if (!m_ticket)
        return;
    m_ticket->cardType = "B";
    m_ticket->specialType = "G";
    m_ticket->quickPick = "Y";
    cmdWagerType->setEnabled(false);
    m_ticket->Generate_Bingo_Quick_Pick();
}

void frmWriter::cmdSaveTicket_Click()
{
    if (!m_ticket)
        return;
    TicketSeller seller(m_data, m_config->game, *m_ticket, [](const std::string &text) { platform::MsgBox(text); });
    const auto result = seller.save();
    m_lngErrNum = seller.m_lngErrNum;
    m_strErrText = seller.m_strErrText;
    if (!result)
        return;
    platform::MsgBox(saveTicketMessage(*result));
    if (!isSaveTicketCode(*result))
        ClearTheScreen();
}

void frmWriter::cmdQuickPick_Click()
{
    if (!m_ticket)
        return;
    m_ticket->quickPick = "Y";
    platform::ShowModal(*m_quickPick);
}

void frmWriter::cmdQuickPickWay_Click()
{
    if (!m_ticket)
        return;
    if (!m_ticket->openGroup().empty() || m_ticket->groupState() != 0) {
        platform::MsgBox("You must clear the screen to utilize the Quick Pick Way ticket functionality.");
        return;
    }
    m_ticket->quickPick = "Y";
    askKeypad(core::kModeQuickPickGroups, "Enter Number of Groups");
}

void frmWriter::cmdSpecialPrice_Click()
{
    askKeypad(core::kModeSpecialPrice, "Enter Amount");
}

void frmWriter::cmdRepeatTickets_Click()
{
    // A load loop kept for the engineers: it recalls one ticket and sells it again, 5000 times.
    for (int round = 0; round < 5000; ++round) {
        RecallOfTicket("1026 2000000014", "");
        QCoreApplication::processEvents();
        cmdPrint_Click();
        QCoreApplication::processEvents();
    }
}

void frmWriter::cmdCashOut_Click()
{
    core::g_strCustomerID.clear();
    ResetTotals();
}

void frmWriter::cmdClearTotal_Click()
{
    core::g_fWriterBusy = 1;
    cmdClearTotal->setEnabled(false);
    ResetTotals();
    ClearTheScreen();
    cmdClearTotal->setEnabled(true);
    txtReplayTicket->setFocus();
    txtReplayTicket->clear();
}

void frmWriter::cmdCustomerAcct_Click()
{
    if (const auto refusal = endOfDayRefusalNow(m_config->game.gameFinishTime)) {
        platform::MsgBox(*refusal);
        return;
    }
    askKeypad(core::kModeCustomerId, "Enter Customer ID");
}

void frmWriter::cmdAmount_Click()
{
    if (const auto refusal = endOfDayRefusalNow(m_config->game.gameFinishTime)) {
        platform::MsgBox(*refusal);
        return;
    }
    core::g_intGroupState = m_ticket ? m_ticket->groupState() : 0;
    askKeypad(core::kModeAmountForRows, "Enter Dollar Amount");
}

void frmWriter::cmdGames_Click()
{
    // The groups control gives the keypad its place while the number is typed; the keypad's entry
    // shows it again with the ticket's new value.
    if (m_gca)
        m_gca->hide();
    askKeypad(core::kModeNumberOfGames, "Enter Number of Games");
}

void frmWriter::cmdWagerType_Click()
{
    m_wagerInfoDefaults->Form_Load();
    m_wagerInfoDefaults->show();
    m_wagerInfoDefaults->raise();
}

void frmWriter::mnuAdministrationWagerType_Click()
{
    if (m_ticket && (!m_ticket->openGroup().empty() || m_ticket->groupState() != 0)) {
        platform::MsgBox("You must hit clear screen to change the default wager type.");
        return;
    }
    cmdWagerType_Click();
}

void frmWriter::mnuAdministrationCoupon_Click()
{
    askKeypad(core::kModeWriterCoupon, "Enter Amount of Coupon");
}

void frmWriter::mnuAdministrationFill_Click()
{
    askKeypad(core::kModeFillIn, "Enter Amount of Fill");
}

void frmWriter::WriteAdjustment(double dblAmount, const std::string &vCode)
{
    try {
        auto server = platform::CreateObject("Quillmark.clsTicketCreate", core::g_strMTSServer);
        // A coupon takes money out of the writer's drawer.
        const double amount = vCode == "CO" ? -dblAmount : dblAmount;
        const std::string result = server
                                       ->call("WriteAdjustment", {amount, vCode, core::g_strTerminalNum, core::g_strLogId,
                                                                  core::g_strInkrolling, core::g_strGameLocation,
                                                                  core::g_strLogId})
                                       .text();
        server.reset();
        if (const auto message = adjustmentCodeMessage(result)) {
            platform::MsgBox(*message);
            ClearTheScreen();
        } else if (vCode == "CO") {
            platform::MsgBox("Coupon for writer " + core::g_strLogId + " for " + vb::FormatCurrency(amount) +
                             " was successful.");
        }
    } catch (const platform::ComError &error) {
        m_lngErrNum = error.number();
        m_strErrText = error.description();
        platform::MsgBox(vb::Str(m_lngErrNum) + " " + m_strErrText);
    }
    txtReplayTicket->setFocus();
    txtReplayTicket->clear();
}

void frmWriter::showOnPole(const std::string &line, const std::string &procedure)
{
    m_strPoleDisplayLine = line;
    try {
        PoleDisplay(core::ReadIniValue(core::iniFile().string(), "General", "CustomerDisplayPort", "1")).show(line);
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::Str(error.number()) + " " + procedure + error.description());
    }
}

void frmWriter::DisplayCustomerTotal(const std::string &message)
{
    showOnPole(totalLine(vb::Val(txtTotal->text().toStdString()), message), "DisplayCustomerTotal: ");
}

void frmWriter::ShowCustomerWelcome()
{
    showOnPole(welcomeLine(m_config->game.casinoName), "");
}

} // namespace writer
