#pragma once

#include <component/Variant.h>

#include <cstdint>
#include <string>

namespace core {

// Captions of the writer form that the keypad writes, named as the writer's controls.
enum class WriterCaption { cmdGames, lblCurrentTicketText, cmdSpecialPrice, lblPaidMessage };
// Scanner fields of the writer form that the keypad empties and gives the focus.
enum class WriterField { txtRecallTicket, txtReplayTicket };

// Everything the keypad's modes do outside the keypad: the writer station, its groups control and
// ticket printing, the quick-pick dialog, the game manager's cash dialogs and the ball-draw console.
// The keypad never talks to a server or the database itself; each member here does its own work and
// reports its own failures. Each member is named after the form and member it stands for.
class KeypadActions {
public:
    virtual ~KeypadActions() = default;

    // --- the writer station
    virtual void frmWriter_DisplayGCA() = 0;
    virtual void frmWriter_cmdGroup_Click() = 0;
    // intCount by reference, as the quick pick may change it.
    virtual void frmWriter_Generate_Quick_Pick(std::int16_t intGroups, std::int16_t &intCount) = 0;
    // Both clear g_strWinnerFlag first and set it only from a ticket the server found.
    virtual void frmWriter_ReplayOfTicket(const std::string &strTicket) = 0;
    virtual void frmWriter_RecallOfTicket(const std::string &strTicket, const std::string &strPrintCopy) = 0;
    // intFlag 1 keeps a recalled ticket on the screen, 0 clears the screen afterwards.
    virtual void frmWriter_PaidTicket(const std::string &strTicket, std::int16_t intFlag) = 0;
    virtual void frmWriter_VoidTicket(const std::string &strTicket) = 0;
    virtual void frmWriter_RecallOfPreProgrammedTicket(const std::string &strTicket) = 0;
    virtual void frmWriter_GMAuthorizeTicket(const std::string &strTicket) = 0;
    virtual void frmWriter_WriteAdjustment(double dblAmount, const platform::Variant &vCode) = 0;
    virtual void frmWriter_setCaption(WriterCaption control, const std::string &caption) = 0;
    virtual void frmWriter_setText(WriterField control, const std::string &text) = 0;
    virtual void frmWriter_setFocus(WriterField control) = 0;

    // --- ticket printing of the writer station; an empty strFlag keeps the one-minute check.
    // The populate members answer 0 when the print array holds the draw.
    virtual std::int16_t frmWriter_PopulateEltronArrayBallDraw(const std::string &strGameNumber,
                                                               const std::string &strFlag) = 0;
    virtual void frmWriter_EltronPrintBallDraw(std::int32_t lngGameNumber, const std::string &strFlag) = 0;
    virtual void frmWriter_refresh_EltronArray() = 0;
    virtual std::int16_t frmWriter_PopulateDataMaxArrayBallDraw(const std::string &strGameNumber,
                                                                const std::string &strFlag) = 0;
    virtual void frmWriter_DataMaxPrintBallDraw(std::int32_t lngGameNumber, const std::string &strFlag) = 0;
    virtual void frmWriter_refresh_DataMaxArray() = 0;

    // --- the groups control: the rows of g_GCA (row n holds spot count n + 1) and its price buttons
    virtual double g_GCA_pricePerWay(int row) const = 0;
    virtual void g_GCA_setPricePerWay(int row, double price) = 0;
    virtual void frmGCA_setPriceCaption(int index, const std::string &caption) = 0; // cmdPrice(0 to 14)

    // --- the quick-pick count dialog, shown without waiting
    virtual void frmQuickPick_Show() = 0;

    // --- the game manager's cash dialogs
    virtual void frmCoupon_WriteAdjustment(double dblAmount, const platform::Variant &vCode) = 0;
    virtual void frmFill_WriteAdjustment(double dblAmount, const platform::Variant &vCode) = 0;
    virtual void frmChecks_WriteCheck(double dblAmount) = 0;
    virtual std::int16_t frmHandPayOrVoid_write_trans(const std::string &strAmount) = 0;

    // --- the ball-draw console; both by reference (ball number - 1, blower position 1 to 20)
    virtual void frmBallDraw_AkvBallDraw(std::int16_t &intBallIndex, std::int16_t &intPosition) = 0;
};

} // namespace core
