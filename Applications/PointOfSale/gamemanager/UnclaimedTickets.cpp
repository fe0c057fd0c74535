/*
 * Lists a location's unclaimed tickets straight from the database and has the day-end server take
 * one mark back. The list is a snapshot, so a ticket may have changed by the time
 * takeBackUnclaimed() is called; the server's answer decides, and the list has to be read again to
 * show the result.
 */
#include "UnclaimedTickets.h"

#include <component/CreateObject.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/data/Query.h>
#include <core/screens/WriterGlobals.h>
#include <vb/Conversions.h>

namespace gamemanager {

std::string UnclaimedTicket::serial() const
{
    std::string digits = std::to_string(terminal);
    // Terminal 12 with sequence 101 gives "0012 101"; a terminal of five digits stays whole. The
    // test also keeps the unsigned subtraction from wrapping round.
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return digits + " " + std::to_string(sequence);
}

std::vector<UnclaimedTicket> unclaimedTickets(const std::string &location)
{
    platform::Recordset rs = core::Query().QryGenericSQL(
        "SELECT TerminalNum, SeqNumber, unclaimed_date FROM keno_parent WHERE GameLocation = ? AND status = 'U' "
        "ORDER BY unclaimed_date DESC, TerminalNum, SeqNumber",
        {location});
    std::vector<UnclaimedTicket> tickets;
    for (; !rs.eof(); rs.MoveNext()) {
        // A null date becomes an empty string, so the ticket is still listed.
        const platform::Variant &date = rs.field("unclaimed_date");
        tickets.push_back({vb::CLng(rs.field("TerminalNum")), rs.field("SeqNumber").integer(),
                           date.isNull() ? std::string() : vb::CStr(date)});
    }
    return tickets;
}

std::string takeBackUnclaimed(const UnclaimedTicket &ticket)
{
    auto purgewell = platform::CreateObjectChecked("Purgewell.clsPurgewell", core::g_strMTSServer);
    const std::string answer =
        purgewell
            ->call("TakeBackUnclaimed", {core::g_strTerminalNum, core::actingManagerId(), std::to_string(ticket.terminal),
                                         std::to_string(ticket.sequence), core::g_strInkrolling, core::g_strGameLocation})
            .text();
    // The answer is compared as text; a code without a sentence of its own is shown to the manager
    // as it came.
    if (answer == "0")
        return "Ticket " + ticket.serial() + " is no longer unclaimed.  It may be paid.";
    if (answer == "-1")
        return "Only a game manager of this location may take back an unclaimed mark.";
    if (answer == "-2")
        return "Ticket " + ticket.serial() + " is not unclaimed.  Nothing was changed.";
    if (answer == "-3")
        return "Write to keno_trans_log failed.  Nothing was changed.";
    return "The day-end server answered " + answer + ".  Nothing was changed.";
}

} // namespace gamemanager
