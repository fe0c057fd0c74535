/*
 * Implements the whole keypad interface without any screen behind it, so the console's dialogs can
 * be run alone in tests. GMAuthorizeTicket is the one call that leaves a trace, as text in a list
 * the test reads afterwards; the other members have empty bodies or return zero.
 */
#pragma once

#include <core/screens/KeypadActions.h>

#include <string>
#include <vector>

// The keypad's hand-offs for the console's tests: records the calls the console's dialogs expect
// and does nothing for the writer station's and the ball-draw console's members.
class FakeKeypadActions : public core::KeypadActions {
public:
    // Entries are kept in call order, duplicates included, and nothing here clears them.
    std::vector<std::string> calls;

    void frmWriter_DisplayGCA() override {}
    void frmWriter_cmdGroup_Click() override {}
    // The reference parameter is left untouched, so the caller goes on with the value it passed
    // in.
    void frmWriter_Generate_Quick_Pick(std::int16_t, std::int16_t &) override {}
    void frmWriter_ReplayOfTicket(const std::string &) override {}
    void frmWriter_RecallOfTicket(const std::string &, const std::string &) override {}
    void frmWriter_PaidTicket(const std::string &, std::int16_t) override {}
    void frmWriter_VoidTicket(const std::string &) override {}
    void frmWriter_RecallOfPreProgrammedTicket(const std::string &) override {}
    // The ticket is written into the entry unchanged: "123" gives "GMAuthorizeTicket(123)".
    void frmWriter_GMAuthorizeTicket(const std::string &t) override { calls.push_back("GMAuthorizeTicket(" + t + ")"); }
    void frmWriter_WriteAdjustment(double, const platform::Variant &) override {}
    void frmWriter_setCaption(core::WriterCaption, const std::string &) override {}
    void frmWriter_setText(core::WriterField, const std::string &) override {}
    void frmWriter_setFocus(core::WriterField) override {}
    // Zero is a fixed answer here and in the other members with a result; it says nothing about
    // the arguments.
    std::int16_t frmWriter_PopulateEltronArrayBallDraw(const std::string &, const std::string &) override { return 0; }
    void frmWriter_EltronPrintBallDraw(std::int32_t, const std::string &) override {}
    void frmWriter_refresh_EltronArray() override {}
    std::int16_t frmWriter_PopulateDataMaxArrayBallDraw(const std::string &, const std::string &) override { return 0; }
    void frmWriter_DataMaxPrintBallDraw(std::int32_t, const std::string &) override {}
    void frmWriter_refresh_DataMaxArray() override {}
    double g_GCA_pricePerWay(int) const override { return 0; }
    void g_GCA_setPricePerWay(int, double) override {}
    void frmGCA_setPriceCaption(int, const std::string &) override {}
    void frmQuickPick_Show() override {}
    void frmCoupon_WriteAdjustment(double, const platform::Variant &) override {}
    void frmFill_WriteAdjustment(double, const platform::Variant &) override {}
    void frmChecks_WriteCheck(double) override {}
    std::int16_t frmHandPayOrVoid_write_trans(const std::string &) override { return 0; }
    // Both reference parameters keep the caller's values.
    void frmBallDraw_AkvBallDraw(std::int16_t &, std::int16_t &) override {}
};
