// The writer form's selling side: the ticket being composed on the grid and the groups control,
// its sale and printing, the pre-programmed, saved and quick-pick tickets and the keypad prompts that
// shape a ticket. The rules live in TicketComposition and TicketSeller; this file is the form's glue.
#include "frmWriter.h"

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
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/KeypadRules.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/frmCalculator.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <printing/TicketLayouts.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace writer {

// Builds the widgets of the selling side once and connects them. The places for the number grid
// and the groups control stay empty here, because those views belong to a ticket and
// loadComposition makes them anew at every load.
QWidget *frmWriter::buildSalePanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    lblClock = new QLabel(panel);
    lblClock->setObjectName("lblClock");
    lblCurrentTicketText = new QLabel(panel);
    lblCurrentTicketText->setObjectName("lblCurrentTicketText");
    lblCurrentTicketText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto button = [panel](const char *caption, const char *name) { return stationButton(caption, name, panel); };
    cmdGroup = button("Group", "cmdGroup");
    cmdAllWays = button("All Ways", "cmdAllWays");
    cmdClearScreen = button("Clear", "cmdClearScreen");
    cmdPrint = button("Print", "cmdPrint");
    cmdPrint->setStyleSheet("QPushButton { font-weight: bold; }");
    connect(cmdGroup, &QPushButton::clicked, this, &frmWriter::cmdGroup_Click);
    connect(cmdAllWays, &QPushButton::clicked, this, &frmWriter::cmdAllWays_Click);
    connect(cmdClearScreen, &QPushButton::clicked, this, &frmWriter::cmdClearScreen_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmWriter::cmdPrint_Click);

    // These fields are children of the window, not of the panel, so the panel's layouts do not
    // arrange them.
    auto field = [this](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(name);
        return box;
    };
    txtVend = field("txtVend");
    txtTotal = field("txtTotal");
    // The boxes are also the store of the running totals: countSale reads their text back and adds
    // to it, so they start at "0". Read-only and without focus, they cannot catch what the scanner
    // types.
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

    // loadComposition adds the grid and the groups control to these two layouts. m_gridArea joins
    // the panel's layout below; m_groupsArea does not, and has to be placed by the code that
    // arranges the window.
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
    // The hidden buttons are still created and connected, so their handlers work and code may
    // touch them without a null check. They are left out of the rows below.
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
    // The stretch of 1 gives the spare height to the number grid; the other rows keep their own.
    layout->addLayout(m_gridArea, 1);
    layout->addLayout(pickRow);
    layout->addLayout(ticketRow);
    return panel;
}

// Makes a new ticket from the loaded configuration and then its views, in the order in which they
// need one another. m_config must be filled beforehand, and buildSalePanel must have made the two
// layout areas.
void frmWriter::loadComposition()
{
    // The views were built on the old ticket, so they go before m_ticket is replaced below. On the
    // first load the pointers are null and delete does nothing; later, deleting a widget also
    // takes it out of its parent and its layout.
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
    // The limits from here on are taken as they come, without the test for a positive value that
    // guards the three sizes above.
    config.maxWager = m_config->game.maxWager;
    config.minWaysFifty = m_config->game.minWaysFifty;
    config.minWaysQuarter = m_config->game.minWaysQuarter;
    config.minWaysDime = m_config->game.minWaysDime;
    config.gameRange = core::g_intGameRange;
    m_ticket = std::make_unique<composition::TicketComposition>(
        config, m_config->wagerTables,
        composition::DefaultWager{core::g_strStationWagerType, core::g_dblStationBaseUOM, core::g_strStationWagerDesc},
        m_random);
    // Registering the form is what brings it the screenCleared and groupsDisplayed calls. A new
    // ticket has no listeners, so this is repeated at every load.
    m_ticket->addListener(this);

    // Has to be made before the groups control, which takes a reference to it. The count of active
    // wager types is passed as a callback, so the database is asked when the dialog wants it and
    // not during the load.
    m_wagerInfo = new composition::frmWagerInfo(
        *m_ticket, *this, [this] { return composition::CountActiveWagerTypes(m_data); }, this);
    m_wagerInfoDefaults = new composition::frmWagerInfoDefaults(*m_ticket, *this, this);
    m_quickPick = new composition::frmQuickPick(*m_ticket, this);
    // The groups control sits beside the numbers instead of floating over them.
    m_gca = new composition::frmGCA(*m_ticket, *this, *m_wagerInfo, centralWidget());
    // The plain widget flag keeps the control from being a window of its own, so the layout can
    // place it inside the main window.
    m_gca->setWindowFlags(Qt::Widget);
    m_groupsArea->addWidget(m_gca);
    m_grid = new composition::NumberGrid(*m_ticket, centralWidget());
    // Beside the groups control the grid has about 530 of the screen's 1024 pixels: ten buttons
    // of 50, a finger wide, in which a number and its group label ("25 A") show whole.
    m_grid->layout()->setContentsMargins(0, 0, 0, 0);
    m_grid->layout()->setSpacing(3);
    for (QPushButton *number : m_grid->cmdNums)
        number->setMinimumSize(50, 48);
    m_gridArea->addWidget(m_grid);
}

