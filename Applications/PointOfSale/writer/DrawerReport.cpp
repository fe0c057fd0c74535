/*
 * Runs one grouped sum over the transaction log, live or archived, and turns the rows into the
 * report's lines. Both report functions only build the statement and its bound values; sumLines
 * then reads the recordset, converts to cents and hands a map by code to core::drawerLines. An
 * empty recordset stays an empty optional, which is a different answer from a report whose sums
 * are zero.
 */
#include "DrawerReport.h"

#include <component/ComError.h>
#include <core/data/ADOUtility.h>
#include <vb/Conversions.h>

#include <map>
#include <set>

namespace writer {

namespace {

// The sums by code in cents. Only the codes the report shows may not be Null; the others count
// nowhere.
std::optional<std::vector<core::DrawerLine>> sumLines(platform::Recordset rows)
{
    // Tested before any code is filtered: rows that hold only unlisted codes still go on and give
    // drawerLines an empty map.
    if (rows.RecordCount() == 0)
        return std::nullopt;
    static const std::set<std::string> kListed = {"CT", "RT", "FI", "FO", "CO", "VT",
                                                  "PT", "LP", "HP", "HV", "QR", "CH"};
    std::map<std::string, std::int64_t> centsByCode;
    for (; !rows.eof(); rows.MoveNext()) {
        const std::string code = vb::Trim(vb::CStr(rows.field(0)));
        // Skipped before the Null test below, so an unlisted code with a Null sum cannot stop the
        // report.
        if (!kListed.count(code))
            continue;
        const platform::Variant &sum = rows.field(1);
        if (sum.isNull())
            throw platform::ComError(94, "frmWriter", "Invalid use of Null");
        // Added rather than assigned, because codes that differ only by surrounding blanks are
        // separate groups to the database and can become one key after Trim.
        centsByCode[code] += vb::ToCents(vb::CDbl(sum));
    }
    return core::drawerLines(centsByCode);
}

} // namespace

std::optional<std::vector<core::DrawerLine>> liveDrawerReport(core::ADOUtility &data, const std::string &gameLocation,
                                                              bool byWriter, const std::string &logId,
                                                              const std::string &terminalNum)
{
    // The writer's report covers every terminal of the location, the terminal's every writer. The
    // identities are bound, never pasted into the statement.
    const std::string who = byWriter ? "logid" : "terminalnum";
    const std::string &id = byWriter ? logId : terminalNum;
    // Only the column name is joined into the text, and it is one of two fixed words. Val reads
    // the leading number of the id, so " 12 " is bound as 12 and an empty id as 0.
    return sumLines(data.OpenClientRecordSet("select trans_type, sum(amount) from keno_trans_log where GameLocation = ? "
                                             "and " + who + " = ? group by trans_type",
                                             {vb::Trim(gameLocation), static_cast<std::int64_t>(vb::CLng(vb::Val(id)))}));
}

std::optional<std::vector<core::DrawerLine>> archivedDrawerReport(core::ADOUtility &data,
                                                                  const std::string &gameLocation,
                                                                  const std::string &logId,
                                                                  const std::string &businessDate)
{
    // The date is bound as the text the caller passed, without conversion, so it must already have
    // the form the column is compared in.
    return sumLines(data.OpenClientRecordSet(
        "select trans_type, sum(amount) from keno_archived_trans where GameLocation = ? and logid = ? "
        "and trans_date_of_record = ? group by trans_type",
        {vb::Trim(gameLocation), static_cast<std::int64_t>(vb::CLng(vb::Val(logId))), businessDate}));
}

std::string drawerReportNoRowMessage(const std::string &logId)
{
    return "DrawerReport: Could not find Drawer report info   for writer " + logId + ".";
}

} // namespace writer
