#include "ArchiveRetention.h"

#include "DayEndSteps.h"
#include "purgewell_p.h"

#include <core/KenoHome.h>
#include <core/rules/LocationDayFile.h>
#include <core/rules/LocationFiles.h>
#include <core/modINIRdWr.h>

#include <component/ComError.h>
#include <component/ObjectContext.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>

namespace purgewell::detail {

namespace {

constexpr int kDefaultKeptDays = 800;
constexpr int kLeastKeptDays = 400;
constexpr int kMostKeptDays = 36500;
// The day's files: a restore from a backup reads those since the backup's day, and the day end the
// previous day's.
constexpr int kDefaultFileDays = 400;
constexpr int kLeastFileDays = 90;
// A day end removes at most this many days of record, so that a site that sets a shorter time, or
// whose archive road was stopped for a while, catches up over several day ends instead of holding
// its location through one long removal.
constexpr int kMostDaysARun = 7;

const std::string kArchiveLog = "FILEDSN=ARCHIVE.DSN";

long long whole(const platform::Variant &value)
{
    return value.isNull() ? 0 : vb::CLng(value);
}

// What kept the archive server's log from being read, for the day's file: the data layer's words for
// a database it cannot reach tell a station's user to reboot and to power the ball blower down,
// which says nothing to whoever reads the day's file, so only the cause behind them is kept.
std::string causeOf(const platform::ComError &error)
{
    const std::string &text = error.description();
    const std::string networkDown = core::ADOUtility::kNetworkDownText;
    if (text.rfind(networkDown, 0) != 0)
        return text;
    const std::string cause = vb::Trim(text.substr(networkDown.size()));
    return cause.empty() ? "the archive server's log database could not be reached" : cause;
}

bool removedRecordExists(core::ADOUtility &ado)
{
    return tableExists(ado, "keno_archive_removed");
}

// Every row of the location the site's table ever held: those it holds and those removed.
std::map<std::string, long long> siteHeld(core::ADOUtility &ado, const std::string &location)
{
    const bool removedKept = removedRecordExists(ado);
    std::map<std::string, long long> held;
    for (const char *table : kRemovableArchiveTables) {
        long long rows = whole(ado.OpenClientRecordSet(std::string("select count(*) from ") + table +
                                                           " where GameLocation = ?",
                                                       {location})
                                   .field(std::size_t{0}));
        if (removedKept)
            rows += whole(ado.OpenClientRecordSet("select sum(RowsRemoved) from keno_archive_removed "
                                                  "where GameLocation = ? and TableName = ?",
                                                  {location, std::string(table)})
                              .field(std::size_t{0}));
        held[table] = rows;
    }
    return held;
}

// The archive's counts of the location after its newest completed load, and that load's day.
struct ArchiveHeld {
    std::string day;
    std::map<std::string, long long> rows;
};

// Read on a connection of its own, outside the day end's transaction: the log belongs to the
// archive server, and the day end takes no lock there.
std::optional<ArchiveHeld> archiveHeld(const std::string &location)
{
    std::string columns;
    for (const char *table : kRemovableArchiveTables)
        columns += std::string(", rem_") + table;
    std::string complete;
    for (const char *table : kRemovableArchiveTables)
        complete += std::string(" and rem_") + table + " is not null";
    std::optional<ArchiveHeld> held;
    platform::runInContext(platform::TransactionAttribute::NotSupported, [&] {
        core::ADOUtility log(core::Deliverable::Purgewell);
        log.DSN(kArchiveLog);
        const platform::Recordset rs = log.OpenClientRecordSet(
            "select trans_date_of_record" + columns + " from keno_archive_logging where gamelocation = ? "
            "and t_finish_time is not null" + complete + " order by trans_date_of_record desc limit 1",
            {location});
        if (rs.RecordCount() == 1) {
            held = ArchiveHeld{};
            held->day = vb::Trim(vb::CStr(rs.rows()[0][0]));
            std::size_t column = 1;
            for (const char *table : kRemovableArchiveTables)
                held->rows[table] = whole(rs.rows()[0][column++]);
        }
        return platform::Variant();
    });
    return held;
}

// A stored date of record less whole days; empty when the text is not a date.
std::string daysBefore(const std::string &isoDate, int days)
{
    int year = 0;
    unsigned month = 0, day = 0;
    if (std::sscanf(isoDate.c_str(), "%4d-%2u-%2u", &year, &month, &day) != 3)
        return {};
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    if (!date.ok())
        return {};
    const std::chrono::year_month_day earlier{std::chrono::sys_days(date) - std::chrono::days(days)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(earlier.year()),
                  static_cast<unsigned>(earlier.month()), static_cast<unsigned>(earlier.day()));
    return text;
}

} // namespace

int keptDaysSetting(const char *key, int byDefault, int least)
{
    const std::string text = vb::Trim(
        core::ReadIniValue(core::iniFile().string(), "General", key, std::to_string(byDefault)));
    char *end = nullptr;
    const long days = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0')
        return byDefault;
    return days == 0 || (days >= least && days <= kMostKeptDays) ? static_cast<int>(days) : byDefault;
}

namespace {

std::string keptNote(const std::string &what, const std::string &why)
{
    return what + " stay at the site: " + why;
}

// A live ticket's sale stays: its day end still reads it to age the ticket and to archive it.
const std::string kRemovableRow =
    " and not (coalesce(Trans_Type, '') in ('CT', 'RT') and exists (select 1 from keno_parent p where "
    "p.GameLocation = keno_archived_trans.GameLocation and p.TerminalNum = keno_archived_trans.TerminalNum "
    "and p.SeqNumber = keno_archived_trans.SeqNumber))";

// The first and the last of the location's oldest days of record past the kept days, at most
// kMostDaysARun of them; empty when none is.
std::pair<std::string, std::string> dueDays(core::ADOUtility &ado, const std::string &location, int keptDays)
{
    // Kept days count both by the clock and by the location's own days of record, so that a clock
    // set years ahead takes nothing the days the site has kept do not make old.
    std::string cutOff = daysBeforeNow(keptDays).substr(0, 10);
    const platform::Recordset newest = ado.OpenClientRecordSet(
        "select max(trans_date_of_record) from keno_archived_trans where GameLocation = ?", {location});
    const platform::Variant &newestDay = newest.field(std::size_t{0});
    if (newestDay.isNull())
        return {};
    const std::string byRecord = daysBefore(vb::Trim(vb::CStr(newestDay)), keptDays);
    if (byRecord.empty())
        return {};
    cutOff = std::min(cutOff, byRecord);
    const platform::Recordset due = ado.OpenClientRecordSet(
        "select distinct trans_date_of_record from keno_archived_trans where GameLocation = ? "
        "and trans_date_of_record < ?" + kRemovableRow + " order by trans_date_of_record limit " +
            std::to_string(kMostDaysARun),
        {location, cutOff});
    if (due.RecordCount() == 0)
        return {};
    return {vb::Trim(vb::CStr(due.rows().front()[0])), vb::Trim(vb::CStr(due.rows().back()[0]))};
}

void removeDueRows(core::ADOUtility &ado, const std::string &location, int keptDays, const std::string &first,
                   const std::string &through, const std::string &loadedDay, ArchiveRemoval &removal)
{
    // A ticket is found by its sale, so the tickets go first.
    const std::string saleDue = "select TerminalNum, SeqNumber from keno_archived_trans where GameLocation = ? "
                                "and Trans_Type in ('CT', 'RT') and trans_date_of_record <= ?";
    std::map<std::string, long> removed;
    for (const char *table : kRemovableArchiveTables) {
        const std::string name = table;
        const std::string statement =
            name == "keno_archived_trans"
                ? "delete from keno_archived_trans where GameLocation = ? and trans_date_of_record <= ?" + kRemovableRow
                : "delete from " + name + " where GameLocation = ? and (TerminalNum, SeqNumber) in (" + saleDue + ")";
        const platform::VariantList params = name == "keno_archived_trans"
                                                 ? platform::VariantList{location, through}
                                                 : platform::VariantList{location, location, through};
        long rows = 0;
        if (ado.ExecuteSQL(statement, params, nullptr, rows)) {
            removal.refusedTable = name;
            return;
        }
        removed[name] = rows;
    }

    // The record of which tickets those days archived goes with them: a day the site no longer
    // holds cannot be staged again.
    if (tableExists(ado, "keno_archive_day_ticket") &&
        ado.ExecuteSQL("delete from keno_archive_day_ticket where GameLocation = ? and trans_date_of_record <= ?",
                       {location, through})) {
        removal.refusedTable = "keno_archive_day_ticket";
        return;
    }
    if (!removedRecordExists(ado) &&
        ado.ExecuteSQL("create table keno_archive_removed (GameLocation text, TableName text, ThroughDate text, "
                       "RowsRemoved integer, T_stamp text)")) {
        removal.refusedTable = "keno_archive_removed";
        return;
    }
    const Stamp stamp = stampNow();
    std::string counts;
    for (const char *table : kRemovableArchiveTables) {
        const long rows = removed.at(table);
        counts += std::string(counts.empty() ? "" : ", ") + table + " " + std::to_string(rows);
        if (rows == 0)
            continue;
        if (ado.ExecuteSQL("insert into keno_archive_removed (GameLocation, TableName, ThroughDate, RowsRemoved, "
                           "T_stamp) values (?, ?, ?, ?, ?)",
                           {location, std::string(table), through, static_cast<long long>(rows), stamp.dateTime})) {
            removal.refusedTable = "keno_archive_removed";
            return;
        }
    }
    removal.notes.push_back("Archived rows of " + first + " through " + through +
                            " removed from the site, which keeps " + std::to_string(keptDays) +
                            " days; the archive, loaded through " + loadedDay + ", holds them (" + counts +
                            ").");
}

} // namespace

int archivedRowsDaysSetting()
{
    return keptDaysSetting("ArchivedRowsDays", kDefaultKeptDays, kLeastKeptDays);
}

ArchiveRemoval removeArchivedRowsTheArchiveHolds(core::ADOUtility &ado, const std::string &location, int keptDays,
                                                 bool filesDue)
{
    ArchiveRemoval removal;
    std::string first;
    std::string through;
    if (keptDays > 0) {
        const auto days = dueDays(ado, location, keptDays);
        first = days.first;
        through = days.second;
    }
    if (through.empty() && !filesDue)
        return removal;
    const std::string what = !through.empty() ? "Archived rows older than " + std::to_string(keptDays) + " days"
                                               : "The day's files past the site's kept days";

    // What the archive holds is checked, not assumed: its newest completed load counted, table by
    // table, every row the site ever held, which takes in each of the rows about to go. A road that
    // has not loaded the site's latest close-out yet leaves them all here until it has.
    std::optional<ArchiveHeld> archive;
    try {
        archive = archiveHeld(location);
    } catch (const platform::ComError &error) {
        removal.notes.push_back(keptNote(what, "the archive server's log could not be read (" +
                                                   causeOf(error) + ")."));
        return removal;
    }
    if (!archive) {
        removal.notes.push_back(keptNote(what, "the archive server has loaded no day of location " + location +
                                                   " yet."));
        return removal;
    }
    const std::map<std::string, long long> site = siteHeld(ado, location);
    std::string differences;
    for (const char *table : kRemovableArchiveTables)
        if (site.at(table) != archive->rows.at(table))
            differences += std::string(differences.empty() ? "" : ", ") + table + " " +
                           std::to_string(site.at(table)) + " at the site, " +
                           std::to_string(archive->rows.at(table)) + " in the archive";
    if (!differences.empty()) {
        removal.notes.push_back(keptNote(what, "the archive, loaded through " + archive->day +
                                                   ", does not hold all of them yet (" + differences + ")."));
        return removal;
    }
    removal.archiveHoldsAll = true;
    if (through.empty())
        return removal;
    removeDueRows(ado, location, keptDays, first, through, archive->day, removal);
    return removal;
}

int dayFilesDaysSetting()
{
    return keptDaysSetting("DayFilesDays", kDefaultFileDays, kLeastFileDays);
}

std::vector<std::filesystem::path> dayFilesPastKeeping(core::ADOUtility &ado, const std::string &folder,
                                                       const std::string &location, long long endedDay,
                                                       int keptDays)
{
    namespace fs = std::filesystem;
    const auto writtenBefore = fs::file_time_type::clock::now() - std::chrono::days(keptDays);
    const auto old = [&](const fs::path &file) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            return false;
        const auto written = fs::last_write_time(file, ec);
        return !ec && written < writtenBefore;
    };
    // Day numbers go back one a day end; the walk ends after a month of numbers without a file,
    // those of days removed before.
    std::vector<fs::path> files;
    std::set<std::string> dayNames;
    int withoutFile = 0;
    for (long long day = endedDay - keptDays; day >= 0 && withoutFile < 31; --day) {
        const std::string base = core::siteLocationDayFile(ado, folder, location, day);
        bool found = false;
        for (const char *ending : {".txt", ".pdf"}) {
            const fs::path file = base + ending;
            std::error_code ec;
            found = fs::exists(file, ec) || found;
            if (old(file))
                files.push_back(file);
        }
        withoutFile = found ? 0 : withoutFile + 1;
        dayNames.insert(core::locationDayName(location, day));
    }
    // The console's copies of a day's reports: letters, the date of record or nothing, "-" and the
    // day's name; another location's day never reads as this one's.
    static const std::regex reportCopy(R"(([A-Za-z]+)(\d{8})?-(.+)\.pdf)");
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        std::smatch parts;
        const std::string name = entry->path().filename().string();
        if (std::regex_match(name, parts, reportCopy) && dayNames.count(parts[3].str()) && old(entry->path()))
            files.push_back(entry->path());
    }
    return files;
}

std::vector<std::string> removeDayFiles(const std::vector<std::filesystem::path> &files, int keptDays)
{
    std::vector<std::string> notes;
    std::size_t removed = 0;
    for (const std::filesystem::path &file : files) {
        std::error_code ec;
        if (std::filesystem::remove(file, ec))
            ++removed;
        else if (ec)
            notes.push_back("The day's file " + file.string() + " past the site's " + std::to_string(keptDays) +
                            " days could not be removed: " + ec.message() + ".");
    }
    if (removed > 0)
        notes.insert(notes.begin(), std::to_string(removed) + " files of days past the site's " +
                                        std::to_string(keptDays) +
                                        " days (transaction files, their PDFs, report copies) removed from the "
                                        "site; the archive holds those days.");
    return notes;
}

} // namespace purgewell::detail
