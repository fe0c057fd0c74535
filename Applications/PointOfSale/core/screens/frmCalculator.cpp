/*
 * Runs the one keypad dialog on which the writer types numbers for many purposes, with
 * g_dblCalcMode saying what the number means. Ask sets the mode and prompt and shows the shared
 * instance. Enter checks the entry, perform routes it by mode to a handler that sets globals or
 * calls out through KeypadActions, and finishEntry then hides the keypad or readies it for another
 * entry. A refused entry or a ComError skips finishEntry, so the text can be corrected. Hiding
 * after an entry keeps the keypad's state, while Unload makes the next defaultInstance call reset
 * it through Form_Load.
 */
#include "frmCalculator.h"

#include "Globals.h"
#include "KeypadActions.h"
#include "KeypadGlobals.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/Variant.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cassert>
#include <limits>

namespace core {
namespace {

// Not owned here: setDefaultInstance stores it, and the destructor clears it when the registered
// keypad goes away, so no dangling pointer is left behind.
frmCalculator *g_defaultKeypad = nullptr;

// Every Enter ends with the default pointer, whatever a mode set on the way.
struct DefaultPointerAtEnd {
    ~DefaultPointerAtEnd()
    {
        // Qt keeps override cursors on a stack and one restore takes off just the top one, so the
        // loop runs until none is left. That includes cursors set before Enter was pressed.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
};

QPushButton *touchKey(const QString &caption, QWidget *parent)
{
    auto *key = new QPushButton(caption, parent);
    // The entry keeps the focus, so a scanner can type into it whatever key was touched last.
    key->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a QDialog are auto-default unless told otherwise, and could then take Return
    // away from cmdEnter.
    key->setAutoDefault(false);
    // Finger-sized; a key with a word on it is as wide as its caption needs besides.
    key->setMinimumSize(110, 84);
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return key;
}

std::string toStd(const QString &text) { return text.toStdString(); }

} // namespace

frmCalculator::frmCalculator(KeypadActions &actions, QWidget *parent)
    : QDialog(parent)
    , m_actions(actions)
{
    setObjectName(QStringLiteral("frmCalculator"));
    setWindowTitle(QStringLiteral("Calculator"));
    setModal(true);
    // Read at arm's length on a touch screen.
    setStyleSheet(QStringLiteral("QLabel#lblMessage { font-size: 20pt; font-weight: bold; }"
                                 "QLineEdit#txtInput { font-size: 30pt; padding: 6px; }"
                                 "QPushButton { font-size: 26pt; font-weight: bold; }"
                                 "QPushButton#cmdEnter { background-color: #2e7d32; color: white; }"
                                 "QPushButton#cmdHide { background-color: #b71c1c; color: white; }"
                                 "QPushButton#cmdBackSpace, QPushButton#cmdClear, QPushButton#cmdSpace,"
                                 " QPushButton#cmdHide, QPushButton#cmdEnter { font-size: 20pt; }"));

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setMinimumHeight(70);

    txtInput = new QLineEdit(this);
    txtInput->setObjectName(QStringLiteral("txtInput"));
    txtInput->setMinimumHeight(72);
    txtInput->setAlignment(Qt::AlignRight);
    // The filter sees each key press before the box does, which is how a scanner's closing
    // character can act as Enter instead of being typed.
    txtInput->installEventFilter(this);

    for (int index = 0; index < 10; ++index) {
        cmdNumPad[index] = touchKey(QString(), this);
        cmdNumPad[index]->setObjectName(QStringLiteral("cmdNumPad%1").arg(index));
        connect(cmdNumPad[index], &QPushButton::clicked, this, [this, index] { cmdNumPad_Click(index); });
    }
    cmdDecimal = touchKey(QStringLiteral("."), this);
    cmdSpace = touchKey(QStringLiteral("Space"), this);
    cmdBackSpace = touchKey(QStringLiteral("Back Space"), this);
    cmdClear = touchKey(QStringLiteral("Clear"), this);
    cmdEnter = touchKey(QStringLiteral("Enter"), this);
    cmdHide = touchKey(QStringLiteral("Hide"), this);
    cmdDecimal->setObjectName(QStringLiteral("cmdDecimal"));
    cmdSpace->setObjectName(QStringLiteral("cmdSpace"));
    cmdBackSpace->setObjectName(QStringLiteral("cmdBackSpace"));
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    cmdEnter->setObjectName(QStringLiteral("cmdEnter"));
    cmdHide->setObjectName(QStringLiteral("cmdHide"));
    cmdEnter->setDefault(true); // Return on a keyboard means Enter too
    // The style sheet is applied now so that sizeHint measures the captions in their real font.
    // Without this the minimum widths could come from the default font and be too narrow.
    ensurePolished();
    for (QPushButton *key : {cmdSpace, cmdBackSpace, cmdClear, cmdEnter, cmdHide}) {
        key->ensurePolished();
        key->setMinimumWidth(std::max(key->minimumWidth(), key->sizeHint().width()));
    }
    connect(cmdDecimal, &QPushButton::clicked, this, &frmCalculator::cmdDecimal_Click);
    connect(cmdSpace, &QPushButton::clicked, this, &frmCalculator::cmdSpace_Click);
    connect(cmdBackSpace, &QPushButton::clicked, this, &frmCalculator::cmdBackSpace_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmCalculator::cmdClear_Click);
    connect(cmdEnter, &QPushButton::clicked, this, &frmCalculator::cmdEnter_Click);
    connect(cmdHide, &QPushButton::clicked, this, &frmCalculator::cmdHide_Click);

    auto *keys = new QGridLayout;
    // Narrow gaps and margins: the writer stands it beside its totals on a 1024 by 768 screen.
    keys->setSpacing(8);
    const int rows[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            keys->addWidget(cmdNumPad[rows[row][column]], row, column);
    }
    keys->addWidget(cmdNumPad[0], 3, 0);
    keys->addWidget(cmdDecimal, 3, 1);
    keys->addWidget(cmdSpace, 3, 2);
    keys->addWidget(cmdBackSpace, 0, 3);
    keys->addWidget(cmdClear, 1, 3);
    keys->addWidget(cmdHide, 2, 3);
    keys->addWidget(cmdEnter, 3, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(lblMessage);
    layout->addWidget(txtInput);
    layout->addLayout(keys, 1);
    resize(standardSize());

    Form_Load();
}

frmCalculator::~frmCalculator()
{
    if (g_defaultKeypad == this)
        g_defaultKeypad = nullptr;
}

void frmCalculator::setDefaultInstance(frmCalculator *keypad) { g_defaultKeypad = keypad; }

bool frmCalculator::hasDefaultInstance() { return g_defaultKeypad != nullptr; }

// setDefaultInstance must have run first, as the result is a reference. A keypad that was unloaded
// is loaded again here, so its counters and captions start afresh.
frmCalculator &frmCalculator::defaultInstance()
{
    assert(g_defaultKeypad && "the program registers its keypad at start");
    if (!g_defaultKeypad->m_loaded)
        g_defaultKeypad->Form_Load();
    return *g_defaultKeypad;
}

// The order matters. The mode is set first because defaultInstance may run Form_Load, which reads
// it. The prompt and the empty box come after because Form_Load writes both, so a keypad opened
// through Ask starts empty even in the ticket modes that Form_Load fills in.
void frmCalculator::Ask(double calcMode, const std::string &prompt)
{
    g_dblCalcMode = calcMode;
    frmCalculator &keypad = defaultInstance();
    keypad.lblMessage->setText(QString::fromStdString(prompt));
    keypad.txtInput->clear();
    platform::ShowModal(keypad);
}

// Puts back the state that entries leave behind: the one-group quick pick, the game range and its
// done flag. It runs from the constructor and again after an Unload, but not after a plain hide,
// so those values last from one entry to the next until then.
void frmCalculator::Form_Load()
{
    for (int index = 0; index < 10; ++index)
        cmdNumPad[index]->setText(QString::number(index));
    m_vQuickPickGroups.reset();
    m_intQuickPickCount = 0;
    m_intInputLength = 0;
    m_intFirstGame = 0;
    m_intLastGame = 0;
    m_intLoopIndex = 0;
    m_fRangeDone = 0;

    const int mode = keypadMode(g_dblCalcMode);
    // The ticket modes start from the ticket just written, which is most often the one meant.
    const bool ticketMode = mode == kModeReplay || mode == kModeRecall || mode == kModeVoid || mode == kModePay;
    txtInput->setText(ticketMode ? QString::fromStdString(g_strLastTicketNumber) : QString());
    QString prompt;
    if (mode == kModeQuickPickGroups)
        prompt = QStringLiteral("Enter Number of Ways");
    else if (mode == kModeReplay)
        prompt = QStringLiteral("Enter Serial Number of Ticket to be Replayed");
    lblMessage->setText(prompt);
    m_loaded = true;
}

// The dialog object stays alive. Clearing m_loaded is what makes the next defaultInstance call run
// Form_Load.
void frmCalculator::Unload()
{
    hide();
    m_loaded = false;
}

std::string frmCalculator::input() const { return toStd(txtInput->text()); }

void frmCalculator::cmdNumPad_Click(int Index)
{
    // The digit comes from the key's caption, which Form_Load sets, and goes at the end of the
    // text wherever the cursor stands.
    txtInput->setText(txtInput->text() + cmdNumPad[Index]->text().trimmed());
}

void frmCalculator::cmdDecimal_Click() { txtInput->setText(txtInput->text() + QLatin1Char('.')); }

void frmCalculator::cmdSpace_Click()
{
    txtInput->setText(txtInput->text() + QLatin1Char(' '));
    txtInput->setFocus();
}

void frmCalculator::cmdBackSpace_Click()
{
    if (txtInput->text().isEmpty()) {
        txtInput->setFocus();
        return;
    }
    m_intInputLength = static_cast<std::int16_t>(txtInput->text().size());
    txtInput->setText(txtInput->text().chopped(1));
}

void frmCalculator::cmdClear_Click()
{
    txtInput->clear();
    txtInput->setFocus();
}

// Abandons the entry without running an action. The mode goes back to 0 so the next use does not
// inherit it, and Unload comes before the focus moves because a modal dialog blocks input to the
// writer's window while it is up.
void frmCalculator::cmdHide_Click()
{
    g_dblCalcMode = 0;
    m_actions.frmWriter_setText(WriterField::txtReplayTicket, {});
    Unload();
    m_actions.frmWriter_setFocus(WriterField::txtReplayTicket);
}

void frmCalculator::reject()
{
    // Escape or closing the window abandons the entry as Hide does, so the mode is never left set.
    cmdHide_Click();
}

// Setting KeyAscii to 0 tells eventFilter that the key has been used up. Other characters pass
// through unchanged.
void frmCalculator::txtInput_KeyPress(int &KeyAscii)
{
    if (KeyAscii == kScannerTerminator) {
        KeyAscii = 0;
        cmdEnter_Click();
    }
}

bool frmCalculator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtInput && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Keys such as Shift or the arrows carry no text and go straight on to the box. Returning
        // true for a used key keeps the scanner's terminator out of the box and stops the dialog
        // from handling the same key press again.
        if (text.size() == 1) {
            int keyAscii = text.at(0).unicode();
            txtInput_KeyPress(keyAscii);
            if (keyAscii == 0)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmCalculator::cmdEnter_Click()
{
    // Declared before anything else so that its destructor runs on each way out of the function,
    // the early returns and the caught error included.
    const DefaultPointerAtEnd pointer;
    const std::string entry = input();
    if (const auto refusal = checkEntry(g_dblCalcMode, entry)) {
        refuse(*refusal);
        return;
    }
    try {
        // The mode is read here and again in finishEntry, because a handler may change it:
        // firstGame moves on to the last-game mode and quickPick sets 0.
        if (perform(keypadMode(g_dblCalcMode), entry) == Outcome::Stay)
            return;
    } catch (const platform::ComError &error) {
        // A failure the member did not report itself: show it rather than end the program.
        platform::MsgBox(error.description());
        // The typed text stays in the box. The keypad may be hidden by now if the action hid it
        // before failing.
        return;
    }
    finishEntry();
}

// Returns Stay so that a handler can report and leave in one statement, and cmdEnter_Click then
// skips finishEntry. When clearInput is false the text is kept for the writer to correct.
frmCalculator::Outcome frmCalculator::refuse(const KeypadRefusal &refusal)
{
    platform::MsgBox(refusal.message);
    if (refusal.clearInput)
        txtInput->clear();
    txtInput->setFocus();
    return Outcome::Stay;
}

void frmCalculator::hideAndRepaint()
{
    // Let the screen underneath repaint before the action runs.
    platform::processEvents();
    // Each yield may run other event handlers, so the globals can differ afterwards. Handlers
    // therefore take the entry as an argument rather than reading the box again, and noReadBall
    // hides without yielding.
    hide();
    platform::processEvents();
}

// Runs after a handler returns Done. For a range, firstGame leaves the last-game mode with
// m_fRangeDone at 0, so the first pass stops with an empty box. After lastGame sets the flag to 1,
// the second pass goes on to the prompt test, where an empty prompt hides the keypad.
void frmCalculator::finishEntry()
{
    txtInput->clear();
    const int mode = keypadMode(g_dblCalcMode);
    if (mode == kModeLastGame && m_fRangeDone == 0) {
        txtInput->setFocus(); // the first game of a range is in; now the last
        return;
    }
    const std::string prompt = repeatedEntryPrompt(mode);
    if (prompt.empty()) {
        hideAndRepaint();
        return;
    }
    // Replay, void and pay stay up for the next ticket; if the action took the keypad down, it
    // comes back with its prompt.
    if (!isVisible()) {
        lblMessage->setText(QString::fromStdString(prompt));
        platform::ShowModal(*this);
    }
    txtInput->clear();
    // The keypad may have been hidden again by the time ShowModal returns, so the focus is set
    // just while it is on screen.
    if (isVisible())
        txtInput->setFocus();
}

// Turns the mode into an action. The lowest modes are row numbers themselves, so mode 3 sets the
// price of row 3. Handlers get the entry without outer blanks, except autoDrawGames and
// noReadBall, whose checks take it as typed. Stay means the entry was refused, and Done lets
// finishEntry close or continue.
frmCalculator::Outcome frmCalculator::perform(int mode, const std::string &entry)
{
    const std::string trimmed = vb::Trim(entry);
    if (mode >= 0 && mode <= kModeLastGcaRow)
        return priceRow(mode, trimmed);
    switch (mode) {
    case kModeNumberOfGames: return numberOfGames(trimmed);
    case kModeQuickPickGroups: return quickPickGroups(trimmed);
    case kModeQuickPick: return quickPick(trimmed);
    case kModeReplay: return replay(trimmed);
    case kModeRecall: return recall(trimmed);
    case kModeVoid:
        // The busy flag goes up before the ticket action starts. The keypad itself does not lower
        // it.
        g_fWriterBusy = 1;
        m_actions.frmWriter_VoidTicket(trimmed);
        return Outcome::Done;
    case kModeCustomerId:
        g_strCustomerID = trimmed;
        return Outcome::Done;
    case kModeRecallSaved:
        hideAndRepaint();
        m_actions.frmWriter_RecallOfPreProgrammedTicket(trimmed);
        return Outcome::Done;
    case kModeAmountForRows: return amountForRows(trimmed);
    case kModeBallDraw: return ballDraw(trimmed);
    case kModeFirstGame: return firstGame(trimmed);
    case kModeLastGame: return lastGame(trimmed);
    case kModeCoupon:
        hideAndRepaint();
        m_actions.frmCoupon_WriteAdjustment(vb::CDbl(platform::Variant(trimmed)), platform::Variant("CO"));
        return Outcome::Done;
    case kModeFillIn:
        hideAndRepaint();
        m_actions.frmFill_WriteAdjustment(vb::CDbl(platform::Variant(trimmed)), platform::Variant("FI"));
        return Outcome::Done;
    case kModeTicketCopy:
        hideAndRepaint();
        // The same call as in recall, but with "P" as its second argument and no look at the
        // winner flag afterwards.
        m_actions.frmWriter_RecallOfTicket(trimmed, "P");
        return Outcome::Done;
    case kModePay:
        g_fWriterBusy = 1;
        m_actions.frmWriter_PaidTicket(trimmed, 0);
        return Outcome::Done;
    case kModeHandPayAmount:
        hideAndRepaint();
        m_actions.frmHandPayOrVoid_write_trans(trimmed);
        return Outcome::Done;
    case kModeQuickPickOneGroup: return quickPickOneGroup(trimmed);
    case kModeSpecialPrice: return specialPrice(trimmed);
    case kModeAuthorize:
        hideAndRepaint();
        m_actions.frmWriter_GMAuthorizeTicket(trimmed);
        return Outcome::Done;
    case kModeCheck:
        hideAndRepaint();
        m_actions.frmChecks_WriteCheck(vb::CDbl(platform::Variant(trimmed)));
        return Outcome::Done;
    case kModeAutoDrawGames: return autoDrawGames(entry);
    case kModeFillOut:
        hideAndRepaint();
        m_actions.frmFill_WriteAdjustment(vb::CDbl(platform::Variant(trimmed)), platform::Variant("FO"));
        return Outcome::Done;
    case kModeNoReadBall: return noReadBall(entry);
    case kModeWriterCoupon:
        hideAndRepaint();
        m_actions.frmWriter_WriteAdjustment(vb::CDbl(platform::Variant(trimmed)), platform::Variant("CO"));
        return Outcome::Done;
    default:
        return Outcome::Done; // no action; the tail hides the keypad
    }
}

// The price is stored before DisplayGCA so that the redrawn rows can show it. Val reads the
// leading number, so "2.50" gives 2.5 and an empty entry gives 0.
frmCalculator::Outcome frmCalculator::priceRow(int row, const std::string &trimmed)
{
    m_actions.g_GCA_setPricePerWay(row, vb::Val(trimmed));
    hideAndRepaint();
    m_actions.frmWriter_DisplayGCA();
    return Outcome::Done;
}

// Both refusals come before g_intNumOfGames changes, so a refused entry leaves the ticket as it
// was. For a ticket priced in row 0, 5 games at a price of 2 show "10" as the current ticket's
// value.
frmCalculator::Outcome frmCalculator::numberOfGames(const std::string &trimmed)
{
    const auto games = wholePart(trimmed);
    if (!games)
        return refuse(integerOutOfRange(trimmed));
    if (const auto refusal = checkNumberOfGames(*games, g_intMaxGamesOnTicket))
        return refuse(*refusal);
    g_intNumOfGames = *games;
    m_actions.frmWriter_setCaption(WriterCaption::cmdGames, "  Games  " + vb::CStr(g_intNumOfGames));
    hideAndRepaint();
    // Tickets priced by their ways show the value DisplayGCA works out; region and bingo tickets
    // keep their price in row 0.
    if (g_strSpecialType.empty() || g_strSpecialType == "P" || g_strSpecialType == "N")
        m_actions.frmWriter_DisplayGCA();
    else
        m_actions.frmWriter_setCaption(WriterCaption::lblCurrentTicketText,
                                       vb::CStr(g_intNumOfGames * m_actions.g_GCA_pricePerWay(0)));
    return Outcome::Done;
}

frmCalculator::Outcome frmCalculator::quickPickGroups(const std::string &trimmed)
{
    // Enter on an empty box means one group. The number is kept in the global, where quickPick
    // reads it later.
    if (trimmed.empty()) {
        g_intQuickPickGroups = 1;
    } else {
        const auto groups = wholePart(trimmed);
        if (!groups)
            return refuse(integerOutOfRange(trimmed));
        g_intQuickPickGroups = *groups;
    }
    hideAndRepaint();
    m_actions.frmQuickPick_Show();
    return Outcome::Done;
}

// Once quickPickOneGroup has run, m_vQuickPickGroups holds 1 and wins over g_intQuickPickGroups
// until the next Form_Load. Without it, a global of 3 gives 3 groups, and a value that
// roundedInteger cannot convert gives 1.
frmCalculator::Outcome frmCalculator::quickPick(const std::string &trimmed)
{
    const auto count = wholePart(trimmed);
    if (!count)
        return refuse(integerOutOfRange(trimmed));
    m_intQuickPickCount = *count;
    // finishEntry reads the mode again and so sees 0 instead of the quick-pick mode.
    g_dblCalcMode = 0;
    hideAndRepaint();
    // Before a one-group quick pick has run, the groups are those the writer asked for.
    const std::int16_t groups = m_vQuickPickGroups.value_or(roundedInteger(g_intQuickPickGroups).value_or(1));
    m_actions.frmWriter_Generate_Quick_Pick(groups, m_intQuickPickCount);
    lblMessage->clear();
    return Outcome::Done;
}

// Mind the sense of g_strWinnerFlag: "N" leads to payment and "Y" to the "not a winner" message.
// An empty flag does neither.
frmCalculator::Outcome frmCalculator::replay(const std::string &trimmed)
{
    g_fWriterBusy = 1;
    // Only the latest ticket is remembered. Scanning A twice in a row shows the message the second
    // time, but A, B, A replays A again.
    if (trimmed == g_strLastReplayedTicket) {
        m_actions.frmWriter_setCaption(WriterCaption::lblPaidMessage, "The ticket scanned has already been replayed.");
    } else {
        platform::processEvents();
        m_actions.frmWriter_ReplayOfTicket(trimmed);
        // A replay that failed has said why and left no flag: nothing is paid, and the same
        // ticket may be tried again.
        if (g_strWinnerFlag == "N")
            m_actions.frmWriter_PaidTicket(trimmed, 0);
        else if (g_strWinnerFlag == "Y")
            m_actions.frmWriter_setCaption(WriterCaption::lblPaidMessage, "Ticket not a winner.");
        // Recorded for a ticket that did not win as well, so scanning it again at once gives the
        // already-replayed message.
        if (!g_strWinnerFlag.empty())
            g_strLastReplayedTicket = trimmed;
    }
    return Outcome::Done;
}

// Reads the winner flag in the same sense as replay, "N" for payment, but passes 1 to PaidTicket
// where replay passes 0. It does not compare with the last ticket, so the same number can be
// recalled repeatedly.
frmCalculator::Outcome frmCalculator::recall(const std::string &trimmed)
{
    m_actions.frmWriter_RecallOfTicket(trimmed, {});
    // A recall that failed has said why and left no flag: nothing follows it.
    if (g_strWinnerFlag == "N")
        m_actions.frmWriter_PaidTicket(trimmed, 1);
    else if (g_strWinnerFlag == "Y")
        m_actions.frmWriter_setCaption(WriterCaption::lblPaidMessage, "Ticket not a winner.");
    m_actions.frmWriter_setText(WriterField::txtRecallTicket, {});
    m_actions.frmWriter_setFocus(WriterField::txtRecallTicket);
    return Outcome::Done;
}

// Gives one price to the rows that already have one. A row at 0 stays at 0: with prices 1, 0 and
// 2, an entry of 5 leaves 5, 0 and 5.
frmCalculator::Outcome frmCalculator::amountForRows(const std::string &trimmed)
{
    if (g_intGroupState == 0) {
        // The open group becomes a closed one first, so its row is priced too.
        hideAndRepaint();
        // Must run before the loop, which would otherwise pass over the row this click creates.
        // The keypad was hidden for the click and is shown again after it.
        m_actions.frmWriter_cmdGroup_Click();
        show();
    }
    const double price = vb::Val(trimmed);
    for (int row = 0; row < g_intMaxNumsInGroup; ++row) {
        if (m_actions.g_GCA_pricePerWay(row) > 0) {
            // Captions exist here for rows 0 to 14, while later rows still take the price. The
            // caption shows the text as typed, not the converted number.
            if (row < 15)
                m_actions.frmGCA_setPriceCaption(row, trimmed);
            m_actions.g_GCA_setPricePerWay(row, price);
        }
    }
    hideAndRepaint();
    m_actions.frmWriter_DisplayGCA();
    return Outcome::Done;
}

// The number is converted before the keypad hides, so a refusal appears with the entry still on
// screen. Populate takes the text and print takes the number. A result of 0 from populate allows
// the printing, and the array is refreshed either way so that nothing is carried into the next
// ticket.
frmCalculator::Outcome frmCalculator::ballDraw(const std::string &trimmed)
{
    const auto game = roundedLong(vb::Val(trimmed));
    if (!game)
        return refuse(numberOutOfRange(trimmed, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max()));
    hideAndRepaint();
    if (g_strPrinterParameter == "E") {
        if (m_actions.frmWriter_PopulateEltronArrayBallDraw(trimmed, {}) == 0)
            m_actions.frmWriter_EltronPrintBallDraw(*game, {});
        m_actions.frmWriter_refresh_EltronArray();
    } else {
        if (m_actions.frmWriter_PopulateDataMaxArrayBallDraw(trimmed, {}) == 0)
            m_actions.frmWriter_DataMaxPrintBallDraw(*game, {});
        m_actions.frmWriter_refresh_DataMaxArray();
    }
    m_actions.frmWriter_setFocus(WriterField::txtReplayTicket);
    m_actions.frmWriter_setText(WriterField::txtReplayTicket, {});
    return Outcome::Done;
}

// Returns Done although the range is only half entered, because finishEntry must clear the box for
// the second number. The mode changes after the number is accepted, so a refused first game is
// asked for again.
frmCalculator::Outcome frmCalculator::firstGame(const std::string &trimmed)
{
    const auto game = wholePart(trimmed);
    if (!game)
        return refuse(integerOutOfRange(trimmed));
    m_intFirstGame = *game;
    m_fRangeDone = 0;
    g_dblCalcMode = kModeLastGame;
    lblMessage->setText(QStringLiteral("Enter Last Game Number"));
    return Outcome::Done;
}

frmCalculator::Outcome frmCalculator::lastGame(const std::string &trimmed)
{
    const auto game = wholePart(trimmed);
    if (!game)
        return refuse(integerOutOfRange(trimmed));
    m_intLastGame = *game;
    m_intLoopIndex = 0;
    // The range is worked out once, before the first pass, so raising m_intFirstGame in the body
    // does not shift the loop.
    for (const int each : ballDrawRange(m_intFirstGame, m_intLastGame)) {
        const std::string number = vb::CStr(each);
        // Only a game whose draw was found and may be printed now is printed; otherwise the
        // array still holds an empty grid or the previous game.
        if (g_strPrinterParameter == "E") {
            if (m_actions.frmWriter_PopulateEltronArrayBallDraw(number, {}) == 0)
                m_actions.frmWriter_EltronPrintBallDraw(each, {});
            m_actions.frmWriter_refresh_EltronArray();
        } else {
            const bool found = m_actions.frmWriter_PopulateDataMaxArrayBallDraw(number, {}) == 0;
            // The yields between the steps let the station handle its events while a long range
            // prints.
            platform::processEvents();
            if (found)
                m_actions.frmWriter_DataMaxPrintBallDraw(each, {});
            platform::processEvents();
            m_actions.frmWriter_refresh_DataMaxArray();
            platform::processEvents();
        }
        // Moves on with each game handled. If an error stops the range after two games, the value
        // is two higher, and pressing Enter again starts the range from there instead of from the
        // beginning.
        ++m_intFirstGame;
        ++m_intLoopIndex;
    }
    // Without this, finishEntry would go on waiting for a last game number.
    m_fRangeDone = 1;
    return Outcome::Done;
}

frmCalculator::Outcome frmCalculator::quickPickOneGroup(const std::string &trimmed)
{
    // Set before the count is checked, so it holds even when the count is refused. Later quickPick
    // calls use it as their number of groups.
    m_vQuickPickGroups = 1;
    const auto count = wholePart(trimmed);
    if (!count)
        return refuse(integerOutOfRange(trimmed));
    m_intQuickPickCount = *count;
    if (const auto refusal = checkQuickPickCount(m_intQuickPickCount, g_intMaxNumsInGroup))
        return refuse(*refusal);
    hideAndRepaint();
    m_actions.frmWriter_Generate_Quick_Pick(1, m_intQuickPickCount);
    lblMessage->clear();
    return Outcome::Done;
}

// Row 0 holds the price of the whole ticket here, and numberOfGames multiplies by the same row
// when the number of games changes. With 4 games, an entry of "2.5" shows "10". The keypad is left
// for finishEntry to hide.
frmCalculator::Outcome frmCalculator::specialPrice(const std::string &trimmed)
{
    m_actions.frmWriter_setCaption(WriterCaption::cmdSpecialPrice, trimmed);
    const double price = vb::Val(trimmed);
    m_actions.g_GCA_setPricePerWay(0, price);
    m_actions.frmWriter_setCaption(WriterCaption::lblCurrentTicketText, vb::CStr(g_intNumOfGames * price));
    return Outcome::Done;
}

frmCalculator::Outcome frmCalculator::autoDrawGames(const std::string &entry)
{
    if (const auto refusal = checkAutoDrawGames(entry))
        return refuse(*refusal);
    // The result is used without a test, so checkAutoDrawGames must refuse any entry that
    // roundedInteger cannot convert.
    g_intAutoDrawGamesLeft = *roundedInteger(vb::Val(entry));
    hideAndRepaint();
    return Outcome::Done;
}

frmCalculator::Outcome frmCalculator::noReadBall(const std::string &entry)
{
    // Nothing here restores the pointer. DefaultPointerAtEnd in cmdEnter_Click does so once this
    // handler has returned or thrown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (const auto refusal = checkNoReadBall(entry, g_intBlowerBalls, g_intNoReadPosition, g_intNumberOfBalls))
        return refuse(*refusal);
    // Balls are typed from 1 and indexed from 0, so an entry of 7 gives index 6. The position is
    // passed on without that shift.
    const auto ballIndex = roundedInteger(vb::Val(entry) - 1);
    const auto position = roundedInteger(g_intNoReadPosition);
    if (!ballIndex || !position)
        return refuse(integerOutOfRange(vb::Trim(entry)));
    std::int16_t intBallIndex = *ballIndex;
    std::int16_t intPosition = *position;
    // No yield: the console's blower handler that asked for this ball is still running and must
    // not take the next blower reply before the ball is queued.
    hide();
    m_actions.frmBallDraw_AkvBallDraw(intBallIndex, intPosition);
    return Outcome::Done;
}

} // namespace core
