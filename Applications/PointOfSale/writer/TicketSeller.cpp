#include "TicketSeller.h"

#include "WriterFaults.h"

#include <core/data/ADOUtility.h>
#include <core/rules/SiteClock.h>
#include <core/security/CryptAll.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/WriterGlobals.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <vb/Conversions.h>

#include <ctime>

namespace writer {

std::optional<std::string> endOfDayRefusalNow(const std::string &gameFinishTime)
{
    return endOfDayRefusal(core::g_dtOldestCloseDate, core::siteNowText("%Y-%m-%d"),
                           core::siteNowText("%H:%M"), gameFinishTime);
}

bool isSpecialTicket(const std::string &specialType)
{
    return specialType == "B" || specialType == "T" || specialType == "L" || specialType == "R" ||
           specialType == "E" || specialType == "G";
}

bool rollsUpGroups(const std::string &specialType)
{
    return specialType.empty() || specialType == "P" || specialType == "G" || specialType == "N";
}

TicketSeller::TicketSeller(core::ADOUtility &data, const GameConfiguration &game,
                           composition::TicketComposition &ticket, MessageFn message)
    : m_data(data)
    , m_game(game)
    , m_ticket(ticket)
    , m_message(std::move(message))
{
}

SaleRoad TicketSeller::refuse(const std::string &message)
{
    m_message(message);
    return SaleRoad::Refused;
}

bool TicketSeller::specialTicketHasPayTable()
{
    const auto &row = m_ticket.gca().front();
    const auto rs = m_data.OpenClientRecordSet(
        "Select * from keno_pay_table where gamelocation = ? and wagertype = ?", {core::g_strGameLocation, row.wagerType});
    if (!rs.eof())
        return true;
    refuse("There is no pay table for " + row.rowName + ".");
    return false;
}

SaleOutcome TicketSeller::sell(const std::string &quickPick)
{
    auto &t = m_ticket;
    // The sale closes the open group and rolls up what it sends. When the send fails nothing was
    // sold, and the writer must find the ticket as it was: a group closed by a sale that never
    // happened, once taken apart on the screen, would leave a ticket of no ways that no later
    // Print could sell until the screen was cleared.
    const composition::TicketComposition::Draft before = t.draft();
    const int gamesBefore = core::g_intNumOfGames;
    try {
        if (t.ticketType == "P" || t.ticketType == "D")
            t.numOfGames = 2;
        core::g_intNumOfGames = t.numOfGames;

        if (const auto refusal = endOfDayRefusalNow(m_game.gameFinishTime))
            return refuse(*refusal);
        if (isSpecialTicket(t.specialType) && !t.gca().empty() && !specialTicketHasPayTable())
            return SaleRoad::Refused;

        if (!t.openGroup().empty() && t.groupState() == 0) {
            for (const auto &text : t.cmdGroup_Click())
                m_message(text);
        } else if (t.groupState() == 0) {
            return refuse("Must select numbers before printing.");
        }

        const double amount = ticketAmount(t.GetTotalWagerAmount(), t.ticketType, t.numOfGames);
        if (const auto refusal = wagerLimitRefusal(amount, t.numOfGames, m_game.maxWager)) {
            m_message(*refusal);
            t.DisplayGCA();
            return SaleRoad::Redisplayed;
        }
        // Numbers marked after a group was closed make one more group; the amount above is without it.
        if (!t.openGroup().empty())
            for (const auto &text : t.cmdGroup_Click())
                m_message(text);

        const std::string status = t.RollUpGCAArray();
        if (status == "-1") {
            return refuse(std::string("Mixing a straight wager type with a parlay wager type ") + "is not allowed. " +
                           " The ticket must be either a straight ticket or " + "a parlay ticket.");
        }
        if (!status.empty()) {
            return refuse(std::string("When a parlayed wager is played, the minimum ") + "number of games is 2.  " +
                           status + " is a parlayed wager.");
        }
        if (rollsUpGroups(t.specialType)) {
            t.RollUpOGArray();
            t.RollUpEGArray();
        }

        std::string result;
        try {
            result = writeTicket(quickPick);
        } catch (const platform::ComError &) {
            t.restore(before);
            core::g_intNumOfGames = gamesBefore;
            throw;
        }
        if (const auto message = saleCodeMessage(result, core::g_strGameLocation, m_game.maxWager)) {
            m_message(*message);
            t.ClearTheScreen();
            return SaleRoad::ServerCode;
        }
        // Read before anything is counted: a malformed answer changes nothing on the station.
        return SaleOutcome(readSoldTicket(result, core::g_strTerminalNum));
    } catch (const platform::ComError &error) {
        m_lngErrNum = error.number();
        m_strErrText = "cmdPrint_Click: " + error.description();
        if (const auto fault = databaseFaultText(error, "sale"))
            m_message(*fault);
        else if (const auto silence = serverSilenceText(error, "sale", "cmdPrint_Click"))
            m_message(*silence);
        else if (m_lngErrNum != 0)
            m_message(vb::Str(m_lngErrNum) + " " + m_strErrText);
        return SaleRoad::Trapped;
    }
}

std::optional<std::string> TicketSeller::save()
{
    auto &t = m_ticket;
    try {
        if (!t.openGroup().empty() && t.groupState() == 0) {
            for (const auto &text : t.cmdGroup_Click())
                m_message(text);
        } else if (t.groupState() == 0) {
            refuse("Must select numbers before printing.");
            return std::nullopt;
        }
        // A save keeps mixed or one-game parlay rows: they are refused when the ticket is sold.
        t.RollUpGCAArray();
        t.RollUpOGArray();
        core::CryptAll crypt;
        const std::string &key = core::g_strGameLocation;
        auto server = platform::CreateObject("Quillmark.clsTicketCreate", core::g_strMTSServer);
        // A save takes a number and prints its line: a lost answer is settled by what the server
        // kept, never saved twice.
        const platform::Variant answer = server->callOnce(
            "save_ticket", {t.numOfGames, crypt.Encrypt(t.GCArrayString(), key), t.largestGrouping(),
                            crypt.Encrypt(t.OGArrayString(), key), core::g_intMaxNumsInGroup, core::g_strInkrolling,
                            core::g_strGameLocation, core::g_strTerminalNum, core::g_strLogId, t.ticketType});
        return answer.text();
    } catch (const platform::ComError &error) {
        m_lngErrNum = error.number();
        m_strErrText = error.description();
        m_message(vb::Str(m_lngErrNum) + " " + m_strErrText);
        return std::nullopt;
    }
}

std::string TicketSeller::writeTicket(const std::string &quickPick)
{
    const auto &t = m_ticket;
    // Region wagers send what the last roll-up left (nothing since the screen was cleared): the
    // server fills in the region's numbers from its wager type.
    const bool region = !rollsUpGroups(t.specialType);
    core::CryptAll crypt;
    const std::string &key = core::g_strGameLocation;
    const std::string gca = crypt.Encrypt(t.GCArrayString(), key);
    const std::string og = crypt.Encrypt(region ? std::string() : t.OGArrayString(), key);
    const std::string eg = crypt.Encrypt(region ? std::string() : t.EGArrayString(), key);
    const int egColumns = region ? 0 : t.rolledEGArrayColCount();
    // The server takes the count as a 16-bit integer: a larger ticket is refused before any call.
    if (egColumns > 32767)
        throw platform::ComError(6, "frmWriter", "Overflow");

    auto server = platform::CreateObject("Quillmark.clsTicketCreate", core::g_strMTSServer);
    const platform::Variant answer = server->callOnce(
        "write_ticket",
        {t.numOfGames, gca, t.largestGrouping(), og, core::g_intMaxNumsInGroup, eg, egColumns, core::g_strTerminalNum,
         core::g_strInkrolling, core::g_strGameLocation, core::g_strLogId, core::g_intGameRange, t.ticketType,
         core::g_strCustomerID, t.specialType, t.progressive, core::g_strMTSServer, quickPick});
    server.reset();
    return crypt.Decrypt(answer.text(), key);
}

} // namespace writer
