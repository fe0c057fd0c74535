// The witness's comparison of a database with a location's day's files: what the database lost,
// and the refusals of the host and the day end while it has lost anything.
#include "DayFilesWitness.h"
#include "SiteClock.h"

#include <core/data/ADOUtility.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/SYSGetComputerName.h>
#include <vb/Conversions.h>

#include <clock/Clock.h>
#include <component/ComError.h>

#include <algorithm>
#include <iostream>
#include <charconv>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <syslog.h>

namespace core {

using namespace witness;

namespace {

// The highest number the database has given a row of the table or reserved for one: its rows, its
// counter, and the blocks processes reserved (each committed before any of its numbers was printed).
std::int64_t highestNumbered(DatabaseConnection &connection, const char *table, bool blocksRecorded)
{
    std::int64_t highest = integerOr0(connection.query(std::string("select max(SeqNumber) from ") + table).field(std::size_t{0}));
    const platform::Variant counter =
        connection.dialect() == Dialect::PostgreSQL
            ? connection.query("select pg_sequence_last_value(pg_get_serial_sequence(?, 'seqnumber')::regclass)", {table})
                  .field(std::size_t{0})
            : connection.query("select max(seq) from sqlite_sequence where name = ?", {table}).field(std::size_t{0});
    highest = std::max(highest, integerOr0(counter));
    if (blocksRecorded)
        highest = std::max(highest, integerOr0(connection
                                                    .query("select max(FirstNumber + Numbers - 1) from "
                                                           "keno_ticket_number_block where NumberedTable = ?",
                                                           {table})
                                                    .field(std::size_t{0})));
    return highest;
}

// The record of the restores noted: a site database made before it gets it from the first program
// that notes one.
constexpr const char *kRestoreRecord = "keno_database_restore (Restored text not null, GameLocation text not null, "
                                       "FromDay integer not null, ToDay integer not null, NotedBy text)";
constexpr const char *kRestoreRecordPresentPostgreSQL =
    "select case when to_regclass('keno_database_restore') is null then 0 else 1 end";
constexpr const char *kRestoreRecordPresentSQLite =
    "select count(*) from sqlite_master where type = 'table' and name = 'keno_database_restore'";

// The moment as the stations' questions about their calls carry it, so the two compare as text.
std::string utcNow()
{
    const std::time_t seconds = platform::Clock::to_time_t(siteNow());
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

bool restoreRecordExists(ADOUtility &ado)
{
    return integerOr0(ado.OpenClientRecordSet(ado.dialect() == Dialect::PostgreSQL ? kRestoreRecordPresentPostgreSQL
                                                                                   : kRestoreRecordPresentSQLite)
                          .field(std::size_t{0}))
        > 0;
}

// The rows of the location's day's log that lines of its day's files are found by, read at once:
// a day's file holds thousands of lines, and every one is looked for.
class HeldRows {
public:
    HeldRows(DatabaseConnection &connection, const std::string &location)
    {
        const platform::Recordset tickets =
            connection.query("select Trans_Type, SeqNumber from keno_trans_log where GameLocation = ? and "
                             "Trans_Type in ('CT', 'RT', 'ST', 'PT', 'VT', 'QR') and SeqNumber is not null",
                             {location});
        for (const auto &row : tickets.rows())
            m_tickets.insert({row.at(0).text(), integerOr0(row.at(1))});
        // A verification's row becomes EV when its game is edited.
        const platform::Recordset games =
            connection.query("select case when Trans_Type = 'EV' then 'VG' else Trans_Type end, absGameNumber, "
                             "GameNumber from keno_trans_log where GameLocation = ? and Trans_Type in ('CG', 'VG', 'EV')",
                             {location});
        for (const auto &row : games.rows())
            for (const std::size_t number : {std::size_t{1}, std::size_t{2}})
                if (!row.at(number).isNull())
                    m_games.insert({row.at(0).text(), integerOr0(row.at(number))});
    }

    // Whether the database holds the row the line was printed for; none where the line names
    // nothing its row can be found by (a line of another kind, or one without its number).
    std::optional<bool> holds(const PrintedLine &line) const
    {
        if (namesTicketRow(line.code) && !line.ticket.empty())
            return m_tickets.contains({line.code, std::stoll(line.ticket)});
        if (namesGameRow(line.code) && !line.game.empty())
            return m_games.contains({line.code, std::stoll(line.game)});
        return std::nullopt;
    }

private:
    std::set<std::pair<std::string, std::int64_t>> m_tickets;
    std::set<std::pair<std::string, std::int64_t>> m_games;
};

// The lines the database lost, below the last restore noted in the files (the lines above it were
// settled by that restore): each committed call's line whose row it lacks, whatever rows follow it.
// A database that lost seconds and then took more work (a standby promoted while the stations sell
// on) holds rows after the lost ones, and the lost payments are no less lost for them.
std::vector<LostLine> lostLines(DatabaseConnection &connection, const DayFilesAndDatabase &found)
{
    // The record is read before the rows: a call that commits in between is found held, not lost.
    const std::set<std::string> committed = committedLines(found.location);
    const std::vector<DayLine> lines = linesSince(found);
    const HeldRows held(connection, found.location);
    std::size_t from = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].line.beforeRestore)
            from = i + 1;
    std::vector<LostLine> lost;
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::optional<bool> holds = held.holds(lines[i].line);
        if (!holds || *holds)
            continue;
        if (printedAfterCommit(lines[i].line.code) || committed.contains(committedKey(lines[i].line)))
            lost.push_back({lines[i].day, lines[i].line});
    }
    return lost;
}

} // namespace

