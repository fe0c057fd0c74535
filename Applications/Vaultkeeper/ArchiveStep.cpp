/*
 * Gives the archive steps their common frame: it runs a step's body, turns failures into lines of
 * an error file or rows of keno_archive_failures, and supplies checks, queries and file helpers. A
 * body stops by throwing; run() catches the known kinds, writes the error line and reports the
 * step as failed. A failure row marks the step failed too, but lets the body go on. The checking
 * helpers return the value they accepted or throw StepError, so they can stand directly where the
 * value is used. Work on one data source can be wrapped in a transaction that is undone when the
 * work returns a note.
 */
#include "ArchiveStep.h"

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <component/ComError.h>
#include <component/ComponentWire.h>
#include <component/ObjectContext.h>
#include <clock/Clock.h>
#include <process/Process.h>
#include <vb/Conversions.h>

#include <openssl/evp.h>

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <spool/SiteFile.h>


namespace vaultkeeper {

namespace {

// The formatted text has to fit in 31 characters; strftime leaves the buffer's contents
// unspecified when it does not.
std::string localText(platform::TimePoint when, const char *format)
{
    const std::time_t seconds = platform::Clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Owned by root or by the user running the step, and writable by neither group nor others.
bool safelyOwned(const std::filesystem::path &path)
{
    // stat follows symbolic links, so the owner and mode judged are those of the target. A path
    // that cannot be examined counts as refused.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    // Mode 0755 passes, 0775 does not, because the group may write.
    return (info.st_uid == 0 || info.st_uid == geteuid()) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

// Location MAIN gives FILEDSN=ARCHIVEMAIN.DSN. The location becomes part of a file name, which is
// one reason for the narrow pattern in checkedLocation.
std::string siteArchiveDataSource(const std::string &gameLocation)
{
    return "FILEDSN=ARCHIVE" + gameLocation + ".DSN";
}

void log_error(long number, const std::string &description, const std::filesystem::path &file,
               const std::string &stepName, const std::string &progress)
{
    const std::string line = stepName + ": " + vb::Str(number) + " " + description + " " + progress;
    platform::prepareSiteFile(file.string());
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line << "\r\n";
    // The stream buffers, so a full disk or a refused write shows up only once the data is pushed
    // out; testing the stream before this would miss it.
    out.flush();
    // The line goes to the system log instead of being lost, and no exception is raised, so a
    // failing error file does not hide the error being reported.
    if (!out)
        syslog(LOG_ERR, "Vaultkeeper could not write to %s: %s", file.c_str(), line.c_str());
}

std::filesystem::path siteErrorFile()
{
    return core::kenoHome() / "debug" / "error.txt";
}

// The folder can be set in the settings file; without the key the result is the same path as
// siteErrorFile.
std::filesystem::path serverErrorFile()
{
    const std::string folder =
        core::ReadIniValue(core::iniFile().string(), "Vaultkeeper", "SiteFolder", core::kenoHome().string());
    return std::filesystem::path(folder) / "debug" / "error.txt";
}

ArchiveStep::ArchiveStep(std::string stepName, std::filesystem::path errorFile)
    : m_stepName(std::move(stepName))
    , m_errorFile(std::move(errorFile))
{
    // Date and time come from one reading of the clock. Two readings around midnight could pair
    // 23:59:59 with the date of the next day.
    const platform::TimePoint started = platform::now();
    m_runDate = localText(started, "%Y-%m-%d");
    m_runTime = localText(started, "%H:%M:%S");
}

// Exceptions of other kinds pass through to the caller without an error line.
StepEnd ArchiveStep::run(const std::function<void()> &body)
{
    try {
        body();
    } catch (const StepError &error) {
        errorLine(error.number(), error.what());
    } catch (const platform::ComError &error) {
        errorLine(error.number(), error.description());
    } catch (const std::filesystem::filesystem_error &error) {
        // Whatever went wrong in the file system gets the path-not-found number; the system's own
        // text tells the causes apart.
        errorLine(kPathNotFound, error.code().message());
    }
    // The flag, not the absence of an exception, decides: a body that returned normally has still
    // failed if it wrote an error line or a failure row. The flag is not reset here, so a second
    // run on the same object would also report failure.
    return m_failed ? StepEnd::Failed : StepEnd::Completed;
}

void ArchiveStep::errorLine(long number, const std::string &description)
{
    // Set before the line is written, so the step counts as failed even if the error file cannot
    // be written.
    m_failed = true;
    log_error(number, description, m_errorFile, m_stepName, m_progress);
}

void ArchiveStep::errorLine(const core::ADOUtility &ado)
{
    // Takes the error the object holds at this moment, so it belongs directly after the refused
    // statement.
    errorLine(ado.LastErrorNumber(), ado.LastErrorDescription());
}

void ArchiveStep::failureRow(const std::string &gameLocation, const std::string &note,
                             const core::ADOUtility &refusedBy)
{
    // The cause is read from the refused connection and put into the note before the other
    // overload opens a connection of its own.
    failureRow(gameLocation, withCause(note, refusedBy));
}

std::string withCause(const std::string &note, const core::ADOUtility &refusedBy)
{
    const std::string cause = refusedBy.LastErrorDescription();
    // Note "A" with cause "B" gives "A: B"; without a cause the note stays as it is, with no
    // dangling colon.
    return cause.empty() ? note : note + ": " + cause;
}

void ArchiveStep::failureRow(const std::string &gameLocation, const std::string &note)
{
    m_failed = true;
    core::ADOUtility ado(core::Deliverable::Vaultkeeper);
    ado.DSN(kLogDataSource);
    // A true result means the statement was refused; the refusal then goes to the error file,
    // which needs no database. The date is the one on which the run began, so rows written after
    // midnight keep the same day.
    if (ado.ExecuteSQL("INSERT INTO keno_archive_failures (GameLocation, Notes, TheDate) VALUES (?, ?, ?)",
                       {gameLocation, note, m_runDate}))
        errorLine(ado);
}

// Returns the first column of the only row. No row, several rows and a null all give nullopt, so a
// caller cannot tell them apart.
std::optional<platform::Variant> oneValue(core::ADOUtility &ado, const std::string &select,
                                          const platform::VariantList &params)
{
    const platform::Recordset rows = ado.OpenClientRecordSet(select, params);
    // An aggregate such as max() over no rows still returns one row, holding null, so the row
    // count alone would not be enough.
    if (rows.RecordCount() != 1 || rows.rows()[0].empty() || rows.rows()[0][0].isNull())
        return std::nullopt;
    return rows.rows()[0][0];
}

std::int64_t wholeNumber(const std::optional<platform::Variant> &value)
{
    // A missing value counts as zero, which a caller has to want.
    if (!value)
        return 0;
    switch (value->type()) {
    case platform::Variant::Type::Integer:
        return value->integer();
    case platform::Variant::Type::Double:
        // Converting to a whole number and back exposes a fraction: 3.0 gives 3, while 3.5 falls
        // through to the type mismatch.
        if (value->real() == static_cast<double>(static_cast<std::int64_t>(value->real())))
            return static_cast<std::int64_t>(value->real());
        break;
    case platform::Variant::Type::Text: {
        // At most 18 digits are accepted because such a number fits in 64 bits, so stoll cannot
        // overflow. Blanks on either side are allowed, as stoll skips leading ones and stops at
        // trailing ones.
        static const std::regex digits(R"(\s*-?\d{1,18}\s*)");
        if (std::regex_match(value->text(), digits))
            return std::stoll(value->text());
        break;
    }
    default:
        break;
    }
    throw StepError(kTypeMismatch, "Type mismatch");
}

std::string textOf(const platform::Variant &value)
{
    if (value.type() == platform::Variant::Type::Text)
        return value.text();
    return vb::CStr(value);
}

std::string checkedLocation(const std::string &gameLocation)
{
    // One to 30 characters, the first being neither a dot nor a hyphen, so "..", a name starting
    // like an option, slashes, quotes and blanks are all refused. The location is used in data
    // source names and in command lines.
    static const std::regex allowed(R"([A-Za-z0-9_][A-Za-z0-9._-]{0,29})");
    if (!std::regex_match(gameLocation, allowed))
        throw StepError(kInvalidArgument, "Invalid procedure call or argument: game location \"" + gameLocation + "\"");
    return gameLocation;
}

// Accepts year-month-day or month/day/year and returns year-month-day with leading zeros. The
// whole text must match, so surrounding blanks are refused.
std::string checkedRecordDate(const std::string &text)
{
    static const std::regex iso(R"((\d{4})-(\d{2})-(\d{2}))");
    static const std::regex us(R"((\d{1,2})/(\d{1,2})/(\d{1,4}))");
    std::smatch parts;
    // These starting values name no valid date, so a text that matches neither pattern ends in the
    // same error below.
    int year = -1;
    unsigned month = 0, day = 0;
    if (std::regex_match(text, parts, iso)) {
        year = std::stoi(parts[1]);
        month = static_cast<unsigned>(std::stoi(parts[2]));
        day = static_cast<unsigned>(std::stoi(parts[3]));
    } else if (std::regex_match(text, parts, us)) {
        month = static_cast<unsigned>(std::stoi(parts[1]));
        day = static_cast<unsigned>(std::stoi(parts[2]));
        year = std::stoi(parts[3]);
    }
    // A year below 100, however many digits spell it ("30", "030", "0030"), is a two-digit year, as
    // a date is read everywhere else: never the year 30. A fixed pivot year would move every day
    // past it into the century before.
    if (year >= 0 && year < 100) {
        // The year is first put in the current century and then moved by 100 if it falls outside
        // the span from 50 years back to 49 ahead. In 2026, 75 becomes 2075, while 76 would be
        // 2076 and becomes 1976; in 2080, 20 would be 2020 and becomes 2120.
        const int thisYear = std::stoi(localText(platform::now(), "%Y"));
        year += thisYear - thisYear % 100;
        if (year > thisYear + 49)
            year -= 100;
        else if (year < thisYear - 50)
            year += 100;
    }
    // Built after the century is settled, because whether February 29 exists depends on the full
    // year.
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // Three digits name no day of record.
    if (year < 1000 || !date.ok())
        throw StepError(kInvalidArgument, "Invalid procedure call or argument: trans date of record \"" + text + "\"");
    char iso_text[32];
    // The fixed width makes the text sort in date order.
    std::snprintf(iso_text, sizeof iso_text, "%04d-%02u-%02u", year, month, day);
    return iso_text;
}

// A day qualifies when its zip size has been confirmed and its load has no finish time. The result
// is in date order and is not empty: having nothing to load is an error, whose text depends on
// what the log holds.
std::vector<std::string> confirmedDaysAwaitingLoad(const std::string &gameLocation)
{
    core::ADOUtility ado(core::Deliverable::Vaultkeeper);
    ado.DSN(kLogDataSource);
    std::vector<std::string> days;
    const platform::Recordset rows = ado.OpenClientRecordSet(
        "SELECT DISTINCT trans_date_of_record FROM keno_archive_logging WHERE gamelocation = ?"
        " AND rem_zip_size IS NOT NULL AND t_finish_time IS NULL AND trans_date_of_record IS NOT NULL"
        " ORDER BY trans_date_of_record",
        {gameLocation});
    for (const auto &row : rows.rows())
        days.push_back(textOf(row[0]));
    if (!days.empty())
        return days;
    // Looks for the latest day that was announced without a confirmed zip, to explain why nothing
    // is ready. If there is none, max() gives null, oneValue gives nullopt and the message leaves
    // that part out.
    const auto awaited = oneValue(ado,
                                  "SELECT max(trans_date_of_record) FROM keno_archive_logging"
                                  " WHERE gamelocation = ? AND rem_zip_size IS NULL",
                                  {gameLocation});
    throw StepError(kCannotPerform, "Can't perform requested operation: location " + gameLocation +
                                        " has no confirmed day awaiting its load" +
                                        (awaited ? "; its day " + textOf(*awaited) +
                                                       " was announced and its zip file not confirmed (rem)"
                                                 : ""));
}

// Gives the SHA-256 of the file's bytes as hex text, read in blocks of 65536 bytes so that a large
// zip need not fit in memory. An empty file has a digest too and is not an error.
std::string contentDigest(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    // The owning pointer frees the context on the throwing path as well.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool digesting = in && context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    std::vector<char> block(1 << 16);
    while (digesting && in) {
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // still count. A file of 70000 bytes is digested as 65536 and then 4464.
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.gcount() > 0)
            digesting = EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(in.gcount())) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Leaving the loop without reaching the end of the file means a read failed, and a digest of
    // part of the file would look like a genuine one.
    if (!digesting || !in.eof() || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw StepError(kFileNotFound, "File not found: zip file " + file.string() + " could not be read");
    return platform::wire::hexText(digest, length);
}

// Brings an existing log table up to the columns the steps use. Columns already there are skipped,
// so it can be run again without effect.
void ensureLogColumns(core::ADOUtility &log)
{
    const char *count = log.dialect() == core::Dialect::PostgreSQL ? "bigint" : "integer";
    std::vector<std::pair<std::string, const char *>> added = {{"loc_zip_digest", "text"},
                                                               {"loc_day_keno_archived_trans", count}};
    for (const DayTicketTable &table : kDayTicketTables)
        added.emplace_back(std::string("loc_day_") + table.archive, count);
    std::vector<std::string> present = columnsOf(log, "keno_archive_logging");
    // find compares exactly and a database may report names in capitals, so the present names are
    // lowered first. The parameter is unsigned char because tolower is undefined for negative
    // values.
    for (std::string &name : present)
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto &[column, type] : added) {
        if (std::find(present.begin(), present.end(), column) != present.end())
            continue;
        const std::string statement =
            "ALTER TABLE keno_archive_logging ADD COLUMN " + column + " " + type;
        // The error carries the exact statement, so an administrator with the right to alter the
        // table can run it by hand.
        if (log.ExecuteSQL(statement))
            throw StepError(kPermissionDenied, "Permission denied: the log database lacks the column " +
                                                   column + " of keno_archive_logging and refused to "
                                                   "add it (" + log.LastErrorDescription() + "); its administrator "
                                                   "runs " + statement);
    }
}

// Returns the statement together with its parameters in placeholder order. The table name is
// joined into the text because a placeholder cannot stand for a table, so it has to come from a
// fixed set of names.
std::pair<std::string, platform::VariantList> countOfTable(const std::string &table, const std::string &location,
                                                           const std::string &day)
{
    static const std::set<std::string> live = {"keno_parent", "keno_child", "keno_original_group",
                                               "keno_ways_played"};
    // Tables outside the live set are counted by location alone, and the day has no part in it.
    if (!live.count(table))
        return {"SELECT count(*) FROM " + table + " WHERE GameLocation = ?", {location}};
    // EXISTS counts a live row once even if its ticket has both a CT and an RT transaction; a join
    // would count it twice. Tickets whose transactions are all later than the day are left out.
    return {"SELECT count(*) FROM " + table + " t WHERE t.GameLocation = ? AND EXISTS (SELECT 1 FROM "
            "keno_archived_trans s WHERE s.GameLocation = t.GameLocation AND s.TerminalNum = t.TerminalNum AND "
            "s.SeqNumber = t.SeqNumber AND s.Trans_Type IN ('CT', 'RT') AND s.trans_date_of_record <= ?)",
            {location, day}};
}

std::string sendAgainText(const std::string &gameLocation, const std::string &day)
{
    // With no day known, the instruction keeps a marker for the operator to fill in.
    const std::string date = day.empty() ? std::string("<trans date of record>") : day;
    return "send the day again from the site (Vaultkeeper stage " + gameLocation + " " + date +
           ", the site's archive script for the day, then Vaultkeeper loc <transfer folder> " + gameLocation + " " +
           date + ") and carry its zip file here again";
}

std::filesystem::path openTransferFolder(const std::string &transferFolder)
{
    const std::filesystem::path folder = vb::Trim(transferFolder);
    std::error_code ec;
    // The form taking an error code is used so that an unreadable path ends in the step's own
    // message, quoting the folder as it was given.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        throw StepError(kPathNotFound, "Path not found: transfer folder \"" + transferFolder + "\"");
    return folder;
}

// Subfolders are neither listed nor entered. A folder that cannot be opened throws
// filesystem_error, which run() turns into an error line.
std::vector<std::filesystem::directory_entry> folderFiles(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::directory_entry> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        // An entry that disappears or cannot be examined during the listing is left out instead of
        // ending the step.
        std::error_code ec;
        if (entry.is_regular_file(ec))
            files.push_back(entry);
    }
    // Directory order is unspecified; sorting by name gives the same order on each run.
    std::sort(files.begin(), files.end(),
              [](const auto &a, const auto &b) { return a.path().filename() < b.path().filename(); });
    return files;
}

std::filesystem::path checkedScript(const std::filesystem::path &transferFolder, const std::string &name)
{
    const std::filesystem::path script = transferFolder / "bat" / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(script, ec) || access(script.c_str(), X_OK) != 0)
        throw StepError(kFileNotFound, "File not found");
    // The folder is checked like the script itself, because whoever may write in the folder could
    // put another file in the script's place.
    if (!safelyOwned(script) || !safelyOwned(script.parent_path()))
        throw StepError(kPermissionDenied, "Permission denied");
    return script;
}

// An empty result from startDetached means the script did not start. Success says no more than
// that it started; how it ends is not known here.
void startScript(const std::filesystem::path &script, const std::vector<std::string> &arguments)
{
    // The script runs on alone after the step ends, with nothing of ours open in it (a scheduler
    // waiting on our output would otherwise wait for the script too).
    if (platform::startDetached(script.string(), arguments, platform::Channels::Discarded).empty())
        throw StepError(kFileNotFound, "File not found");
}

// Runs the work in a new transaction, separate from one the caller may have open. nullopt from the
// work lets it commit; a note undoes it and is handed back to the caller.
std::optional<std::string> inOneTransaction(const std::string &dataSource,
                                            const std::function<std::optional<std::string>(core::ADOUtility &)> &work)
{
    std::optional<std::string> refusedNote;
    platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
        // Created inside the context, so that its statements belong to the new transaction.
        core::ADOUtility ado(core::Deliverable::Vaultkeeper);
        ado.DSN(dataSource);
        refusedNote = work(ado);
        if (refusedNote)
            platform::ObjectContext::current()->SetAbort();
        // The context's callback must return a value; the real result travels through refusedNote.
        return platform::Variant();
    });
    return refusedNote;
}

std::vector<std::string> columnsOf(core::ADOUtility &ado, const std::string &table)
{
    // The condition is false for each row, so the answer has the column names and no data, in
    // either database dialect.
    return ado.OpenClientRecordSet("SELECT * FROM " + table + " WHERE 1 = 0").columns();
}

// Names a and b with prefix "t." give "t.a, t.b"; an empty list gives an empty text.
std::string joined(const std::vector<std::string> &names, const std::string &prefix)
{
    std::string text;
    for (const auto &name : names)
        text += (text.empty() ? "" : ", ") + prefix + name;
    return text;
}

} // namespace vaultkeeper
