// The writer form's settling side: the Pay, Void, Recall and Replay buttons, the scanner fields, the
// previous games' ball draws, the drawer report and the maintenance commands. The rules live in
// TicketSettlement and the Widgets-free helpers; this file is the form's glue.
#include "frmWriter.h"

#include "DrawerReport.h"
#include "PrinterMaintenance.h"
#include "TicketSeller.h"
#include "TicketSale.h"

#include <composition/NumberGrid.h>
#include <composition/VbColors.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/KeypadRules.h>
#include <core/PrinterAPI.h>
#include <core/Timing.h>
#include <core/screens/WriterGlobals.h>
#include <core/rules/DailyWagersServer.h>
#include <core/screens/frmCalculator.h>
#include <core/screens/frmMainMenu.h>
#include <core/modINIRdWr.h>
#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <spool/Spool.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ctime>

namespace writer {

namespace {

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string text(const QLineEdit *field)
{
    return field->text().toStdString();
}

// The scanner types into its field and ends with "-": the key handlers see each key first.
class ScannerKeys : public QObject {
public:
    // The two field pointers are compared for identity and the handlers are called without a null
    // check, so both handlers must be set. Each handler takes the key by reference: that is how it
    // tells the filter what became of the key.
    ScannerKeys(QObject *parent, std::function<void(int &)> recall, std::function<void(int &)> replay,
                QObject *recallField, QObject *replayField)
        : QObject(parent), m_recall(std::move(recall)), m_replay(std::move(replay)), m_recallField(recallField),
          m_replayField(replayField)
    {
    }

protected:
    // Qt calls this before the line edit handles the event. Returning true stops the event here,
    // so the character does not reach the field; returning false lets the field take it as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || (watched != m_recallField && watched != m_replayField))
            return false;
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // Keys that yield no text, such as Shift or the arrows, go straight on to the field, since
        // there is no single character code to hand over.
        if (typed.size() != 1)
            return false;
        int keyAscii = typed.at(0).unicode();
        (watched == m_recallField ? m_recall : m_replay)(keyAscii);
        // A handler that sets the code to 0 has used the key up. For a scan of "123-" the digits
        // arrive as 49, 50 and 51 and pass into the field; the dash arrives as 45, is set to 0 and
        // is swallowed.
        return keyAscii == 0;
    }

private:
    std::function<void(int &)> m_recall;
    std::function<void(int &)> m_replay;
    QObject *m_recallField;
    QObject *m_replayField;
};

// Looks a menu up by its exact title, ampersand included, and adds it to the bar when none
// matches. A title that differs merely in where its "&" stands would therefore make a second menu.
QMenu *menuTitled(QMenuBar *bar, const QString &title)
{
    for (QAction *action : bar->actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return bar->addMenu(title);
}

} // namespace

// The writer screen as the ticket operations see it.
class frmWriter::SettlementView : public SettlementScreen {
public:
    // Holds the form by reference and is itself owned by the form through m_settlementView, so it
    // must not be used after the form is gone.
    explicit SettlementView(frmWriter &form) : w(form) {}

    void DisableAll() override { setEnabled(false); }
    void EnableAll() override { setEnabled(true); }
    composition::TicketComposition &composition() override { return *w.m_ticket; }

