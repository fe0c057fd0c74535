// The members that settle tickets (pay, void, approval) and record cash.
#include "clsTicketCreate.h"

#include "ArgumentRules.h"
#include "QuillmarkCodes.h"
#include "quillmark_p.h"
#include "ticketframe_p.h"

#include <core/security/CryptAll.h>
#include <core/rules/GameLock.h>
#include <core/KenoCodes.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <component/ComponentRegistry.h>

#include <vb/Conversions.h>

#include <string_view>
#include <utility>

namespace quillmark {

using detail::Rows;

namespace {

// The order of the values is the order of the placeholders in kTicketFilter: location, terminal,
// sequence. Change one and the other must follow, for the values are bound by position.
platform::VariantList ticketKey(const std::string &location, const detail::TicketNumber &ticket)
{
    return {location, ticket.terminal, static_cast<long long>(ticket.sequence)};
}

// Begins with a space and ends after its last condition, so it can be put straight after a table
// name or a set list, and further conditions can be added behind it. Placeholders of a set list
// come before its three, those of an added condition after them, and the parameter lists must keep
// that order.
const char *const kTicketFilter = " where GameLocation = ? and TerminalNum = ? and SeqNumber = ?";

// What an attempt to flag a ticket found. Flagged means this call changed the row;
// ApprovedMeanwhile that the ticket is still in the expected status but its approval already
// suffices; Settled that it has left that status; Failed that the update itself reported an error.
enum class Flagging { Flagged, ApprovedMeanwhile, Settled, Failed };

// Asks a manager to approve the ticket (authorized -1) while it is still in the status the member
// read it in (statusFilter) and still lacks an approval of level `below` or above. An approval
// committed since the ticket was read is never taken back: on PostgreSQL another station's approval
// can land between a member's read and its flag, and is then found here (ApprovedMeanwhile).
Flagging flagForApproval(core::ADOUtility &ado, const platform::VariantList &key, const char *statusFilter,
                         int below)
{
    // The approval level goes last because its placeholder stands behind those of the key.
    // statusFilter must therefore bring no placeholder of its own; the two in use, status 'F' and
    // status null, have none.
    platform::VariantList params = key;
    params.emplace_back(below);
    long changed = 0;
    // A nonzero return from ExecuteSQL is a failure, here and in the other writes below. The
    // coalesce makes a ticket with no approval count as 0; without it the comparison with null
    // would not be true and such a ticket would not be flagged.
    if (ado.ExecuteSQL(std::string("update keno_parent set authorized = -1") + kTicketFilter + statusFilter +
                           " and coalesce(authorized, 0) < ?",
                       params, nullptr, changed))
        return Flagging::Failed;
    // The count tells whether the conditions still held at the moment of writing, which the
    // caller's earlier read cannot tell.
    if (changed == 1)
        return Flagging::Flagged;
    // No changed row has two possible causes: the status moved on, or an approval of the needed
    // level is there. The same ticket is looked for without the approval condition; one row found
    // means that the approval is what kept the update from matching.
    platform::Recordset still =
        ado.OpenClientRecordSet(std::string("select 1 from keno_parent") + kTicketFilter + statusFilter, key);
    return still.RecordCount() == 1 ? Flagging::ApprovedMeanwhile : Flagging::Settled;
}

// Whether a ticket another writer sold is voided only under a manager's approval: the site's
// VoidAnotherWritersTicketNeedsManager in BallBoard.ini's [Components], True unless set False. Read
// at every void, so that a change holds from the next one on.
bool voidOfAnotherWritersTicketNeedsManager()
{
    // Used for the lookup and again in the error text, so the message names the very key that was
    // read.
    constexpr const char *kKey = "VoidAnotherWritersTicketNeedsManager";
    // Trimmed and put in lower case first, so that " YES " is compared as "yes".
    const std::string value = platform::lowerCase(vb::Trim(core::ReadIniValue(core::iniFile().string(), "Components", kKey, "True")));
    if (value == "true" || value == "yes" || value == "y" || value == "1")
        return true;
    if (value == "false" || value == "no" || value == "n" || value == "0")
        return false;
    // A value in neither list stops the void with an error instead of passing for a yes or a no.
    // void_ticket asks before it writes anything to the ticket, so nothing has been changed by
    // then.
    throw platform::ComError(13, "clsTerminalConfig.VOID_TICKET",
                             std::string("Type mismatch: ") + kKey + " in the [Components] section of " +
                                 core::iniFile().string() + " is \"" + value + "\"; set it to True or False.");
}

} // namespace

// What a payment and a void read first, in the same order: the ticket, station and log id numbers,
// the game state, the settling station and its writer, the ticket's one ways row and one groups row,
// and the location's shift. Each member answers the first that fails with its own code.
struct clsTicketCreate::SettlementCodes {
    // paid_ticket and void_ticket fill this struct by position, and its fields all have the same
    // type. A field moved or inserted here without the same change in both kCodes lists would
    // still compile and answer with the wrong code.
    const char *notANumber; // the ticket, station or log id
    const char *terminalUnknown;
    const char *terminalInactive;
    const char *waysNotOne;
    const char *groupNotOne;
    const char *shiftDoubled;
    const char *shiftMissing;
    const char *notOnFile; // a number printed before the site's database was restored from a backup
};
// What readSettlementRows hands back. Both callers unpack it with a structured binding, which goes
// by position, so the order of the fields must match the names in those bindings. The fields are
// filled step by step: after a nonempty answer the later ones still hold their defaults and must
// not be used.
struct clsTicketCreate::SettlementRows {
    detail::TicketNumber ticket;
    std::int32_t terminal = 0;
    std::int32_t logId = 0;
    detail::Stamp stamp;
    platform::VariantList key; // the ticket's, for its rows
    detail::Station station;
    // This and group stay open on their one row until the end of the call, where GCAInfo and
    // NumbersPlayed go into the answer.
    platform::Recordset ways;
    platform::Recordset group;
    detail::ShiftLookup shift;
};
// "" when every row was found as it must be, else the member's code.
std::string clsTicketCreate::readSettlementRows(const std::string &location, const std::string &ticketText,
                                                const std::string &terminalText, const std::string &logIdText,
                                                const SettlementCodes &codes, SettlementRows &rows)
{
    core::ADOUtility &ado = m_ado;
    // The three numbers are parsed before anything is held or read, so a malformed one is answered
    // without touching the database.
    const auto ticket = detail::parseTicketNumber(ticketText);
    const auto terminal = detail::parseWholeNumber(terminalText);
    const auto logId = detail::parseWholeNumber(logIdText);
    if (!ticket || !terminal || !logId)
        return codes.notANumber;
    // Before the open game and the shift are read: a close, an end of shift or an end of day waits
    // for this call, so a payment or void that stalls across a close and its verification can never
    // set back a ticket of the game just played with what it read of the game before.
    core::holdForMoneyCall(ado, location);
    // This answer is passed on as it stands; it is not one of the member's own codes. It is asked
    // after the hold, so the state it reports is not one from before a close that this call had to
    // wait for.
    if (std::string state = gameStateCode(location); !state.empty())
        return state;
    rows.ticket = *ticket;
    rows.terminal = *terminal;
    rows.logId = *logId;
    // Taken once for the whole settlement. The log rows, the printed lines, the outcome check and
    // the answer share this stamp, so they agree to the second even when the call runs on.
    rows.stamp = detail::currentStamp();
    rows.key = ticketKey(location, *ticket);
    const detail::StationAndWriter found = detail::lookUpStationAndWriter(ado, location, *terminal, *logId);
    rows.station = found.station;
    // Covers a station that is not found as well as one found more than once.
    if (rows.station.rows != Rows::One)
        return codes.terminalUnknown;
    if (rows.station.inactive)
        return codes.terminalInactive;
    // The money paid out is charged to the writer's drawer: only the writer logged on there.
    if (!detail::loggedOnAt(found.writer, *terminal))
        return codes.terminalInactive;
    // The count of these rows is judged in two steps. None at all may mean a number lost in a
    // restore, which has its own code, so that question must come before the general check for
    // exactly one row.
    rows.ways = ado.OpenClientRecordSet(std::string("select GCAInfo from keno_ways_played") + kTicketFilter, rows.key);
    // A paper of the work the restored database lost carries a number no later ticket is given.
    if (rows.ways.RecordCount() == 0 && detail::lostByRestore(ado, location, ticket->sequence))
        return codes.notOnFile;
    if (rows.ways.RecordCount() != 1)
        return codes.waysNotOne;
    rows.group =
        ado.OpenClientRecordSet(std::string("select NumbersPlayed from keno_original_group") + kTicketFilter, rows.key);
    if (rows.group.RecordCount() != 1)
        return codes.groupNotOne;
    // Both recordsets are put on their single row here, because the callers read fields from them
    // without moving first.
    rows.ways.MoveFirst();
    rows.group.MoveFirst();
    rows.shift = detail::lookUpShift(ado, location);
    // A doubled shift and a missing one are told apart. Either stops the settlement, since the log
    // rows written later must carry one definite shift.
    if (rows.shift.rows == Rows::Many)
        return codes.shiftDoubled;
    if (rows.shift.rows == Rows::None)
        return codes.shiftMissing;
    return "";
}

namespace {

// The sign each cash code carries: coupons and fills out take money from the drawer, fills in and
// checks put it in.
bool takesFromDrawer(const std::string &transCode)
{
    // Any other code counts as putting money in. writeChargedRow asks this after it has refused
    // codes the member may not write, so in practice the false answer stands for FI and CH.
    return transCode == "CO" || transCode == "FO";
}

} // namespace

// Pays a finished ticket. The work is in payOnce: it reads the ticket, asks for an approval where
// one is needed, moves the status from 'F' to 'P' and then writes the log rows. The checks come
// before the status change, so a refusal by a limit leaves the ticket payable. The answer is a
// code from codes::pay, a game state code, or on success a list of fields joined by "+".
std::string clsTicketCreate::paid_ticket(const std::string &pstrTicketInfo, const std::string &pstrLogId,
                                         std::int16_t /*pintGameRange*/, const std::string &pstrTerminalNumber,
                                         const std::string &pstrLatePayAuthRequired, const std::string &pstrInkrolling,
                                         const std::string &pstrGameLocation, double pdblMaxWinSatelite,
                                         const std::string &pstrTerminalType, const std::string &pstrHandPay,
                                         double pdblMinWinGMApproval, double pdblMinWinOfficialNotify)
{
    namespace c = codes::pay;
    if (!arguments::firstRefused(arguments::kPaidTicket,
                                 {pstrTicketInfo, pstrLogId, pstrTerminalNumber, pstrLatePayAuthRequired,
                                  pstrInkrolling, pstrGameLocation, pstrTerminalType, pstrHandPay})
             .empty())
        return arguments::refusedAnswer(c::UnknownTicket, pstrGameLocation);
    // In the field order of SettlementCodes. A malformed number gets the same code as an unknown
    // ticket.
    static constexpr SettlementCodes kCodes{c::UnknownTicket, c::TerminalUnknown, c::TerminalInactive, c::WaysNotOne,
                                            c::GroupNotOne,   c::ShiftDoubled,    c::ShiftMissing,     c::NotOnFile};
    // Declared outside payOnce because it carries a message from one run to pay, which decides on
    // a second run.
    bool approvedMeanwhile = false;
    const auto payOnce = [&](const std::string &ticketText, detail::LinePrinter &printer) -> std::string {
        SettlementRows rows;
        if (std::string code =
                readSettlementRows(pstrGameLocation, ticketText, pstrTerminalNumber, pstrLogId, kCodes, rows);
            !code.empty())
            return code;
        // Bound by position to the fields of SettlementRows, as references, so the recordsets are
        // used in place.
        auto &[ticket, terminal, logId, stamp, key, station, ways, group, shift] = rows;

        // Reads the ticket only while its status is 'F'. This read does not reserve it: the update
        // further down repeats the condition.
        platform::Recordset parent = m_ado.OpenClientRecordSet(
            std::string("select numberOfGames, gamenumber, status, authorized, specialtype, absgamenumber "
                        "from keno_parent") + kTicketFilter + " and status = 'F'",
            key);
        // The read cannot say whether the ticket is unknown, already settled or not finished, so
        // explainUnpaid picks the answer.
        if (parent.RecordCount() != 1)
            return explainUnpaid(pstrGameLocation, ticket);
        parent.MoveFirst();
        const std::int64_t numberOfGames = vb::CLng(parent.field("numberOfGames"));
        const std::int16_t authorized = vb::CInt(parent.field("authorized"));
        const std::int64_t ticketAbs = vb::CLng(parent.field("absgamenumber"));

        // The limits compared below are those readLimits gives for the location, and the amounts
        // among them are in cents like the totals they are compared with.
        const Limits limits = readLimits(pstrGameLocation);
        const detail::OpenGameLookup game = detail::lookUpOpenGame(m_ado, pstrGameLocation);
        // The open game is needed to tell how many games the ticket has left and is written into
        // the log rows, so there must be exactly one.
        if (game.rows == Rows::Many)
            return c::OpenGameDoubled;
        if (game.rows == Rows::None)
            return c::NoOpenGame;
        // The log row carries both numbers: this one, derived from the absolute game and the
        // location's game range, and the absolute game itself.
        const std::int64_t displayed = detail::displayedGame(game.absGame, limits.gameRange);
        // The sign decides the path. Above zero the ticket is still playing and is refused, zero
        // is a payment in time, and below zero the payment is late.
        const std::int64_t left = detail::gamesLeft(ticketAbs, numberOfGames, game.absGame, limits.gameRange);
        // The refusal still tells what the ticket has won so far, as the code, a "+" and the
        // amount.
        if (left > 0)
            return std::string(c::StillPlaying) + "+" + detail::centsText(wonCents(pstrGameLocation, ticket));
        const bool late = left < 0;
        // The two marks differ at 21 games. Paid late, a ticket of 20 games gets excise T and late
        // pay Y, one of 21 games T and N. Paid in time, 21 games give N and N, while 22 games give
        // T and N.
        const std::string excise = late || numberOfGames > 21 ? "T" : "N";
        const std::string latePay = late && numberOfGames < 21 ? "Y" : "N";

        // The flag asks a manager to approve; it is set only while the ticket is still finished,
        // so a ticket another station has just paid is reported as paid instead.
        const auto askApproval = [&](const std::string &code, int below) -> std::string {
            // Flagged and ApprovedMeanwhile both return the code. In the second case
            // approvedMeanwhile is set as well, so pay drops this answer and runs payOnce again.
            switch (flagForApproval(m_ado, key, " and status = 'F'", below)) {
            case Flagging::Failed:
                return c::PaidNotWritten;
            case Flagging::Settled:
                return explainUnpaid(pstrGameLocation, ticket);
            case Flagging::ApprovedMeanwhile:
                approvedMeanwhile = true; // read again, the payment goes on under the approval
                return code;
            case Flagging::Flagged:
                break;
            }
            return code;
        };

        // The winnings are looked up last, when the other three conditions already hold. A late
        // ticket that won nothing needs no approval and goes on to be marked as paid.
        if (latePay == "Y" && limits.latePayAuthRequired == "Y" && authorized < core::kApprovalGameManager &&
            wonCents(pstrGameLocation, ticket) > 0)
            return askApproval(c::LatePayApproval, core::kApprovalGameManager);

        // These are the keno_child rows with the prices and winnings; the bound name ways, without
        // the underscore, is the GCAInfo row read earlier.
        platform::Recordset ways_ = m_ado.OpenClientRecordSet(
            std::string("select price, ValueOfTicket, lastballbonus, aggregateimpact from keno_child") +
                kTicketFilter,
            key);
        if (ways_.RecordCount() == 0)
            return c::NoChild;
        // Winnings are collected as they were read and summed by sumInCents, while the bonus and
        // the aggregate impact are turned into cents row by row. The totals are whole cents, so no
        // fractions build up in them.
        std::vector<platform::Variant> values;
        std::int64_t bonus = 0;
        std::int64_t aggregate = 0;
        for (ways_.MoveFirst(); !ways_.eof(); ways_.MoveNext()) {
            values.push_back(ways_.field("ValueOfTicket"));
            bonus += detail::centsOf(ways_.field("lastballbonus"));
            aggregate += detail::centsOf(ways_.field("aggregateimpact"));
        }
        const std::int64_t total = detail::sumInCents(values);
        // Notes the paying station when it is not the one in the ticket number. The comparison is
        // of trimmed text, so "7" and "07" count as different.
        std::string notes = vb::Trim(pstrTerminalNumber) != vb::Trim(ticket.terminalText)
                                ? "TermPaidAt = " + pstrTerminalNumber
                                : std::string();

        // Added to the approval codes, so the answer tells the amount the manager is asked to
        // approve.
        const std::string won = "+" + detail::centsText(total);
        // Each limit belongs to the band below it. With limits of 100000 and 500000 cents, 100000
        // needs no approval, 100001 and 500000 need a game manager, and 500001 needs the higher
        // level.
        if (total > limits.minWinGMApprovalCents && total <= limits.minWinOfficialNotifyCents) {
            if (authorized < core::kApprovalGameManager)
                return askApproval(c::ManagerApproval + won, core::kApprovalGameManager);
        } else if (total > limits.minWinOfficialNotifyCents && authorized < core::kApprovalAboveGameManager) {
            // An approval that was enough for the lower band does not count here: a ticket below
            // the higher level is flagged for a new approval.
            return askApproval(c::HigherApproval + won, core::kApprovalAboveGameManager);
        }
        // This comes after the approvals and does not look at them, so an approved ticket over the
        // limit is still refused at a satellite station. An amount equal to the limit is paid.
        if (station.satellite && total > limits.maxWinSateliteCents)
            return c::SatelliteLimit;

        long changed = 0;
        // The status condition is what keeps a ticket from being paid twice. If two stations have
        // both read it as finished, the first update takes it out of 'F' and the second matches no
        // row. The excise value leads the parameters because its placeholder stands in the set
        // list.
        if (m_ado.ExecuteSQL(std::string("update keno_parent set status = 'P', excisetax = ?") + kTicketFilter +
                                 " and status = 'F'",
                             {excise, pstrGameLocation, ticket.terminal, static_cast<long long>(ticket.sequence)},
                             nullptr, changed))
            return c::PaidNotWritten;
        if (changed != 1)
            return explainUnpaid(pstrGameLocation, ticket); // another station settled it first

        // The additions are appended with a leading space, and their order is the order in the
        // stored note. For a ticket paid at its own station the note therefore begins with that
        // space.
        if (bonus > 0)
            notes += " Last Ball Bonus = " + detail::centsText(bonus);
        if (latePay == "Y")
            notes += " Late Pay";
        if (aggregate > 0)
            notes += " Aggregate Impact = " + detail::centsText(aggregate);
        // Checked after the update, so a ticket without winnings is closed too and cannot be
        // presented again. There is no PT row to look for, so the outcome check gets the ticket
        // itself.
        if (total == 0) {
            detail::checkOutcomeByPaidTicket(pstrGameLocation, ticket.terminal, ticket.sequence);
            return c::NothingWon; // the ticket stays paid; nothing is logged for it
        }

        // Negative, because the money leaves the drawer. The same signed text goes into the
        // printed line and the answer.
        const std::string amount = detail::centsText(-total);
        const std::string insert =
            "insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absGameNumber, "
            "Trans_Type, GameLocation, t_stamp_time, amount, logid, shift, latepay, notes, t_stamp_offset) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // Writes one log row and returns nonzero on failure. PT and BL go through it with the same
        // stamp, games, shift and late pay mark; they differ in code, amount and notes. The values
        // follow the column list in insert one for one, so a new column has to be added in both
        // places.
        const auto logRow = [&](const char *code, std::int64_t cents, const std::string &rowNotes) {
            return m_ado.ExecuteSQL(insert, {ticket.terminal, static_cast<long long>(ticket.sequence), stamp.date,
                                             static_cast<long long>(displayed), static_cast<long long>(game.absGame),
                                             code, pstrGameLocation, stamp.time, detail::dollars(cents), logId,
                                             shift.shift, latePay, rowNotes, stamp.offsetMinutes});
        };
        // By now the ticket is already marked as paid, so this code is one of those the undone
        // test below reports.
        if (logRow("PT", -total, notes))
            return c::PaymentRowNotWritten;
        detail::checkOutcomeByLogRow(pstrGameLocation, ticket.terminal, ticket.sequence, "PT", logId, stamp);
        printer.printLine({"PT", stamp.time, pstrLogId, pstrTerminalNumber, pstrGameLocation, pstrInkrolling,
                           vb::CStr(static_cast<long long>(displayed)), ticket.terminalText,
                           ticket.sequenceText, nullptr, amount, notes});
        // The bonus is logged with a positive amount beside the negative payment. For a total of
        // 12000 cents with a bonus of 500, PT takes 120 dollars out and BL records 5. The ticket
        // number is repeated in the notes of the BL row.
        if (bonus > 0 &&
            logRow("BL", bonus, notes + " " + ticket.terminalText + " " + ticket.sequenceText))
            return c::BonusRowNotWritten;

        // Votes to commit when the object runs in a transaction context; without a context the
        // pointer is null and there is nothing to vote on. It stands after the last write on
        // purpose, as the vote covers all of them.
        if (m_objContext)
            m_objContext->SetComplete();
        // The nine fields are told apart by their position between the plus signs, so none may be
        // left out or moved. The late pay mark comes last.
        return amount + "+" + stamp.date + "+" + stamp.time + "+" + detail::fieldText(parent, "numberOfGames") +
               "+" + detail::fieldText(parent, "gamenumber") + "+" + detail::fieldText(group, "NumbersPlayed") +
               "+" + detail::fieldText(ways, "GCAInfo") + "+" + detail::fieldText(parent, "specialtype") + "+" +
               latePay;
    };
    // Runs payOnce a second time at most. Say the ticket was read without approval and a manager's
    // approval lands before the flag: the flag matches nothing, the ticket is still finished, and
    // the second run reads the new level. The exchange clears the mark before that run, and
    // whatever the second run answers is final.
    const auto pay = [&](const std::string &ticketText, detail::LinePrinter &printer) -> std::string {
        const std::string answer = payOnce(ticketText, printer);
        // Nothing was written: the ticket is read again with the approval that came meanwhile.
        return std::exchange(approvedMeanwhile, false) ? payOnce(ticketText, printer) : answer;
    };
    // Names the results that are returned after the status was already set to 'P'. A new write
    // behind that update needs its failure code added here; PaidNotWritten is absent because it is
    // returned when no change was made.
    const auto undone = [](const std::string &result) { return result == c::PaymentRowNotWritten || result == c::BonusRowNotWritten; };
    return ticketCall("paid_ticket", pstrTicketInfo, pstrGameLocation, pay, undone);
}

// Voids an unsettled ticket, one whose status is null. The stake of the games still to come is
// refunded, and anything the games already played have won is paid along with it. As in
// paid_ticket, the checks come first, then the conditional status change, then the log rows.
std::string clsTicketCreate::void_ticket(const std::string &pstrTicketInfo, const std::string &pstrLogId,
                                         std::int16_t /*pintGameRange*/, const std::string &pstrTerminalNumber,
                                         const std::string &pstrInkrolling, double pdblMaxWinSatelite,
                                         double pdblMinWinGMApproval, double pdblMinWinOfficialNotify,
                                         const std::string &pstrTerminalType, const std::string &pstrGameLocation,
                                         const std::string &pstrManagerId)
{
    namespace c = codes::voiding;
    // pstrManagerId is not in this list. It matters only for another writer's ticket, and is
    // parsed at that point.
    if (!arguments::firstRefused(arguments::kVoidTicket, {pstrTicketInfo, pstrLogId, pstrTerminalNumber,
                                                          pstrInkrolling, pstrTerminalType, pstrGameLocation})
             .empty())
        return arguments::refusedAnswer(c::NotUnsettled, pstrGameLocation);
    // In the field order of SettlementCodes, as in paid_ticket, but with the codes of the void.
    static constexpr SettlementCodes kCodes{c::NotUnsettled, c::TerminalUnknown, c::TerminalInactive, c::WaysNotOne,
                                            c::GroupNotOne,  c::ShiftDoubled,    c::ShiftMissing,     c::NotOnFile};
    bool approvedMeanwhile = false;
    const auto voidOnce = [&](const std::string &ticketText, detail::LinePrinter &printer) -> std::string {
        SettlementRows rows;
        if (std::string code =
                readSettlementRows(pstrGameLocation, ticketText, pstrTerminalNumber, pstrLogId, kCodes, rows);
            !code.empty())
            return code;
        auto &[ticket, terminal, logId, stamp, key, station, ways, group, shift] = rows;

        // A null status marks a ticket that is not settled. LogId is read as well, since the
        // writer who sold the ticket decides whether a manager has to agree.
        platform::Recordset parent = m_ado.OpenClientRecordSet(
            std::string("select absgamenumber, tickettype, numberOfGames, gamenumber, status, specialtype, "
                        "authorized, LogId from keno_parent") + kTicketFilter + " and status is null",
            key);
        if (parent.RecordCount() != 1)
            return c::NotUnsettled;
        parent.MoveFirst();
        const std::int64_t ticketAbs = vb::CLng(parent.field("absgamenumber"));
        const std::string ticketType = vb::Trim(vb::CStr(parent.field("tickettype")));
        const std::int64_t numberOfGames = vb::CLng(parent.field("numberOfGames"));
        const std::int16_t authorized = vb::CInt(parent.field("authorized"));

        const Limits limits = readLimits(pstrGameLocation);
        const detail::OpenGameLookup game = detail::lookUpOpenGame(m_ado, pstrGameLocation);
        if (game.rows == Rows::Many)
            return c::OpenGameDoubled;
        if (game.rows == Rows::None)
            return c::NoOpenGame;
        const std::int64_t displayed = detail::displayedGame(game.absGame, limits.gameRange);
        // For the types P and D the price covers the whole ticket and is not charged per game.
        // This decides both the check that follows and the way the refund is counted.
        const bool oneGameCharged = ticketType == "P" || ticketType == "D";
        // Such a ticket cannot be refunded in part, so it is refused once the open game is past
        // the ticket's own game number. While the two are equal it can still be voided.
        if (oneGameCharged && game.absGame > ticketAbs)
            return c::ParlayStarted;

        // Of 10 games with 4 left, 6 were played and the refund is logged as QR; with all 10 left,
        // played is 0 and the code is VT. With none left there is nothing to refund, and the
        // ticket is refused before the code is used.
        const std::int64_t left = detail::gamesLeft(ticketAbs, numberOfGames, game.absGame, limits.gameRange);
        const std::int64_t played = numberOfGames - left;
        const char *refundCode = played > 0 ? "QR" : "VT";
        if (left <= 0)
            return c::NoGameLeft;

        platform::Recordset children =
            m_ado.OpenClientRecordSet(std::string("select price, ValueOfTicket from keno_child") + kTicketFilter, key);
        if (children.RecordCount() == 0)
            return c::NoChild;
        std::vector<platform::Variant> won;
        // Counted in cents. With 4 games left, rows priced at 200 and 100 cents refund 800 + 400 =
        // 1200; for a P or D ticket the same rows refund 200 + 100 = 300.
        std::int64_t refund = 0;
        for (children.MoveFirst(); !children.eof(); children.MoveNext()) {
            won.push_back(children.field("ValueOfTicket"));
            const std::int64_t price = detail::centsOf(children.field("price"));
            refund += oneGameCharged ? price : left * price;
        }
        const std::int64_t winnings = detail::sumInCents(won);

        // Another writer's ticket: its stake is in the seller's drawer and the refund would come out
        // of the voiding writer's, so a manager of the location approves the void, and its rows say
        // whose ticket it was and who approved.
        std::string approvalNotes;
        const platform::Variant &seller = parent.field("LogId");
        // The order of the conditions matters. The setting is read only when the ticket names a
        // seller other than the voiding writer, so a mistyped setting does not stop writers from
        // voiding their own tickets. A ticket without a seller on record needs no manager here.
        if (!seller.isNull() && vb::CLng(seller) != logId && voidOfAnotherWritersTicketNeedsManager()) {
            // A missing or unreadable manager number and a person who may not approve get the same
            // answer. It is given before any write, so the void can be tried again with a manager.
            const auto manager = detail::parseWholeNumber(pstrManagerId);
            if (!manager || !detail::mayWriteCash(m_ado, pstrGameLocation, *manager, false))
                return c::OtherWritersTicket;
            // For seller 12 and manager 40 this reads "Ticket of writer 12, void approved by
            // manager 40". A nonempty text also serves below as the sign that a manager was
            // involved.
            approvalNotes = "Ticket of writer " + vb::CStr(seller) + ", void approved by manager " +
                            std::to_string(*manager);
        }
        // Puts a space between the two notes only when both have text; otherwise the one that has
        // text, or nothing, is returned as it is.
        const auto withApproval = [&](const std::string &notes) {
            return approvalNotes.empty() || notes.empty() ? notes + approvalNotes : notes + " " + approvalNotes;
        };

        const auto askApproval = [&](const char *code, int below) -> std::string {
            // The same handling as for a payment, but with the status condition of an unsettled
            // ticket. The void's codes carry no amount.
            switch (flagForApproval(m_ado, key, " and status is null", below)) {
            case Flagging::Failed:
                return c::VoidNotWritten;
            case Flagging::Settled:
                return c::NotUnsettled;
            case Flagging::ApprovedMeanwhile:
                approvedMeanwhile = true; // read again, the void goes on under the approval
                return code;
            case Flagging::Flagged:
                break;
            }
            return code;
        };
        // The bands work as in paid_ticket and are applied to the winnings alone. The refund is
        // not part of the amount compared.
        if (winnings > limits.minWinGMApprovalCents && winnings <= limits.minWinOfficialNotifyCents) {
            if (authorized < core::kApprovalGameManager)
                return askApproval(c::ManagerApproval, core::kApprovalGameManager);
        } else if (winnings > limits.minWinOfficialNotifyCents && authorized < core::kApprovalAboveGameManager) {
            return askApproval(c::HigherApproval, core::kApprovalAboveGameManager);
        }
        // As for a payment, an approval does not lift this limit.
        if (station.satellite && winnings > limits.maxWinSateliteCents)
            return c::SatelliteLimit;

        long changed = 0;
        // Repeating the null status makes the first of two stations win, whether the other one is
        // voiding or has read the ticket a moment earlier. The key alone fills the placeholders
        // because the new status is written into the statement.
        if (m_ado.ExecuteSQL(std::string("update keno_parent set status = 'V'") + kTicketFilter +
                                 " and status is null",
                             key, nullptr, changed))
            return c::VoidNotWritten;
        if (changed != 1)
            return c::NotUnsettled; // another station settled it first

        // This note goes with the PT row for the winnings. The refund row further down carries the
        // approval note alone.
        const std::string notes = withApproval(vb::Trim(pstrTerminalNumber) != vb::Trim(ticket.terminalText)
                                                   ? "TermPaidAt = " + pstrTerminalNumber
                                                   : std::string());
        const std::string displayedText = vb::CStr(static_cast<long long>(displayed));
        // Stays "0" when nothing was won. No PT row is written then, but the answer still needs a
        // value in this position.
        std::string winningsText = "0";
        if (winnings > 0) {
            winningsText = detail::centsText(-winnings);
            // The code PT is part of the statement, so there are twelve values for thirteen
            // columns. A value for it in the list would shift all those behind it.
            if (m_ado.ExecuteSQL(
                    "insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absGameNumber, "
                    "Trans_Type, GameLocation, t_stamp_time, amount, logid, shift, notes, t_stamp_offset) "
                    "values (?, ?, ?, ?, ?, 'PT', ?, ?, ?, ?, ?, ?, ?)",
                    {ticket.terminal, static_cast<long long>(ticket.sequence), stamp.date,
                     static_cast<long long>(displayed), static_cast<long long>(game.absGame), pstrGameLocation,
                     stamp.time, detail::dollars(-winnings), logId, shift.shift, notes, stamp.offsetMinutes}))
                return c::RowNotWritten;
            printer.printLine({"PT", stamp.time, pstrLogId, ticket.terminalText, pstrGameLocation,
                               pstrInkrolling, displayedText, ticket.terminalText, ticket.sequenceText,
                               nullptr, winningsText, notes});
        }
        // Negative like the winnings, since both are paid out of the drawer.
        const std::string refundText = detail::centsText(-refund);
        // Written for every void that gets this far, with or without winnings. When no manager was
        // needed the notes get an empty Variant instead of an empty text.
        if (m_ado.ExecuteSQL(
                "insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absgamenumber, "
                "Trans_Type, GameLocation, t_stamp_time, amount, logid, shift, notes, t_stamp_offset) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {ticket.terminal, static_cast<long long>(ticket.sequence), stamp.date,
                 static_cast<long long>(displayed), static_cast<long long>(game.absGame), refundCode,
                 pstrGameLocation, stamp.time, detail::dollars(-refund), logId, shift.shift,
                 approvalNotes.empty() ? platform::Variant() : platform::Variant(approvalNotes),
                 stamp.offsetMinutes}))
            return c::RowNotWritten;
        // Looks for the refund row and not the PT row, because a void without winnings has no PT
        // row. It comes last of the writes, so finding it also speaks for those before it.
        detail::checkOutcomeByLogRow(pstrGameLocation, ticket.terminal, ticket.sequence, refundCode, logId, stamp);
        printer.printLine({refundCode, stamp.time, pstrLogId, pstrTerminalNumber, pstrGameLocation,
                           pstrInkrolling, displayedText, ticket.terminalText, ticket.sequenceText,
                           nullptr, refundText});

        if (m_objContext)
            m_objContext->SetComplete();
        // Eleven fields, told apart by position. The first two are the signed refund and winnings;
        // the games left and the games played are both given, so the split of the ticket can be
        // followed.
        return refundText + "+" + winningsText + "+" + stamp.date + "+" + stamp.time + "+" +
               vb::CStr(static_cast<long long>(left)) + "+" + game.absText + "+" +
               detail::fieldText(group, "NumbersPlayed") + "+" + detail::fieldText(ways, "GCAInfo") + "+" +
               detail::fieldText(parent, "specialtype") + "+" + vb::CStr(static_cast<long long>(played)) + "+" +
               detail::fieldText(parent, "gamenumber");
    };
    // The counterpart of pay in paid_ticket: one more run at most, and the mark is cleared before
    // it starts.
    const auto voidIt = [&](const std::string &ticketText, detail::LinePrinter &printer) -> std::string {
        const std::string answer = voidOnce(ticketText, printer);
        // Nothing was written: the ticket is read again with the approval that came meanwhile.
        return std::exchange(approvedMeanwhile, false) ? voidOnce(ticketText, printer) : answer;
    };
    // Both inserts answer with this one code, and both come after the status was set to 'V'.
    // VoidNotWritten and NotUnsettled are left out because the void has changed nothing when they
    // are returned.
    const auto undone = [](const std::string &result) { return result == c::RowNotWritten; };
    return ticketCall("VOID_TICKET", pstrTicketInfo, pstrGameLocation, voidIt, undone);
}

