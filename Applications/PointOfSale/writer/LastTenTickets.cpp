#include "LastTenTickets.h"

#include <core/data/ADOUtility.h>
#include <core/rules/StampOffset.h>
#include <vb/Conversions.h>

namespace writer {

std::vector<LoggedTicket> LastTenTickets(core::ADOUtility &data, const std::string &gameLocation,
                                         const std::string &terminalNum)
{
    // Rows without a sequence number (log-ons, log-outs) never take a place, so the database can
    // stop after ten. Newest first by the moment each names: a sale in the hour the change back from
    // daylight saving repeats reads earlier than one in its first run.
    auto rows = data.OpenClientRecordSet(
        "select seqnumber, trans_type from keno_trans_log where GameLocation = ? and terminalnum = ?"
        " and seqnumber is not null order by " + core::utcStampSql(data.dialect()) + " desc, seqnumber desc limit 10",
        {vb::Trim(gameLocation), static_cast<std::int64_t>(vb::CLng(vb::Val(terminalNum)))});
    std::vector<LoggedTicket> tickets;
    for (; !rows.eof(); rows.MoveNext())
        tickets.push_back({vb::CStr(rows.field(0)), vb::Trim(vb::CStr(rows.field(1)))});
    return tickets;
}

} // namespace writer
