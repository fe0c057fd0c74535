#include "ArchiveStep.h"

#include <array>

namespace vaultkeeper {

namespace {

// The tables the site counts, in the order it counts them; each has loc_ and rem_ columns of its
// name in keno_archive_logging.
constexpr std::array kSiteCountedTables = {
    "keno_archived_trans", "keno_child", "keno_child_archive", "keno_parent", "keno_parent_archive",
    "keno_original_group", "keno_original_group_archive", "keno_ways_played", "keno_ways_played_archive",
    "keno_ball_draw", "keno_ball_draw_hist"};

// The size of <location>.zip (the name exactly, case included) in the folder; 0 when there is none.
std::int64_t zipSize(const std::filesystem::path &folder, const std::string &gameLocation)
{
    for (const auto &file : folderFiles(folder))
        if (file.path().filename() == gameLocation + ".zip")
            return static_cast<std::int64_t>(file.file_size());
    return 0;
}

// Whether the site's database records archived rows its day end removed (a site made before the
// day end removed any may not have the table).
bool removedRowsRecorded(core::ADOUtility &ado)
{
    return wholeNumber(oneValue(
               ado,
               ado.dialect() == core::Dialect::PostgreSQL
                   ? "SELECT count(*) FROM pg_class WHERE oid = to_regclass('keno_archive_removed')"
                   : "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = 'keno_archive_removed'",
               {})) > 0;
}

// How many tickets the day end recorded as archived on the day; 0 on a site database made before
// it recorded them, or for a day it archived none on.
std::int64_t keptTickets(core::ADOUtility &ado, const std::string &location, const std::string &day)
{
    if (wholeNumber(oneValue(
            ado,
            ado.dialect() == core::Dialect::PostgreSQL
                ? "SELECT count(*) FROM pg_class WHERE oid = to_regclass('keno_archive_day_ticket')"
                : "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = 'keno_archive_day_ticket'",
            {})) == 0)
        return 0;
    return wholeNumber(oneValue(
        ado, "SELECT count(*) FROM keno_archive_day_ticket WHERE GameLocation = ? AND trans_date_of_record = ?",
        {location, day}));
}

// The rows of table (a ticket table, aliased t) whose ticket the day end archived on the day.
std::string ofTheDay(const std::string &table)
{
    return std::string(" FROM ") + table + " t WHERE t.GameLocation = ? AND EXISTS (SELECT 1 FROM "
           "keno_archive_day_ticket k WHERE k.GameLocation = t.GameLocation AND k.trans_date_of_record = ? AND "
           "k.TerminalNum = t.TerminalNum AND k.SeqNumber = t.SeqNumber)";
}

std::string stageAgainText(const std::string &location, const std::string &day)
{
    return "put the day's tickets back in the staging tables (Vaultkeeper stage " + location + " " + day +
           "), make the day's zip file again with the site's archive script and run this step again";
}

std::string repeated(const std::string &text, std::size_t times)
{
    std::string result;
    for (std::size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

} // namespace

// The site announces an archived day: the size and digest of its zip file, how many log rows the
// day itself holds, and how many rows of its location each table holds, with those its day end
// removed once the archive held them, in the day's one row of keno_archive_logging. A run again
// for a day sends it again: the same row takes the new figures and awaits the zip file's arrival
// anew, whatever became of the day before, so a day the road refused can be sent once more.
StepEnd local_archive(const std::string &transferFolder, const std::string &gameLocation,
                      const std::string &transDateOfRecord)
{
    ArchiveStep step("local_archive", siteErrorFile());
    return step.run([&] {
        const std::string location = checkedLocation(gameLocation);
        const std::string recordDate = checkedRecordDate(transDateOfRecord);
        const std::filesystem::path folder = openTransferFolder(transferFolder);
        const std::int64_t size = zipSize(folder, location);
        if (size == 0)
            throw StepError(kFileNotFound, "File not found: zip file " + (folder / (location + ".zip")).string());

        // The archive server proves the zip that arrives by its content, not only by its size.
        const std::string digest = contentDigest(folder / (location + ".zip"));

        core::ADOUtility ado(core::Deliverable::Vaultkeeper);
        ado.DSN(kSiteDataSource);
        // The day's own log rows, which the archive server compares with what it loads of the day
        // whatever days were announced since.
        const std::int64_t dayRows = wholeNumber(oneValue(
            ado, "SELECT count(*) FROM keno_archived_trans WHERE GameLocation = ? AND trans_date_of_record = ?",
            {location, recordDate}));
        std::string assignments = "rem_zip_size = NULL, notes = NULL, t_finish_time = NULL, "
                                  "loc_zip_size = ?, t_start_time = ?, loc_zip_digest = ?, "
                                  "loc_day_keno_archived_trans = ?";
        std::string columns = "loc_zip_size, t_start_time, loc_zip_digest, loc_day_keno_archived_trans";
        platform::VariantList values{size, step.runTime(), digest, dayRows};
        // The zip was made from the staging tables moments ago: they must hold the tickets the
        // day end archived that day, not those of a later day end, which refilled them.
        if (const std::int64_t kept = keptTickets(ado, location, recordDate); kept > 0) {
            const std::int64_t staged = wholeNumber(oneValue(
                ado, "SELECT count(*) FROM keno_parent_archive_temp WHERE GameLocation = ?", {location}));
            const std::int64_t stagedOfTheDay =
                wholeNumber(oneValue(ado, "SELECT count(*)" + ofTheDay("keno_parent_archive_temp"),
                                     {location, recordDate}));
            if (staged != kept || stagedOfTheDay != kept)
                throw StepError(kCannotPerform,
                                "Can't perform requested operation: the staging tables of location " + location +
                                    " hold " + std::to_string(staged) + " tickets, " + std::to_string(stagedOfTheDay) +
                                    " of them of the " + std::to_string(kept) + " its day end archived on " +
                                    recordDate + ": " + stageAgainText(location, recordDate));
            for (const DayTicketTable &table : kDayTicketTables) {
                values.emplace_back(wholeNumber(oneValue(
                    ado, std::string("SELECT count(*) FROM ") + table.staging + " WHERE GameLocation = ?",
                    {location})));
                assignments += std::string(", loc_day_") + table.archive + " = ?";
                columns += std::string(", loc_day_") + table.archive;
            }
        }
        // The archive keeps every day the site sent, while the site's day end removes what the
        // archive holds past the site's kept days: the site counts what it ever held.
        const bool removedRecorded = removedRowsRecorded(ado);
        for (const char *table : kSiteCountedTables) {
            const auto [count, countValues] = countOfTable(table, location, recordDate);
            std::int64_t rows = wholeNumber(oneValue(ado, count, countValues));
            if (removedRecorded)
                rows += wholeNumber(oneValue(ado,
                                             "SELECT sum(RowsRemoved) FROM keno_archive_removed"
                                             " WHERE GameLocation = ? AND TableName = ?",
                                             {location, std::string(table)}));
            values.emplace_back(rows);
            assignments += std::string(", loc_") + table + " = ?";
            columns += std::string(", loc_") + table;
            step.progress(std::string("Got count from ") + table);
        }

        ado.DSN(kLogDataSource);
        ensureLogColumns(ado);
        long changed = 0;
        platform::VariantList updateValues = values;
        updateValues.insert(updateValues.end(), {location, recordDate});
        bool refused = ado.ExecuteSQL("UPDATE keno_archive_logging SET " + assignments
                                          + " WHERE gamelocation = ? AND trans_date_of_record = ?",
                                      updateValues, nullptr, changed);
        if (!refused && changed == 0) {
            platform::VariantList insertValues{recordDate, location};
            insertValues.insert(insertValues.end(), values.begin(), values.end());
            refused = ado.ExecuteSQL("INSERT INTO keno_archive_logging (trans_date_of_record, gamelocation, "
                                         + columns + ") VALUES (?, ?" + repeated(", ?", values.size()) + ")",
                                     insertValues);
        }
        if (refused)
            step.errorLine(ado);
        else
            step.progress("Insert into keno_archive_logging on remote server");
    });
}

// The site puts the tickets its day end archived on a day back into the staging tables, from the
// archive tables it still holds them in, so that the site's archive script makes that day's zip
// file again with the day's own tickets, whatever day ends came since. All or nothing: a day whose
// tickets the site no longer holds whole (removed past its kept days) is refused.
StepEnd stage_day(const std::string &gameLocation, const std::string &transDateOfRecord)
{
    ArchiveStep step("stage_day", siteErrorFile());
    return step.run([&] {
        const std::string location = checkedLocation(gameLocation);
        const std::string recordDate = checkedRecordDate(transDateOfRecord);
        core::ADOUtility ado(core::Deliverable::Vaultkeeper);
        ado.DSN(kSiteDataSource);
        const std::int64_t kept = keptTickets(ado, location, recordDate);
        if (kept == 0)
            throw StepError(kCannotPerform, "Can't perform requested operation: the site holds no record of tickets "
                                            "its day end archived on " + recordDate + " for location " + location +
                                            " (a day end before the site kept them, or one that archived none)");
        std::int64_t staged = 0;
        const auto refused = inOneTransaction(kSiteDataSource, [&](core::ADOUtility &site) -> std::optional<std::string> {
            for (const DayTicketTable &table : kDayTicketTables) {
                if (site.ExecuteSQL(std::string("DELETE FROM ") + table.staging + " WHERE GameLocation = ?",
                                    {location}))
                    return withCause(std::string("Delete ") + table.staging + " Failed", site);
                const std::string names = joined(columnsOf(site, table.staging));
                if (site.ExecuteSQL(std::string("INSERT INTO ") + table.staging + " (" + names + ") SELECT " +
                                        joined(columnsOf(site, table.staging), "t.") + ofTheDay(table.archive),
                                    {location, recordDate}))
                    return withCause(std::string("Insert into ") + table.staging + " Failed", site);
                step.progress(std::string("inserted into ") + table.staging);
            }
            staged = wholeNumber(oneValue(
                site, "SELECT count(*) FROM keno_parent_archive_temp WHERE GameLocation = ?", {location}));
            if (staged != kept)
                return "the site holds " + std::to_string(staged) + " of the " + std::to_string(kept) +
                       " tickets its day end archived on " + recordDate + " (removed past its kept days)";
            return std::nullopt;
        });
        if (refused)
            throw StepError(kCannotPerform, "Can't perform requested operation: the staging of location " + location +
                                                " for " + recordDate + " was rolled back: " + *refused);
    });
}

} // namespace vaultkeeper
