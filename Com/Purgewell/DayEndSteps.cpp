/*
 * Keeps, in the site database, which day end steps a location has done for a day number and what
 * they answered, so that a repeated step can give its old answer. stepDone reads that record and
 * recordStepDone adds to it, making the table at first use. recordArchivedTickets relies on the
 * same record to decide whether the staged tickets belong to the day before it copies them.
 */
#include "DayEndSteps.h"

#include <core/data/DataSource.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

namespace purgewell::detail {

// The table names come from the day end's own code only.
bool tableExists(core::ADOUtility &ado, const std::string &table)
{
    // Either query answers one row with one number, so the result is read the same way for both
    // databases; to_regclass gives null for an unknown table instead of raising an error.
    const platform::Recordset found = ado.OpenClientRecordSet(
        ado.dialect() == core::Dialect::PostgreSQL
            ? "select case when to_regclass('" + table + "') is null then 0 else 1 end"
            : "select count(*) from sqlite_master where type = 'table' and name = '" + table + "'");
    return found.field(std::size_t{0}).integer() > 0;
}

namespace {

bool stepRecordExists(core::ADOUtility &ado)
{
    return tableExists(ado, "keno_day_end_step");
}

void raiseRefused(const core::ADOUtility &ado)
{
    // ExecuteSQL answers true on refusal and leaves the reason in ado, so this must run before
    // another statement on it. A refusal without a number is raised as kErrorFail.
    throw platform::ComError(ado.LastErrorNumber() != 0 ? ado.LastErrorNumber() : core::kErrorFail,
                             "ADOUtility.ExecuteSQL", ado.LastErrorDescription());
}

} // namespace

std::optional<std::string> stepDone(core::ADOUtility &ado, const std::string &location, std::int32_t day,
                                    const char *step)
{
    // Asked first because a select on a table not yet made would itself be an error.
    if (!stepRecordExists(ado))
        return std::nullopt;
    const platform::Recordset rows = ado.OpenClientRecordSet(
        "select Answer from keno_day_end_step where GameLocation = ? and DayNumber = ? and Step = ?",
        {location, static_cast<long long>(day), std::string(step)});
    if (rows.RecordCount() == 0)
        return std::nullopt;
    const platform::Variant &answer = rows.rows()[0][0];
    // A null answer still means the step was done, so it becomes an empty string and stays
    // distinct from nothing.
    return answer.isNull() ? std::string() : vb::CStr(answer);
}

void recordStepDone(core::ADOUtility &ado, const std::string &location, std::int32_t day, const char *step,
                    const std::string &answer)
{
    if (!stepRecordExists(ado) &&
        ado.ExecuteSQL("create table keno_day_end_step (GameLocation text, DayNumber integer, Step text, "
                       "Answer text)"))
        raiseRefused(ado);
    // The table has no unique key, so a caller asks stepDone first, as EndOfDay does, to keep one
    // row per step and day.
    if (ado.ExecuteSQL("insert into keno_day_end_step (GameLocation, DayNumber, Step, Answer) values (?, ?, ?, ?)",
                       {location, static_cast<long long>(day), std::string(step), answer}))
        raiseRefused(ado);
}

void recordArchivedTickets(core::ADOUtility &ado, const std::string &location, std::int32_t day,
                           const std::string &dateOfRecord)
{
    // Staging the day's tickets is V2_CleanTickets's work; without it the staging holds an
    // earlier day's, which are not this day's to record.
    if (stepDone(ado, location, day, kCleanTicketsStep) != "0")
        return;
    if (!tableExists(ado, "keno_archive_day_ticket") &&
        ado.ExecuteSQL("create table keno_archive_day_ticket (GameLocation text, trans_date_of_record text, "
                       "TerminalNum integer, SeqNumber integer)"))
        raiseRefused(ado);
    // Deleting the day's rows first makes a second run replace them instead of doubling them. A
    // refused delete skips the insert. In the insert the date fills the selected column and the
    // location the condition, hence the reversed parameters.
    if (ado.ExecuteSQL("delete from keno_archive_day_ticket where GameLocation = ? and trans_date_of_record = ?",
                       {location, dateOfRecord}) ||
        ado.ExecuteSQL("insert into keno_archive_day_ticket (GameLocation, trans_date_of_record, TerminalNum, "
                       "SeqNumber) select GameLocation, ?, TerminalNum, SeqNumber from keno_parent_archive_temp "
                       "where GameLocation = ?",
                       {dateOfRecord, location}))
        raiseRefused(ado);
}

} // namespace purgewell::detail
