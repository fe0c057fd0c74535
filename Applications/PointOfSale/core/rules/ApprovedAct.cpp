/*
 * Builds the wording of approvals from plain values; only storedTicketAct reads the database. It
 * splits a serial into the ticket's key, has one query sum the ticket's ways and hands the amount
 * in cents to ticketActText. The two administrator's changes both go through changeText.
 */
#include "ApprovedAct.h"

#include <core/KenoCodes.h>
#include <core/data/ADOUtility.h>
#include <core/data/ArgumentText.h>

#include <vb/Conversions.h>

#include <cmath>

namespace core {

namespace {

// An empty value is written out as a word, so that the sentence never has a gap after "from" or
// "to".
std::string valueOrNone(const std::string &value)
{
    return value.empty() ? std::string("none") : value;
}

std::string onOff(bool on)
{
    return on ? "on" : "off";
}

} // namespace

std::string ticketActText(TicketAct act, const std::string &serial, std::int64_t cents)
{
    return std::string(act == TicketAct::Void ? "the void of ticket " : "the big win of ticket ") + serial +
           " for " + vb::FormatCurrency(static_cast<double>(cents) / 100.0);
}

std::optional<std::string> storedTicketAct(ADOUtility &ado, TicketAct act, const std::string &serial,
                                           const std::string &location)
{
    // Must come before the splitting below: substr(5) throws on text shorter than five characters.
    if (!isTicketSerial(serial))
        return std::nullopt;
    // For "0013 000045" the first four characters give terminal 13, the fifth is skipped and the
    // rest gives sequence 45.
    const long long terminal = static_cast<long long>(vb::Val(serial.substr(0, 4)));
    const std::string sequenceText = serial.substr(5);
    // A sequence past the stored Longs names no ticket (PostgreSQL would refuse the comparison).
    if (sequenceText.size() > 9)
        return std::nullopt;
    const long long sequence = static_cast<long long>(vb::Val(sequenceText));
    // A void's stake is each way's price for every game it was sold for (a parlay's once); a big win
    // is what the ticket's ways have won.
    platform::Recordset rows = ado.OpenClientRecordSet(
        act == TicketAct::Void
            ? "select sum(c.Price * case when p.TicketType in ('P', 'D') then 1 else p.NumberOfGames end) "
              "from keno_parent p join keno_child c on c.GameLocation = p.GameLocation and "
              "c.TerminalNum = p.TerminalNum and c.SeqNumber = p.SeqNumber "
              "where p.GameLocation = ? and p.TerminalNum = ? and p.SeqNumber = ?"
            : "select sum(c.ValueOfTicket) from keno_parent p join keno_child c on c.GameLocation = p.GameLocation "
              "and c.TerminalNum = p.TerminalNum and c.SeqNumber = p.SeqNumber "
              "where p.GameLocation = ? and p.TerminalNum = ? and p.SeqNumber = ?",
        {location, terminal, sequence});
    // A sum over no rows still returns one row, holding null, so it is the null test that catches
    // a ticket not on file.
    if (rows.eof() || rows.field(std::size_t{0}).isNull())
        return std::nullopt;
    const double amount = vb::CDbl(rows.field(std::size_t{0}));
    // Rounded, not cut: 1.15 * 100.0 comes out just under 115 in a double, and a plain cast would
    // give 114 cents.
    return ticketActText(act, serial, static_cast<std::int64_t>(std::llround(amount * 100.0)));
}

std::string changeText(const std::string &what, const std::string &field, const std::string &from,
                       const std::string &to)
{
    return what + ": " + field + " from " + valueOrNone(from) + " to " + valueOrNone(to);
}

// The old value is "no row" rather than empty, which changeText would turn into "none".
std::string newStationChange(const std::string &type)
{
    return changeText("a new station", "the type", "no row", type);
}

std::optional<std::string> blowerChange(const std::string &location, const std::string &autoGameBefore,
                                        const std::string &autoGameAfter)
{
    // Compares what the two settings mean to blowerDraws, not their text: a change between two
    // values with the same meaning gives none.
    const bool before = blowerDraws(autoGameBefore);
    const bool after = blowerDraws(autoGameAfter);
    if (before == after)
        return std::nullopt;
    return changeText("location " + location, "the ball blower as the draw's source", onOff(before), onOff(after));
}

} // namespace core