namespace witness {

std::int64_t integerOr0(const platform::Variant &value)
{
    return value.isNull() ? 0 : value.integer();
}

// A number a location's row holds, read by the check: a value that is no whole number is the row's
// fault, told as such (its table, column and value), not as the database failing.
std::int64_t rowNumber(const platform::Variant &value, const char *table, const char *column,
                       const std::string &location)
{
    if (value.isNull() || value.type() == platform::Variant::Type::Integer)
        return integerOr0(value);
    const std::string shown = value.type() == platform::Variant::Type::Text ? "'" + value.text() + "'"
                                                                             : vb::Str(value.real());
    throw platform::ComError(kRowNotANumber, "RestoredDatabase",
                             std::string("the site database's ") + table + " holds " + column + " " + shown +
                                 " for location " + location +
                                 ", which is not a whole number; the site's technician must mend that row.");
}

bool blockRecordExists(DatabaseConnection &connection)
{
    return integerOr0(connection
                          .query(connection.dialect() == Dialect::PostgreSQL
                                     ? "select case when to_regclass('keno_ticket_number_block') is null then 0 else 1 end"
                                     : "select count(*) from sqlite_master where type = 'table' and name = "
                                       "'keno_ticket_number_block'")
                          .field(std::size_t{0}))
        > 0;
}

void noteRestoreFound(DatabaseConnection &connection, const DayFilesAndDatabase &found, const std::string &by)
{
    const bool postgres = connection.dialect() == Dialect::PostgreSQL;
    // Looked for first: an account that may not make tables may still write to the table.
    if (integerOr0(connection.query(postgres ? kRestoreRecordPresentPostgreSQL : kRestoreRecordPresentSQLite)
                       .field(std::size_t{0}))
        == 0)
        connection.execute(std::string("create table if not exists ") + kRestoreRecord);
    connection.execute("insert into keno_database_restore (Restored, GameLocation, FromDay, ToDay, NotedBy) values "
                       "(?, ?, ?, ?, ?)",
                       {utcNow(), found.location, found.databaseDay, std::max(found.printed.lastDay, found.databaseDay),
                        by + " on " + GetMachineName()});
}

} // namespace witness

