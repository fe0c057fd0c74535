#pragma once

#include "Vaultkeeper.h"

#include <core/data/ADOUtility.h>

#include <component/Variant.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What the four steps share: the error trap and its error line, the failure row, the one-value
// read, the checks of what arrives on the command line or in a file name, the transfer folder and
// the scripts a step starts. No step shows anything.
namespace vaultkeeper {

inline const std::string kSiteDataSource = "FILEDSN=keno.DSN";
inline const std::string kLogDataSource = "FILEDSN=ARCHIVE.DSN";
// The site's own archive database on the archive server; the location has been checked.
std::string siteArchiveDataSource(const std::string &gameLocation);

// The error numbers a step writes itself; the data-access layer adds its own.
inline constexpr long kInvalidArgument = 5;  // "Invalid procedure call or argument"
inline constexpr long kTypeMismatch = 13;
inline constexpr long kCannotPerform = 17; // "Can't perform requested operation": the road refuses a step
inline constexpr long kFileNotFound = 53;
inline constexpr long kPermissionDenied = 70;
inline constexpr long kPathNotFound = 76;
inline constexpr long kInvalidUseOfNull = 94;
inline constexpr long kNoCurrentRecord = 3021;

// An error that ends a step with an error line.
class StepError : public std::runtime_error {
public:
    StepError(long number, const std::string &description) : std::runtime_error(description), m_number(number) {}
    long number() const { return m_number; }

private:
    long m_number;
};

// Appends "<step>: <number> <description> <progress>" and CR LF to file. A line that cannot be
// written goes to syslog instead; the step ends all the same.
void log_error(long number, const std::string &description, const std::filesystem::path &file,
               const std::string &stepName, const std::string &progress);

// error.txt in debug/ of the site folder (KENO_HOME) for the site step; on the archive server
// debug/ of the site folder chosen at installation ([Vaultkeeper] SiteFolder of BallBoard.ini,
// KENO_HOME when unset).
std::filesystem::path siteErrorFile();
std::filesystem::path serverErrorFile();

// One run of one step: its name, error file, progress text, and the date and time it began.
class ArchiveStep {
public:
    ArchiveStep(std::string stepName, std::filesystem::path errorFile);

    const std::string &runDate() const { return m_runDate; } // ISO
    const std::string &runTime() const { return m_runTime; } // HH:MM:SS
    const std::filesystem::path &errorFile() const { return m_errorFile; }

    void progress(std::string text) { m_progress = std::move(text); }
    const std::string &progressText() const { return m_progress; }

    // Runs the step's body under its error trap: a StepError or an error the data layer raised
    // writes the error line, and the step ends there as failed.
    StepEnd run(const std::function<void()> &body);

    // An error line for a failure the step goes on after (a failed note or log update).
    void errorLine(long number, const std::string &description);
    // The data-access object's last failure as an error line.
    void errorLine(const core::ADOUtility &ado);

    // Records a refused statement in keno_archive_failures of the log database; a row that cannot
    // be written becomes an error line.
    void failureRow(const std::string &gameLocation, const std::string &note);
    // The same, the note followed by what the database said of the refused statement.
    void failureRow(const std::string &gameLocation, const std::string &note, const core::ADOUtility &refusedBy);

