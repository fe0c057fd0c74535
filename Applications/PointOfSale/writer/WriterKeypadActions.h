/*
 * Declares the writer station's implementation of the core keypad interface, which lets keypad
 * code act on the writer form without depending on its type. Calls arrive through
 * core::KeypadActions and are carried out on the one form given at construction. The object keeps
 * no other state of its own, so what a call does depends on the form and the core globals at that
 * moment.
 */
#pragma once

#include <core/screens/KeypadActions.h>

namespace writer {

// A forward declaration is enough here because the header only holds a reference; the form's full
// definition is needed where its members are called.
class frmWriter;

// What the keypad does on the writer station: each member reaches the writer form, its ticket or
// its ticket operations. The consoles' members open their dialogs by name through the form
// registry; a station without them says so.
class WriterKeypadActions : public core::KeypadActions {
public:
    // Explicit, so that a form is not silently converted into a set of keypad actions.
    explicit WriterKeypadActions(frmWriter &writer) : m_writer(writer) {}

    void frmWriter_DisplayGCA() override;
    void frmWriter_cmdGroup_Click() override;
    // intCount is passed by reference and handed on to the ticket, so the caller's variable may
    // change.
    void frmWriter_Generate_Quick_Pick(std::int16_t intGroups, std::int16_t &intCount) override;
    void frmWriter_ReplayOfTicket(const std::string &strTicket) override;
    void frmWriter_RecallOfTicket(const std::string &strTicket, const std::string &strPrintCopy) override;
    void frmWriter_PaidTicket(const std::string &strTicket, std::int16_t intFlag) override;
    void frmWriter_VoidTicket(const std::string &strTicket) override;
    void frmWriter_RecallOfPreProgrammedTicket(const std::string &strTicket) override;
    void frmWriter_GMAuthorizeTicket(const std::string &strTicket) override;
    void frmWriter_WriteAdjustment(double dblAmount, const platform::Variant &vCode) override;
    void frmWriter_setCaption(core::WriterCaption control, const std::string &caption) override;
    void frmWriter_setText(core::WriterField control, const std::string &text) override;
    void frmWriter_setFocus(core::WriterField control) override;

    // Returns -1 when the form has no settlement part.
    std::int16_t frmWriter_PopulateEltronArrayBallDraw(const std::string &strGameNumber,
                                                       const std::string &strFlag) override;
    void frmWriter_EltronPrintBallDraw(std::int32_t lngGameNumber, const std::string &strFlag) override;
    void frmWriter_refresh_EltronArray() override;
    std::int16_t frmWriter_PopulateDataMaxArrayBallDraw(const std::string &strGameNumber,
                                                        const std::string &strFlag) override;
    void frmWriter_DataMaxPrintBallDraw(std::int32_t lngGameNumber, const std::string &strFlag) override;
    void frmWriter_refresh_DataMaxArray() override;

    // The row counts from 0; a row that does not exist reads as 0 and is skipped when a price is
    // set.
    double g_GCA_pricePerWay(int row) const override;
    void g_GCA_setPricePerWay(int row, double price) override;
    void frmGCA_setPriceCaption(int index, const std::string &caption) override;

    void frmQuickPick_Show() override;

    void frmCoupon_WriteAdjustment(double dblAmount, const platform::Variant &vCode) override;
    void frmFill_WriteAdjustment(double dblAmount, const platform::Variant &vCode) override;
    void frmChecks_WriteCheck(double dblAmount) override;
    std::int16_t frmHandPayOrVoid_write_trans(const std::string &strAmount) override;

    void frmBallDraw_AkvBallDraw(std::int16_t &intBallIndex, std::int16_t &intPosition) override;

private:
    // Not owned: the form must outlive this object, since nothing here can tell that it has gone.
    frmWriter &m_writer;
};

} // namespace writer
