// Moving settled tickets out of the live ticket tables into their archive, through the staging
// tables: V2_CleanTickets, and the single-step methods that each run one statement of it or of the
// older sequence.
#include "clsPurgewell.h"

#include "DayEndSteps.h"
#include "purgewell_frame_p.h"
#include "purgewell_p.h"

#include <optional>

namespace purgewell {

namespace {

using detail::kChildColumns;
using detail::kOriginalGroupColumns;
using detail::kParentColumns;
using detail::kWaysPlayedColumns;

struct Statement {
    std::string code; // what the failure log calls it
    std::string sql;
    platform::VariantList params;
};

std::string copyRows(const char *target, const char *source, const char *columns, const std::string &where)
{
    return std::string("insert into ") + target + " (" + columns + ") select " + columns + " from " + source + where;
}

// The rows of the location's tickets staged in keno_parent_archive_temp. A ticket's sequence
// number is unique over all locations, so it finds the ticket's rows in every table.
std::string stagedTickets()
{
    return " where GameLocation = ? and SeqNumber in "
           "(select SeqNumber from keno_parent_archive_temp where GameLocation = ?)";
}

// A ticket whose sale (or replay) of the location was closed out before the cut-off. The sale is
// found by the ticket's own key: the date is compared as an expression, which no index serves, so
// that the planner cannot walk the location's archived days instead. SQLite, which has no
// statistics unless asked, took that road, and each live ticket then read the site's whole
// history before the cut-off (a year's day end did not finish in half an hour).
std::string soldBefore(const std::string &saleTypes)
{
    return " and exists (select 1 from keno_archived_trans t where t.GameLocation = keno_parent.GameLocation "
           "and t.TerminalNum = keno_parent.TerminalNum and t.SeqNumber = keno_parent.SeqNumber "
           "and t.Trans_Type in (" + saleTypes + ") and t.trans_date_of_record || '' < ?)";
}

// The seventeen steps of V2_CleanTickets, with the code each answers when it fails. A delete
// must take exactly the rows its copy archived (the step named by archivedBy).
struct CleanStep {
    Statement statement;
    std::optional<std::size_t> archivedBy;
};

std::vector<CleanStep> cleanTicketSteps(const std::string &location, const std::string &cutOff)
{
    const platform::VariantList loc{location};
    const platform::VariantList staged{location, location};
    const std::string tail = stagedTickets();
    const std::string settled = " where GameLocation = ? and status in ('P', 'V', 'U')" + soldBefore("'CT', 'RT'");
    const std::string winless =
        " where GameLocation = ? and status = 'F'" + soldBefore("'CT', 'RT'") +
        " and not exists (select 1 from keno_child c where c.GameLocation = keno_parent.GameLocation "
        "and c.TerminalNum = keno_parent.TerminalNum and c.SeqNumber = keno_parent.SeqNumber "
        "and c.ValueOfTicket <> 0)";
    return {
        {{"-1", "delete from keno_parent_archive_temp where GameLocation = ?", loc}, {}},
        {{"-2", "delete from keno_child_archive_temp where GameLocation = ?", loc}, {}},
        {{"-16", "delete from keno_original_group_temp where GameLocation = ?", loc}, {}},
        {{"-17", "delete from keno_ways_played_temp where GameLocation = ?", loc}, {}},
        {{"-3", copyRows("keno_parent_archive_temp", "keno_parent", kParentColumns, settled), {location, cutOff}}, {}},
        {{"-4", copyRows("keno_parent_archive_temp", "keno_parent", kParentColumns, winless), {location, cutOff}}, {}},
        {{"-5", copyRows("keno_parent_archive", "keno_parent", kParentColumns, tail), staged}, {}},
        {{"-6", copyRows("keno_child_archive_temp", "keno_child", kChildColumns, tail), staged}, {}},
        {{"-7", copyRows("keno_child_archive", "keno_child", kChildColumns, tail), staged}, {}},
        {{"-10", copyRows("keno_original_group_temp", "keno_original_group", kOriginalGroupColumns, tail), staged}, {}},
        {{"-11", copyRows("keno_original_group_archive", "keno_original_group", kOriginalGroupColumns, tail), staged},
         {}},
        {{"-12", copyRows("keno_ways_played_temp", "keno_ways_played", kWaysPlayedColumns, tail), staged}, {}},
        {{"-13", copyRows("keno_ways_played_archive", "keno_ways_played", kWaysPlayedColumns, tail), staged}, {}},
        {{"-8", "delete from keno_parent" + tail, staged}, 6},
        {{"-9", "delete from keno_child" + tail, staged}, 8},
        {{"-14", "delete from keno_original_group" + tail, staged}, 10},
        {{"-15", "delete from keno_ways_played" + tail, staged}, 12},
    };
}

} // namespace

namespace detail {

std::vector<std::pair<std::string, platform::VariantList>> ticketArchiveStatements(const std::string &location,
                                                                                   const std::string &cutOff)
{
    std::vector<std::pair<std::string, platform::VariantList>> statements;
    for (const CleanStep &step : cleanTicketSteps(location, cutOff))
        statements.emplace_back(step.statement.sql, step.statement.params);
    return statements;
}

} // namespace detail

namespace {

// The single-step deletes take only rows whose ticket already stands in the archive table, so
// that running them out of order never loses a ticket.
std::string alreadyArchived(const char *table, const char *archive)
{
    return std::string(" and exists (select 1 from ") + archive + " a where a.GameLocation = " + table +
           ".GameLocation and a.TerminalNum = " + table + ".TerminalNum and a.SeqNumber = " + table + ".SeqNumber)";
}

// The older sequence's selections. W: the children of winless finished tickets sold (saleTypes)
// before the cut-off, winless meaning their ways' wins add up to 0.
Statement winlessChildren(const std::string &code, const std::string &head, const std::string &location,
                          const std::string &saleTypes, const std::string &cutOff, const std::string &extra = "")
{
    return {code,
            head + " where GameLocation = ? and SeqNumber in (select SeqNumber from keno_parent where GameLocation = ? "
                   "and status = 'F') and SeqNumber in (select SeqNumber from keno_child where GameLocation = ? "
                   "group by SeqNumber having sum(ValueOfTicket) = 0) and SeqNumber in (select SeqNumber from "
                   "keno_archived_trans where GameLocation = ? and Trans_Type in (" + saleTypes +
                   ") and trans_date_of_record < ?)" + extra,
            {location, location, location, location, cutOff}};
}

// S: the children of settled tickets whose sale was closed out at any time before now.
Statement settledChildren(const std::string &code, const std::string &head, const std::string &location,
                          const std::string &now, const std::string &extra = "")
{
    return {code,
            head + " where GameLocation = ? and SeqNumber in (select SeqNumber from keno_archived_trans "
                   "where Trans_Type in ('CT', 'RT') and GameLocation = ? and trans_date_of_record < ?) "
                   "and SeqNumber in (select SeqNumber from keno_parent where status in ('P', 'V', 'U'))" + extra,
            {location, location, now}};
}

// C: the location's keno_parent rows of the children staged in keno_child_archive_temp.
Statement parentsOfStagedChildren(const std::string &code, const std::string &head, const std::string &location,
                                  const std::string &extra = "")
{
    return {code,
            head + " where GameLocation = ? and SeqNumber in (select SeqNumber from keno_child_archive_temp "
                   "where GameLocation = ?)" + extra,
            {location, location}};
}

} // namespace

struct clsPurgewell::SingleStep {
    std::vector<Statement> statements;
    bool logs = true;
    bool startsAnew = false;
    bool logsFirst = false; // its line stands in the log even when running the statement raises
};

std::string clsPurgewell::V2_CleanTickets(const std::string &pstrGameLocation)
{
    return guarded<std::string>("V2_CleanTickets", [&]() -> std::string {
        GetCleanupConfig(pstrGameLocation);
        core::ADOUtility ado(core::Deliverable::Purgewell);
        // Once a day: run again, it would empty the staged tickets the archive script carries.
        const std::int32_t endedDay = m_lngTransLogNum - 1;
        if (auto done = detail::stepDone(ado, pstrGameLocation, endedDay, detail::kCleanTicketsStep))
            return *done;
        const std::vector<CleanStep> steps =
            cleanTicketSteps(pstrGameLocation, detail::daysBeforeNow(m_intDaysBeforeArchive));
        std::vector<long> affected(steps.size(), 0);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Statement &step = steps[i].statement;
            const std::string text = detail::describeStatement(step.sql, step.params);
            if (step.code == "-3") // the settled tickets' line stands before and after its run
                detail::writeFailureLogLine(m_strDebugPath, false, step.code, text);
            const bool failed = ado.ExecuteSQL(step.sql, step.params, nullptr, affected[i]);
            detail::writeFailureLogLine(m_strDebugPath, i == 0, step.code, text);
            if (failed)
                return step.code;
            if (steps[i].archivedBy && affected[i] != affected[*steps[i].archivedBy])
                return step.code;
        }
        detail::recordStepDone(ado, pstrGameLocation, endedDay, detail::kCleanTicketsStep, "0");
        return "0";
    });
}