// The row index is passed on unchanged as the keypad mode. Without a keypad this returns silently,
// where askKeypad would tell the writer.
void frmWriter::askRowPrice(int row)
{
    // The keypad's modes 0 to 14 price the way row of that index.
    if (!core::frmCalculator::hasDefaultInstance())
        return;
    placeKeypad();
    core::frmCalculator::Ask(row, "Enter Dollar Amount");
}

// Returns the form to its state between two tickets: not busy, no quick-pick mark and no region
// wager on show. It ends with groupsDisplayed so that the globals and labels take the values of
// the cleared ticket.
void frmWriter::screenCleared()
{
    core::g_fWriterBusy = 0;
    m_ticket->quickPick.clear();
    // A region wager's price and name go with it.
    cmdSpecialPrice->hide();
    cmdSpecialDescription->hide();
    // A region or bingo ticket switches this button off; here it goes back to what the ticket
    // itself allows.
    cmdWagerType->setEnabled(m_ticket->wagerTypeButtonEnabled);
    groupsDisplayed();
}

// Copies in one direction, from the ticket to the globals, so a global changed elsewhere is
// overwritten at the next call. The number of games is the one value that also travels back, in
// cmdPrint_Click.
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

// Does nothing before the form is loaded, so callers such as cmdClearTotal_Click need no test of
// their own.
void frmWriter::ClearTheScreen()
{
    if (m_ticket)
        m_ticket->ClearTheScreen();
}

// The button also leaves recall mode, so the next sale ends in the replay field. ClearTheScreen
// alone keeps the mode, which matters after a sale made while recalling.
void frmWriter::cmdClearScreen_Click()
{
    m_fRecallMode = false;
    ClearTheScreen();
}

// The ticket decides what the tap does and returns its messages; the form only shows them.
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

// Sells the ticket on the grid, prints it and makes the station ready for the next scan. Only a
// sale that ends as Sold is counted, printed and cleared here; after any other outcome this method
// leaves the ticket on the grid, where the writer can change it or try again.
void frmWriter::cmdPrint_Click()
{
    if (!m_ticket)
        return;
    core::g_fWriterBusy = 1;
    // The grid is locked for the whole sale, message boxes included, so the numbers cannot change
    // between selling and printing. The same flag decides on the unlocking at the end.
    if (core::g_fEnableScreen)
        m_grid->DisableAll();
    cmdPrint->setEnabled(false);
    // The message line speaks of the ticket last handled: a new sale leaves no earlier win standing.
    lblPaidMessage->clear();
    // The keypad's Games mode writes the program's copy.
    m_ticket->numOfGames = core::g_intNumOfGames;

    {
        // The sale's identity stays on the disk until the writer has seen its answer and its ticket
        // has printed: a station ended in between is told at its next start that the ticket stands.
        const platform::AnswersBeingShown showing;
        TicketSeller seller(m_data, m_config->game, *m_ticket, [](const std::string &text) { platform::MsgBox(text); });
        const SaleOutcome outcome = seller.sell(m_ticket->quickPick);
        // The seller's error is copied after every attempt, sold or not, so these two members
        // describe the latest sale.
        m_lngErrNum = seller.m_lngErrNum;
        m_strErrText = seller.m_strErrText;
        if (outcome.road == SaleRoad::Sold) {
            // The money is counted before printing, because the sale stands even if the printer
            // fails. Clearing comes last: printSoldTicket still reads the rows, groups and game
            // count from m_ticket.
            countSale(outcome.ticket.amount);
            core::g_strLastTicketNumber = outcome.ticket.serialNumber;
            printSoldTicket(outcome.ticket);
            ClearTheScreen();
        }
    }

    // A writer working through recalls gets the keypad back at once, asking for the next serial
    // number.
    if (core::g_dblCalcMode == core::kModeRecall && core::frmCalculator::hasDefaultInstance()) {
        placeKeypad();
        core::frmCalculator::Ask(core::kModeRecall, "Enter Serial Number of Ticket to be Recalled");
    }
    cmdPrint->setEnabled(true);
    // The focus goes to the field that matches the writer's work, emptied so that the next scan
    // starts clean.
    QLineEdit *scanner = m_fRecallMode ? txtRecallTicket : txtReplayTicket;
    scanner->clear();
    scanner->setFocus();
    if (core::g_fEnableScreen)
        m_grid->EnableAll();
}