    bool failed() const { return m_failed; }

private:
    std::string m_stepName;
    std::filesystem::path m_errorFile;
    std::string m_progress;
    std::string m_runDate;
    std::string m_runTime;
    bool m_failed = false;
};

// The first value of the only row of a SELECT; nothing when there is not exactly one row or the
// value is null.
std::optional<platform::Variant> oneValue(core::ADOUtility &ado, const std::string &select,
                                          const platform::VariantList &params);
// A count or size read as a whole number: nothing counts 0; a value that is not a whole number
// raises StepError 13.
std::int64_t wholeNumber(const std::optional<platform::Variant> &value);
// A value read as text (dates are stored as ISO text).
std::string textOf(const platform::Variant &value);

// A game location from the command line or a zip file's name: 1 to 30 letters, digits, ".", "-"
// or "_", not starting with "." or "-". Anything else raises StepError 5 naming the value.
std::string checkedLocation(const std::string &gameLocation);
// A trans date of record as ISO text: ISO, m/d/yyyy or m/d/yy. A year below 100, however many
// digits spell it (1/2/30, 1/2/0030), is the one of those two digits nearest to today's (up to 50
// years back, 49 ahead); a year of three digits, anything else, and an empty date, raise
// StepError 5 naming the value.
std::string checkedRecordDate(const std::string &text);

// The days of a location whose zip file the archive server confirmed and whose load has not ended,
// oldest first. With none, raises StepError 17 naming the location and the newest day it announced
// that still awaits arrival: the road stops there until that day is confirmed or sent again.
std::vector<std::string> confirmedDaysAwaitingLoad(const std::string &gameLocation);

// The SHA-256 digest of a file's content as lower-case hex: the site announces it with its zip and
// the archive server proves the zip that arrives by it. A file that cannot be read raises StepError
// 53 naming it.
std::string contentDigest(const std::filesystem::path &file);

// Adds to keno_archive_logging of the log database the columns a log database made before them
// lacks (the zip's digest, the day's own count of log rows). One the database refuses raises
// StepError 70 with the statement the administrator runs instead.
void ensureLogColumns(core::ADOUtility &log);

// What a refused arrival tells the archive's administrator to do: the day sent again from the site.
std::string sendAgainText(const std::string &gameLocation, const std::string &day);

// The statement that counts the location's rows of one of the tables the site and the archive
// compare, with its values. The live ticket tables count the tickets whose sale was closed out by
// the day: the site's zip is made at some moment after the day end and the site step a moment
// later, and the tickets sold in between are of a later day on both sides.
std::pair<std::string, platform::VariantList> countOfTable(const std::string &table, const std::string &location,
                                                           const std::string &day);

// The tables of the tickets a day end archived: the staging table the site's zip carries them in
// (on the site and on the archive server) and the archive table they go into. The site announces
// the day's rows of each in the log's column loc_day_<archive table>.
struct DayTicketTable {
    const char *staging;
    const char *archive;
};
inline constexpr DayTicketTable kDayTicketTables[] = {{"keno_parent_archive_temp", "keno_parent_archive"},
                                                      {"keno_child_archive_temp", "keno_child_archive"},
                                                      {"keno_original_group_temp", "keno_original_group_archive"},
                                                      {"keno_ways_played_temp", "keno_ways_played_archive"}};

// The transfer folder, trimmed; one that is not a folder raises StepError 76.
std::filesystem::path openTransferFolder(const std::string &transferFolder);
// The regular files of a folder, in name order.
std::vector<std::filesystem::directory_entry> folderFiles(const std::filesystem::path &folder);

// A script of <transfer folder>/bat/ that may be started: present and executable (else 53), and
// it and its folder owned by root or this user and writable by no one else (else 70), since the
// transfer folder is where sites upload.
std::filesystem::path checkedScript(const std::filesystem::path &transferFolder, const std::string &name);
// Starts a checked script with its arguments, detached and without a shell; not waited for.
// Raises StepError 53 when it cannot be started.
void startScript(const std::filesystem::path &script, const std::vector<std::string> &arguments);

// Runs work on one data source in one transaction. Work answers the note of the statement the
// database refused, which rolls everything back, or nothing, which commits. A failed commit raises.
std::optional<std::string> inOneTransaction(const std::string &dataSource,
                                            const std::function<std::optional<std::string>(core::ADOUtility &)> &work);

// A failure note followed by what the database said of the statement it refused.
std::string withCause(const std::string &note, const core::ADOUtility &refusedBy);

// The column names of a table, so a copy names its columns from one list: the target's own.
std::vector<std::string> columnsOf(core::ADOUtility &ado, const std::string &table);
std::string joined(const std::vector<std::string> &names, const std::string &prefix = "");

} // namespace vaultkeeper
