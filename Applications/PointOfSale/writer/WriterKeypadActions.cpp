/*
 * Turns the keypad's calls into work on the writer station. Most members pass straight to the form
 * held in m_writer, while others first fetch the ticket, the settlement part, the groups control
 * or the quick-pick dialog from it and do nothing, or return a fallback value, when that pointer
 * is null. The DataMax members run through the Eltron ones, so both printer names share one path.
 * Members for dialogs this station does not offer only show a message box. Values set in the core
 * globals must be in place before the call that reads them.
 */
#include "WriterKeypadActions.h"

#include "frmWriter.h"

#include <composition/frmGCA.h>
#include <composition/frmQuickPick.h>
#include <core/screens/KeypadGlobals.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace writer {

namespace {

// Puts "The " before the name and the rest of the sentence after it, so callers pass a bare
// lower-case noun: "fill dialog" gives "The fill dialog is not available on this station."
void notOnThisStation(const char *what)
{
    platform::MsgBox(std::string("The ") + what + " is not available on this station.");
}

} // namespace

void WriterKeypadActions::frmWriter_DisplayGCA()
{
    if (auto *ticket = m_writer.ticket()) {
        // The keypad's Games entry writes the program's copy; the ticket takes it before it is shown,
        // or the display would put the ticket's old number back into the program's copy.
        ticket->numOfGames = core::g_intNumOfGames;
        ticket->DisplayGCA();
    }
}

void WriterKeypadActions::frmWriter_cmdGroup_Click()
{
    m_writer.cmdGroup_Click();
}

// The ticket finishes its work before the first box appears, because the loop evaluates the call
// once and then shows each returned message in turn. Without a ticket nothing is shown and
// intCount keeps the value the caller gave it.
void WriterKeypadActions::frmWriter_Generate_Quick_Pick(std::int16_t intGroups, std::int16_t &intCount)
{
    if (auto *ticket = m_writer.ticket())
        for (const std::string &message : ticket->Generate_Quick_Pick(intGroups, intCount))
            platform::MsgBox(message);
}

void WriterKeypadActions::frmWriter_ReplayOfTicket(const std::string &strTicket)
{
    m_writer.ReplayOfTicket(strTicket);
}

void WriterKeypadActions::frmWriter_RecallOfTicket(const std::string &strTicket, const std::string &strPrintCopy)
{
    m_writer.RecallOfTicket(strTicket, strPrintCopy);
}

void WriterKeypadActions::frmWriter_PaidTicket(const std::string &strTicket, std::int16_t intFlag)
{
    // Any non-zero flag counts as true, so both 1 and the Visual Basic True of -1 work.
    m_writer.PaidTicket(strTicket, intFlag != 0);
}

void WriterKeypadActions::frmWriter_VoidTicket(const std::string &strTicket)
{
    m_writer.VoidTicket(strTicket);
}

void WriterKeypadActions::frmWriter_RecallOfPreProgrammedTicket(const std::string &strTicket)
{
    m_writer.RecallOfPreProgrammedTicket(strTicket);
}

void WriterKeypadActions::frmWriter_GMAuthorizeTicket(const std::string &strTicket)
{
    m_writer.GMAuthorizeTicket(strTicket);
}

void WriterKeypadActions::frmWriter_WriteAdjustment(double dblAmount, const platform::Variant &vCode)
{
    m_writer.WriteAdjustment(dblAmount, vb::CStr(vCode));
}

void WriterKeypadActions::frmWriter_setCaption(core::WriterCaption control, const std::string &caption)
{
    const QString text = QString::fromStdString(caption);
    // There is no default branch: a caption value outside these four changes nothing.
    switch (control) {
    case core::WriterCaption::cmdGames: m_writer.cmdGames->setText(text); break;
    case core::WriterCaption::lblCurrentTicketText: m_writer.lblCurrentTicketText->setText(text); break;
    case core::WriterCaption::cmdSpecialPrice: m_writer.cmdSpecialPrice->setText(text); break;
    case core::WriterCaption::lblPaidMessage: m_writer.lblPaidMessage->setText(text); break;
    }
}

// Only txtRecallTicket is tested for, so any other field value lands in txtReplayTicket; a new
// WriterField member would need its own branch here and in frmWriter_setFocus.
void WriterKeypadActions::frmWriter_setText(core::WriterField control, const std::string &text)
{
    (control == core::WriterField::txtRecallTicket ? m_writer.txtRecallTicket : m_writer.txtReplayTicket)
        ->setText(QString::fromStdString(text));
}

