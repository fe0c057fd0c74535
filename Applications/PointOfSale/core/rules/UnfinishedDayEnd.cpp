#include "UnfinishedDayEnd.h"

namespace core {

namespace {

// The condition on a keno_game_config row that its location is in an unfinished day end; empty
// without the record of the day end's steps.
std::string unfinishedDayEndOfRow(ADOUtility &ado)
{
    const platform::Recordset recorded = ado.OpenClientRecordSet(
        ado.dialect() == Dialect::PostgreSQL
            ? "select case when to_regclass('keno_day_end_step') is null then 0 else 1 end"
            : "select count(*) from sqlite_master where type = 'table' and name = 'keno_day_end_step'");
    if (recorded.field(std::size_t{0}).integer() == 0)
        return {};
    // The steps as the day end records them under the day's number: the end of day under the
    // number it ended, one below the location's TransLogNum from then on.
    return "exists (select 1 from keno_day_end_step s where s.GameLocation = keno_game_config.GameLocation "
           "and s.DayNumber = keno_game_config.TransLogNum - 1 and s.Step = 'EndOfDay' and not exists (select 1 "
           "from keno_day_end_step t where t.GameLocation = s.GameLocation and t.DayNumber = s.DayNumber and "
           "t.Step = 'CleanTrans'))";
}

} // namespace

std::string notInUnfinishedDayEnd(ADOUtility &ado)
{
    const std::string unfinished = unfinishedDayEndOfRow(ado);
    return unfinished.empty() ? unfinished : " and not " + unfinished;
}

bool inUnfinishedDayEnd(ADOUtility &ado, const std::string &location)
{
    const std::string unfinished = unfinishedDayEndOfRow(ado);
    return !unfinished.empty() &&
           ado.OpenClientRecordSet("select 1 from keno_game_config where GameLocation = ? and " + unfinished,
                                   {location})
                   .RecordCount() > 0;
}

} // namespace core
