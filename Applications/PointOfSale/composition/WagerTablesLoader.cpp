/*
 * Fills the wager tables from two queries, one for a location's active types and one for the type
 * and spot-count pairs in its pay tables. Text columns are trimmed on the way in, so padding
 * cannot upset the exact comparisons the lookups make later. The ORDER BY clauses set the order of
 * both lists, and a lookup that returns the first match depends on it.
 */
#include "WagerTablesLoader.h"

#include <core/data/ADOUtility.h>
#include <vb/Conversions.h>

namespace composition {
namespace {

std::string text(const platform::Recordset &rs, const char *name) { return vb::Trim(vb::CStr(rs.field(name))); }

double number(const platform::Recordset &rs, const char *name)
{
    // A null amount is read as 0 and never reaches the conversion.
    const auto &value = rs.field(name);
    return value.isNull() ? 0.0 : vb::CDbl(value);
}

} // namespace

WagerTables PopulateWagerTables(core::ADOUtility &data, const std::string &gameLocation)
{
    WagerTables tables;
    auto types = data.OpenClientRecordSet(
        "SELECT WagerType, TicketType, SpecialType, Description, BaseUOM, ProgressiveFlag FROM keno_wager_type"
        " WHERE GameLocation = ? AND Active = 'A' ORDER BY Description",
        {vb::Trim(gameLocation)});
    for (; !types.eof(); types.MoveNext()) {
        tables.types.push_back({text(types, "WagerType"), text(types, "TicketType"), text(types, "SpecialType"),
                                text(types, "Description"), number(types, "BaseUOM"), text(types, "ProgressiveFlag")});
    }
    // DISTINCT folds the pay-table rows of one type and spot count into a single pair. COALESCE is
    // needed because a null SpecialType makes NOT IN yield unknown in SQL, which would drop such a
    // type from the pairs.
    auto pairs = data.OpenClientRecordSet(
        "SELECT DISTINCT p.WagerType, p.NumofSpotsPlayed, w.Description, w.SpecialType"
        " FROM keno_pay_table p JOIN keno_wager_type w"
        " ON w.WagerType = p.WagerType AND w.GameLocation = p.GameLocation"
        " WHERE p.GameLocation = ? AND w.Active = 'A'"
        " AND COALESCE(w.SpecialType, '') NOT IN ('B', 'T', 'L', 'R', 'E')"
        " ORDER BY p.WagerType, p.NumofSpotsPlayed",
        {vb::Trim(gameLocation)});
    for (; !pairs.eof(); pairs.MoveNext()) {
        tables.info.push_back({text(pairs, "WagerType"), int(vb::CInt(pairs.field("NumofSpotsPlayed"))),
                               text(pairs, "Description"), text(pairs, "SpecialType")});
    }
    return tables;
}

int CountActiveWagerTypes(core::ADOUtility &data)
{
    // Counts over all locations, as no GameLocation filter is applied here.
    const auto rs = data.OpenClientRecordSet("Select WagerType, specialtype from keno_wager_type "
                                             " where active = 'A' "
                                             " order by WagerType");
    return int(rs.RecordCount());
}

} // namespace composition
