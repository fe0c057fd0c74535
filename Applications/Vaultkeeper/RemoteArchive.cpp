#include "ArchiveStep.h"

#include <fstream>
#include <spool/SiteFile.h>

namespace vaultkeeper {

namespace {

// The zip files that arrived: the regular files in name order whose name holds ".zip" after its
// first character.
std::vector<std::filesystem::directory_entry> arrivedZips(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::directory_entry> zips;
    for (const auto &file : folderFiles(folder)) {
        const auto at = file.path().filename().string().find(".zip");
        if (at != std::string::npos && at > 0)
            zips.push_back(file);
    }
    return zips;
}

// The game location a zip file is named after: its trimmed name up to ".zip", so "MAIN.zip" is
// MAIN and "BE.zip.old" is BE, whatever the location's length.
std::string locationOfZip(const std::filesystem::path &file)
{
    std::string name = file.filename().string();
    name.erase(0, name.find_first_not_of(' '));
    return name.substr(0, name.find(".zip"));
}

// A day of a location that the site announced and whose zip file has not been confirmed.
struct AwaitedDay {
    std::string day;
    std::int64_t size = 0;
    std::string digest; // empty where the site announced none
};

std::vector<AwaitedDay> awaitedDays(core::ADOUtility &ado, const std::string &location)
{
    std::vector<AwaitedDay> days;
    const platform::Recordset rows = ado.OpenClientRecordSet(
        "SELECT DISTINCT trans_date_of_record, loc_zip_size, loc_zip_digest FROM keno_archive_logging"
        " WHERE gamelocation = ? AND rem_zip_size IS NULL AND trans_date_of_record IS NOT NULL"
        " ORDER BY trans_date_of_record",
        {location});
    for (const auto &row : rows.rows())
        days.push_back({textOf(row[0]), wholeNumber(row[1].isNull() ? std::nullopt : std::optional(row[1])),
                        row[2].isNull() ? std::string() : textOf(row[2])});
    return days;
}

std::string describedDays(const std::vector<AwaitedDay> &days)
{
    std::string text;
    for (const AwaitedDay &awaited : days)
        text += (text.empty() ? "" : ", ") + std::to_string(awaited.size) + " bytes for " + awaited.day;
    return text;
}

// One zip file against the days its location announced and still awaits: the one day whose
// announced size and content digest it has is confirmed and unpacked. A day already confirmed is
// never compared again, so a zip left behind or sent twice changes nothing.
void checkArrival(ArchiveStep &step, const std::filesystem::path &folder, const std::filesystem::path &zip)
{
    const std::string name = zip.string();
    std::string location;
    try {
        location = checkedLocation(locationOfZip(zip));
    } catch (const StepError &error) {
        throw StepError(error.number(), std::string(error.what()) + " of zip file " + name);
    }
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(zip));
    // What the error line of a refusal tells of how far the check came.
    step.progress("Read file size");

    core::ADOUtility ado(core::Deliverable::Vaultkeeper);
    ado.DSN(kLogDataSource);
    ensureLogColumns(ado);
    const std::vector<AwaitedDay> awaited = awaitedDays(ado, location);
    if (awaited.empty())
        throw StepError(kCannotPerform, "Can't perform requested operation: zip file " + name + " (" +
                                            std::to_string(size) + " bytes) arrived, but no day of location " +
                                            location + " awaits arrival; to load a day again, " +
                                            sendAgainText(location, ""));

    std::vector<AwaitedDay> ofSize;
    for (const AwaitedDay &day : awaited)
        if (day.size == size)
            ofSize.push_back(day);
    std::vector<AwaitedDay> matching;
    if (!ofSize.empty()) {
        step.progress("Matched file size");
        const std::string digest = contentDigest(zip);
        for (const AwaitedDay &day : ofSize)
            if (day.digest.empty() || day.digest == digest)
                matching.push_back(day);
    }
    if (matching.size() != 1) {
        // The size of an announced day with other content: the zip was damaged on its way, or is
        // another zip of the size. Its day stays awaited for the right one.
        const bool otherContent = matching.empty() && !ofSize.empty();
        if (matching.empty()
            && ado.ExecuteSQL(otherContent ? "UPDATE keno_archive_logging SET notes = 'Zip File content problems'"
                                             " WHERE gamelocation = ? AND rem_zip_size IS NULL AND loc_zip_size = ?"
                                           : "UPDATE keno_archive_logging SET notes = 'Zip File size problems'"
                                             " WHERE gamelocation = ? AND rem_zip_size IS NULL",
                              otherContent ? platform::VariantList{location, size} : platform::VariantList{location}))
            step.errorLine(ado);
        if (otherContent)
            throw StepError(kCannotPerform,
                            "Can't perform requested operation: zip file " + name + " is " + std::to_string(size) +
                                " bytes as location " + location + " announced for " + ofSize.front().day +
                                ", but its content is not the one announced (damaged on its way): carry the "
                                "site's zip file here again, or " + sendAgainText(location, ofSize.front().day));
        throw StepError(kCannotPerform,
                        "Can't perform requested operation: zip file " + name + " is " + std::to_string(size) +
                            " bytes; location " + location + " announced " + describedDays(awaited) +
                            (matching.empty() ? "" : ": more than one day has that size, announce the day again"));
    }

    const std::filesystem::path script = checkedScript(folder, "unzip.bat");
    long changed = 0;
    if (ado.ExecuteSQL("UPDATE keno_archive_logging SET rem_zip_size = ?, notes = NULL"
                       " WHERE gamelocation = ? AND trans_date_of_record = ? AND rem_zip_size IS NULL",
                       {size, location, matching.front().day}, nullptr, changed)) {
        step.failureRow(location, "Update keno_archive_logging for rem_zip_size Failed", ado);
        return;
    }
    step.progress("Updated keno_archive_logging");
    startScript(script, {folder.string(), location});
    step.progress("Shelled out unzip.bat");
}

} // namespace

// The archive server checks every zip file that arrived, each against the days its own location
// announced and awaits: a match of size and content confirms that day and starts bat/unzip.bat; a
// zip file that matches none is refused with its name, its sizes and what to do, and the others are
// checked all the same.
StepEnd remote_archive(const std::string &transferFolder)
{
    ArchiveStep step("remote_archive", serverErrorFile());
    // Each run starts a fresh error file; rem2 and rem3 add theirs behind its line.
    platform::prepareSiteFile(step.errorFile().string());
    std::ofstream(step.errorFile(), std::ios::binary | std::ios::trunc);

    std::vector<std::filesystem::directory_entry> zips;
    std::filesystem::path folder;
    step.run([&] {
        folder = openTransferFolder(transferFolder);
        zips = arrivedZips(folder);
        if (zips.empty())
            throw StepError(kFileNotFound, "File not found: no zip file in " + folder.string());
    });
    for (const auto &zip : zips) {
        step.progress("");
        step.run([&] { checkArrival(step, folder, zip.path()); });
    }
    return step.failed() ? StepEnd::Failed : StepEnd::Completed;
}

} // namespace vaultkeeper
