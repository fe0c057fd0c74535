// The writer form's account: the drawer totals and the cash-out that prints the queued paid
// receipts, the customer account, the writer's coupon and fill adjustments and the customer's pole
// display. The rules live in WriterAccount; this file is the form's glue.
#include "frmWriter.h"

#include "TicketSeller.h"
#include "WriterAccount.h"

#include <composition/NumberGrid.h>
#include <composition/VbColors.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/KeypadRules.h>
#include <core/Timing.h>
#include <core/screens/WriterGlobals.h>
#include <core/modINIRdWr.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <printing/TicketLayouts.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace writer {

// Copies the three counters to their labels and nothing more, so code that changes a count has to
// call this afterwards, as ResetTotals and countSale do.
void frmWriter::ShowCounts()
{
    lblVend->setText(QString::fromStdString("Vend: Count = " + vb::Str(m_intVendCount)));
    lblPaid->setText(QString::fromStdString("Paid: Count = " + vb::Str(m_intPaidCount)));
    lblVoid->setText(QString::fromStdString("Void: Count = " + vb::Str(m_intVoidCount)));
}

// Zeroes the boxes and counts first and prints the queued paid receipts afterwards. The form must
// be loaded, because stationSetup reads both m_config and m_ticket. A trapped printing failure
// leaves the totals at zero, is shown to the writer, and returns before the welcome line replaces
// what the pole display shows.
void frmWriter::ResetTotals()
{
    for (QLineEdit *box : {txtCashIn, txtPaid, txtVoid, txtVend, txtTotal})
        box->setText("0");
    // Yellow with black text marks an account with no sale since the reset; countSale turns the
    // button blue with white text.
    cmdClearTotal->setStyleSheet(QString("QPushButton { background-color: %1; color: black; }")
                                     .arg(composition::vbColor(composition::kVbYellow).name()));
    m_intVendCount = m_intPaidCount = m_intVoidCount = 0;
    ShowCounts();
    lblPaidMessage->clear();
    lblTotal_Click();
    try {
        const auto language = printing::languageOf(core::g_strPrinterParameter);
        const printing::StationSetup station = stationSetup();
        // printPaidReceipts works through the queue; the form only lends it two callbacks, one
        // that prints a single receipt and one that waits. The first prints from the ticket stored
        // in the receipt, so whatever is on the grid at that moment does not matter.
        printPaidReceipts(
            m_PaidReceipts, m_config->game.numOfPaidsGenerated,
            [&](const PaidReceipt &r) {
                composition::showMessages(printing::printPaidReceipt(
                    language, station, r.ticket,
                    {r.TicketInfo, r.PaidDate, r.PaidTime, r.NumberOfGames, r.GameNumber, r.Amount, r.LatePay},
                    m_intPrinterPaidDelay));
            },
            [] {
                // After the one-second pause the pending events run, so the window repaints. That
                // can also deliver clicks and board messages while the cash-out is still under
                // way.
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

// Forgets the customer as well as the totals, and leaves the ticket on the grid alone;
// cmdClearTotal_Click is the one that also clears the grid.
void frmWriter::cmdCashOut_Click()
{
    core::g_strCustomerID.clear();
    ResetTotals();
}

void frmWriter::cmdClearTotal_Click()
{
    // The busy flag is not lowered in this method; screenCleared sets it back to 0.
    core::g_fWriterBusy = 1;
    // Printing the receipts processes events, so a second tap on an enabled button could start
    // another cash-out inside this one.
    cmdClearTotal->setEnabled(false);
    ResetTotals();
    ClearTheScreen();
    cmdClearTotal->setEnabled(true);
    // The scanner types into the field that has the focus. Emptying it keeps the next scan from
    // being appended to old text.
    txtReplayTicket->setFocus();
    txtReplayTicket->clear();
}

// endOfDayRefusalNow gives back a message when the game finish time rules the action out; the
// keypad is asked for the customer's ID only when there is none.
void frmWriter::cmdCustomerAcct_Click()
{
    if (const auto refusal = endOfDayRefusalNow(m_config->game.gameFinishTime)) {
        platform::MsgBox(*refusal);
        return;
    }
    askKeypad(core::kModeCustomerId, "Enter Customer ID");
}

void frmWriter::mnuAdministrationCoupon_Click()
{
    askKeypad(core::kModeWriterCoupon, "Enter Amount of Coupon");
}

void frmWriter::mnuAdministrationFill_Click()
{
    askKeypad(core::kModeFillIn, "Enter Amount of Fill");
}

// Sends one adjustment to the ticket server under its code. The caller passes a coupon as a
// positive amount and the sign is turned here: 25 with code "CO" goes out as -25, while 25 with
// another code goes out as 25.
void frmWriter::WriteAdjustment(double dblAmount, const std::string &vCode)
{
    try {
        auto server = platform::CreateObject("Quillmark.clsTicketCreate", core::g_strMTSServer);
        // A coupon takes money out of the writer's drawer.
        const double amount = vCode == "CO" ? -dblAmount : dblAmount;
        // The arguments are matched by position, and the log-on ID is passed twice, as the fourth
        // and as the seventh.
        const std::string result = server
                                       ->callOnce("WriteAdjustment", {amount, vCode, core::g_strTerminalNum, core::g_strLogId,
                                                                  core::g_strInkrolling, core::g_strGameLocation,
                                                                  core::g_strLogId})
                                       .text();
        // The server object is let go before a message box opens, so this reference is not held
        // while the writer reads.
        server.reset();
        // A result that adjustmentCodeMessage knows is shown instead of the success notice, and
        // the ticket on the grid is cleared. Without such a message a coupon is confirmed, and
        // other codes finish silently.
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
    // Reached after success, a refusal and a trapped failure alike, since the catch block does not
    // return.
    txtReplayTicket->setFocus();
    txtReplayTicket->clear();
}

// The line is remembered before it is sent to the display. The port is looked up in the station's
// ini file at each call, with "1" when the entry is missing.
void frmWriter::showOnPole(const std::string &line)
{
    m_strPoleDisplayLine = line;
    m_poleDisplay.show(core::ReadIniValue(core::iniFile().string(), "General", "CustomerDisplayPort", "1"), line);
}

// Reads the amount back from the text of txtTotal, so a caller must update that box first, as
// countSale does.
void frmWriter::DisplayCustomerTotal(const std::string &message)
{
    showOnPole(totalLine(vb::Val(txtTotal->text().toStdString()), message));
}

void frmWriter::ShowCustomerWelcome()
{
    showOnPole(welcomeLine(m_config->game.casinoName));
}

} // namespace writer