    std::string boxText(AccountBox box) const override { return text(field(box)); }
    void setBoxText(AccountBox box, const std::string &value) override { field(box)->setText(qs(value)); }
    // The three counts live in the form, not in this view. Each of these methods raises its own
    // count by one and then has the form show the counts again.
    void countVend() override
    {
        ++w.m_intVendCount;
        w.ShowCounts();
    }
    void countPaid() override
    {
        ++w.m_intPaidCount;
        w.ShowCounts();
    }
    void countVoid() override
    {
        ++w.m_intVoidCount;
        w.ShowCounts();
    }
    void lblTotal_Click() override { w.lblTotal_Click(); }
    void DisplayCustomerTotal(const std::string &message) override
    {
        // The message goes out first; the assignment after it then takes m_strPoleDisplayLine as
        // the call left it. Swapping the two could keep an older line.
        w.DisplayCustomerTotal(message);
        w.m_strPoleDisplay = w.m_strPoleDisplayLine;
    }
    void markTotalToClear() override
    {
        // This changes the look of the button alone. The total itself stays until something else
        // clears it.
        w.cmdClearTotal->setStyleSheet(QString("QPushButton { background-color: %1; color: white; }")
                                           .arg(composition::vbColor(composition::kVbBlue).name()));
    }
    void queuePaidReceipt(PaidReceipt receipt) override { w.m_PaidReceipts.push_back(std::move(receipt)); }
    void setPaidMessage(const std::string &value) override { w.lblPaidMessage->setText(qs(value)); }
    void setGamesCaption(const std::string &value) override { w.cmdGames->setText(qs(value)); }
    void focusReplayScanner() override
    {
        w.txtReplayTicket->setFocus();
        w.txtReplayTicket->clear();
    }
    // Takes the time as the form's clock label shows it, so the ticket operations work with the
    // text the writer sees and not with a fresh reading.
    std::string clockText() const override { return w.lblClock->text().toStdString(); }
    void showMessage(const std::string &value) override { platform::MsgBox(value); }
    bool askYesNo(const std::string &value) override
    {
        return platform::MsgBox(value, platform::vbYesNo, "Replay") == platform::vbYes;
    }
    // The log-on form for an approval, as the console's approval of a big win shows it; the
    // approval is the call's that follows, and is kept for no other.
    std::optional<Approver> askApproval(const std::string &act) override
    {
        // Reset before the form opens, so that an authorization left over from an earlier act
        // cannot count as the answer to this one.
        core::g_fAuthorized = false;
        core::g_intLogonPurpose = core::kApprovalLogOnPurpose;
        core::g_strApprovedAct = act;
        // The purpose and the act are set before the log-on form is built, so they are in place
        // for its construction as well as for its showing.
        core::frmMainMenu logon(&w);
        platform::ShowModal(logon);
        std::optional<Approver> approver;
        // Either sign of consent is enough: the form's own result or the shared flag. The id and
        // level are copied here because the lines below wipe the globals they come from.
        if (logon.granted() || core::g_fAuthorized)
            approver = Approver{core::g_strAuthLogId, core::g_intAuthSecurityLevel};
        // Runs after a refusal as well as after an approval. All five globals go back to blank,
        // which keeps one approval from serving a later call; the caller gets the copy, or an
        // empty optional when nobody approved.
        core::g_fAuthorized = false;
        core::g_intLogonPurpose = 0;
        core::g_strApprovedAct.clear();
        core::g_strAuthLogId.clear();
        core::g_intAuthSecurityLevel = 0;
        return approver;
    }

private:
    // Maps a box to its line edit. txtTotal leaves the switch and reaches the final return, which
    // gives every path a widget to return, so callers use the result without a null check.
    QLineEdit *field(AccountBox box) const
    {
        switch (box) {
        case AccountBox::txtVend: return w.txtVend;
        case AccountBox::txtPaid: return w.txtPaid;
        case AccountBox::txtVoid: return w.txtVoid;
        case AccountBox::txtTotal: break;
        }
        return w.txtTotal;
    }
    void setEnabled(bool on)
    {
        // The grid may not exist yet and is skipped then. The buttons below are not checked, so
        // they must have been built before the first DisableAll or EnableAll.
        if (w.m_grid)
            on ? w.m_grid->EnableAll() : w.m_grid->DisableAll();
        for (QPushButton *b : {w.cmdPrint, w.cmdPay, w.cmdVoid, w.cmdRecallTicket, w.cmdReplay, w.cmdDrawerReport,
                               w.cmdGroup, w.cmdAllWays, w.cmdClearScreen, w.cmdClearTotal, w.cmdLastTenTickets,
                               w.cmdExit})
            b->setEnabled(on);
    }

