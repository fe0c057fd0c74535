#pragma once

#include "PaidReceipt.h"
#include "WriterConfiguration.h"

#include <core/rules/ApprovedAct.h>

#include <composition/TicketComposition.h>
#include <printing/BallDrawLayouts.h>
#include <printing/PrintArrays.h>
#include <printing/TicketLayouts.h>

#include <component/ComError.h>
#include <component/CreateObject.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace writer {

// The boxes of the customer's account and the drawer on the writer screen.
enum class AccountBox { txtVend, txtPaid, txtVoid, txtTotal };

// What the settling operations touch on the writer screen. The form implements it; the tests fake it.
class SettlementScreen {
public:
    virtual ~SettlementScreen() = default;

    virtual void DisableAll() = 0;
    virtual void EnableAll() = 0;
    virtual composition::TicketComposition &composition() = 0;

    virtual std::string boxText(AccountBox box) const = 0;
    virtual void setBoxText(AccountBox box, const std::string &text) = 0;
    // One more ticket sold, paid or voided since the cash-out, with its count label.
    virtual void countVend() = 0;
    virtual void countPaid() = 0;
    virtual void countVoid() = 0;
    virtual void lblTotal_Click() = 0;                              // the total's label after a change
    virtual void DisplayCustomerTotal(const std::string &message) = 0; // pole display: message and total
    virtual void markTotalToClear() = 0;                            // cmdClearTotal turns blue
    virtual void queuePaidReceipt(PaidReceipt receipt) = 0;         // printed by the cash-out

    virtual void setPaidMessage(const std::string &text) = 0;       // lblPaidMessage
    virtual void setGamesCaption(const std::string &text) = 0;      // cmdGames
    virtual void focusReplayScanner() = 0;                          // txtReplayTicket: focus, emptied
    virtual std::string clockText() const = 0;                      // lblClock, "MM:SS"

    virtual void showMessage(const std::string &text) = 0;          // OK only
    virtual bool askYesNo(const std::string &text) = 0;
    // The log-on box of a manager's approval of the act it shows (ApprovedAct.h), for the one call
    // that does it: who logged on, with the account's level; nothing when the box was left without
    // a log-on.
    struct Approver {
        std::string logId;
        int level = 0;
    };
    virtual std::optional<Approver> askApproval(const std::string &act) = 0;
};

// The writer station's settling side: paying, approving, voiding, recalling, copying and replaying
// tickets through the ticket server, and the earlier games' ball draws. Each operation creates its
// own ticket-server object, maps the coded answer to the station's message and books amounts only
// after a whole, well-formed answer. Failures are trapped per operation: the number and text are
// kept and shown, and the screen is enabled again.
class TicketSettlement {
public:
    TicketSettlement(SettlementScreen &screen, const GameConfiguration &game);

    // The station's printer setup (the form knows the station row and the settings).
    printing::StationSetup station;
    int printerPaidDelayMs = 0;

    void PaidTicket(const std::string &pstrTicketInfo, bool pfKeepScreen);
    void GMAuthorizeTicket(const std::string &pstrTicketInfo);
    void VoidTicket(const std::string &pstrTicketInfo);
    void RecallOfTicket(const std::string &pstrTicketInfo, const std::string &pstrPrintCopy);
    void RecallOfPreProgrammedTicket(const std::string &pstrTicketNumber);
    void ReplayOfTicket(const std::string &pstrTicketInfo);

    // The scanner fields' "-": the serial as scanned.
    void ScanRecallTicket(const std::string &serial);
    void ScanReplayTicket(const std::string &serial);

    // The checks of the previous games' ball-draw menus. The single game's gives the keypad's
    // prefill (nothing when refused, the message shown); the range's says whether to go on.
    std::optional<std::string> previousBallDrawPrefill();
    bool previousBallDrawsAllowed();

    // The keypad's ball-draw printing: fetch into the station's array (0 when it holds the draw),
    // print it, empty it.
    std::int16_t PopulateBallDraw(const std::string &gameNumber, const std::string &flag);
    void PrintBallDraw(std::int32_t gameNumber, const std::string &flag);
    void refreshBallDraw();

    long m_lngErrNum = 0; // the last trapped failure
    std::string m_strErrText;

private:
    // The old and the new serial of the replay just made, until its old ticket's pay has answered.
    std::optional<std::pair<std::string, std::string>> m_replayed;
    std::shared_ptr<platform::ComObject> ticketServer() const;
    // What the approval box shows for the ticket's act, as the server reads the ticket.
    std::string approvalText(core::TicketAct act, const std::string &ticket) const;
    // True when a scanned text is a serial; else the keypad's refusal is shown.
    bool scannedSerial(const std::string &serial);
    printing::BallDrawContext ballDrawContext();
    bool eltron() const;
    // The boxes: box += amount; the total too, rounded to cents half to even.
    void addToBox(AccountBox box, double amount);
    void addToTotal(double amount);
    void show(const printing::Messages &messages);
    void trap(const platform::ComError &error, const std::string &procedure);
    void printReplayedTicket(const printing::TicketImage &image, const printing::TicketArgs &args);
    // Refused while a game is drawn or in the clock's last ten seconds: the message shown.
    bool ballDrawRefused();

    SettlementScreen &m_screen;
    const GameConfiguration &m_game;
    printing::EltronArray m_eltronBallDraw;
    printing::DataMaxArray m_dataMaxBallDraw;
};

} // namespace writer
