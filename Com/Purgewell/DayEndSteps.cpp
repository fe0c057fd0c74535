#include "DayEndSteps.h"

#include <core/data/DataSource.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

namespace purgewell::detail {

namespace {

bool stepRecordExists(core::ADOUtility &ado)
{
    const platform::Recordset found = ado.OpenClientRecordSet(
        ado.dialect() == core::Dialect::PostgreSQL
            ? "select case when to_regclass('keno_day_end_step') is null then 0 else 1 end"
            : "select count(*) from sqlite_master where type = 'table' and name = 'keno_day_end_step'");
    return found.field(std::size_t{0}).integer() > 0;
}

void raiseRefused(const core::ADOUtility &ado)
{
    throw platform::ComError(ado.LastErrorNumber() != 0 ? ado.LastErrorNumber() : core::kErrorFail,
                             "ADOUtility.ExecuteSQL", ado.LastErrorDescription());
}

} // namespace

std::optional<std::string> stepDone(core::ADOUtility &ado, const std::string &location, std::int32_t day,
                                    const char *step)
{
    if (!stepRecordExists(ado))
        return std::nullopt;
    const platform::Recordset rows = ado.OpenClientRecordSet(
        "select Answer from keno_day_end_step where GameLocation = ? and DayNumber = ? and Step = ?",
        {location, static_cast<long long>(day), std::string(step)});
    if (rows.RecordCount() == 0)
        return std::nullopt;
    const platform::Variant &answer = rows.rows()[0][0];
    return answer.isNull() ? std::string() : vb::CStr(answer);
}

void recordStepDone(core::ADOUtility &ado, const std::string &location, std::int32_t day, const char *step,
                    const std::string &answer)
{
    if (!stepRecordExists(ado) &&
        ado.ExecuteSQL("create table keno_day_end_step (GameLocation text, DayNumber integer, Step text, "
                       "Answer text)"))
        raiseRefused(ado);
    if (ado.ExecuteSQL("insert into keno_day_end_step (GameLocation, DayNumber, Step, Answer) values (?, ?, ?, ?)",
                       {location, static_cast<long long>(day), std::string(step), answer}))
        raiseRefused(ado);
}

} // namespace purgewell::detail