// Answers the request that flagForApproval left on a ticket: the flag -1 is replaced by the
// approver's level, and a GA row records who approved and when. The payment or void itself is not
// made here; the station has to ask for it again, and it then reads the stored level. Success is
// "0".
std::string clsTicketCreate::gmauthorize_ticket(const std::string &pstrTicketInfo, const std::string &pstrLogId,
                                                const std::string &pstrTerminalNumber, std::int16_t pintSecurityLevel,
                                                const std::string &pstrGameLocation)
{
    namespace c = codes::approve;
    if (!arguments::firstRefused(arguments::kAuthorize, {pstrTicketInfo, pstrLogId, pstrTerminalNumber, pstrGameLocation})
             .empty())
        return c::NoTicket;
    return guarded<std::string>("gmauthorize_ticket", true, [&]() -> std::string {
        core::CryptAll crypt;
        // This member decrypts the ticket text itself, with the location as the second argument;
        // pay and void receive the text from ticketCall.
        const std::string ticketText = crypt.Decrypt(pstrTicketInfo, pstrGameLocation);
        const detail::Stamp stamp = detail::currentStamp();
        const auto ticket = detail::parseTicketNumber(ticketText);
        if (!ticket)
            return c::NoTicket;
        // An unusable approver number is answered as an approval not stored, an unusable ticket
        // number as no ticket, so the station can tell which of the two was wrong.
        const auto approver = detail::parseWholeNumber(pstrLogId);
        if (!approver)
            return c::NotStored;
        // Held before the game state and the shift are read, as in readSettlementRows, so that
        // neither is out of date when the GA row is written.
        core::holdForMoneyCall(m_ado, pstrGameLocation);
        if (const std::string state = gameStateCode(pstrGameLocation); !state.empty())
            return state;

        const detail::ShiftLookup shift = detail::lookUpShift(m_ado, pstrGameLocation);
        if (shift.rows == Rows::Many)
            return c::ShiftDoubled;
        if (shift.rows == Rows::None)
            return c::ShiftMissing;

        const platform::VariantList key = ticketKey(pstrGameLocation, *ticket);
        // The status is not part of the condition, because approvals are asked for finished
        // tickets when paying and for unsettled ones when voiding. The flag alone tells whether
        // one is wanted.
        platform::Recordset parent =
            m_ado.OpenClientRecordSet(std::string("select TerminalNum, authorized from keno_parent") + kTicketFilter, key);
        if (parent.RecordCount() != 1)
            return c::NoTicket;
        parent.MoveFirst();
        // A ticket nobody asked about is refused, and so is one already approved, since its level
        // has replaced the flag.
        if (vb::CInt(parent.field("authorized")) != core::kApprovalRequested)
            return c::NotFlagged;

        // The level stored is the approver's own, as the accounts hold it: a level passed by the
        // station could unlock any payment.
        platform::Recordset account = m_ado.OpenClientRecordSet(
            "select SecurityLevel, Active from keno_writer where GameLocation = ? and LogId = ?",
            {pstrGameLocation, *approver});
        // The account must belong to this location; a log id known only elsewhere finds no row.
        if (account.RecordCount() != 1)
            return c::NotStored;
        account.MoveFirst();
        const std::int16_t level = vb::CInt(account.field("SecurityLevel"));
        // A level equal to kApprovalGameManager is refused too, so a level stored here is above
        // that constant and passes the game manager test in paid_ticket and void_ticket.
        if (vb::Trim(vb::CStr(account.field("Active"))) != core::kActive || level <= core::kApprovalGameManager)
            return c::NotStored;

        long changed = 0;
        // The flag is tested again in the update. If two managers approve at once, the first
        // replaces -1 and the second matches no row, so the first level stands.
        if (m_ado.ExecuteSQL(std::string("update keno_parent set authorized = ?") + kTicketFilter +
                                 " and authorized = -1",
                             {level, pstrGameLocation, ticket->terminal, static_cast<long long>(ticket->sequence)},
                             nullptr, changed))
            return c::NotStored;
        if (changed != 1)
            return c::NotFlagged; // approved from another station a moment ago
        // The row has no amount and no game number, as no money moves. The log id is the
        // approver's, not that of the writer who will pay.
        if (m_ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, "
                             "GameLocation, t_stamp_time, logid, shift, t_stamp_offset) values (?, ?, ?, 'GA', ?, ?, ?, ?, ?)",
                             {ticket->terminal, static_cast<long long>(ticket->sequence), stamp.date,
                              pstrGameLocation, stamp.time, *approver, shift.shift, stamp.offsetMinutes})) {
            // The approval is already on the ticket at this point. The vote to abort takes it back
            // with the transaction, so that no approval stands without its GA row.
            if (m_objContext)
                m_objContext->SetAbort();
            return c::RowNotWritten;
        }
        if (m_objContext)
            m_objContext->SetComplete();
        return "0";
    });
}

