#include "ArchiveRetention.h"

#include "purgewell_p.h"

#include <core/modINIRdWr.h>

#include <component/ComError.h>
#include <component/ObjectContext.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace purgewell::detail {

namespace {

constexpr int kDefaultKeptDays = 800;
constexpr int kLeastKeptDays = 400;
constexpr int kMostKeptDays = 36500;
// A day end removes at most this many days of record, so that a site that sets a shorter time, or
// whose archive road was stopped for a while, catches up over several day ends instead of holding
// its location through one long removal.
constexpr int kMostDaysARun = 7;

const std::string kArchiveLog = "FILEDSN=ARCHIVE.DSN";

long long whole(const platform::Variant &value)
{
    return value.isNull() ? 0 : vb::CLng(value);
}

bool removedRecordExists(core::ADOUtility &ado)
{
    const platform::Recordset rs = ado.OpenClientRecordSet(
        ado.dialect() == core::Dialect::PostgreSQL
            ? "select count(*) from pg_class where oid = to_regclass('keno_archive_removed')"
            : "select count(*) from sqlite_master where type = 'table' and lower(name) = 'keno_archive_removed'",
        {});
    return whole(rs.field(std::size_t{0})) > 0;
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

std::string keptNote(int keptDays, const std::string &why)
{
    return "Archived rows older than " + std::to_string(keptDays) + " days stay at the site: " + why;
}

} // namespace

int archivedRowsDaysSetting()
{
    const std::string text =
        vb::Trim(core::ReadIniValue(core::iniFile().string(), "General", "ArchivedRowsDays", "800"));
    char *end = nullptr;
    const long days = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0')
        return kDefaultKeptDays;
    if (days == 0 || (days >= kLeastKeptDays && days <= kMostKeptDays))
        return static_cast<int>(days);
    return kDefaultKeptDays;
}

ArchiveRemoval removeArchivedRowsTheArchiveHolds(core::ADOUtility &ado, const std::string &location, int keptDays)
{
    ArchiveRemoval removal;
    // A live ticket's sale stays: its day end still reads it to age the ticket and to archive it.
    const std::string removableRow =
        " and not (coalesce(Trans_Type, '') in ('CT', 'RT') and exists (select 1 from keno_parent p where "
        "p.GameLocation = keno_archived_trans.GameLocation and p.TerminalNum = keno_archived_trans.TerminalNum "
        "and p.SeqNumber = keno_archived_trans.SeqNumber))";
    // Kept days count both by the clock and by the location's own days of record, so that a clock
    // set years ahead takes nothing the days the site has kept do not make old.
    std::string cutOff = daysBeforeNow(keptDays).substr(0, 10);
    const platform::Recordset newest = ado.OpenClientRecordSet(
        "select max(trans_date_of_record) from keno_archived_trans where GameLocation = ?", {location});
    const platform::Variant &newestDay = newest.field(std::size_t{0});
    if (newestDay.isNull())
        return removal;
    const std::string byRecord = daysBefore(vb::Trim(vb::CStr(newestDay)), keptDays);
    if (byRecord.empty())
        return removal;
    cutOff = std::min(cutOff, byRecord);
    const platform::Recordset due = ado.OpenClientRecordSet(
        "select distinct trans_date_of_record from keno_archived_trans where GameLocation = ? "
        "and trans_date_of_record < ?" + removableRow + " order by trans_date_of_record limit " +
            std::to_string(kMostDaysARun),
        {location, cutOff});
    if (due.RecordCount() == 0)
        return removal;
    const std::string first = vb::Trim(vb::CStr(due.rows().front()[0]));
    const std::string through = vb::Trim(vb::CStr(due.rows().back()[0]));

    // What the archive holds is checked, not assumed: its newest completed load counted, table by
    // table, every row the site ever held, which takes in each of the rows about to go. A road that
    // has not loaded the site's latest close-out yet leaves them all here until it has.
    std::optional<ArchiveHeld> archive;
    try {
        archive = archiveHeld(location);
    } catch (const platform::ComError &error) {
        removal.notes.push_back(keptNote(keptDays, "the archive server's log could not be read (" +
                                                       error.description() + ")."));
        return removal;
    }
    if (!archive) {
        removal.notes.push_back(keptNote(keptDays, "the archive server has loaded no day of location " + location +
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
        removal.notes.push_back(keptNote(keptDays, "the archive, loaded through " + archive->day +
                                                       ", does not hold all of them yet (" + differences + ")."));
        return removal;
    }

    // A ticket is found by its sale, so the tickets go first.
    const std::string saleDue = "select TerminalNum, SeqNumber from keno_archived_trans where GameLocation = ? "
                                "and Trans_Type in ('CT', 'RT') and trans_date_of_record <= ?";
    std::map<std::string, long> removed;
    for (const char *table : kRemovableArchiveTables) {
        const std::string name = table;
        const std::string statement =
            name == "keno_archived_trans"
                ? "delete from keno_archived_trans where GameLocation = ? and trans_date_of_record <= ?" + removableRow
                : "delete from " + name + " where GameLocation = ? and (TerminalNum, SeqNumber) in (" + saleDue + ")";
        const platform::VariantList params = name == "keno_archived_trans"
                                                 ? platform::VariantList{location, through}
                                                 : platform::VariantList{location, location, through};
        long rows = 0;
        if (ado.ExecuteSQL(statement, params, nullptr, rows)) {
            removal.refusedTable = name;
            return removal;
        }
        removed[name] = rows;
    }

    if (!removedRecordExists(ado) &&
        ado.ExecuteSQL("create table keno_archive_removed (GameLocation text, TableName text, ThroughDate text, "
                       "RowsRemoved integer, T_stamp text)")) {
        removal.refusedTable = "keno_archive_removed";
        return removal;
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
            return removal;
        }
    }
    removal.notes.push_back("Archived rows of " + first + " through " + through +
                            " removed from the site, which keeps " + std::to_string(keptDays) +
                            " days; the archive, loaded through " + archive->day + ", holds them (" + counts +
                            ").");
    return removal;
}

} // namespace purgewell::detail