    frmWriter &w;
};

// Builds the widgets and menu entries this side of the form needs and returns the panel, leaving
// its placing to the caller. It has to run before loadSettlement, which writes to the boxes and
// labels made here. The menu entries go on the form's own menu bar, so a second call would add
// them twice.
QWidget *frmWriter::buildSettlementPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto button = [panel](const char *name, const char *caption) { return stationButton(caption, name, panel); };
    cmdPay = button("cmdPay", "Pay");
    cmdVoid = button("cmdVoid", "Void");
    cmdRecallTicket = button("cmdRecallTicket", "Recall ");
    cmdReplay = button("cmdReplay", "Replay");
    cmdDrawerReport = button("cmdDrawerReport", "Drawer Report");
    cmdRecallSavedTicket = button("cmdRecallSavedTicket", "Recall Saved Ticket");
    cmdEvaluateTickets = button("cmdEvaluateTickets", "Evaluate Tickets");
    cmdRollUpWagers = button("cmdRollUpWagers", "Roll Up Wagers");
    // These three stay out of the grid layout as well as out of sight. Their signals are still
    // connected below, so showing one would also mean giving it a cell.
    for (QPushButton *hidden : {cmdRecallSavedTicket, cmdEvaluateTickets, cmdRollUpWagers})
        hidden->hide();
    connect(cmdPay, &QPushButton::clicked, this, &frmWriter::cmdPay_Click);
    connect(cmdVoid, &QPushButton::clicked, this, &frmWriter::cmdVoid_Click);
    connect(cmdRecallTicket, &QPushButton::clicked, this, &frmWriter::cmdRecallTicket_Click);
    connect(cmdReplay, &QPushButton::clicked, this, &frmWriter::cmdReplay_Click);
    connect(cmdDrawerReport, &QPushButton::clicked, this, &frmWriter::cmdDrawerReport_Click);
    connect(cmdRecallSavedTicket, &QPushButton::clicked, this, &frmWriter::cmdRecallSavedTicket_Click);
    connect(cmdEvaluateTickets, &QPushButton::clicked, this, &frmWriter::cmdEvaluateTickets_Click);
    connect(cmdRollUpWagers, &QPushButton::clicked, this, &frmWriter::cmdRollUpWagers_Click);

    // Makes a drawer box that starts at "0". It is read-only and refuses focus, so a click on it
    // does not pull the keyboard focus away from a field the scanner is typing into.
    auto box = [panel](const char *name) {
        auto *field = new QLineEdit("0", panel);
        field->setObjectName(name);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setMaximumWidth(150);
        return field;
    };
    txtPaid = box("txtPaid");
    txtVoid = box("txtVoid");
    lblPaidMessage = new QLabel(panel);
    lblPaidMessage->setObjectName("lblPaidMessage");
    lblPaidMessage->setWordWrap(true);
    lblPaidMessage->setStyleSheet("font-size: 14pt;");
    // The starting caption agrees with lblTotal_Click, which shows the same words for a total of
    // zero.
    lblTotal = new QLabel("Customer Wins", panel);
    lblTotal->setObjectName("lblTotal");

    QMenuBar *bar = menuBar();
    QMenu *hardware = menuTitled(bar, "&Hardware");
    mnuHardwareResetPrinter = hardware->addAction("&ResetPrinter");
    mnuHardwareResetPrinterMemory = hardware->addAction("ResetPrinter&Memory");
    QMenu *administration = menuTitled(bar, "&Administration");
    mnuAdministrationTicketCopy = administration->addAction("&TicketCopy");
    // Hidden but still connected, so making the action visible is all it takes to offer the copy
    // command.
    mnuAdministrationTicketCopy->setVisible(false);
    mnuAdministrationArchiveDrawerReport = administration->addAction("ArchiveDrawerReport");
    QMenu *previous = menuTitled(bar, "Prev&GamesInfo");
    mnuPrevGamesInfoBallDraw = previous->addAction("Ball Draw");
    mnuPrevGamesInfoBallDrawMulti = previous->addAction("&BallDrawMulti");
    mnuPrevGamesInfoBallFrequency = previous->addAction("Ball&Frequency");
    connect(mnuHardwareResetPrinter, &QAction::triggered, this, &frmWriter::mnuHardwareResetPrinter_Click);
    connect(mnuHardwareResetPrinterMemory, &QAction::triggered, this, &frmWriter::mnuHardwareResetPrinterMemory_Click);
    connect(mnuAdministrationTicketCopy, &QAction::triggered, this, &frmWriter::mnuAdministrationTicketCopy_Click);
    connect(mnuAdministrationArchiveDrawerReport, &QAction::triggered, this,
            &frmWriter::mnuAdministrationArchiveDrawerReport_Click);
    connect(mnuPrevGamesInfoBallDraw, &QAction::triggered, this, &frmWriter::mnuPrevGamesInfoBallDraw_Click);
    connect(mnuPrevGamesInfoBallDrawMulti, &QAction::triggered, this, &frmWriter::mnuPrevGamesInfoBallDrawMulti_Click);
    connect(mnuPrevGamesInfoBallFrequency, &QAction::triggered, this, &frmWriter::mnuPrevGamesInfoBallFrequency_Click);