// The common path of WriteAdjustment and WriteCheck. Two people are involved: the manager who
// writes the row and the writer whose drawer it is charged to. The row carries the terminal where
// that writer is logged on, while the terminal it was written at appears in the notes. The name in
// member also decides which transaction codes are accepted.
std::string clsTicketCreate::writeChargedRow(const char *member, const std::string &transCode,
                                             const std::string &amount, const std::string &terminalNumber,
                                             const std::string &logId, const std::string &inkrolling,
                                             const std::string &location, const std::string &managerId)
{
    namespace c = codes::cash;
    return guarded<std::string>(member, true, [&]() -> std::string {
        detail::LinePrinter printer("", m_pendingLines);
        // Each member writes the codes it exists for; a check is WriteCheck's alone.
        const bool codeAllowed = std::string_view(member) == "WriteCheck"
                                     ? transCode == "CH"
                                     : transCode == "CO" || transCode == "FI" || transCode == "FO";
        const auto value = detail::parseAmount(amount);
        const auto terminal = detail::parseWholeNumber(terminalNumber);
        const auto manager = detail::parseWholeNumber(managerId);
        // The test for a parsed amount must stay ahead of amountAllowed, which uses the value.
        // takesFromDrawer tells it which direction the code stands for.
        if (!codeAllowed || !value || !terminal || !manager || !detail::amountAllowed(*value, takesFromDrawer(transCode), detail::cashRowLimit()))
            return c::RowNotWritten;
        // Parsed apart from the other numbers because a bad log id has its own answer.
        const auto writer = detail::parseWholeNumber(logId);
        if (!writer)
            return c::WriterNotLoggedOn;
        // The checks above need no database. From here on, accounts, stations and the shift are
        // read, so the hold must come first.
        core::holdForMoneyCall(m_ado, location);
        // The last argument is true in one case, a coupon that the named manager writes on their
        // own log id. With manager 40 and writer 40 it is true for CO but false for FI, FO and CH.
        if (!detail::mayWriteCash(m_ado, location, *manager, transCode == "CO" && *manager == *writer))
            return c::RowNotWritten;
        // The note names the terminal the row was written at: an active station of the location.
        const detail::Station station = detail::lookUpStation(m_ado, location, *terminal);
        // This is the manager's station. It need not be the one the writer is logged on at, which
        // is found from the account below.
        if (station.rows != Rows::One || station.inactive)
            return c::RowNotWritten;
        const detail::Stamp stamp = detail::currentStamp();

        const detail::WriterAccount account = detail::lookUpWriter(m_ado, location, *writer);
        if (account.rows == Rows::Many)
            return c::WriterDoubled;
        // An account that is no longer active has no drawer to charge, wherever its log-on stands.
        if (account.rows == Rows::None || !account.active || account.terminal == 0)
            return c::WriterNotLoggedOn;
        // Nonzero from here on, since an account with terminal 0 was refused just above.
        const std::int32_t writerTerminal = account.terminal;
        platform::Recordset sharing = m_ado.OpenClientRecordSet(
            "select logid from keno_writer where GameLocation = ? and terminalnum = ?", {location, writerTerminal});
        // The writer's own account is one of these rows, so two or more mean that somebody else is
        // on the same terminal and the drawer cannot be put down to one person. Inactive accounts
        // are counted too, as the query does not leave them out.
        if (sharing.RecordCount() >= 2)
            return c::StationShared;

        const detail::ShiftLookup shift = detail::lookUpShift(m_ado, location);
        if (shift.rows == Rows::Many)
            return c::ShiftDoubled;
        if (shift.rows == Rows::None)
            return c::ShiftMissing;

        // For manager 40 at terminal 7 the note reads "Trans written by 40 at terminal 7". It is
        // the only place in the row that keeps either number.
        const std::string notes = "Trans written by " + managerId + " at terminal " + terminalNumber;
        // The amount is brought to whole cents before it is stored. Its sign is the one the caller
        // gave, checked above against the code; nothing is negated here, unlike in a payment.
        if (m_ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                             "t_stamp_time, amount, logid, shift, notes, t_stamp_offset) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {writerTerminal, stamp.date, transCode, location, stamp.time,
                              detail::dollars(vb::ToCents(*value)), *writer, shift.shift, notes, stamp.offsetMinutes}))
            return c::RowNotWritten;
        printer.printLine({transCode, stamp.time, logId, vb::CStr(static_cast<long long>(writerTerminal)),
                           location, inkrolling, nullptr, nullptr, nullptr, nullptr, amount, notes});
        if (m_objContext)
            m_objContext->SetComplete();
        return "0";
    });
}

