#include "ArchiveStep.h"

#include <fstream>
#include <spool/SiteFile.h>

namespace vaultkeeper {

namespace {

// The zip file that arrived: the first regular file in name order whose name holds ".zip" after
// its first character.
std::optional<std::filesystem::directory_entry> arrivedZip(const std::filesystem::path &folder)
{
    for (const auto &file : folderFiles(folder)) {
        const auto at = file.path().filename().string().find(".zip");
        if (at != std::string::npos && at > 0)
            return file;
    }
    return std::nullopt;
}

// The game location a zip file is named after: its trimmed name up to ".zip", so "MAIN.zip" is
// MAIN and "BE.zip.old" is BE, whatever the location's length.
std::string locationOfZip(const std::filesystem::path &file)
{
    std::string name = file.filename().string();
    name.erase(0, name.find_first_not_of(' '));
    return name.substr(0, name.find(".zip"));
}

} // namespace

// The archive server checks an arrived zip file against the size its site announced for its newest
// day: a match confirms the day's rows and starts bat/unzip.bat; a difference is noted on them.
StepEnd remote_archive(const std::string &transferFolder)
{
    ArchiveStep step("remote_archive", serverErrorFile());
    // Each run starts a fresh error file; rem2 and rem3 add theirs behind its line.
    platform::prepareSiteFile(step.errorFile().string());
    std::ofstream(step.errorFile(), std::ios::binary | std::ios::trunc);

    return step.run([&] {
        const std::filesystem::path folder = openTransferFolder(transferFolder);
        const auto zip = arrivedZip(folder);
        if (!zip)
            return;
        const std::string location = checkedLocation(locationOfZip(zip->path()));
        const auto size = static_cast<std::int64_t>(zip->file_size());
        step.progress("Matched file size");

        core::ADOUtility ado(core::Deliverable::Vaultkeeper);
        ado.DSN(kLogDataSource);
        bool transDateProblem = false;
        bool zipSizeProblem = false;
        std::string newestDay;
        const platform::Recordset newest = ado.OpenClientRecordSet(
            "SELECT max(trans_date_of_record) FROM keno_archive_logging WHERE gamelocation = ?", {location});
        if (newest.RecordCount() == 1) {
            if (newest.rows()[0][0].isNull())
                throw StepError(kInvalidUseOfNull, "Invalid use of Null");
            newestDay = textOf(newest.rows()[0][0]);
            step.progress("Found max trans_date_of_record in keno_archive_logging");

            const platform::Recordset greatest = ado.OpenClientRecordSet(
                "SELECT max(loc_keno_archived_trans) FROM keno_archive_logging"
                " WHERE gamelocation = ? AND trans_date_of_record = ?",
                {location, newestDay});
            if (greatest.RecordCount() == 0 || greatest.rows()[0][0].isNull())
                throw StepError(kInvalidUseOfNull, "Invalid use of Null");
            const std::int64_t greatestCount = wholeNumber(greatest.rows()[0][0]);
            step.progress("found max(loc_keno_archived_trans) in keno_archive_logging");

            const std::int64_t recordedSize = wholeNumber(oneValue(
                ado,
                "SELECT loc_zip_size FROM keno_archive_logging WHERE gamelocation = ? AND trans_date_of_record = ?"
                " AND rem_zip_size IS NULL AND loc_keno_archived_trans = ?",
                {location, newestDay, greatestCount}));
            step.progress("found loc_zip_size");

            if (size != recordedSize) {
                zipSizeProblem = true;
            } else {
                const std::filesystem::path script = checkedScript(folder, "unzip.bat");
                if (ado.ExecuteSQL("UPDATE keno_archive_logging SET rem_zip_size = ?"
                                   " WHERE gamelocation = ? AND trans_date_of_record = ?",
                                   {size, location, newestDay})) {
                    step.failureRow(location, "Update keno_archive_logging for rem_zip_size Failed");
                    return;
                }
                step.progress("Updated keno_archive_logging");
                startScript(script, {folder.string(), location});
                step.progress("Shelled out unzip.bat");
            }
        } else {
            transDateProblem = true;
        }

        if (transDateProblem
            && ado.ExecuteSQL("UPDATE keno_archive_logging SET notes = 'Trans Date problem' WHERE gamelocation = ?",
                              {location}))
            step.errorLine(ado);
        if (zipSizeProblem
            && ado.ExecuteSQL("UPDATE keno_archive_logging SET notes = 'Zip File size problems'"
                              " WHERE gamelocation = ? AND trans_date_of_record = ?",
                              {location, newestDay}))
            step.errorLine(ado);
    });
}

} // namespace vaultkeeper