    // Smaller type than the ticket's own controls, so the panel fits beside the number grid.
    panel->setStyleSheet("QPushButton, QLabel, QLineEdit { font-size: 17pt; }");
    auto *layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cmdPay, 0, 0);
    layout->addWidget(cmdVoid, 0, 1);
    layout->addWidget(cmdRecallTicket, 0, 2);
    layout->addWidget(cmdReplay, 0, 3);
    layout->addWidget(new QLabel("Paid:", panel), 1, 0);
    layout->addWidget(txtPaid, 1, 1);
    // Spans two rows and two columns, filling the space to the right of both the Paid and the Void
    // box.
    layout->addWidget(cmdDrawerReport, 1, 2, 2, 2);
    layout->addWidget(new QLabel("Void:", panel), 2, 0);
    layout->addWidget(txtVoid, 2, 1);
    layout->addWidget(lblTotal, 3, 0, 1, 4);
    layout->addWidget(lblPaidMessage, 4, 0, 1, 4);
    return panel;
}

// Sets up the settling side once the panel is built and the configuration is loaded: m_config is
// used here without a check. Until this has run m_settlement is null, and the ticket methods below
// do nothing.
void frmWriter::loadSettlement()
{
    // The view comes first because the settlement object is built on a reference to it. Both are
    // held by the form.
    m_settlementView = std::make_unique<SettlementView>(*this);
    m_settlement = std::make_unique<TicketSettlement>(*m_settlementView, m_config->game);
    m_settlement->station = stationSetup();
    // Read as text and turned into a number of milliseconds: an entry of "1500" gives 1500, and a
    // missing entry falls back to "0", which means no delay.
    m_settlement->printerPaidDelayMs = static_cast<int>(
        vb::Val(core::ReadIniValue(core::iniFile().string(), "General", "PrinterPaidDelay", "0")));
    m_settlement->refreshBallDraw();
    txtPaid->setText("0");
    txtVoid->setText("0");
    lblPaidMessage->clear();
    // Called directly rather than by a click, to bring the caption into line with whatever
    // txtTotal holds now.
    lblTotal_Click();
    // Found by name: the filter class has no meta-object of its own, so a findChild by its type
    // would take any child object for it.
    if (!findChild<QObject *>("scannerKeys", Qt::FindDirectChildrenOnly)) {
        // The filter is a child of the form and is deleted with it. Its handlers go through the
        // form and look up m_settlement at each scan, so a later load that replaces m_settlement
        // can keep the filter it finds.
        auto *keys = new ScannerKeys(
            this, [this](int &key) { txtRecallTicket_KeyPress(key); },
            [this](int &key) { txtReplayTicket_KeyPress(key); }, txtRecallTicket, txtReplayTicket);
        keys->setObjectName("scannerKeys");
        txtRecallTicket->installEventFilter(keys);
        txtReplayTicket->installEventFilter(keys);
    }
}

void frmWriter::lblTotal_Click()
{
    // Only a total above zero means the customer owes: "12.50" shows "Customer Owes", while "0"
    // and "-3" both show "Customer Wins".
    lblTotal->setText(vb::Val(text(txtTotal)) > 0 ? "Customer Owes" : "Customer Wins");
}

// ---- the ticket operations, as the keypad reaches them

