/*
 * Puts a layer over another KeypadActions object, so that one keypad can serve both the cash
 * dialogs and the writer station. Four calls are answered by this class and stop here; the others
 * go unchanged to the wrapped object, with their results handed back. The class keeps no state
 * beyond the reference to that object.
 */
#pragma once

#include <core/screens/KeypadActions.h>

namespace gamemanager {

// The keypad's hand-offs to the game manager's cash dialogs (modes 27, 28, 31, 35 and 37) on top of
// the program's other keypad actions: the program builds its keypad with this around the writer
// station's actions, so neither links the other's forms. An entry for a dialog that is not loaded
// writes nothing.
class CashKeypadActions : public core::KeypadActions {
public:
    // Only a reference is held: the wrapped object must outlive this one, and it must not be this
    // object itself, or a forwarded call would recurse without end.
    explicit CashKeypadActions(core::KeypadActions &others) : m_others(others) {}

    // These four do not reach m_others, so whatever the wrapped object does for them is not run
    // through this keypad.
    void frmCoupon_WriteAdjustment(double dblAmount, const platform::Variant &vCode) override;
    void frmFill_WriteAdjustment(double dblAmount, const platform::Variant &vCode) override;
    void frmChecks_WriteCheck(double dblAmount) override;
    std::int16_t frmHandPayOrVoid_write_trans(const std::string &strAmount) override;

    // From here on each override only forwards. A new virtual in core::KeypadActions needs a
    // forwarder here as well; if the base gives it a body, leaving it out compiles and the call
    // silently stops short of the wrapped object.
    void frmWriter_DisplayGCA() override { m_others.frmWriter_DisplayGCA(); }
    void frmWriter_cmdGroup_Click() override { m_others.frmWriter_cmdGroup_Click(); }
    // The count goes through by reference, so a value the wrapped object sets in it reaches the
    // keypad's caller directly.
    void frmWriter_Generate_Quick_Pick(std::int16_t groups, std::int16_t &count) override
    {
        m_others.frmWriter_Generate_Quick_Pick(groups, count);
    }
    void frmWriter_ReplayOfTicket(const std::string &t) override { m_others.frmWriter_ReplayOfTicket(t); }
    void frmWriter_RecallOfTicket(const std::string &t, const std::string &copy) override
    {
        m_others.frmWriter_RecallOfTicket(t, copy);
    }
    void frmWriter_PaidTicket(const std::string &t, std::int16_t flag) override { m_others.frmWriter_PaidTicket(t, flag); }
    void frmWriter_VoidTicket(const std::string &t) override { m_others.frmWriter_VoidTicket(t); }
    void frmWriter_RecallOfPreProgrammedTicket(const std::string &t) override
    {
        m_others.frmWriter_RecallOfPreProgrammedTicket(t);
    }
    void frmWriter_GMAuthorizeTicket(const std::string &t) override { m_others.frmWriter_GMAuthorizeTicket(t); }
    // Not to be confused with the coupon and fill adjustments above: this one belongs to the
    // writer station and is forwarded with its code still a Variant.
    void frmWriter_WriteAdjustment(double amount, const platform::Variant &code) override
    {
        m_others.frmWriter_WriteAdjustment(amount, code);
    }
    void frmWriter_setCaption(core::WriterCaption c, const std::string &text) override
    {
        m_others.frmWriter_setCaption(c, text);
    }
    void frmWriter_setText(core::WriterField f, const std::string &text) override { m_others.frmWriter_setText(f, text); }
    void frmWriter_setFocus(core::WriterField f) override { m_others.frmWriter_setFocus(f); }
    std::int16_t frmWriter_PopulateEltronArrayBallDraw(const std::string &game, const std::string &flag) override
    {
        return m_others.frmWriter_PopulateEltronArrayBallDraw(game, flag);
    }
    void frmWriter_EltronPrintBallDraw(std::int32_t game, const std::string &flag) override
    {
        m_others.frmWriter_EltronPrintBallDraw(game, flag);
    }
    void frmWriter_refresh_EltronArray() override { m_others.frmWriter_refresh_EltronArray(); }
    std::int16_t frmWriter_PopulateDataMaxArrayBallDraw(const std::string &game, const std::string &flag) override
    {
        return m_others.frmWriter_PopulateDataMaxArrayBallDraw(game, flag);
    }
    void frmWriter_DataMaxPrintBallDraw(std::int32_t game, const std::string &flag) override
    {
        m_others.frmWriter_DataMaxPrintBallDraw(game, flag);
    }
    void frmWriter_refresh_DataMaxArray() override { m_others.frmWriter_refresh_DataMaxArray(); }
    // Price reads and writes both go to the wrapped object. No copy is cached here, so a price set
    // through the keypad is the one read back next.
    double g_GCA_pricePerWay(int row) const override { return m_others.g_GCA_pricePerWay(row); }
    void g_GCA_setPricePerWay(int row, double price) override { m_others.g_GCA_setPricePerWay(row, price); }
    void frmGCA_setPriceCaption(int index, const std::string &caption) override
    {
        m_others.frmGCA_setPriceCaption(index, caption);
    }
    void frmQuickPick_Show() override { m_others.frmQuickPick_Show(); }
    // Both arguments are references passed straight on; copying them into locals here would lose
    // what the wrapped object writes to them.
    void frmBallDraw_AkvBallDraw(std::int16_t &ball, std::int16_t &position) override
    {
        m_others.frmBallDraw_AkvBallDraw(ball, position);
    }

private:
    core::KeypadActions &m_others;
};

} // namespace gamemanager
