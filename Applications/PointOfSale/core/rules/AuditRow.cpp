/*
 * Inserts an audit row and sends its line to a printing object. writeAuditRow has to run first,
 * because it fills in the caller's row the time that printAuditRow passes on as it finds it.
 */
#include "AuditRow.h"

#include <core/data/ADOUtility.h>
#include "SiteClock.h"
#include <core/data/StrictNumber.h>

#include <clock/Clock.h>

#include <ctime>

namespace core {

namespace {

// The buffer holds 31 characters and the terminator; a format with a longer result would leave it
// unspecified, as strftime's return is not looked at.
std::string stamp(std::time_t seconds, const char *format)
{
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

platform::Variant wholeNumberOrNull(const std::string &text)
{
    const auto number = strictNumber(text);
    if (!number || number->type() != platform::Variant::Type::Integer)
        return {};
    return *number;
}

} // namespace

bool writeAuditRow(ADOUtility &ado, AuditRow &row)
{
    // Taken once: the row and its printed line carry the same moment.
    const platform::TimePoint moment = siteNow();
    const std::time_t seconds = platform::Clock::to_time_t(moment);
    row.date = stamp(seconds, "%Y-%m-%d");
    row.time = stamp(seconds, "%H:%M:%S");
    // ExecuteSQL returns true on failure, hence the negation. The offset tells apart the two
    // passes of a local hour repeated when daylight saving ends.
    return !ado.ExecuteSQL("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                           "t_stamp_time, logid, notes, t_stamp_offset) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           {wholeNumberOrNull(row.terminalNum), row.date, row.transCode, row.gameLocation, row.time,
                            wholeNumberOrNull(row.logId), row.notes, utcOffsetMinutes(moment)});
}

void printAuditRow(platform::ComObject &printer, const AuditRow &row, const std::string &inkrolling,
                   const platform::VariantList &further)
{
    // The arguments go by position, so further ones may only follow these six.
    platform::VariantList args{row.transCode, row.time, row.logId, row.terminalNum, row.gameLocation, inkrolling};
    args.insert(args.end(), further.begin(), further.end());
    printer.call("PrintTrans", args);
}

} // namespace core