// Writes a coupon or a fill, in or out, on a writer's drawer. The log id is checked apart from the
// other arguments so that a bad one is answered as a writer not logged on. Whether the code is
// allowed is left to writeChargedRow, which refuses CH from this member.
std::string clsTicketCreate::WriteAdjustment(const std::string &pdblCouponValue, const std::string &pstrTransCode,
                                             const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                             const std::string &pstrInkrolling, const std::string &pstrGameLocation,
                                             const std::string &pstrManagerId)
{
    if (!arguments::firstRefused(arguments::kAdjustment, {pdblCouponValue, pstrTransCode, pstrTerminalNumber,
                                                          pstrInkrolling, pstrGameLocation, pstrManagerId})
             .empty())
        return codes::cash::RowNotWritten;
    if (!arguments::firstRefused(arguments::kCashWriter, {pstrLogId}).empty())
        return codes::cash::WriterNotLoggedOn;
    return writeChargedRow("WriteAdjustment", pstrTransCode, pdblCouponValue, pstrTerminalNumber, pstrLogId,
                           pstrInkrolling, pstrGameLocation, pstrManagerId);
}

// Writes a check on a writer's drawer. The code is fixed as CH, so the caller has no say in it.
std::string clsTicketCreate::WriteCheck(const std::string &pdblAmount, const std::string &pstrTerminalNumber,
                                        const std::string &pstrLogId, const std::string &pstrInkrolling,
                                        const std::string &pstrGameLocation, const std::string &pstrManagerId)
{
    if (!arguments::firstRefused(arguments::kCheck,
                                 {pdblAmount, pstrTerminalNumber, pstrInkrolling, pstrGameLocation, pstrManagerId})
             .empty())
        return codes::cash::RowNotWritten;
    if (!arguments::firstRefused(arguments::kCashWriter, {pstrLogId}).empty())
        return codes::cash::WriterNotLoggedOn;
    // The first argument is more than a label: writeChargedRow compares it with "WriteCheck" to
    // let CH through. Under any other name the check would be refused.
    return writeChargedRow("WriteCheck", "CH", pdblAmount, pstrTerminalNumber, pstrLogId, pstrInkrolling,
                           pstrGameLocation, pstrManagerId);
}