void frmWriter::PaidTicket(const std::string &pstrTicketInfo, bool pfKeepScreen)
{
    // Before loadSettlement has run there is nothing to settle with, and the call is dropped
    // without a message. The five methods after this one follow the same rule.
    if (m_settlement)
        m_settlement->PaidTicket(pstrTicketInfo, pfKeepScreen);
}

void frmWriter::VoidTicket(const std::string &pstrTicketInfo)
{
    if (m_settlement)
        m_settlement->VoidTicket(pstrTicketInfo);
}

void frmWriter::RecallOfTicket(const std::string &pstrTicketInfo, const std::string &pstrPrintCopy)
{
    if (m_settlement)
        m_settlement->RecallOfTicket(pstrTicketInfo, pstrPrintCopy);
}

void frmWriter::RecallOfPreProgrammedTicket(const std::string &pstrTicketNumber)
{
    if (m_settlement)
        m_settlement->RecallOfPreProgrammedTicket(pstrTicketNumber);
}

void frmWriter::ReplayOfTicket(const std::string &pstrTicketInfo)
{
    if (m_settlement)
        m_settlement->ReplayOfTicket(pstrTicketInfo);
}

void frmWriter::GMAuthorizeTicket(const std::string &pstrTicketInfo)
{
    if (m_settlement)
        m_settlement->GMAuthorizeTicket(pstrTicketInfo);
}

// ---- where the keypad stands

void frmWriter::placeKeypad()
{
    // Without a keypad there is nothing to place. Asking first also keeps a mere placing from
    // being what calls for the default instance.
    if (!core::frmCalculator::hasDefaultInstance())
        return;
    core::frmCalculator &keypad = core::frmCalculator::defaultInstance();
    // What the ticket operations and the sale report: the message line, the counts and the drawer
    // boxes. They stand together in the right-hand column, beside the number grid.
    QRect results;
    // Unites the rectangles in screen coordinates, because the widgets may have different parents.
    // isVisibleTo(this) asks whether a widget would show once the form does, so the sum also works
    // while the form itself is hidden.
    for (const QWidget *shown : std::initializer_list<const QWidget *>{
             lblPaidMessage, lblTotal, txtTotal, txtPaid, txtVoid, txtVend, lblVend, lblPaid, lblVoid})
        if (shown->isVisibleTo(this))
            results |= QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size());
    if (results.isEmpty())
        return;

    // The window manager's frame goes round the keypad's own area. Before the keypad is first shown
    // its frame is not known yet: the form's own frame is the best guess.
    const auto frameOf = [](const QWidget &window) {
        // The margins are the differences between the outer and inner rectangles. With an outer
        // left of 100 and width of 816, and an inner left of 108 and width of 800, the left margin
        // is 8 and the right is 915 - 907 = 8; QRect's right edge is one less than left plus
        // width, but that cancels out here.
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    QMargins frame = frameOf(keypad);
    if (frame.isNull())
        frame = frameOf(*this);
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();

    const QRect form = frameGeometry();
    // With a form from 0 to 1279 and results from 900 to 1200, the room is 900 on the left and 79
    // on the right, so the keypad goes left. A tie also goes left.
    const int leftRoom = results.left() - form.left();
    const int rightRoom = form.right() - results.right();
    const bool onTheLeft = leftRoom >= rightRoom;
    const QSize wanted = core::frmCalculator::standardSize();
    const QSize least = keypad.minimumSizeHint();
    // The standard width is cut to the room less the frame, but not below the keypad's minimum.
    // With 400 wanted, a room of 300 and a frame of 16 the width is 284; if the minimum is 320 it
    // stays 320, and the keypad runs 36 pixels past the form's edge instead of covering the
    // results.
    const int width = std::max(std::min(wanted.width(), (onTheLeft ? leftRoom : rightRoom) - frameWidth), least.width());
    const int height = std::max(std::min(wanted.height(), form.height() - frameHeight), least.height());
    // Beside the results, nearest the buttons that opened it, in the middle of the form's height.
    const int outerLeft = onTheLeft ? results.left() - width - frameWidth : results.right() + 1;
    // The max keeps a keypad taller than the form from starting above the form's top edge, where
    // its title bar could leave the screen.
    const int outerTop = form.top() + std::max(0, (form.height() - height - frameHeight) / 2);
    // setGeometry places the area inside the frame, while outerLeft and outerTop are the frame's
    // corner, so the left and top margins are added back.
    keypad.setGeometry(outerLeft + frame.left(), outerTop + frame.top(), width, height);
}