// Adds one sale to the count and to both running totals, then refreshes what shows them. The boxes
// are changed first, because DisplayCustomerTotal reads txtTotal.
void frmWriter::countSale(double amount)
{
    ++m_intVendCount;
    txtVend->setText(QString::fromStdString(vb::Str(vb::Val(txtVend->text().toStdString()) + amount)));
    // A sum of doubles can carry a tiny remainder, as 0.1 + 0.2 does. Rounding to cents keeps it
    // out of the text that the next sale reads back.
    txtTotal->setText(QString::fromStdString(vb::Str(vb::RoundCents(vb::Val(txtTotal->text().toStdString()) + amount))));
    // Blue with white text shows that the account holds sales; ResetTotals turns the button yellow
    // again.
    cmdClearTotal->setStyleSheet(QString("QPushButton { background-color: %1; color: white; }")
                                     .arg(composition::vbColor(composition::kVbBlue).name()));
    ShowCounts();
    lblTotal_Click();
    DisplayCustomerTotal("");
}

// Collects what the print layouts need to know about the station. A printer value replaces the
// default in StationSetup only when the station has one: an empty speed or side bar code, or a
// heat of 0, leaves the default standing. Both m_config and m_ticket must exist.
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
    // Taken from the ticket's configuration and not from the globals: loadComposition keeps the
    // composition's default when a global is 0, and the printed ticket has to agree with the grid.
    station.numberOfBalls = m_ticket->config().numberOfBalls;
    station.gameRange = core::g_intGameRange;
    station.maxNumsInGroup = m_ticket->config().maxNumsInGroup;
    station.terminalNum = core::g_strTerminalNum;
    return station;
}

// Takes a picture of the composed ticket and prints it until it comes out or the writer gives up.
// The sale's serial number, date, time and game come from the seller's answer; everything else is
// read from m_ticket, which must therefore still hold the sold ticket.
void frmWriter::printSoldTicket(const SoldTicket &sold)
{
    const printing::StationSetup station = stationSetup();
    printing::TicketImage image;
    image.gca = m_ticket->gca();
    image.ticketType = m_ticket->ticketType;
    image.numOfGames = m_ticket->numOfGames;
    image.specialType = m_ticket->specialType;
    image.ogArray = m_ticket->OGArrayString();
    // Fixed before the loop, because the loop sets the ticket's own mark to "N" after the first
    // attempt.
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
        // Any answer other than Yes ends the loop, and the sale stays counted either way.
        if (platform::MsgBox("Ticket " + sold.serialNumber + " was sold but did not print.  Print it again?",
                             platform::vbYesNo, "Print Ticket") != platform::vbYes)
            return;
        // A repeated print goes out without the quick-pick mark, whatever the first attempt
        // carried.
        image.quickPicked = false;
    }
}

// Adds the selling entries to the menu bar. The Administration menu must have been built before
// this runs, because its entries are added to the existing menu.
void frmWriter::buildSaleMenus()
{
    QMenu *preProg = menuBar()->addMenu("&PreProg");
    const auto &regions = regionWagers();
    // mnuPreProgRegion has seven places, so regionWagers() may not grow past seven without
    // enlarging the array. The index is captured by value, since the loop variable is gone when
    // the entry is chosen.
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
    // The menu is found by its exact caption, ampersand included, and is used below without a
    // check. Changing that caption means changing it here too.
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
    // Hiding the menu's own action takes the whole menu off the bar, together with the entry added
    // next.
    customer->menuAction()->setVisible(false);
    mnuCustomerNumber = customer->addAction("&CustNum");
    connect(mnuCustomerNumber, &QAction::triggered, this, &frmWriter::cmdCustomerAcct_Click);
}

