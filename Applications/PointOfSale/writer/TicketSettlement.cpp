/*
 * Settles tickets that are already written: pays, voids, recalls, copies and replays them through
 * the ticket server, and prints the ball draws of previous games. A payment, void, recall or
 * replay enciphers the serial with the game location, calls a newly created server object,
 * deciphers the answer and tests it for a code message; only an answer without one is read as a
 * ticket and loaded into the screen's composition. The flows meet in shared state: the core
 * globals, the composition, and m_replayed, which links a replay to the payment that follows it.
 * The scanner entries rely on order, since they read g_strWinnerFlag right after the recall or
 * replay that sets it. Ball draws are filled into a member array first and printed from it
 * afterwards.
 */
#include "TicketSettlement.h"
#include "LostAnswers.h"
#include "WriterFaults.h"
#include "SettlementMessages.h"

#include "PreviousBallDraw.h"
#include "TicketPayment.h"
#include "TicketRecall.h"
#include "TicketVoid.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/KenoCodes.h>
#include <core/rules/ApprovedAct.h>
#include <core/rules/ServerLogOn.h>
#include <core/security/CryptAll.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/KeypadRules.h>
#include <core/screens/WriterGlobals.h>
#include <vb/Conversions.h>

#include <cmath>

namespace writer {

namespace {

constexpr const char *kTicketServer = "Quillmark.clsTicketCreate";

// The language's Round(x, 2): to cents, a tie to the even cent.
double roundToCents(double value)
{
    // nearbyint follows the current rounding mode, which by default sends ties to even: 0.125
    // becomes 12.5, then 12, giving 0.12, while 0.375 becomes 37.5, then 38, giving 0.38.
    // std::round would give 0.13 for the first.
    return std::nearbyint(value * 100) / 100;
}

// Puts a ticket's groups and way rows into the composition, as the server returned them.
void loadTicketTexts(composition::TicketComposition &composition, const std::string &og, const std::string &gca)
{
    composition.setOGArrayString(og);
    composition.setGCArrayString(gca);
}

// The special type lives in two places, the global and the composition, and imageOf reads only the
// composition's copy. Setting both here keeps them equal. takeTicket does not touch the type, so
// the recall and replay paths call this after it.
void setSpecialType(composition::TicketComposition &composition, const std::string &specialType)
{
    core::g_strSpecialType = specialType;
    composition.specialType = specialType;
}

// A recalled or replayed ticket takes the place of the one on the screen: its games, type, groups
// and rows.
void takeTicket(composition::TicketComposition &composition, int games, const std::string &ticketType,
                const std::string &og, const std::string &gca)
{
    // Clearing and the two refreshes come before any value is set, so nothing of the old ticket is
    // mixed with the new one. The games and the ticket type are written to the global and to the
    // composition alike, because later steps read either one.
    composition.ClearTheScreen();
    composition.refresh_OGArray();
    composition.refresh_CGArray();
    core::g_intNumOfGames = games;
    composition.numOfGames = games;
    composition.ticketType = ticketType;
    core::g_strTicketType = ticketType;
    loadTicketTexts(composition, og, gca);
}

// Reads the composition as it stands at the call, so it must run after the ticket's texts are
// loaded and before ClearTheScreen. The card is left unset here; ReplayOfTicket fills it for the
// type that needs it.
printing::TicketImage imageOf(const composition::TicketComposition &composition)
{
    printing::TicketImage image;
    image.gca = composition.gca();
    image.ticketType = composition.ticketType;
    image.numOfGames = composition.numOfGames;
    image.specialType = composition.specialType;
    image.ogArray = composition.OGArrayString();
    return image;
}

} // namespace

TicketSettlement::TicketSettlement(SettlementScreen &screen, const GameConfiguration &game)
    : m_screen(screen), m_game(game)
{
}

// Creates a new object on each call and caches nothing, so the server name is taken from the
// global as it is at that moment. The caller owns the result and releases it by letting the
// pointer go out of scope.
std::shared_ptr<platform::ComObject> TicketSettlement::ticketServer() const
{
    return platform::CreateObject(kTicketServer, core::g_strMTSServer);
}

// Any value other than "E", an empty one included, takes the DataMax path where this is used to
// choose between the two printers.
bool TicketSettlement::eltron() const
{
    return core::g_strPrinterParameter == "E";
}

// The box's own text is the running amount: it is read back as a number, added to and rewritten,
// with no separate tally kept here. The amount is added with whatever sign it carries.
void TicketSettlement::addToBox(AccountBox box, double amount)
{
    m_screen.setBoxText(box, vb::Str(vb::Val(m_screen.boxText(box)) + amount));
}

// Rounding after each addition keeps binary residue out of the running total: 0.1 plus 0.2 gives
// 0.30000000000000004, which is rounded to 30 cents and written as 0.3. Nothing here changes the
// sign, so a payout or refund has to arrive with the sign the total needs.
void TicketSettlement::addToTotal(double amount)
{
    m_screen.setBoxText(AccountBox::txtTotal,
                        vb::Str(roundToCents(vb::Val(m_screen.boxText(AccountBox::txtTotal)) + amount)));
}

void TicketSettlement::show(const printing::Messages &messages)
{
    for (const std::string &message : messages)
        m_screen.showMessage(message);
}

// Common end of the ComError handlers. It records the number and the text, then shows one message
// at most: the database fault text if there is one, else the server silence text, else the raw
// number and description. An error numbered 0 that matches neither text is recorded but not shown.
void TicketSettlement::trap(const platform::ComError &error, const std::string &procedure)
{
    m_lngErrNum = error.number();
    m_strErrText = procedure.empty() ? error.description() : procedure + ": " + error.description();
    // The procedure name selects the word used in the fault texts, so the literals passed by the
    // callers must match these exactly: "VoidTicket" gives "void", while an empty or unlisted name
    // gives an empty operation.
    const std::string operation = procedure == "PaidTicket"       ? "payment"
                                  : procedure == "VoidTicket"     ? "void"
                                  : procedure == "ReplayOfTicket" ? "replay"
                                                                  : "";
    if (const auto fault = databaseFaultText(error, operation))
        m_screen.showMessage(*fault);
    else if (const auto silence = serverSilenceText(error, operation, procedure))
        m_screen.showMessage(*silence);
    else if (m_lngErrNum != 0)
        m_screen.showMessage(vb::Str(m_lngErrNum) + " " + m_strErrText);
}

// ---- paying

void TicketSettlement::PaidTicket(const std::string &pstrTicketInfo, bool pfKeepScreen)
{
    // The screen stays disabled while the server is asked and events are processed. The matching
    // EnableAll stands after the try block, so a trapped ComError reaches it as well.
    m_screen.DisableAll();
    m_screen.setPaidMessage({});
    try {
        core::CryptAll crypt;
        const std::string &location = core::g_strGameLocation;
        // Declared outside the inner block so that the answer outlives the server pointer: the
        // object is let go at the closing brace, before the answer is deciphered and acted on. The
        // void, recall and replay paths are built the same way.
        platform::Variant answer;
        {
            // Payments, approvals, voids and replays go through callOnce, while recalls and game
            // queries use call. Keep to that split when adding a request.
            const auto server = ticketServer();
            // The hand-pay argument is left out: null is "not given".
            answer = server->callOnce("paid_ticket",
                                  {crypt.Encrypt(pstrTicketInfo, location), core::g_strLogId,
                                   static_cast<std::int64_t>(core::g_intGameRange), core::g_strTerminalNum,
                                   core::g_strLatePayAuthRequired, core::g_strInkrolling, location, core::g_dblMaxWinSatelite,
                                   core::g_strTerminalType, platform::Variant(), core::g_dblMinWinGMApproval,
                                   core::g_dblMinWinOfficialNotify});
        }
        platform::processEvents();
        const std::string result = crypt.Decrypt(answer.text(), location);
        // The code test comes first because readPaidTicket is meant for an answer that holds a
        // ticket. The cut text serves only this test; the reader below gets the whole result.
        if (const auto message = paidCodeMessage(cutPaidResult(result), location)) {
            // The old ticket of a replay that won nothing: the line speaks of the replay, not of it.
            if (message->label == kNotAWinner && m_replayed && m_replayed->first == pstrTicketInfo)
                m_screen.setPaidMessage(replayedText(m_replayed->first, m_replayed->second));
            else if (!message->label.empty())
                m_screen.setPaidMessage(message->label);
            // The label, the pole text and the box text are independent, and an empty one is
            // skipped. A message without a label therefore leaves the paid line blank, as it was
            // set at the start.
            if (!message->pole.empty())
                m_screen.DisplayCustomerTotal(message->pole);
            if (!message->box.empty())
                m_screen.showMessage(message->box);
        } else {
            const PaidTicketAnswer paid = readPaidTicket(result);
            composition::TicketComposition &composition = m_screen.composition();
            m_screen.countPaid();
            platform::processEvents();
            // ScanRecallTicket passes true so that the ticket it has just recalled stays in view.
            // The arrays below are reset in both cases, because they are refilled from the paid
            // answer for the receipt.
            if (!pfKeepScreen)
                composition.ClearTheScreen();
            composition.refresh_OGArray();
            composition.refresh_CGArray();

            // The same amount goes to the paid box and to the total, and both are written before
            // lblTotal_Click, so that handler runs with the new figures in place. The void and
            // replay paths keep this order too.
            addToBox(AccountBox::txtPaid, paid.amount);
            addToTotal(paid.amount);
            m_screen.lblTotal_Click();
            const std::string wins = winsText(paid.amount);
            m_screen.DisplayCustomerTotal(wins);
            m_screen.setPaidMessage(wins);
            m_screen.markTotalToClear();

            loadTicketTexts(composition, paid.ogArray, paid.gcArray);
            setSpecialType(composition, paid.specialType);
            show(composition.populateOGArrayInfo());
            show(composition.populateGCAInfo());
            // The receipt takes its rows from composition.gca(), so it has to be queued after the
            // texts are loaded and populated, and before the clearing below.
            m_screen.queuePaidReceipt({pstrTicketInfo, paid.paidDate, paid.paidTime, paid.numberOfGames,
                                       vb::CInt(static_cast<double>(paid.gameNumber)), paid.amount, paid.latePay,
                                       {paid.specialType, paid.ogArray, composition.gca()}});
            if (!pfKeepScreen)
                composition.ClearTheScreen();
        }
    } catch (const platform::ComError &error) {
        trap(error, "PaidTicket");
    }
    // Dropped whatever the outcome, so the link to a replay serves one payment only: the one that
    // directly follows it. Left in place, a later payment of the same ticket would again be
    // described as a replay.
    m_replayed.reset();
    m_screen.EnableAll();
}

void TicketSettlement::GMAuthorizeTicket(const std::string &pstrTicketInfo)
{
    try {
        // The manager approves the ticket's big win as the approval box shows it: the server passes
        // the approval for that ticket and amount alone.
        const std::optional<SettlementScreen::Approver> approver = m_screen.askApproval(approvalText(core::TicketAct::BigWin,
                                                                                   pstrTicketInfo));
        // Without an approver nothing is sent to the server and the ticket is left as it was.
        if (!approver)
            return;
        core::CryptAll crypt;
        std::string result;
        {
            const auto server = ticketServer();
            const std::string serial = crypt.Encrypt(pstrTicketInfo, core::g_strGameLocation);
            // The approver's log id and level go with the request, not those of the writer at the
            // terminal, whose own id is not sent at all.
            const platform::Variant answer =
                server->callOnce("gmauthorize_ticket", {serial, approver->logId, core::g_strTerminalNum,
                                                    static_cast<std::int64_t>(approver->level),
                                                    core::g_strGameLocation});
            // This answer is used as it arrives; unlike the payment, void, recall and replay
            // answers it does not pass through Decrypt.
            result = answer.text();
        }
        m_screen.showMessage(authorizeMessage(result, core::g_strGameLocation));
    } catch (const platform::ComError &error) {
        trap(error, {});
    }
}

// Builds the text that askApproval shows, from the act, the ticket, the server and the location.
// Both callers run it inside their try blocks, so a ComError raised here ends the request before
// any approval is asked.
std::string TicketSettlement::approvalText(core::TicketAct act, const std::string &ticket) const
{
    return core::approvalTextAtServer(core::g_strMTSServer, static_cast<int>(act), ticket, core::g_strGameLocation);
}

// ---- voiding

void TicketSettlement::VoidTicket(const std::string &pstrTicketInfo)
{
    m_screen.DisableAll();
    // The message line speaks of the ticket in hand: the last one's outcome goes with it.
    m_screen.setPaidMessage({});
    try {
        core::CryptAll crypt;
        const std::string &location = core::g_strGameLocation;
        // The manager is named only for a ticket another writer sold, and only after the server
        // said so: a writer's own void sends the arguments it always sent.
        const auto voidAt = [&](const std::optional<std::string> &manager) {
            // Each run enciphers the serial again and creates its own server object, so the second
            // attempt, with a manager, shares nothing with the first but the captured ticket and
            // location.
            platform::Variant answer;
            {
                const auto server = ticketServer();
                const std::string serial = crypt.Encrypt(pstrTicketInfo, location);
                platform::processEvents();
                platform::VariantList args{serial, core::g_strLogId, static_cast<std::int64_t>(core::g_intGameRange),
                                           core::g_strTerminalNum, core::g_strInkrolling, core::g_dblMaxWinSatelite,
                                           core::g_dblMinWinGMApproval, core::g_dblMinWinOfficialNotify,
                                           core::g_strTerminalType, location};
                // The manager's id is added as an eleventh argument, after the ten that are sent
                // in both cases. The second argument remains the log id of the writer at the
                // terminal, so the two people stay distinct in the request.
                if (manager)
                    args.emplace_back(*manager);
                answer = server->callOnce("void_ticket", args);
            }
            return crypt.Decrypt(answer.text(), location);
        };
        std::string result = voidAt(std::nullopt);
        // Only this one answer leads to a second call, and there is no loop: whatever the second
        // call returns goes on to the code test below, even if it is the same answer again.
        if (result == kVoidNeedsManager) {
            m_screen.showMessage(kOtherWritersTicket);
            const auto approver = m_screen.askApproval(approvalText(core::TicketAct::Void, pstrTicketInfo));
            // This return leaves from inside the try and skips the EnableAll at the end of the
            // method, so it needs its own. The refusal of a low approval level just below does the
            // same.
            if (!approver) {
                m_screen.EnableAll();
                return;
            }
            // An approver below game manager is turned away at the station, and no second request
            // is made.
            if (approver->level < core::kLevelGameManager) {
                m_screen.showMessage(kVoidApproverNotManager);
                m_screen.EnableAll();
                return;
            }
            result = voidAt(approver->logId);
        }
        if (const auto message = voidCodeMessage(result, location)) {
            m_screen.showMessage(*message);
        } else {
            const VoidedTicketAnswer voided = readVoidedTicket(result);
            composition::TicketComposition &composition = m_screen.composition();
            m_screen.countVoid();
            composition.ClearTheScreen();
            composition.refresh_OGArray();
            composition.refresh_CGArray();
            // A voided ticket may also have won in games already drawn, and it then counts both as
            // a void and as a paid ticket. With winnings of 5 and a refund of 3, the paid box
            // gains 5, the void box gains 3 and the total gains 8. With no winnings, only the void
            // box and the total change.
            if (voided.winnings != 0) {
                m_screen.countPaid();
                addToBox(AccountBox::txtPaid, voided.winnings);
                addToTotal(voided.winnings);
            }
            addToBox(AccountBox::txtVoid, voided.refund);
            addToTotal(voided.refund);
            platform::processEvents();
            m_screen.lblTotal_Click();
            m_screen.DisplayCustomerTotal({});
            m_screen.markTotalToClear();

            // The screen was cleared above, so the texts are loaded again for the receipts. The
            // ReceiptTicket takes the rows after populateGCAInfo and is shared by the paid and the
            // void receipt.
            loadTicketTexts(composition, voided.ogArray, voided.gcArray);
            setSpecialType(composition, voided.specialType);
            show(composition.populateOGArrayInfo());
            show(composition.populateGCAInfo());
            const printing::ReceiptTicket ticket{voided.specialType, voided.ogArray, composition.gca()};

            // The winnings are queued before any void receipt prints, so a printer fault cannot lose
            // the record of what was paid.
            if (voided.winnings != 0) {
                m_screen.queuePaidReceipt({pstrTicketInfo, voided.voidDate, voided.voidTime, voided.gamesDrawn,
                                           voided.firstGame, voided.winnings, {}, ticket});
                platform::processEvents();
            }
            // The void receipt covers the games left, from the open game, with the refund; the
            // paid receipt above covers the games drawn, from the first game, with the winnings.
            const printing::ReceiptArgs args{pstrTicketInfo, voided.voidDate, voided.voidTime, voided.gamesLeft,
                                             voided.openGame, voided.refund, {}};
            // Caught here and not by the outer handler, so that the clearing of the screen below
            // still runs after a failed print. A copy count of zero prints nothing, and the void
            // is counted all the same.
            try {
                for (int copy = 0; copy < m_game.numOfVoidsGenerated; ++copy)
                    show(printing::printVoidReceipt(printing::languageOf(core::g_strPrinterParameter), station,
                                                    ticket, args));
            } catch (const platform::ComError &error) {
                // The void stands: the failed receipt is said and its remaining copies skipped.
                trap(error, "VoidTicket");
            }
            composition.ClearTheScreen();
        }
    } catch (const platform::ComError &error) {
        trap(error, "VoidTicket");
    }
    m_screen.EnableAll();
}

// ---- recall, copy and replay

void TicketSettlement::RecallOfTicket(const std::string &pstrTicketInfo, const std::string &pstrPrintCopy)
{
    // A recall that fails leaves no flag behind, so what follows it cannot act on the last ticket's.
    core::g_strWinnerFlag.clear();
    try {
        core::CryptAll crypt;
        const std::string &location = core::g_strGameLocation;
        // Taken before the server is asked, so a printed copy carries the time of the request and
        // not that of the answer.
        const std::string copyDate = printing::currentDate();
        const std::string copyTime = printing::currentTime();
        platform::Variant answer;
        {
            const auto server = ticketServer();
            const std::string serial = crypt.Encrypt(pstrTicketInfo, location);
            // "P" asks for a printed copy and sends four more arguments than a plain recall, the
            // terminal and the writer's log id among them. Any other value, such as the empty one
            // from ScanRecallTicket, only shows the ticket.
            if (pstrPrintCopy == "P")
                answer = server->call("recall_ticket", {serial, location, pstrPrintCopy, core::g_strInkrolling,
                                                        core::g_strTerminalNum, core::g_strLogId,
                                                        core::g_strMTSServer});
            else
                answer = server->call("recall_ticket", {serial, location, pstrPrintCopy});
        }
        const std::string result = crypt.Decrypt(answer.text(), location);
        if (const auto message = recallCodeMessage(result)) {
            m_screen.showMessage(*message);
        } else {
            const RecalledTicketAnswer recalled = readRecalledTicket(result);
            composition::TicketComposition &composition = m_screen.composition();
            takeTicket(composition, recalled.numOfGames, recalled.ticketType, recalled.ogArray, recalled.gcArray);
            // Kept in the global because ReplayOfTicket sends whatever customer id it holds at
            // that moment.
            core::g_strCustomerID = recalled.customerId;
            setSpecialType(composition, recalled.specialType);
            // Set before the refusal test, so ScanRecallTicket still learns whether to pay a
            // ticket whose special type cannot be shown here.
            core::g_strWinnerFlag = recalled.archiveFlag;
            m_screen.setGamesCaption("  Games  " + vb::Str(core::g_intNumOfGames));

            if (const auto refusal = recallRefusal(recalled.specialType)) {
                m_screen.showMessage(*refusal);
                composition.ClearTheScreen();
            } else {
                // The groups are populated and exploded before the rows are unrolled. The rows
                // come from the answer's own gcArray text together with its largest grouping, and
                // RecallOfPreProgrammedTicket follows the same order.
                show(composition.populateOGArrayInfo());
                composition.ExplodeGroups();
                platform::processEvents();
                composition.UnrollGCAArray(recalled.largestGrouping, recalled.gcArray);
                if (pstrPrintCopy != "P") {
                    composition.DisplayGCA();
                    composition.LoadRecalledTicket();
                    if (notPrinted(pstrTicketInfo))
                        m_screen.showMessage(notPrintedText(pstrTicketInfo));
                } else {
                    const printing::TicketImage image = imageOf(composition);
                    const printing::CopyArgs args{pstrTicketInfo, copyDate, copyTime, core::g_intNumOfGames,
                                                  recalled.firstGame};
                    printing::Messages messages;
                    if (eltron())
                        messages = printing::EltronPrintCopy(
                            station, image, printing::ticketBoardEltron(image, station, messages), args);
                    else
                        messages = printing::DataMaxPrintCopy(
                            station, image, printing::ticketBoardDataMax(image, station, messages), args);
                    show(messages);
                    // Reached only when printing raised no ComError; a trapped one skips this and
                    // leaves the ticket's print record as it was.
                    notePrinted(pstrTicketInfo);
                }
                core::g_intGroupState = 1;
            }
        }
    } catch (const platform::ComError &error) {
        trap(error, {});
    }
    m_screen.focusReplayScanner();
}

void TicketSettlement::RecallOfPreProgrammedTicket(const std::string &pstrTicketNumber)
{
    try {
        core::CryptAll crypt;
        const std::string &location = core::g_strGameLocation;
        platform::Variant answer;
        {
            const auto server = ticketServer();
            answer = server->call("recall_preprogram_ticket", {crypt.Encrypt(pstrTicketNumber, location), location});
        }
        const std::string result = crypt.Decrypt(answer.text(), location);
        // A code message returns before takeTicket, so a failed lookup leaves the ticket on the
        // screen untouched.
        if (const auto message = savedRecallCodeMessage(result)) {
            m_screen.showMessage(*message);
            return;
        }
        const SavedTicketAnswer saved = readSavedTicket(result);
        composition::TicketComposition &composition = m_screen.composition();
        // Follows the display path of RecallOfTicket, but takes no special type, customer id or
        // archive flag from the answer, so the globals for those are not set from the saved
        // ticket.
        takeTicket(composition, saved.numOfGames, saved.ticketType, saved.ogArray, saved.gcArray);
        show(composition.populateOGArrayInfo());
        composition.ExplodeGroups();
        composition.UnrollGCAArray(saved.largestGrouping, saved.gcArray);
        composition.DisplayGCA();
        core::g_intGroupState = 1;
        composition.LoadRecalledTicket();
    } catch (const platform::ComError &error) {
        trap(error, {});
    }
}

void TicketSettlement::ReplayOfTicket(const std::string &pstrTicketInfo)
{
    // Both are emptied before the call because ScanReplayTicket takes a non-empty flag as a replay
    // that went through, and PaidTicket words its line from m_replayed. A value left from an
    // earlier ticket would mislead either of them.
    m_replayed.reset();
    core::g_strWinnerFlag.clear();
    m_screen.setPaidMessage({});
    // The global is copied once so that the disabling here and the enabling at the end agree even
    // if it changes in between. When it is false, this method leaves the state of the screen
    // alone.
    const bool enableScreen = core::g_fEnableScreen;
    if (enableScreen)
        m_screen.DisableAll();
    try {
        core::CryptAll crypt;
        const std::string &location = core::g_strGameLocation;
        platform::Variant answer;
        {
            const auto server = ticketServer();
            answer = server->callOnce("replay_ticket",
                                  {crypt.Encrypt(pstrTicketInfo, location), core::g_strInkrolling, location,
                                   core::g_strTerminalNum, core::g_strLogId,
                                   static_cast<std::int64_t>(core::g_intGameRange), core::g_strCustomerID});
        }
        const std::string result = crypt.Decrypt(answer.text(), location);
        platform::processEvents();
        if (const auto message = replayCodeMessage(result, location, m_game.maxWager)) {
            m_screen.showMessage(*message);
        } else {
            const ReplayedTicketAnswer replayed = readReplayedTicket(result, core::g_strTerminalNum);
            // The sale is counted and added to the boxes as soon as the server's answer is read,
            // ahead of printing, so a failing printer does not leave a written ticket out of the
            // figures.
            m_screen.countVend();
            addToBox(AccountBox::txtVend, replayed.price);
            addToTotal(replayed.price);
            m_screen.lblTotal_Click();
            m_screen.DisplayCustomerTotal({});
            m_screen.markTotalToClear();

            composition::TicketComposition &composition = m_screen.composition();
            core::g_strLastTicketNumber = replayed.serialNumber;
            // Pairs the old serial with the new one. PaidTicket compares the first with the ticket
            // it is paying, so the pair must be in place before ScanReplayTicket goes on to pay
            // the old ticket.
            m_replayed = {pstrTicketInfo, replayed.serialNumber};
            takeTicket(composition, replayed.numOfGames, replayed.ticketType, replayed.ogArray, replayed.gcArray);
            setSpecialType(composition, replayed.specialType);
            // Set before printing, so if the printer raises a ComError a non-empty flag still
            // tells ScanReplayTicket that the replay took place.
            core::g_strWinnerFlag = replayed.archiveFlag;

            show(composition.populateGCAInfo());
            if (replayed.specialType == "G" || replayed.specialType == "P")
                show(composition.populateOGArrayInfo());
            printing::TicketImage image = imageOf(composition);
            // The card comes from the composition's groups, so it is filled only after
            // populateOGArrayInfo has run for this type.
            if (replayed.specialType == "G")
                image.card = composition.groups();
            printReplayedTicket(image, {replayed.serialNumber, replayed.replayDate, replayed.replayTime,
                                        replayed.numOfGames, replayed.firstGame, "Y", pstrTicketInfo});
            composition.ClearTheScreen();
        }
    } catch (const platform::ComError &error) {
        trap(error, "ReplayOfTicket");
    }
    m_screen.focusReplayScanner();
    if (enableScreen)
        m_screen.EnableAll();
}

void TicketSettlement::printReplayedTicket(const printing::TicketImage &image, const printing::TicketArgs &args)
{
    // The replay is written and charged whatever the printer does; a ticket that did not print is
    // offered again, without a second call to the server.
    for (;;) {
        // Each round prints the same image with the same serial, until it prints or the writer
        // answers no. A ComError leaves the loop at once for the caller's handler, without the
        // question being asked.
        const printing::PrintOutcome outcome =
            printing::printTicket(printing::languageOf(core::g_strPrinterParameter), station, image, args);
        show(outcome.messages);
        if (outcome.printed)
            return;
        if (!m_screen.askYesNo("Ticket " + args.ticketNumber + " was written but did not print.  Print it again?"))
            return;
    }
}

// ---- scanner

bool TicketSettlement::scannedSerial(const std::string &serial)
{
    // A misread scan is said as the keypad says a mistyped serial, before any server is asked.
    if (const auto refusal = core::checkTicketNumber(serial)) {
        m_screen.showMessage(refusal->message);
        return false;
    }
    return true;
}

void TicketSettlement::ScanRecallTicket(const std::string &serial)
{
    if (!scannedSerial(serial))
        return;
    RecallOfTicket(serial, {});
    // "N" goes on to payment with the ticket kept on the screen, and "Y" only sets the message
    // line. After a failed recall the flag is still empty, so neither branch runs and the recall's
    // own message stands.
    if (core::g_strWinnerFlag == "N")
        PaidTicket(serial, true);
    else if (core::g_strWinnerFlag == "Y")
        m_screen.setPaidMessage("Ticket not a winner.");
}

void TicketSettlement::ScanReplayTicket(const std::string &serial)
{
    core::g_fWriterBusy = 1;
    // Stops a repeated scan of the ticket replayed last from being written and charged again. Only
    // one serial is remembered, so the test covers the latest replay and no earlier one.
    if (serial == core::g_strLastReplayedTicket) {
        m_screen.setPaidMessage("The ticket scanned has already been replayed.");
        return;
    }
    if (!scannedSerial(serial))
        return;
    ReplayOfTicket(serial);
    const bool replayed = !core::g_strWinnerFlag.empty();
    // The old ticket is paid whatever the replay found: an archived one is refused by the server.
    PaidTicket(serial, false);
    // Recorded only after a replay that went through. A refused or failed one leaves the serial
    // unrecorded, and the same ticket can be scanned again.
    if (replayed)
        core::g_strLastReplayedTicket = serial;
}

// ---- previous games' ball draws

printing::BallDrawContext TicketSettlement::ballDrawContext()
{
    printing::BallDrawContext context;
    context.clockText = m_screen.clockText();
    context.gameLocation = core::g_strGameLocation;
    context.numberOfBalls = station.numberOfBalls;
    // Falls back to 20 balls while the global holds zero or a negative number.
    context.ballsDrawnPerGame = core::g_intBallsDrawnPerGame > 0 ? core::g_intBallsDrawnPerGame : 20;
    // The status is not fetched here: the server is asked each time the printing code calls this
    // function. It captures this, so the context must not outlive the settlement object, and a
    // ComError surfaces where the function is called.
    context.gameStatus = [this] {
        const auto server = ticketServer();
        return static_cast<int>(vb::CInt(server->call("GetGameStatus", {core::g_strGameLocation})));
    };
    return context;
}

bool TicketSettlement::ballDrawRefused()
{
    // The clock is tested first because it needs no server; the game status is asked for only once
    // the clock allows it. True means refused, with the reason already shown. A ComError passes
    // through to the two callers, which both trap it.
    if (const auto refusal = ballDrawClockRefusal(m_screen.clockText())) {
        m_screen.showMessage(*refusal);
        return true;
    }
    const auto server = ticketServer();
    const int status = vb::CInt(server->call("GetGameStatus", {core::g_strGameLocation}));
    if (const auto refusal = gameStatusRefusal(status, core::g_strGameLocation)) {
        m_screen.showMessage(*refusal);
        return true;
    }
    return false;
}

std::optional<std::string> TicketSettlement::previousBallDrawPrefill()
{
    try {
        // An empty result means there is nothing to prefill, whether through a refusal or a
        // trapped error. The message has been dealt with by then, so the caller need not add one.
        if (ballDrawRefused())
            return std::nullopt;
        const auto server = ticketServer();
        const long openGame = vb::CLng(server->call("GetGameNumber", {core::g_strGameLocation}));
        if (const auto refusal = openGameRefusal(openGame, core::g_strGameLocation)) {
            m_screen.showMessage(*refusal);
            return std::nullopt;
        }
        return previousGamePrefill(openGame, core::g_intGameRange);
    } catch (const platform::ComError &error) {
        trap(error, {});
        return std::nullopt;
    }
}

bool TicketSettlement::previousBallDrawsAllowed()
{
    try {
        // A trapped error counts as not allowed, so a server that cannot be reached blocks the
        // ball draws.
        return !ballDrawRefused();
    } catch (const platform::ComError &error) {
        trap(error, {});
        return false;
    }
}

std::int16_t TicketSettlement::PopulateBallDraw(const std::string &gameNumber, const std::string &flag)
{
    printing::Messages messages;
    int result = 0;
    // Fills the array that PrintBallDraw prints later, so the printer setting must not change
    // between the two calls. The Eltron array is started afresh each time, while the DataMax array
    // is passed on as it stands and is reset by refreshBallDraw. A ComError is not caught here and
    // goes to the caller.
    if (eltron()) {
        m_eltronBallDraw = printing::refresh_EltronArray(station.numberOfBalls);
        result = printing::PopulateEltronArrayBallDraw(m_eltronBallDraw, gameNumber, flag, ballDrawContext(), messages);
    } else {
        result = printing::PopulateDataMaxArrayBallDraw(m_dataMaxBallDraw, gameNumber, flag, ballDrawContext(),
                                                        messages);
    }
    show(messages);
    return static_cast<std::int16_t>(result);
}

void TicketSettlement::PrintBallDraw(std::int32_t gameNumber, const std::string &flag)
{
    try {
        // Prints the member array as PopulateBallDraw left it and fetches no draw of its own. Only
        // the array for the current printer is used, and the DataMax call also takes a delay.
        const printing::PrintOutcome outcome =
            eltron() ? printing::EltronPrintBallDraw(station, m_eltronBallDraw, gameNumber, flag, ballDrawContext())
                     : printing::DataMaxPrintBallDraw(station, m_dataMaxBallDraw, gameNumber, flag, ballDrawContext(),
                                                      printerPaidDelayMs);
        show(outcome.messages);
    } catch (const platform::ComError &error) {
        trap(error, {});
    }
}

void TicketSettlement::refreshBallDraw()
{
    // Resets both arrays whichever printer is set, so a later change of printer finds no draw left
    // from before.
    m_eltronBallDraw = printing::refresh_EltronArray(station.numberOfBalls);
    m_dataMaxBallDraw = printing::refresh_DataMaxArraySpecial(station.numberOfBalls);
}

} // namespace writer