bool DayFilesAndDatabase::databaseOlder() const
{
    return workLost() || printed.highestTicket > ticketsNumbered || printed.highestSaved > savedNumbered;
}

bool DayFilesAndDatabase::workLost() const
{
    return printed.lastDay > databaseDay || databaseDayEnded || !lost.empty();
}

std::string DayFilesAndDatabase::refusal() const
{
    std::string shown;
    if (printed.lastDay > databaseDay || databaseDayEnded)
        shown = "day " + std::to_string(std::max(printed.lastDay, databaseDay)) + (databaseDayEnded ? " ended" : "") +
                ", the database is at day " + std::to_string(databaseDay);
    else if (printed.highestTicket > ticketsNumbered)
        shown = "ticket " + std::to_string(printed.highestTicket) + " printed, the database numbered up to " +
                std::to_string(ticketsNumbered);
    else if (printed.highestSaved > savedNumbered)
        shown = "saved ticket " + std::to_string(printed.highestSaved) + " printed, the database numbered up to " +
                std::to_string(savedNumbered);
    if (!lost.empty()) {
        // Every lost line is named up to a screen's worth: the technician finds the rest in the files.
        constexpr std::size_t kNamed = 12;
        std::string named;
        for (std::size_t i = 0; i < lost.size() && i < kNamed; ++i)
            named += (named.empty() ? "" : ", ") + lostLineText(lost[i]);
        if (lost.size() > kNamed)
            named += " and " + std::to_string(lost.size() - kNamed) + " more";
        shown += (shown.empty() ? "" : "; ") + std::string("lines the database lost: ") + named;
    }
    return "The site's database is older than the day's files of location " + location + " (they show " + shown +
           "), as after a restore from a backup or a failover to a standby that had not received everything: "
           "nothing is sold, paid or ended there until the technician has run "
           "\"kenosetup restored\" on the server.";
}

DayFilesAndDatabase compareWithDayFiles(DatabaseConnection &connection, const std::string &location)
{
    DayFilesAndDatabase found;
    found.location = location;
    found.databaseDay = rowNumber(
        connection.query("select max(TransLogNum) from keno_game_config where GameLocation = ?", {location})
            .field(std::size_t{0}),
        "keno_game_config", "TransLogNum", location);
    found.printed = printedNumbers(translogFolder(), location, found.databaseDay);
    found.databaseDayEnded = dayEnded(location, found.databaseDay);
    const bool blocksRecorded = blockRecordExists(connection);
    for (const NumberedTable &numbered : kNumberedTables)
        found.*numbered.numbered = highestNumbered(connection, numbered.table, blocksRecorded);
    for (const char *table : {"keno_ball_draw", "keno_ball_draw_hist"})
        found.highestGame = std::max(
            found.highestGame,
            rowNumber(connection
                          .query(std::string("select max(absGameNumber) from ") + table + " where GameLocation = ?",
                                 {location})
                          .field(std::size_t{0}),
                      table, "absGameNumber", location));
    return found;
}

DayFilesAndDatabase compareLineByLine(DatabaseConnection &connection, const std::string &location)
{
    DayFilesAndDatabase found = compareWithDayFiles(connection, location);
    found.lost = lostLines(connection, found);
    return found;
}