void WriterKeypadActions::frmWriter_setFocus(core::WriterField control)
{
    (control == core::WriterField::txtRecallTicket ? m_writer.txtRecallTicket : m_writer.txtReplayTicket)->setFocus();
}

std::int16_t WriterKeypadActions::frmWriter_PopulateEltronArrayBallDraw(const std::string &strGameNumber,
                                                                        const std::string &strFlag)
{
    // The -1 tells the caller that there is no settlement part to fill; otherwise its own result
    // is passed on.
    return m_writer.settlement() ? m_writer.settlement()->PopulateBallDraw(strGameNumber, strFlag) : -1;
}

void WriterKeypadActions::frmWriter_EltronPrintBallDraw(std::int32_t lngGameNumber, const std::string &strFlag)
{
    if (m_writer.settlement())
        m_writer.settlement()->PrintBallDraw(lngGameNumber, strFlag);
}

void WriterKeypadActions::frmWriter_refresh_EltronArray()
{
    if (m_writer.settlement())
        m_writer.settlement()->refreshBallDraw();
}

std::int16_t WriterKeypadActions::frmWriter_PopulateDataMaxArrayBallDraw(const std::string &strGameNumber,
                                                                         const std::string &strFlag)
{
    // Goes through the Eltron member, so a change there, including its -1 result, applies to this
    // printer name too.
    return frmWriter_PopulateEltronArrayBallDraw(strGameNumber, strFlag);
}

void WriterKeypadActions::frmWriter_DataMaxPrintBallDraw(std::int32_t lngGameNumber, const std::string &strFlag)
{
    frmWriter_EltronPrintBallDraw(lngGameNumber, strFlag);
}

void WriterKeypadActions::frmWriter_refresh_DataMaxArray()
{
    frmWriter_refresh_EltronArray();
}

// A result of 0 also stands for no ticket or a row outside the list, so it does not prove that the
// row is priced at 0. With three rows, 0 to 2 are read, while -1 and 3 give 0.
double WriterKeypadActions::g_GCA_pricePerWay(int row) const
{
    const auto *ticket = m_writer.ticket();
    return ticket && row >= 0 && row < int(ticket->gca().size()) ? ticket->gca()[std::size_t(row)].pricePerWay : 0;
}

void WriterKeypadActions::g_GCA_setPricePerWay(int row, double price)
{
    // The price goes in through setRowPrice rather than into the row itself, and a row outside the
    // list is ignored without a message.
    if (auto *ticket = m_writer.ticket(); ticket && row >= 0 && row < int(ticket->gca().size()))
        ticket->setRowPrice(row, price);
}

void WriterKeypadActions::frmGCA_setPriceCaption(int index, const std::string &caption)
{
    // The order of the tests matters: the index is checked before it is used as a subscript, and
    // the button at that place may itself be null.
    if (auto *gca = m_writer.groupsControl(); gca && index >= 0 && index < int(gca->cmdPrice.size()) &&
                                              gca->cmdPrice[std::size_t(index)])
        gca->cmdPrice[std::size_t(index)]->setText(QString::fromStdString(caption));
}

void WriterKeypadActions::frmQuickPick_Show()
{
    // The group count is read at this moment, so g_intQuickPickGroups must be set before the call.
    if (auto *dialog = m_writer.quickPickDialog())
        dialog->showForGroups(core::g_intQuickPickGroups);
}

void WriterKeypadActions::frmCoupon_WriteAdjustment(double, const platform::Variant &)
{
    notOnThisStation("coupon dialog");
}

void WriterKeypadActions::frmFill_WriteAdjustment(double, const platform::Variant &)
{
    notOnThisStation("fill dialog");
}

void WriterKeypadActions::frmChecks_WriteCheck(double)
{
    notOnThisStation("check dialog");
}

std::int16_t WriterKeypadActions::frmHandPayOrVoid_write_trans(const std::string &)
{
    notOnThisStation("hand pay dialog");
    // Returned every time, so the caller never sees a transaction as written here.
    return -1;
}

// Both reference arguments are left as they came in, so the caller must not read a drawn ball from
// them.
void WriterKeypadActions::frmBallDraw_AkvBallDraw(std::int16_t &, std::int16_t &)
{
    notOnThisStation("ball-draw console");
}

} // namespace writer