// Pairs each wager type code with its menu entry. The numbers are positions in regionWagers(), so
// a new order there has to be followed here; positions 5 and 6 are not checked.
void frmWriter::EnableSpecialTicketMenus()
{
    // Only the region wagers of the location's active wager types can be chosen; nothing here
    // enables an entry again.
    const std::pair<const char *, QAction *> entries[] = {
        {"SE", mnuPreProgRegion[4]}, {"SB", mnuPreProgRegion[0]}, {"ST", mnuPreProgRegion[1]},
        {"BI", mnuPreProgBingo},     {"SL", mnuPreProgRegion[2]}, {"SR", mnuPreProgRegion[3]},
    };
    // Each code costs a call to the ticket server. An entry is also switched off when that call
    // fails, since the check then returns false.
    for (const auto &[code, entry] : entries)
        if (!IsSpecialWagerTypeActive(code))
            entry->setEnabled(false);
}

// Asks the ticket server about one wager type at the station's location. Only the answer 0 counts
// as active; -1 and -2 are explained to the writer, and another value gives false without a
// message.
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
        // The failure is recorded in the configuration object, not in the form's own m_lngErrNum,
        // which holds the sale's errors.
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
    // The keypad is put in its place before it is asked, so that it does not come up over the
    // totals and the message line.
    placeKeypad();
    core::frmCalculator::Ask(mode, prompt);
    return true;
}

// Turns the ticket into a region wager and shows its price and name on the two special buttons.
// When setRegionWager returns messages, they are shown and the form's buttons stay as they were.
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
    // Read only after a refusal was ruled out, since front() needs at least one row. The buttons
    // show the values the ticket took, not those in the region list.
    const auto &row = m_ticket->gca().front();
    lblCurrentTicketText->setText(QString::fromStdString(m_ticket->currentTicketText()));
    cmdSpecialPrice->setText(QString::fromStdString(vb::Str(row.pricePerWay)));
    cmdSpecialDescription->setText(QString::fromStdString(row.rowName));
    cmdSpecialPrice->setVisible(true);
    cmdSpecialDescription->setVisible(true);
    // The wager type stays locked while the region wager is on the ticket; screenCleared restores
    // the button.
    cmdWagerType->setEnabled(false);
}

// The marks go on the ticket before its numbers are generated. The quick-pick mark is later passed
// to the seller and decides how the ticket image is printed; screenCleared empties it.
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

// Three endings are possible. Without a result the seller's error is kept and the ticket stays. A
// result that isSaveTicketCode recognises is explained, and the ticket stays as well. Any other
// result is announced and the screen is cleared.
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
    // The mark is set before the dialog opens and lasts until screenCleared empties it or
    // printSoldTicket sets it to "N".
    m_ticket->quickPick = "Y";
    platform::ShowModal(*m_quickPick);
}

// Works only on an empty ticket: an open group, or a group state other than 0, means the writer
// has begun one, and the groups to be generated would mix with it.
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
        // A completed sale clears the screen, so every round has to recall the ticket again before
        // it can be sold. The events are processed between the steps so the window keeps answering
        // during the loop.
        RecallOfTicket("1026 2000000014", "");
        QCoreApplication::processEvents();
        cmdPrint_Click();
        QCoreApplication::processEvents();
    }
}

void frmWriter::cmdAmount_Click()
{
    if (const auto refusal = endOfDayRefusalNow(m_config->game.gameFinishTime)) {
        platform::MsgBox(*refusal);
        return;
    }
    // The keypad reads the group state from the global, so it is brought up to date just before
    // the keypad opens; without a ticket it is 0.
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

// The dialog exists only after loadComposition. Its Form_Load runs at every opening, so it shows
// the current ticket and not the state of the last visit; it is not modal, and raise brings it
// forward if it was already open.
void frmWriter::cmdWagerType_Click()
{
    m_wagerInfoDefaults->Form_Load();
    m_wagerInfoDefaults->show();
    m_wagerInfoDefaults->raise();
}

// Stricter than the button on the panel: the menu entry refuses once a group is open or the group
// state is not 0, and otherwise opens the same dialog.
void frmWriter::mnuAdministrationWagerType_Click()
{
    if (m_ticket && (!m_ticket->openGroup().empty() || m_ticket->groupState() != 0)) {
        platform::MsgBox("You must hit clear screen to change the default wager type.");
        return;
    }
    cmdWagerType_Click();
}

} // namespace writer