// The single-step methods: each loads the configuration (so an unknown location raises), runs its
// statement and logs it; "-1" for any failed statement.
std::string clsPurgewell::runSingleStep(const char *method, const std::string &location, const StepBuilder &build)
{
    return guarded<std::string>(method, [&]() -> std::string {
        GetCleanupConfig(location);
        const StepInputs inputs{location, detail::daysBeforeNow(m_intDaysBeforeArchive), detail::stampNow().dateTime};
        const SingleStep step = build(inputs);
        core::ADOUtility ado(core::Deliverable::Purgewell);
        bool first = true;
        for (const Statement &statement : step.statements) {
            const std::string text = detail::describeStatement(statement.sql, statement.params);
            const bool startsAnew = first && step.startsAnew;
            first = false;
            if (step.logs && step.logsFirst)
                detail::writeFailureLogLine(m_strDebugPath, startsAnew, statement.code, text);
            const bool failed = ado.ExecuteSQL(statement.sql, statement.params);
            if (step.logs && !step.logsFirst)
                detail::writeFailureLogLine(m_strDebugPath, startsAnew, statement.code, text);
            if (failed)
                return "-1";
        }
        return "0";
    });
}

namespace {

const char *const kSoldOrReplayed = "'CT', 'RT'";

// One step of V2_CleanTickets under the code the single-step method logs it with.
Statement v2Step(const std::string &code, const clsPurgewell::StepInputs &in, std::size_t step,
                 const std::string &extra = "")
{
    Statement statement = cleanTicketSteps(in.location, in.cutOff)[step - 1].statement;
    statement.code = code;
    statement.sql += extra;
    return statement;
}

std::string childCopy(const char *target)
{
    return copyRows(target, "keno_child", kChildColumns, "");
}

std::string parentCopy(const char *target)
{
    return copyRows(target, "keno_parent", kParentColumns, "");
}

} // namespace