namespace {

// Compares the location with its day's files line by line on the connection. No call under way
// needs waiting for: a line counts as lost only once the record names its call committed, and the
// record is read before the rows are looked for. Where the database is older, the restore is noted
// with the moment found, by whom; a note that fails is told in noteFailure.
DayFilesAndDatabase compareNow(DatabaseConnection &connection, const std::string &location, const std::string &by,
                               std::string *noteFailure)
{
    const DayFilesAndDatabase found = compareLineByLine(connection, location);
    if (found.databaseOlder() && noteFailure) {
        try {
            noteRestoreFound(connection, found, by);
        } catch (const platform::ComError &error) {
            *noteFailure = "The restore of the site's database could not be noted in it (" + error.description() +
                           "): until \"kenosetup restored\" has run, a station that asks about a call it sent "
                           "before the restore is told the call was not kept.";
        }
    }
    return found;
}

DayFilesAndDatabase compareNow(const std::string &dsn, const std::string &location, const std::string &by,
                               std::string *noteFailure)
{
    std::unique_ptr<DatabaseConnection> connection = ConnectionPool::acquire(resolveDataSource(dsn));
    DayFilesAndDatabase found = compareNow(*connection, location, by, noteFailure);
    ConnectionPool::release(std::move(connection));
    return found;
}

// The locations found older, until found otherwise, and what each was last compared on: the
// database its session reached, and the links to the database this process had lost by then.
struct Compared {
    std::string database;
    std::uint64_t linksLost = 0;
};
struct OlderLocations {
    std::mutex mutex;
    std::set<std::string> locations;
    std::map<std::string, Compared> compared;
    std::optional<Compared> every; // as the host started
};
OlderLocations &olderLocations()
{
    static OlderLocations older;
    return older;
}

// The database a session of the source reaches now. The pool's idle connection is looked at first
// (without a round trip): one the server closed counts as a lost link before the count is read, so
// no call runs on a new session unchecked. A session's identity is read once, when it is new.
std::string databaseReached(const DataSource &source)
{
    std::unique_ptr<DatabaseConnection> connection = ConnectionPool::acquire(source);
    try {
        std::string identity = connection->databaseIdentity();
        ConnectionPool::release(std::move(connection));
        return identity;
    } catch (...) {
        ConnectionPool::release(std::move(connection));
        throw;
    }
}

} // namespace

std::vector<std::string> checkEveryLocation(const DataSource &source)
{
    const std::uint64_t linksLost = ConnectionPool::linksLost();
    std::unique_ptr<DatabaseConnection> connection = ConnectionPool::acquire(source);
    const std::string database = connection->databaseIdentity();
    std::vector<std::string> refusals;
    std::set<std::string> older;
    const platform::Recordset locations = connection->query("select distinct GameLocation from keno_game_config");
    for (const auto &row : locations.rows()) {
        if (row.at(0).isNull())
            continue;
        std::string noteFailure;
        const DayFilesAndDatabase found = compareNow(*connection, row.at(0).text(), "kenohost", &noteFailure);
        if (found.databaseOlder()) {
            older.insert(found.location);
            refusals.push_back(found.refusal());
            if (!noteFailure.empty())
                refusals.push_back(noteFailure);
        }
    }
    ConnectionPool::release(std::move(connection));
    OlderLocations &held = olderLocations();
    std::lock_guard lock(held.mutex);
    held.locations = std::move(older);
    held.compared.clear();
    held.every = Compared{database, linksLost};
    return refusals;
}