// ---- buttons and menus that ask the keypad for a serial

bool frmWriter::endOfDayRefuses()
{
    // Returns true when the action must stop. The reason has been shown by then, so callers need
    // no message of their own.
    const auto refusal = endOfDayRefusalNow(m_config ? m_config->game.gameFinishTime : "");
    if (refusal)
        platform::MsgBox(*refusal);
    return refusal.has_value();
}

void frmWriter::cmdPay_Click()
{
    // Only opens the keypad in pay mode. The payment itself goes through PaidTicket with the
    // serial.
    if (!endOfDayRefuses())
        askKeypad(core::kModePay, "Enter Serial Number of Ticket to be Paid");
}

void frmWriter::cmdVoid_Click()
{
    if (!endOfDayRefuses())
        askKeypad(core::kModeVoid, "Enter Serial Number of Ticket to be Voided");
}

void frmWriter::cmdRecallTicket_Click()
{
    // Set before the end-of-day check, so the mode changes even when the recall is then refused.
    // cmdReplay_Click sets it back to false in the same way.
    m_fRecallMode = true;
    if (!endOfDayRefuses())
        askKeypad(core::kModeRecall, "Enter Serial Number of Ticket to be Recalled");
}

void frmWriter::cmdReplay_Click()
{
    m_fRecallMode = false;
    if (!endOfDayRefuses())
        askKeypad(core::kModeReplay, "Enter Serial Number of Ticket to be Replayed");
}

void frmWriter::cmdRecallSavedTicket_Click()
{
    askKeypad(core::kModeRecallSaved, "Enter Serial Number of Ticket to be Recalled");
}

void frmWriter::mnuAdministrationTicketCopy_Click()
{
    askKeypad(core::kModeTicketCopy, "Enter Serial Number of Ticket to Copy");
}

// ---- scanner fields

void frmWriter::txtRecallTicket_KeyPress(int &KeyAscii)
{
    if (KeyAscii == '-') {
        // Zeroing the key tells ScannerKeys to swallow the dash, so the field holds just the
        // ticket text when the scan is read.
        KeyAscii = 0;
        ScanRecallTicket();
    }
}

void frmWriter::txtReplayTicket_KeyPress(int &KeyAscii)
{
    if (KeyAscii == '-') {
        KeyAscii = 0;
        ScanReplayTicket();
    }
}

void frmWriter::ScanRecallTicket()
{
    // The text is read before the field is cleared. Clearing and refocusing happen whether or not
    // the scan was handled, which leaves the field ready for the next ticket instead of appending
    // to the last one.
    if (m_settlement)
        m_settlement->ScanRecallTicket(vb::Trim(text(txtRecallTicket)));
    txtRecallTicket->clear();
    txtRecallTicket->setFocus();
}

void frmWriter::ScanReplayTicket()
{
    if (m_settlement)
        m_settlement->ScanReplayTicket(vb::Trim(text(txtReplayTicket)));
    txtReplayTicket->clear();
    txtReplayTicket->setFocus();
}

// ---- previous games' ball draws

void frmWriter::mnuPrevGamesInfoBallDraw_Click()
{
    if (!m_settlement)
        return;
    // An empty result ends the command here. Otherwise the value becomes the keypad's starting
    // text, which is why the keypad is opened by hand below and not through askKeypad.
    const auto prefill = m_settlement->previousBallDrawPrefill();
    if (!prefill)
        return;
    // With no keypad to fill in yet, askKeypad takes over and the prefilled game number is not
    // used.
    if (!core::frmCalculator::hasDefaultInstance()) {
        askKeypad(core::kModeBallDraw, "Enter Game Number");
        return;
    }
    // The mode, the text and the position are all set before ShowModal, which does not return
    // until the keypad is closed.
    core::g_dblCalcMode = core::kModeBallDraw;
    core::frmCalculator &keypad = core::frmCalculator::defaultInstance();
    keypad.txtInput->setText(qs(*prefill));
    keypad.lblMessage->setText("Enter Game Number");
    placeKeypad();
    platform::ShowModal(keypad);
}

