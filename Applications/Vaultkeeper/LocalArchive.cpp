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
        // The archive keeps every day the site sent, while the site's day end removes what the
        // archive holds past the site's kept days: the site counts what it ever held.
        const bool removedRecorded = removedRowsRecorded(ado);
        for (const char *table : kSiteCountedTables) {
            std::int64_t rows = wholeNumber(oneValue(
                ado, std::string("SELECT count(*) FROM ") + table + " WHERE GameLocation = ?", {location}));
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

} // namespace vaultkeeper
