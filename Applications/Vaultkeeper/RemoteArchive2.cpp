#include "ArchiveStep.h"

namespace vaultkeeper {

namespace {

struct Clearing {
    const char *table;
    const char *note;     // stored in keno_archive_failures when the delete is refused
    const char *progress;
};

// The site's rows leave these tables of its archive database, in this order. Two notes name
// staging tables although their statements empty the working ones; the notes stay as the
// archive's administrators know them.
constexpr Clearing kClearings[] = {
    {"keno_archived_trans_temp", "Delete keno_archived_trans_temp Failed", "Deleted keno_archived_trans_temp"},
    {"keno_child", "Delete keno_child_temp Failed", "Deleted keno_child"},
    {"keno_child_archive_temp", "Delete keno_child_archive_temp Failed", "Deleted keno_child_archive_temp"},
    {"keno_parent", "Delete keno_parent_temp Failed", "Deleted keno_parent"},
    {"keno_parent_archive_temp", "Delete keno_parent_archive_temp Failed", "Deleted keno_parent_archive_temp"},
    {"keno_original_group", "Delete keno_original_group Failed", "Deleted keno_original_group"},
    {"keno_original_group_temp", "Delete keno_original_group_temp Failed", "Deleted keno_original_group_temp"},
    {"keno_ways_played", "Delete keno_ways_played Failed", "Deleted keno_ways_played"},
    {"keno_ways_played_temp", "Delete keno_ways_played_temp Failed", "Deleted keno_ways_played_temp"},
    {"keno_ball_draw_temp", "Delete keno_ball_draw_temp Failed", "Deleted keno_ball_draw_temp"},
    {"keno_ball_draw_hist_temp", "Delete keno_ball_draw_hist_temp Failed", "Deleted keno_ball_draw_hist_temp"},
    {"keno_writer", "Delete keno_writer Failed", "Deleted keno_writer"},
    {"keno_pay_table", "Delete keno_pay_table Failed", "Deleted keno_pay_table"},
    {"keno_wager_type", "Delete keno_wager_type Failed", "Deleted keno_wager_type"},
};

} // namespace

// The archive server empties the site's working and staging tables, all in one transaction, then
// starts bat/archive<location>.bat, which is to fill the staging tables for the load. Only for a
// location with a confirmed day to load: otherwise the staging would be filled from an old zip file.
StepEnd remote_archive2(const std::string &transferFolder, const std::string &gameLocation)
{
    ArchiveStep step("remote_archive2", serverErrorFile());
    return step.run([&] {
        const std::filesystem::path folder = openTransferFolder(transferFolder);
        const std::string location = checkedLocation(gameLocation);
        const std::filesystem::path script = checkedScript(folder, "archive" + location + ".bat");
        confirmedDaysAwaitingLoad(location);
        step.progress("Found a confirmed day of location " + location);

        const auto refused = inOneTransaction(siteArchiveDataSource(location),
                                              [&](core::ADOUtility &ado) -> std::optional<std::string> {
            for (const Clearing &clearing : kClearings) {
                if (ado.ExecuteSQL(std::string("DELETE FROM ") + clearing.table + " WHERE GameLocation = ?",
                                   {location}))
                    return withCause(clearing.note, ado);
                step.progress(clearing.progress);
            }
            return std::nullopt;
        });
        if (refused) {
            step.failureRow(location, *refused);
            return;
        }
        startScript(script, {folder.string()});
    });
}

} // namespace vaultkeeper