std::string clsPurgewell::DeleteKenoChildArchiveTemp(const std::string &pstrGameLocation)
{
    return runSingleStep("DeleteKenoChildArchiveTemp", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{{"", "delete from keno_child_archive_temp where GameLocation = ?", {in.location}}}, false};
    });
}

std::string clsPurgewell::InsertKenoChildArchive(const std::string &pstrGameLocation)
{
    return runSingleStep("InsertKenoChildArchive", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{
            {winlessChildren("-2", childCopy("keno_child_archive"), in.location, kSoldOrReplayed, in.cutOff)},
            true, true};
    });
}

std::string clsPurgewell::InsertKenoChildArchiveTemp(const std::string &pstrGameLocation)
{
    return runSingleStep("InsertKenoChildArchiveTemp", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{winlessChildren("-3", childCopy("keno_child_archive_temp"), in.location, "'CT'", in.cutOff)}};
    });
}

std::string clsPurgewell::InsertKenoChildArchive2(const std::string &pstrGameLocation)
{
    return runSingleStep("InsertKenoChildArchive2", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{settledChildren("-4", childCopy("keno_child_archive"), in.location, in.now)}};
    });
}

std::string clsPurgewell::InsertKenoArchiveChildTemp2(const std::string &pstrGameLocation)
{
    return runSingleStep("InsertKenoArchiveChildTemp2", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{settledChildren("-5", childCopy("keno_child_archive_temp"), in.location, in.now)}};
    });
}

std::string clsPurgewell::DeleteKenoChild(const std::string &pstrGameLocation)
{
    return runSingleStep("DeleteKenoChild", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{settledChildren("-6", "delete from keno_child", in.location, in.now,
                                           alreadyArchived("keno_child", "keno_child_archive"))}};
    });
}

