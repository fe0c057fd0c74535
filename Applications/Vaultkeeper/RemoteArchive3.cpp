#include "ArchiveStep.h"

#include <algorithm>
#include <array>
#include <map>

namespace vaultkeeper {

namespace {

// How a staging table reaches its target.
enum class Load {
    ReplaceDay,     // the target loses the site's rows of the archived day, then takes the staged day
    ReplaceSite,    // the target loses all of the site's rows, then takes the staged ones
    ReplaceGames,   // the target loses the rows of the staged games, then takes them: a site may send
                    // the draws that are new since its last day, and the history already here stays
    ReplaceTickets, // the target loses the rows of the staged tickets, then takes them: a load run
                    // again adds nothing twice
};

struct Loading {
    Load load;
    const char *target;
    const char *staging;
    const char *deleteNote; // stored in keno_archive_failures when the delete is refused
    const char *deleteProgress;
    const char *insertNote;
    const char *insertProgress;
};

// In the order the archive's administrators know from the failure notes; two notes name other
// tables than their statements, as they always have.
constexpr Loading kLoadings[] = {
    {Load::ReplaceDay, "keno_archived_trans", "keno_archived_trans_temp", "Delete keno_archived_trans_temp Failed",
     "Deleted keno_archived_trans", "Insert into keno_archived_trans Failed", "inserted into keno_archived_trans"},
    {Load::ReplaceSite, "keno_ball_draw", "keno_ball_draw_temp", "Delete keno_ball_draw Failed",
     "deleted keno_ball_draw", "Insert into keno_ball_draw Failed", "inserted keno_ball_draw"},
    {Load::ReplaceGames, "keno_ball_draw_hist", "keno_ball_draw_hist_temp", "Delete keno_ball_draw_hist Failed",
     "deleted keno_ball_draw_hist", "Insert into keno_ball_draw_hist Failed", "inserted keno_ball_draw_hist"},
    {Load::ReplaceTickets, "keno_child_archive", "keno_child_archive_temp", "Insert into keno_child Failed", nullptr,
     "Insert into keno_child Failed", "inserted into keno_child_archive"},
    {Load::ReplaceTickets, "keno_parent_archive", "keno_parent_archive_temp",
     "Insert into keno_parent_archive Failed", nullptr, "Insert into keno_parent_archive Failed",
     "inserted into keno_parent_archive"},
    {Load::ReplaceTickets, "keno_original_group_archive", "keno_original_group_temp",
     "Insert into keno_original_group_archive Failed", nullptr, "Insert into keno_original_group_archive Failed",
     "inserted into keno_original_group_archive"},
    {Load::ReplaceTickets, "keno_ways_played_archive", "keno_ways_played_temp",
     "Insert into keno_ways_played_archive Failed", nullptr, "Insert into keno_ways_played_archive Failed",
     "inserted into keno_ways_played_archive"},
};

// The tables counted after the load, in the order they are counted, with their rem_ columns.
constexpr std::array kArchiveCountedTables = {
    "keno_archived_trans", "keno_child", "keno_child_archive", "keno_parent", "keno_parent_archive",
    "keno_original_group_archive", "keno_ways_played_archive", "keno_ways_played", "keno_original_group",
    "keno_ball_draw", "keno_ball_draw_hist"};

// Runs one loading; the note of a refused statement, or nothing.
std::optional<std::string> load(core::ADOUtility &ado, ArchiveStep &step, const Loading &loading,
                                const std::string &location, const std::string &archivedDay)
{
    const std::string target = loading.target;
    const std::string staging = loading.staging;
    const bool byDay = loading.load == Load::ReplaceDay;
    const std::string filter = byDay ? " WHERE GameLocation = ? AND trans_date_of_record = ?" : " WHERE GameLocation = ?";
    const platform::VariantList values = byDay ? platform::VariantList{location, archivedDay}
                                               : platform::VariantList{location};

    std::string deletion = "DELETE FROM " + target + filter;
    if (loading.load == Load::ReplaceTickets)
        deletion += " AND (TerminalNum, SeqNumber) IN (SELECT TerminalNum, SeqNumber FROM " + staging
                    + " WHERE GameLocation = ?)";
    if (loading.load == Load::ReplaceGames)
        deletion += " AND absGameNumber IN (SELECT absGameNumber FROM " + staging + " WHERE GameLocation = ?)";
    platform::VariantList deletionValues = values;
    if (loading.load == Load::ReplaceTickets || loading.load == Load::ReplaceGames)
        deletionValues.push_back(location);
    if (ado.ExecuteSQL(deletion, deletionValues))
        return withCause(loading.deleteNote, ado);
    if (loading.deleteProgress)
        step.progress(loading.deleteProgress);

    std::vector<std::string> columns;
    try {
        columns = columnsOf(ado, target);
    } catch (const platform::ComError &error) {
        // no such table: the copy is refused like its statement
        return std::string(loading.insertNote) + ": " + error.description();
    }
    const std::string names = joined(columns);
    if (ado.ExecuteSQL("INSERT INTO " + target + " (" + names + ") SELECT " + names + " FROM " + staging + filter,
                       values))
        return withCause(loading.insertNote, ado);
    step.progress(loading.insertProgress);
    return std::nullopt;
}

// The day rem3 loads: the newest confirmed day awaiting its load that the staging tables hold.
// Staged rows of any other day (an earlier zip file's, left by a road that stopped) are not loaded.
std::string dayToLoad(core::ADOUtility &site, const std::string &location, const std::vector<std::string> &confirmed)
{
    const platform::Recordset staged = site.OpenClientRecordSet(
        "SELECT DISTINCT trans_date_of_record FROM keno_archived_trans_temp WHERE GameLocation = ?"
        " AND trans_date_of_record IS NOT NULL ORDER BY trans_date_of_record DESC",
        {location});
    std::string stagedDays;
    for (const auto &row : staged.rows()) {
        const std::string day = textOf(row[0]);
        if (std::find(confirmed.begin(), confirmed.end(), day) != confirmed.end())
            return day;
        stagedDays += (stagedDays.empty() ? "" : ", ") + day;
    }
    if (stagedDays.empty())
        return {};
    std::string confirmedDays;
    for (const std::string &day : confirmed)
        confirmedDays += (confirmedDays.empty() ? "" : ", ") + day;
    throw StepError(kCannotPerform, "Can't perform requested operation: the staged rows of location " + location +
                                        " are of " + stagedDays + ", not of its confirmed day " + confirmedDays);
}

// What the site's step announced of the day: its whole-location counts by table, and the day's own
// log rows (none from a site step that did not count them).
struct Announced {
    std::map<std::string, std::int64_t> counts;
    std::optional<std::int64_t> dayRows;
    // The rows of the tickets the site's day end archived that day, by archive table (none from a
    // site that did not record which tickets each day end archived).
    std::map<std::string, std::int64_t> dayTickets;
    // Another day of the location stands between this one and the whole-location counts: one
    // announced later (its rows in the site's counts), or an earlier one not loaded (its rows not
    // in the archive's). The whole-location counts then cannot match, and the day is compared by
    // its own rows; the next day loaded with none between compares them again.
    bool otherDaysBetween = false;
};

Announced announced(const std::string &location, const std::string &day)
{
    core::ADOUtility ado(core::Deliverable::Vaultkeeper);
    ado.DSN(kLogDataSource);
    ensureLogColumns(ado);
    std::string columns;
    for (const char *table : kArchiveCountedTables)
        columns += std::string(columns.empty() ? "" : ", ") + "max(loc_" + table + ")";
    std::string dayTicketColumns;
    for (const DayTicketTable &table : kDayTicketTables)
        dayTicketColumns += std::string(", max(loc_day_") + table.archive + ")";
    const platform::Recordset row = ado.OpenClientRecordSet(
        "SELECT " + columns + ", max(loc_day_keno_archived_trans)" + dayTicketColumns + " FROM keno_archive_logging"
        " WHERE gamelocation = ? AND trans_date_of_record = ?",
        {location, day});
    Announced result;
    const auto valueAt = [&row](std::size_t i) {
        const platform::Variant &value = row.rows().at(0).at(i);
        return value.isNull() ? std::nullopt : std::optional(value);
    };
    for (std::size_t i = 0; i < kArchiveCountedTables.size(); ++i)
        result.counts[kArchiveCountedTables[i]] = wholeNumber(valueAt(i));
    if (const auto dayRows = valueAt(kArchiveCountedTables.size()))
        result.dayRows = wholeNumber(dayRows);
    for (std::size_t i = 0; i < std::size(kDayTicketTables); ++i)
        if (const auto rows = valueAt(kArchiveCountedTables.size() + 1 + i))
            result.dayTickets[kDayTicketTables[i].archive] = wholeNumber(rows);
    result.otherDaysBetween =
        wholeNumber(oneValue(ado,
                             "SELECT count(*) FROM keno_archive_logging WHERE gamelocation = ?"
                             " AND trans_date_of_record IS NOT NULL AND trans_date_of_record <> ?"
                             " AND (trans_date_of_record > ? OR t_finish_time IS NULL)",
                             {location, day, day})) > 0;
    return result;
}

} // namespace

// The archive server loads the site's confirmed day from the staging tables into its archive
// tables and counts what the site's tables hold, all in one transaction: counts that differ from
// those the site announced for the day roll the load back (the day's own log rows always, the
// whole location's where no other day stands between, see Announced). Then it records the counts
// in the day's row of keno_archive_logging, which marks the day loaded, and starts bat/move.bat.
StepEnd remote_archive3(const std::string &transferFolder, const std::string &gameLocation)
{
    ArchiveStep step("remote_archive3", serverErrorFile());
    return step.run([&] {
        const std::filesystem::path folder = openTransferFolder(transferFolder);
        const std::string location = checkedLocation(gameLocation);
        const std::filesystem::path script = checkedScript(folder, "move.bat");
        const std::vector<std::string> confirmed = confirmedDaysAwaitingLoad(location);

        core::ADOUtility ado(core::Deliverable::Vaultkeeper);
        ado.DSN(siteArchiveDataSource(location));
        const std::string archivedDay = dayToLoad(ado, location, confirmed);
        if (archivedDay.empty()) {
            step.failureRow(location, "Get trans_date_of_record Failed");
            return;
        }
        step.progress("Found max(trans_date_of_Record) in keno_archived_trans_temp");
        const Announced site = announced(location, archivedDay);
        // A day is compared by its own rows where other days stand between it and the site's
        // whole-location counts, so that a day lost on the way and sent again loads whatever was
        // announced since; a site step that did not count the day's rows is compared whole.
        const bool byDay = site.dayRows && site.otherDaysBetween;

        std::string assignments;
        platform::VariantList values;
        std::string differences;
        const auto refused = inOneTransaction(siteArchiveDataSource(location),
                                              [&](core::ADOUtility &archive) -> std::optional<std::string> {
            for (const Loading &loading : kLoadings)
                if (auto note = load(archive, step, loading, location, archivedDay))
                    return note;
            for (const char *table : kArchiveCountedTables) {
                const auto [count, countValues] = countOfTable(table, location, archivedDay);
                const std::int64_t counted = wholeNumber(oneValue(archive, count, countValues));
                values.emplace_back(counted);
                assignments += std::string(assignments.empty() ? "" : ", ") + "rem_" + table + " = ?";
                if (!byDay && counted != site.counts.at(table))
                    differences += std::string(differences.empty() ? "" : ", ") + table + " " +
                                   std::to_string(counted) + " (the site " + std::to_string(site.counts.at(table)) +
                                   ")";
                step.progress(std::string("Got count from ") + table);
            }
            if (site.dayRows) {
                const std::int64_t dayRows = wholeNumber(oneValue(
                    archive, "SELECT count(*) FROM keno_archived_trans WHERE GameLocation = ? AND trans_date_of_record = ?",
                    {location, archivedDay}));
                if (dayRows != *site.dayRows)
                    differences += std::string(differences.empty() ? "" : ", ") + "keno_archived_trans of the day " +
                                   std::to_string(dayRows) + " (the site " + std::to_string(*site.dayRows) + ")";
            }
            // The day's tickets are what its zip carried in the staging tables, whatever stands between.
            for (const DayTicketTable &table : kDayTicketTables) {
                const auto announcedRows = site.dayTickets.find(table.archive);
                if (announcedRows == site.dayTickets.end())
                    continue;
                const std::int64_t staged = wholeNumber(oneValue(
                    archive, std::string("SELECT count(*) FROM ") + table.staging + " WHERE GameLocation = ?",
                    {location}));
                if (staged != announcedRows->second)
                    differences += std::string(differences.empty() ? "" : ", ") + table.archive + " of the day " +
                                   std::to_string(staged) + " (the site " + std::to_string(announcedRows->second) +
                                   ")";
            }
            if (!differences.empty())
                return "Counts of " + archivedDay + " differ from the site's: " + differences;
            return std::nullopt;
        });
        if (refused) {
            step.failureRow(location, *refused);
            if (!differences.empty())
                step.errorLine(kCannotPerform, "Can't perform requested operation: the load of " + location + " " +
                                                   archivedDay + " was rolled back; its counts differ from the "
                                                   "site's: " + differences);
            return;
        }

        // The load has committed, so move.bat starts even when its log row cannot be completed;
        // the error line tells the administrator, and a run again completes it.
        ado.DSN(kLogDataSource);
        values.insert(values.end(), {step.runTime(), location, archivedDay});
        long changed = 0;
        if (ado.ExecuteSQL("UPDATE keno_archive_logging SET " + assignments
                               + ", t_finish_time = ? WHERE gamelocation = ? AND trans_date_of_record = ?",
                           values, nullptr, changed))
            step.errorLine(ado);
        else if (changed == 0)
            step.errorLine(kNoCurrentRecord, "No keno_archive_logging row of location " + location + " for "
                                                 + archivedDay + " to complete.");
        step.progress("updated keno_archive_logging");
        startScript(script, {folder.string(), location});
    });
}

} // namespace vaultkeeper
