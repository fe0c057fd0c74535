#pragma once

#include "TicketArrays.h"

#include <core/data/ADOUtility.h>

#include <component/ObjectContext.h>
#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

namespace detail {
struct TicketNumber;
// The server's data access: the site's data source named as its file is spelled, and no savepoint
// before each statement (every member ends its call at a refused statement of its own: it votes to
// abort, or the refused statement was its first write).
core::ADOUtility ticketDataAccess();
}

// The ticket transaction server: every sale, save, recall, replay, payment, void, approval and cash
// record of every station goes through it, each call in one database transaction.
//
// Members answer "0", a result string or a negative code of their own (the same number means
// different things in different members); ticket numbers, arrays and most results travel
// enciphered under the game location. An unexpected failure rolls the call back and is raised again
// with its number and text under the source "clsTerminalConfig.<member>"; a ticket or saved ticket
// number the database would not reserve, under "clsTicketCreate.<member>" in words the writer can
// act on (detail::NumberNotReserved). Transaction lines go to the log printing server only once the
// call's rows have committed.
class clsTicketCreate {
public:
    std::int32_t GetGameNumber(const std::string &pstrGameLocation);
    std::int16_t GetGameStatus(const std::string &pstrGameLocation);
    std::int16_t IsWagerTypeActive(const std::string &pstrGameLocation, const std::string &pstrWagerType);
    // The game range of the sale, replay, payment and void members is the location's: the one a
    // station passes is ignored. A sale is refused before anything is written unless its arrays
    // hold a ticket the location's grid could have composed (composition/TicketRules.h) and its
    // ticket type is S, P, D or L. The sale, replay, payment and void money is the drawer's of the
    // log id: an active account of the location logged on at that station, else the member's code
    // for an inactive terminal, nothing written.
    std::string replay_ticket(const std::string &pstrTicketInfo, const std::string &pstrInkrolling,
                              const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                              const std::string &pstrLogId, const std::string &pintGameRange,
                              const std::string &pstrCustomerID = "");
    // Cash rows (hand pays and voids, coupons, checks, fills) keep to their members' codes, a
    // manager of the location and the location's bounds; a refusal writes nothing.
    std::string write_hand_ticket(const std::string &pstrLogIdToBeCharged, const std::string &pstrLogIdManager,
                                  const std::string &pstrValue, const std::string &pstrHandPayOrVoid,
                                  const std::string &pstrInkrolling, const std::string &pstrGameLocation,
                                  const std::string &pstrTerminalNumber);
    std::string write_ticket(std::int16_t pintNumOfGames, const std::string &pstrGCArray,
                             std::int16_t pintLargestGrouping, const std::string &pstrOGArray,
                             std::int16_t pintMaxNumsInGroup, const std::string &pstrEGArray,
                             std::int16_t pintEGArrayColCount, const std::string &pstrTerminalNum,
                             const std::string &pstrInkrolling, const std::string &pstrGameLocation,
                             const std::string &pstrLogId, std::int16_t pintGameRange,
                             const std::string &pstrTicketType = "", const std::string &pstrCustomerID = "",
                             const std::string &pstrSpecialType = "", const std::string &pstrProgressive = "",
                             const std::string &pstrMTSServer = "", const std::string &pstrQuickPick = "");
    // write_ticket as callers reach it by name: a game count that is not a whole number is refused
    // with the sale's code for a bad ticket, nothing written, instead of being rounded to one.
    std::string write_ticket_by_name(const platform::Variant &pintNumOfGames, const std::string &pstrGCArray,
                                     std::int16_t pintLargestGrouping, const std::string &pstrOGArray,
                                     std::int16_t pintMaxNumsInGroup, const std::string &pstrEGArray,
                                     std::int16_t pintEGArrayColCount, const std::string &pstrTerminalNum,
                                     const std::string &pstrInkrolling, const std::string &pstrGameLocation,
                                     const std::string &pstrLogId, std::int16_t pintGameRange,
                                     const std::string &pstrTicketType, const std::string &pstrCustomerID,
                                     const std::string &pstrSpecialType, const std::string &pstrProgressive,
                                     const std::string &pstrMTSServer, const std::string &pstrQuickPick);
    std::string save_ticket(std::int16_t pintNumOfGames, const std::string &pstrGCArray,
                            std::int16_t pintLargestGrouping, const std::string &pstrOGArray,
                            std::int16_t pintMaxNumsInGroup, const std::string &pstrInkrolling,
                            const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                            const std::string &pstrLogId, const std::string &pstrTicketType = "");
    std::string recall_ticket(const std::string &pstrTicketInfo, const std::string &pstrGameLocation,
                              const std::string &pstrPrintCopy = "", const std::string &pstrInkrolling = "",
                              const std::string &pstrTerminalNum = "", const std::string &pstrLogId = "",
                              const std::string &pstrMTSServer = "");
    std::string recall_preprogram_ticket(const std::string &pstrTicketNumber, const std::string &pstrGameLocation);
    std::string WriteCoupon(const std::string &pdblCouponValue, const std::string &pstrTerminalNumber,
                            const std::string &pstrLogId, const std::string &pstrInkrolling,
                            const std::string &pstrGameLocation);
    std::string WriteCheck(const std::string &pdblAmount, const std::string &pstrTerminalNumber,
                           const std::string &pstrLogId, const std::string &pstrInkrolling,
                           const std::string &pstrGameLocation, const std::string &pstrManagerId = "");
    std::string WriteAdjustment(const std::string &pdblCouponValue, const std::string &pstrTransCode,
                                const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                const std::string &pstrInkrolling, const std::string &pstrGameLocation,
                                const std::string &pstrManagerId = "");
    // The limits and the terminal type are read from the location's configuration and the voiding
    // station's row; the values passed are not trusted. A ticket another writer sold is voided only
    // under an active manager of the location named in pstrManagerId (unless the site's
    // VoidAnotherWritersTicketNeedsManager is False): the refund comes out of the voiding writer's
    // drawer while the stake sits in the seller's, and its row names the seller and the manager.
    std::string void_ticket(const std::string &pstrTicketInfo, const std::string &pstrLogId,
                            std::int16_t pintGameRange, const std::string &pstrTerminalNumber,
                            const std::string &pstrInkrolling, double pdblMaxWinSatelite,
                            double pdblMinWinGMApproval, double pdblMinWinOfficialNotify,
                            const std::string &pstrTerminalType, const std::string &pstrGameLocation,
                            const std::string &pstrManagerId = "");
    // Stores the approver's security level as keno_writer holds it; an approver who is not an
    // active manager of the location is refused with "-4".
    std::string gmauthorize_ticket(const std::string &pstrTicketInfo, const std::string &pstrLogId,
                                   const std::string &pstrTerminalNumber, std::int16_t pintSecurityLevel,
                                   const std::string &pstrGameLocation);
    // As void_ticket, the limits, the late-pay rule and the terminal type come from the database.
    std::string paid_ticket(const std::string &pstrTicketInfo, const std::string &pstrLogId,
                            std::int16_t pintGameRange, const std::string &pstrTerminalNumber,
                            const std::string &pstrLatePayAuthRequired, const std::string &pstrInkrolling,
                            const std::string &pstrGameLocation, double pdblMaxWinSatelite,
                            const std::string &pstrTerminalType, const std::string &pstrHandPay = "",
                            double pdblMinWinGMApproval = 0, double pdblMinWinOfficialNotify = 0);

private:
    // The location's approval and satellite limits, its late-pay rule and its game range.
    struct Limits {
        std::string latePayAuthRequired;
        std::int16_t gameRange = 0;
        std::int64_t minWinGMApprovalCents = 0;
        std::int64_t minWinOfficialNotifyCents = 0;
        std::int64_t maxWinSateliteCents = 0;
    };
    template <class Result, class Body>
    Result guarded(const char *member, bool takesContext, Body &&body);
    template <class Body, class Undone>
    std::string ticketCall(const char *member, const std::string &ticketInfo, const std::string &location,
                           Body &&body, Undone &&undone);
    void printPendingLines();
    std::string GameOpen(const std::string &pstrGameLocation);
    std::string gameStateCode(const std::string &pstrGameLocation); // "" when the call may go on
    // What a payment and a void read first, and their codes for it (TicketSettlement.cpp).
    struct SettlementCodes;
    struct SettlementRows;
    std::string readSettlementRows(const std::string &location, const std::string &ticketText,
                                   const std::string &terminalText, const std::string &logIdText,
                                   const SettlementCodes &codes, SettlementRows &rows);
    Limits readLimits(const std::string &location);
    std::string explainUnpaid(const std::string &location, const detail::TicketNumber &ticket);
    std::int64_t wonCents(const std::string &location, const detail::TicketNumber &ticket);
    std::string writeChargedRow(const char *member, const std::string &transCode, const std::string &amount,
                                const std::string &terminalNumber, const std::string &logId,
                                const std::string &inkrolling, const std::string &location,
                                const std::string &managerId);

    platform::ObjectContext *m_objContext = nullptr; // only while a member that took it runs
    // Transaction lines of the running member, printed when it ends without voting to abort.
    std::vector<std::function<void()>> m_pendingLines;
    int m_guardDepth = 0;
    long m_lngErrNum = 0;
    std::string m_strErrDesc;
    TicketArrays m_arrays;
    core::ADOUtility m_ado = detail::ticketDataAccess();
};

// Registers Quillmark.clsTicketCreate with the component layer (in-process callers and the host).
// The log printing server it prints through, Inkroll.clsPrint, is registered by its own library.
void registerQuillmark();

} // namespace quillmark