std::string clsPurgewell::DeleteKenoChild2(const std::string &pstrGameLocation)
{
    return runSingleStep("DeleteKenoChild2", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{winlessChildren("-7", "delete from keno_child", in.location, kSoldOrReplayed, in.cutOff,
                                           alreadyArchived("keno_child", "keno_child_archive"))},
                          true, false, true};
    });
}

std::string clsPurgewell::DeleteKenoParentArchiveTemp(const std::string &pstrGameLocation)
{
    return runSingleStep("DeleteKenoParentArchiveTemp", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{{"-8", "delete from keno_parent_archive_temp where GameLocation = ?", {in.location}}}};
    });
}

std::string clsPurgewell::InsertKenoParentArchive(const std::string &pstrGameLocation)
{
    return runSingleStep("InsertKenoParentArchive", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{parentsOfStagedChildren("-9", parentCopy("keno_parent_archive"), in.location)}};
    });
}

std::string clsPurgewell::InsertKenoParentArchiveTemp(const std::string &pstrGameLocation)
{
    return runSingleStep("InsertKenoParentArchiveTemp", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{parentsOfStagedChildren("-10", parentCopy("keno_parent_archive_temp"), in.location)}};
    });
}

std::string clsPurgewell::DeleteKenoParent(const std::string &pstrGameLocation)
{
    return runSingleStep("DeleteKenoParent", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{parentsOfStagedChildren("-11", "delete from keno_parent", in.location,
                                                   alreadyArchived("keno_parent", "keno_parent_archive"))}};
    });
}

std::string clsPurgewell::V2_DeleteKenoParentArchiveTemp(const std::string &pstrGameLocation)
{
    return runSingleStep("V2_DeleteKenoParentArchiveTemp", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{{"-1", "delete from keno_parent_archive_temp where GameLocation = ?", {in.location}},
                           {"-1.5", "delete from keno_child_archive_temp where GameLocation = ?", {in.location}}},
                          true, true};
    });
}

std::string clsPurgewell::V2_InsertKenoParentArchiveTemp(const std::string &pstrGameLocation)
{
    return runSingleStep("V2_InsertKenoParentArchiveTemp", pstrGameLocation,
                         [](const StepInputs &in) { return SingleStep{{v2Step("-2", in, 5)}}; });
}

std::string clsPurgewell::V2_InsertKenoParentArchiveTemp2(const std::string &pstrGameLocation)
{
    return runSingleStep("V2_InsertKenoParentArchiveTemp2", pstrGameLocation,
                         [](const StepInputs &in) { return SingleStep{{v2Step("-2", in, 6)}}; });
}

std::string clsPurgewell::V2_InsertKenoParentArchive(const std::string &pstrGameLocation)
{
    return runSingleStep("V2_InsertKenoParentArchive", pstrGameLocation,
                         [](const StepInputs &in) { return SingleStep{{v2Step("-4", in, 7)}}; });
}

std::string clsPurgewell::V2_InsertKenoChildArchiveTemp(const std::string &pstrGameLocation)
{
    return runSingleStep("V2_InsertKenoChildArchiveTemp", pstrGameLocation,
                         [](const StepInputs &in) { return SingleStep{{v2Step("-5", in, 8)}}; });
}

std::string clsPurgewell::V2_InsertKenoChildArchive(const std::string &pstrGameLocation)
{
    return runSingleStep("V2_InsertKenoChildArchive", pstrGameLocation,
                         [](const StepInputs &in) { return SingleStep{{v2Step("-6", in, 9)}}; });
}

std::string clsPurgewell::V2_DeleteKenoParent(const std::string &pstrGameLocation)
{
    return runSingleStep("V2_DeleteKenoParent", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{v2Step("-7", in, 14, alreadyArchived("keno_parent", "keno_parent_archive"))}};
    });
}

std::string clsPurgewell::V2_DeleteKenoChild(const std::string &pstrGameLocation)
{
    return runSingleStep("V2_DeleteKenoChild", pstrGameLocation, [](const StepInputs &in) {
        return SingleStep{{v2Step("-8", in, 15, alreadyArchived("keno_child", "keno_child_archive"))}};
    });
}

} // namespace purgewell