void refuseWhileOlder(const std::string &dsn, const std::string &location, const char *source)
{
    const DataSource dataSource = resolveDataSource(dsn);
    const std::string database = databaseReached(dataSource);
    OlderLocations &held = olderLocations();
    const std::uint64_t linksLost = ConnectionPool::linksLost();
    bool olderBefore = false;
    {
        std::lock_guard lock(held.mutex);
        const auto compared = held.compared.find(location);
        const std::optional<Compared> last =
            compared == held.compared.end() ? held.every : std::optional<Compared>(compared->second);
        olderBefore = held.locations.contains(location);
        if (!olderBefore && last && last->database == database && last->linksLost >= linksLost)
            return;
    }
    // Found older before, or a database this process has not compared the location with (another
    // server or file the data source names now, a standby promoted, a database recovered to an
    // earlier moment), or one reached anew since: each may lack work the day's files show done. The
    // restore is noted once, when it is found.
    std::string noteFailure;
    DayFilesAndDatabase found;
    try {
        found = compareNow(dsn, location, "kenohost", olderBefore ? nullptr : &noteFailure);
    } catch (const platform::ComError &error) {
        // A corrupt row stays so whatever the station does: it is named to the writer and in the
        // host's log, not offered to be tried again.
        if (error.number() != kRowNotANumber)
            throw;
        const std::string line = "location " + location + " could not be compared with its day's files: " +
                                 error.description();
        std::cerr << line << '\n';
        ::syslog(LOG_ERR, "%s", line.c_str());
        throw platform::ComError(kRowNotANumber, source,
                                 "The server could not compare the site database with the day's files, so it did "
                                 "nothing: " + error.description());
    }
    if (found.databaseOlder() && !olderBefore)
        ::syslog(LOG_ERR, "%s", found.refusal().c_str());
    if (!noteFailure.empty())
        ::syslog(LOG_ERR, "%s", noteFailure.c_str());
    {
        std::lock_guard lock(held.mutex);
        held.compared[location] = Compared{database, linksLost};
        if (found.databaseOlder())
            held.locations.insert(location);
        else
            held.locations.erase(location);
    }
    if (found.databaseOlder())
        throw platform::ComError(kDatabaseOlderThanDayFiles, source, found.refusal());
}

void refuseIfWorkLost(const std::string &dsn, const std::string &location, const char *source)
{
    const DayFilesAndDatabase found = compareNow(dsn, location, "kenohost", nullptr);
    if (found.workLost())
        throw platform::ComError(kDatabaseOlderThanDayFiles, source, found.refusal());
}

void refuseGamePlayedBefore(ADOUtility &ado, const std::string &location, std::int64_t game, const char *source)
{
    const platform::Variant day =
        ado.OpenClientRecordSet("select max(TransLogNum) from keno_game_config where GameLocation = ?", {location})
            .field(std::size_t{0});
    const std::int64_t played = printedNumbers(translogFolder(), location, integerOr0(day)).highestGame;
    if (game <= played)
        throw platform::ComError(kDatabaseOlderThanDayFiles, source,
                                 "Game " + std::to_string(game) + " is not opened at location " + location +
                                     ": the location's day's files show game " + std::to_string(played) +
                                     " played already, as after a restore of the site's database from a backup. "
                                     "The technician runs \"kenosetup restored\" on the server first.");
}

std::optional<std::string> latestRestore(ADOUtility &ado)
{
    if (!restoreRecordExists(ado))
        return std::nullopt;
    const platform::Variant latest =
        ado.OpenClientRecordSet("select max(Restored) from keno_database_restore").field(std::size_t{0});
    return latest.isNull() ? std::nullopt : std::optional<std::string>(latest.text());
}

bool printedBeforeRestore(ADOUtility &ado, const std::string &location, std::int64_t sequence)
{
    if (!restoreRecordExists(ado))
        return false;
    std::set<long long> days;
    const platform::Recordset spans = ado.OpenClientRecordSet(
        "select distinct FromDay, ToDay from keno_database_restore where GameLocation = ?", {location});
    for (const auto &span : spans.rows())
        for (long long day = integerOr0(span.at(0)); day <= integerOr0(span.at(1)); ++day)
            days.insert(day);
    const auto names = [sequence](const std::string &digits) {
        std::int64_t number = 0;
        const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        return fault == std::errc() && end == digits.data() + digits.size() && number == sequence;
    };
    for (const long long day : days) {
        const std::string file = dayFilePath(translogFolder(), location, day);
        // A line below the file's last note was printed after the restore: a sale rolled back then
        // is no paper of the lost days.
        const bool noted = holdsRestoreNote(file);
        for (const PrintedLine &line : printedLines(file))
            if ((line.code == "CT" || line.code == "RT") && (line.beforeRestore || !noted) && names(line.ticket))
                return true;
    }
    return false;
}

} // namespace core