void frmWriter::mnuPrevGamesInfoBallDrawMulti_Click()
{
    if (m_settlement && m_settlement->previousBallDrawsAllowed())
        askKeypad(core::kModeFirstGame, "Enter First Game Number");
}

void frmWriter::mnuPrevGamesInfoBallFrequency_Click()
{
    // The ball frequency window belongs to the console devices; its return button shows the writer.
    if (!core::isFormRegistered("frmBallFrequency")) {
        platform::MsgBox("The ball frequency window is not available on this station.");
        return;
    }
    // The form is hidden only after the other window is known to be registered; otherwise the
    // writer could be left with no window at all.
    hide();
    core::ShowForm("frmBallFrequency");
}

// ---- drawer report

void frmWriter::cmdDrawerReport_Click()
{
    // The setting is compared as text: "1" allows the report, and any other value, or no
    // configuration, refuses it.
    if (m_config && m_config->terminal.allowWriterDrawerReports == "1") {
        const bool byWriter = platform::MsgBox("Do you want a Drawer Report for an individual writer?",
                                               platform::vbYesNo, "Drawer Report") == platform::vbYes;
        // DrawerReport takes no argument and reads this flag back, so the answer has to be stored
        // before the call.
        core::g_fDrawerReportByWriter = byWriter ? 1 : 0;
        DrawerReport();
    } else {
        platform::MsgBox("Drawer reports not allowed at this terminal.");
    }
    // Reached after a report and after a refusal alike, so the next scan lands in an empty replay
    // field.
    txtReplayTicket->setFocus();
    txtReplayTicket->clear();
}

void frmWriter::mnuAdministrationArchiveDrawerReport_Click()
{
    if (!m_config || m_config->terminal.allowWriterDrawerReports != "1") {
        platform::MsgBox("Drawer reports not allowed at this terminal.");
        return;
    }
    // The date form has to come before ArchivedDrawerReport, which reads
    // core::g_strDrawerReportDate when it runs.
    if (!core::ShowForm("frmDrawerReportDate")) {
        platform::MsgBox("The drawer report is not available on this station.");
        return;
    }
    ArchivedDrawerReport();
}

void frmWriter::DrawerReport()
{
    // A live report has no archive date. Clearing it keeps the date of an earlier archived report
    // from lingering in the shared global.
    core::g_strDrawerReportDate.clear();
    try {
        showDrawerReport(liveDrawerReport(m_data, core::g_strGameLocation, core::g_fDrawerReportByWriter == 1,
                                          core::g_strLogId, core::g_strTerminalNum));
    } catch (const platform::ComError &error) {
        trapMaintenance(error.number(), error.description());
    }
}

void frmWriter::ArchivedDrawerReport()
{
    try {
        showDrawerReport(
            archivedDrawerReport(m_data, core::g_strGameLocation, core::g_strLogId, core::g_strDrawerReportDate));
    } catch (const platform::ComError &error) {
        trapMaintenance(error.number(), error.description());
    }
}

void frmWriter::showDrawerReport(const std::optional<std::vector<core::DrawerLine>> &lines)
{
    // Only an absent value counts as no rows found. A list that is present but empty goes on to
    // the dialog.
    if (!lines) {
        platform::MsgBox(drawerReportNoRowMessage(core::g_strLogId));
        return;
    }
    // The dialog belongs to the game manager console: it shows these lines, with a row for each.
    core::g_drawerReportLines = *lines;
    // The lines are handed over through the global above, so they must be stored before the dialog
    // is shown.
    if (!core::ShowForm("frmDrawerReport"))
        platform::MsgBox("The drawer report is not available on this station.");
}