// Records a coupon without a manager. It does not go through writeChargedRow: the given terminal
// is itself the one charged, the writer must be logged on there, and the row has no notes to name
// a second person.
std::string clsTicketCreate::WriteCoupon(const std::string &pdblCouponValue, const std::string &pstrTerminalNumber,
                                         const std::string &pstrLogId, const std::string &pstrInkrolling,
                                         const std::string &pstrGameLocation)
{
    namespace c = codes::cash;
    if (!arguments::firstRefused(arguments::kCoupon, {pdblCouponValue, pstrTerminalNumber, pstrInkrolling,
                                                      pstrGameLocation})
             .empty())
        return c::RowNotWritten;
    if (!arguments::firstRefused(arguments::kCashWriter, {pstrLogId}).empty())
        return c::WriterNotLoggedOn;
    return guarded<std::string>("WriteCoupon", true, [&]() -> std::string {
        detail::LinePrinter printer("", m_pendingLines);
        const auto value = detail::parseAmount(pdblCouponValue);
        const auto terminal = detail::parseWholeNumber(pstrTerminalNumber);
        const auto writer = detail::parseWholeNumber(pstrLogId);
        // The direction is fixed as true, since a coupon takes money from the drawer. The sign
        // rule is thus the same as for a CO row from WriteAdjustment.
        if (!value || !terminal || !writer || !detail::amountAllowed(*value, true, detail::cashRowLimit()))
            return c::RowNotWritten;
        // Held before the log-on is checked and the shift is read, so that both still apply when
        // the row is written.
        core::holdForMoneyCall(m_ado, pstrGameLocation);
        // The coupon is charged to the drawer of the writer at that station, as the stations'
        // coupons are: never to one logged on elsewhere or to no account at all.
        if (!detail::writerLoggedOnAt(m_ado, pstrGameLocation, *writer, *terminal))
            return c::WriterNotLoggedOn;
        const detail::Stamp stamp = detail::currentStamp();
        const detail::ShiftLookup shift = detail::lookUpShift(m_ado, pstrGameLocation);
        if (shift.rows == Rows::Many)
            return c::ShiftDoubled;
        if (shift.rows == Rows::None)
            return c::ShiftMissing;
        // The code CO is part of the statement, which leaves eight values for nine columns. The
        // terminal is the one passed in, already shown to be the writer's.
        if (m_ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                             "t_stamp_time, amount, logid, shift, t_stamp_offset) values (?, ?, 'CO', ?, ?, ?, ?, ?, ?)",
                             {*terminal, stamp.date, pstrGameLocation, stamp.time,
                              detail::dollars(vb::ToCents(*value)), *writer, shift.shift, stamp.offsetMinutes}))
            return c::RowNotWritten;
        // The list ends with the amount because there is no note to print. The amount is printed
        // as the caller wrote it, while the stored one went through cents.
        printer.printLine({"CO", stamp.time, pstrLogId, pstrTerminalNumber, pstrGameLocation, pstrInkrolling,
                           nullptr, nullptr, nullptr, nullptr, pdblCouponValue});
        if (m_objContext)
            m_objContext->SetComplete();
        return "0";
    });
}

} // namespace quillmark