void frmWriter::PrintDrawerReport()
{
    try {
        for (const platform::PrinterInfo &printer : platform::installedPrinters())
            if (printer.name == "Inkroller") {
                m_strCurrentPrinter = printer.name;
                break;
            }
        m_data.OpenClientRecordSet("select trans_type, sum(amount) from keno_trans_log where GameLocation = ? "
                                   "group by trans_type",
                                   {vb::Trim(core::g_strGameLocation)});
    } catch (const platform::ComError &error) {
        // Unlike the two report methods above, this one shows no message: the error goes on to the
        // caller with its number and description kept.
        throw platform::ComError(error.number(), "frmWriter.PrintDrawerReport", error.description());
    }
}

// ---- evaluation, roll-up and printer maintenance

void frmWriter::trapMaintenance(long number, const std::string &description)
{
    // The number and text are kept on the form even when nothing is shown. A number of 0 is
    // recorded without a message box.
    m_lngErrNum = number;
    m_strErrText = description;
    if (number != 0)
        platform::MsgBox(vb::Str(number) + " " + description);
}

void frmWriter::cmdEvaluateTickets_Click()
{
    try {
        // Creating the object and calling it both stand inside the try, so a server that cannot be
        // reached is reported in the same way as a calculation that fails.
        const auto calculation = platform::CreateObject("Winreckon.clsWinreckon", core::g_strMTSServer);
        // The arguments are matched by position, so their order must stay as it is. The cast gives
        // the game range one definite integer type inside the variant.
        const platform::Variant result =
            calculation->call("CalculateTickets", {core::g_strGameLocation, core::g_strTerminalNum, core::g_strLogId,
                                                   core::g_strMTSServer, static_cast<std::int64_t>(core::g_intGameRange),
                                                   core::g_strInkrolling});
        platform::MsgBox(vb::CStr(result));
    } catch (const platform::ComError &error) {
        trapMaintenance(error.number(), error.description());
    }
}

void frmWriter::cmdRollUpWagers_Click()
{
    try {
        const auto message = rollUpMessage(core::rollUpDailyWagersAtServer(
            core::g_strMTSServer, core::g_strGameLocation, core::g_strTerminalNum, core::g_strLogId));
        // No message means there is nothing to report, and the program carries on.
        if (!message)
            return;
        // Shown before the program can end, so the result is seen. The test below compares the
        // exact wording, so changing the text in rollUpMessage would also stop a successful
        // roll-up from ending the program.
        platform::MsgBox(*message);
        // A finished roll-up ends the program at once, as the command always has: no log-out row.
        if (*message == "Build of Keno_RolledUp_DailyWagers successful")
            core::EndProgram();
    } catch (const platform::ComError &error) {
        trapMaintenance(error.number(), error.description());
    }
}

// Sends the plain text to the default printer first and then the job to the ticket printer,
// skipping whichever is absent. An error in the first step also skips the second.
void frmWriter::sendPrinterJob(const std::optional<std::string> &job, const std::string &prnText)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (!prnText.empty())
            printToDefaultPrinter(prnText);
        if (job)
            core::sPrintLabel(printing::kTicketPrinter, *job);
    } catch (const platform::ComError &error) {
        // Handled here and not passed on, so the cursor is restored below after a failure too. Qt
        // stacks override cursors, and each one set needs its own restore.
        trapMaintenance(error.number(), error.description());
    }
    QApplication::restoreOverrideCursor();
}

void frmWriter::mnuHardwareResetPrinter_Click()
{
    const bool eltron = core::g_strPrinterParameter == "E";
    // This wait cursor covers just the building of the job with its pauses. It is restored before
    // sendPrinterJob sets one of its own, so the pairs stay balanced.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The DataMax printer needs its three pauses before it takes the job; the screen stays alive.
    const std::string job = printerResetJob(eltron, [](int seconds) { core::WaitSecs(seconds); });
    QApplication::restoreOverrideCursor();
    // With the parameter "E" the text is empty and the job goes to the ticket printer alone.
    // Otherwise the same job goes out twice: to the default printer with a line end added, then to
    // the ticket printer as it is.
    sendPrinterJob(job, eltron ? std::string() : job + "\r\n");
}

void frmWriter::mnuHardwareResetPrinterMemory_Click()
{
    // The empty text means nothing goes to the default printer here, whichever printer type is
    // set.
    sendPrinterJob(printerMemoryResetJob(core::g_strPrinterParameter == "E"), {});
}

} // namespace writer
