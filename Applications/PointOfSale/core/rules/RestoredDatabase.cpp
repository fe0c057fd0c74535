#include "RestoredDatabase.h"
#include "SiteClock.h"

#include <core/data/ADOUtility.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/KenoHome.h>
#include <core/SYSGetComputerName.h>
#include <core/rules/GameLock.h>
#include <vb/Conversions.h>

#include <clock/Clock.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace core {

namespace {

// The tables whose keys are printed, and the code of the line that prints a new one.
struct NumberedTable {
    const char *table;
    std::int64_t PrintedNumbers::*printed;
    std::int64_t DayFilesAndDatabase::*numbered;
    const char *what;
};
constexpr NumberedTable kNumberedTables[] = {
    {"keno_parent", &PrintedNumbers::highestTicket, &DayFilesAndDatabase::ticketsNumbered, "ticket"},
    {"keno_parent_saved", &PrintedNumbers::highestSaved, &DayFilesAndDatabase::savedNumbered, "saved ticket"},
};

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

std::string translogFolder()
{
    return siteFolderSetting("TranslogPath", "translog");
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

// Notes, on the connection (in its transaction where it has one), that the location's database was
// found restored now: the journal's questions and the papers of the lost days are judged by it.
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

bool restoreRecordExists(ADOUtility &ado)
{
    return integerOr0(ado.OpenClientRecordSet(ado.dialect() == Dialect::PostgreSQL ? kRestoreRecordPresentPostgreSQL
                                                                                   : kRestoreRecordPresentSQLite)
                          .field(std::size_t{0}))
        > 0;
}

// Whether the day's file holds a restore's note: its lines below the last note were printed after
// that restore.
bool holdsRestoreNote(const std::string &dayFile)
{
    std::ifstream in(dayFile, std::ios::binary);
    for (std::string raw; std::getline(in, raw);)
        if (raw.rfind(kRestoreNote, 0) == 0)
            return true;
    return false;
}

// Whether the day was ended: its report was made from its file.
bool dayEnded(const std::string &location, long long day)
{
    std::filesystem::path report = dayFilePath(translogFolder(), location, day);
    report.replace_extension(".pdf");
    return std::filesystem::exists(report);
}

std::int64_t gameAfter(std::int64_t game, std::int64_t gameRange)
{
    const std::int64_t next = game + 1;
    return gameRange + 1 > 0 && next % (gameRange + 1) == 0 ? next + 1 : next;
}

// Moves the table's numbering to its highest printed number, and records the numbers the database
// never held as a block of the restore: they were printed, so no day end names them unused.
void moveNumbering(DatabaseConnection &connection, const NumberedTable &numbered, const DayFilesAndDatabase &found,
                   std::vector<std::string> &manager)
{
    const std::int64_t printed = found.printed.*numbered.printed;
    const std::int64_t held = found.*numbered.numbered;
    if (printed <= held)
        return;
    if (connection.dialect() == Dialect::PostgreSQL) {
        connection.query("select setval(pg_get_serial_sequence(?, 'seqnumber'), ?)",
                         {numbered.table, static_cast<long long>(printed)});
    } else if (connection.execute("update sqlite_sequence set seq = ? where name = ?",
                                  {static_cast<long long>(printed), numbered.table})
               == 0) {
        connection.execute("insert into sqlite_sequence (name, seq) values (?, ?)",
                           {numbered.table, static_cast<long long>(printed)});
    }
    connection.execute("insert into keno_ticket_number_block (NumberedTable, FirstNumber, Numbers, GameLocation, "
                       "ReservedBy, T_stamp, DayEnded) values (?, ?, ?, ?, ?, ?, ?)",
                       {numbered.table, static_cast<long long>(held + 1), static_cast<long long>(printed - held),
                        found.location, std::string(kRestoredNumbersBy) + " on " + GetMachineName(),
                        siteStamp().dateTime(), static_cast<long long>(found.databaseDay)});
    manager.push_back("The " + std::string(numbered.what) + " numbers " + std::to_string(held + 1) + " to " +
                      std::to_string(printed) + " may have been printed before the restore; the next " +
                      numbered.what + " is numbered " + std::to_string(printed + 1) + ".");
}

// The lines of the location's day's files from the database's day on, each with its day.
struct DayLine {
    long long day;
    PrintedLine line;
};
std::vector<DayLine> linesSince(const DayFilesAndDatabase &found)
{
    std::vector<DayLine> lines;
    for (long long day = found.databaseDay; day <= found.printed.lastDay; ++day)
        for (PrintedLine &line : printedLines(dayFilePath(translogFolder(), found.location, day)))
            lines.push_back({day, std::move(line)});
    return lines;
}

bool hasRow(DatabaseConnection &connection, const char *table, const std::string &number)
{
    return integerOr0(connection.query(std::string("select count(*) from ") + table + " where SeqNumber = ?",
                                       {static_cast<long long>(std::stoll(number))})
                          .field(std::size_t{0}))
        > 0;
}

// The codes of the lines whose row names the ticket (keno_trans_log's SeqNumber) and of those whose
// row names the game: what a lost line is found by.
bool namesTicketRow(const std::string &code)
{
    for (const char *ticketCode : {"CT", "RT", "ST", "PT", "VT", "QR"})
        if (code == ticketCode)
            return true;
    return false;
}
bool namesGameRow(const std::string &code)
{
    return code == "CG" || code == "VG";
}

// Whether the database holds the row of the day's log the line was printed for; none where the line
// names nothing its row can be found by (a line of another kind, or one without its number).
std::optional<bool> rowHeld(DatabaseConnection &connection, const std::string &location, const PrintedLine &line)
{
    const auto count = [&](const char *sql, platform::VariantList params) {
        return integerOr0(connection.query(sql, params).field(std::size_t{0})) > 0;
    };
    if (namesTicketRow(line.code) && !line.ticket.empty())
        return count("select count(*) from keno_trans_log where GameLocation = ? and Trans_Type = ? and SeqNumber = ?",
                     {location, line.code, static_cast<long long>(std::stoll(line.ticket))});
    if (namesGameRow(line.code) && !line.game.empty()) {
        // A verification's row becomes EV when its game is edited.
        const long long game = std::stoll(line.game);
        return count("select count(*) from keno_trans_log where GameLocation = ? and Trans_Type in (?, ?) and "
                     "(absGameNumber = ? or GameNumber = ?)",
                     {location, line.code, std::string(line.code == "VG" ? "EV" : line.code), game, game});
    }
    return std::nullopt;
}

// The record, beside the location's day's files, of the lines whose call committed: "CT 1234" a
// line, written once the commit returned. Like the files it outlives the database, so a line
// without its row that it names was committed and then lost with the database; one it does not name
// was rolled back, or its host died before the commit (nothing of the call stands). (Not a .txt and
// no "~": nothing that reads the day's files takes it for one.)
std::string committedRecord(const std::string &location)
{
    return translogFolder() + location + ".committed";
}
std::mutex &committedRecordMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Appends a line to the record, which is created private as the site's other files are.
void appendToCommittedRecord(const std::string &record, const std::string &line)
{
    const int fd = ::open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string whole = line + '\n';
    std::size_t done = 0;
    while (done < whole.size()) {
        const ssize_t wrote = ::write(fd, whole.data() + done, whole.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
}
std::string committedKey(const PrintedLine &line)
{
    return line.code + ' ' + (namesGameRow(line.code) ? line.game : line.ticket);
}
std::set<std::string> committedLines(const std::string &location)
{
    std::set<std::string> committed;
    std::lock_guard lock(committedRecordMutex());
    std::ifstream in(committedRecord(location), std::ios::binary);
    for (std::string line; std::getline(in, line);)
        committed.insert(line);
    return committed;
}

// A verification's line is printed once its calculation has committed (a line cannot be taken
// back, and a calculation may fail to its last statement): the line is itself the record of the
// commit, and no record beside the files is written for it.
bool printedAfterCommit(const std::string &code)
{
    return code == "VG";
}

// The lines the database lost: from the last line printed, back to the last whose row it holds,
// below the last restore noted in the files (the lines above it were settled by that restore), each
// a committed call's.
std::vector<LostLine> lostLines(DatabaseConnection &connection, const DayFilesAndDatabase &found)
{
    const std::vector<DayLine> lines = linesSince(found);
    const std::set<std::string> committed = committedLines(found.location);
    std::size_t from = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].line.beforeRestore)
            from = i + 1;
    std::vector<LostLine> lost;
    for (std::size_t i = lines.size(); i-- > from;) {
        const std::optional<bool> held = rowHeld(connection, found.location, lines[i].line);
        if (!held)
            continue;
        // A line printed after its commit does not bound the lost lines: the calls whose lines
        // stand above it may have committed after it (and the restore command's own verification
        // prints its line below the lines it has yet to settle).
        if (*held && printedAfterCommit(lines[i].line.code))
            continue;
        if (*held)
            break;
        if (printedAfterCommit(lines[i].line.code) || committed.contains(committedKey(lines[i].line)))
            lost.push_back({lines[i].day, lines[i].line});
    }
    std::reverse(lost.begin(), lost.end());
    return lost;
}

// How the refusal and the manager's list name a lost line.
std::string lostLineText(const LostLine &lost)
{
    const PrintedLine &line = lost.line;
    std::string what;
    if (line.code == "CT" || line.code == "RT")
        what = "ticket " + line.ticket + (line.code == "RT" ? " replayed" : " sold");
    else if (line.code == "ST")
        what = "saved ticket " + line.ticket;
    else if (line.code == "PT")
        what = "payment of ticket " + line.ticket;
    else if (line.code == "VT" || line.code == "QR")
        what = "void of ticket " + line.ticket;
    else if (line.code == "CG")
        what = "close of game " + line.game;
    else
        what = "verification of game " + line.game;
    return what + " at " + line.time;
}

// The cents of an amount as a day's file prints it ("$40.00", "($40.00)"); 0 when it holds none.
std::int64_t centsOf(const std::string &amount)
{
    std::int64_t cents = 0;
    int decimals = -1;
    for (const char c : amount) {
        if (c == '.')
            decimals = 0;
        else if (c >= '0' && c <= '9' && decimals < 2) {
            cents = cents * 10 + (c - '0');
            if (decimals >= 0)
                ++decimals;
        }
    }
    for (int missing = decimals < 0 ? 2 : 2 - decimals; missing > 0; --missing)
        cents *= 10;
    return cents;
}
std::string dollarsOf(std::int64_t cents)
{
    std::string text = std::to_string(cents % 100);
    return "$" + std::to_string(cents / 100) + "." + (text.size() < 2 ? "0" : "") + text;
}

// The balls a day's file shows drawn in the game, in the order drawn.
std::vector<std::string> ballsOf(const std::vector<DayLine> &lines, const std::string &game)
{
    std::vector<std::string> balls;
    constexpr std::string_view kBall = "Ball Number = ";
    for (const DayLine &each : lines) {
        const PrintedLine &line = each.line;
        if ((line.code != "NR" && line.code != "EB") || line.game != game)
            continue;
        const std::size_t at = line.notes.find(kBall);
        if (at == std::string::npos)
            continue;
        std::istringstream number(line.notes.substr(at + kBall.size()));
        std::string ball;
        if (number >> ball)
            balls.push_back(ball);
    }
    return balls;
}

// The date of a line as the rows keep it ("2026-12-16" of "12/16/2026"); the site's date today for
// a line of a file printed without dates.
std::string rowDate(const PrintedLine &line)
{
    const std::string &date = line.date;
    if (date.size() == 10 && date[2] == '/' && date[5] == '/')
        return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
    return siteStamp().date;
}

// The absolute number of a game a line prints by its displayed number (a payment's and a void's
// line print the open game so): the one of that display nearest the game given.
std::int64_t absoluteGame(std::int64_t printed, std::int64_t near, std::int64_t range)
{
    const std::int64_t modulus = range + 1;
    if (modulus <= 1 || printed >= modulus)
        return printed;
    std::int64_t game = near - near % modulus + printed;
    if (game > near + modulus / 2)
        game -= modulus;
    else if (game < near - modulus / 2)
        game += modulus;
    return std::max(game, printed);
}

std::int64_t displayedGame(std::int64_t game, std::int64_t range)
{
    return range + 1 > 0 ? game % (range + 1) : game;
}

platform::Variant numberOrNull(const std::string &digits)
{
    return digits.empty() ? platform::Variant() : platform::Variant(static_cast<long long>(std::stoll(digits)));
}

// Writes again, from its line, the log row of a lost payment or void: the ticket's station, the
// writer, the moment and the amount the line shows, the game it was made in, and the location's
// shift. False, and nothing written, when the database holds no ticket of the line's number: the
// row has no station to name then.
bool writeLostMoneyRow(DatabaseConnection &connection, const DayFilesAndDatabase &found, const PrintedLine &line)
{
    const long long sequence = std::stoll(line.ticket);
    const platform::Recordset ticket = connection.query(
        "select TerminalNum from keno_parent where GameLocation = ? and SeqNumber = ?", {found.location, sequence});
    if (ticket.rows().empty())
        return false;
    const platform::Recordset config =
        connection.query("select GameRange from keno_game_config where GameLocation = ?", {found.location});
    const std::int64_t range = config.rows().empty() ? 0 : integerOr0(config.field(std::size_t{0}));
    const platform::Recordset shift =
        connection.query("select Shift from keno_shift where GameLocation = ?", {found.location});
    const std::int64_t game =
        absoluteGame(line.game.empty() ? found.highestGame : std::stoll(line.game), found.highestGame, range);
    // Money out: the row holds it negative, as the call wrote it.
    const double amount = -static_cast<double>(centsOf(line.amount)) / 100.0;
    const platform::VariantList values{ticket.field(std::size_t{0}),
                                       sequence,
                                       rowDate(line),
                                       static_cast<long long>(displayedGame(game, range)),
                                       static_cast<long long>(game),
                                       line.code,
                                       found.location,
                                       line.time,
                                       amount,
                                       numberOrNull(line.logId),
                                       shift.rows().empty() ? platform::Variant() : shift.field(std::size_t{0})};
    if (line.code == "PT") {
        platform::VariantList payment = values;
        payment.emplace_back(std::string(line.notes.find("Late Pay") != std::string::npos ? "Y" : "N"));
        payment.emplace_back(line.notes);
        connection.execute("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absGameNumber, "
                           "Trans_Type, GameLocation, t_stamp_time, amount, logid, shift, latepay, notes) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           payment);
    } else {
        connection.execute("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absGameNumber, "
                           "Trans_Type, GameLocation, t_stamp_time, amount, logid, shift) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           values);
    }
    return true;
}

// A game the day's files show closed that the database lost the close, the draw or the
// verification of, with the lines that show them.
struct LostGame {
    std::int64_t game = 0; // absolute, as the close's and the verification's lines print it
    long long day = 0;
    std::optional<PrintedLine> close;
    std::optional<PrintedLine> opening; // of the game after it
    std::optional<PrintedLine> verification;
    std::vector<PrintedLine> ballLines;      // in the order printed
    std::map<int, std::string> ballsByPlace; // the draw as the file shows it last (an edit's ball in its place)
};

std::optional<std::pair<int, std::string>> placedBall(const PrintedLine &line)
{
    constexpr std::string_view kPlace = "Ball Position = ";
    constexpr std::string_view kBall = "Ball Number = ";
    const std::size_t place = line.notes.find(kPlace);
    const std::size_t ball = line.notes.find(kBall);
    if (place == std::string::npos || ball == std::string::npos)
        return std::nullopt;
    int position = 0;
    std::string number;
    std::istringstream(line.notes.substr(place + kPlace.size())) >> position;
    std::istringstream(line.notes.substr(ball + kBall.size())) >> number;
    if (position < 1 || number.empty())
        return std::nullopt;
    return std::pair{position, number};
}

// The games whose close or verification the database lost, in the order played, each with its
// lines from the location's day's files.
std::vector<LostGame> lostGames(const DayFilesAndDatabase &found, std::int64_t range)
{
    std::map<std::int64_t, LostGame> games;
    for (const LostLine &lost : found.lost)
        if (namesGameRow(lost.line.code) && !lost.line.game.empty()) {
            LostGame &game = games[std::stoll(lost.line.game)];
            game.game = std::stoll(lost.line.game);
            game.day = lost.day;
        }
    if (games.empty())
        return {};
    const std::vector<DayLine> lines = linesSince(found);
    for (auto &[number, game] : games) {
        const std::string absolute = std::to_string(number);
        const std::string displayed = std::to_string(displayedGame(number, range));
        const std::string next = std::to_string(gameAfter(number, range));
        // The game's balls are the lines after its close, up to the next close.
        bool afterClose = false;
        for (const DayLine &each : lines) {
            const PrintedLine &line = each.line;
            if (line.code == "CG") {
                afterClose = line.game == absolute;
                if (afterClose) {
                    game.close = line;
                    game.ballLines.clear();
                    game.ballsByPlace.clear();
                }
            } else if (line.code == "OG" && line.game == next) {
                game.opening = line;
            } else if (line.code == "VG" && line.game == absolute) {
                game.verification = line;
            } else if (afterClose && (line.code == "NR" || line.code == "EB") &&
                       (line.game == displayed || line.game == absolute)) {
                game.ballLines.push_back(line);
                if (const auto ball = placedBall(line))
                    game.ballsByPlace[ball->first] = ball->second;
            }
        }
    }
    std::vector<LostGame> ordered;
    for (auto &[number, game] : games)
        ordered.push_back(std::move(game));
    return ordered;
}

// The game's draw as the file shows it, as keno_ball_draw keeps it ("7,19,33,..."), when the file
// shows it whole: a ball in each place up to the location's balls drawn a game.
std::optional<std::string> wholeDraw(const LostGame &game, std::int64_t ballsPerGame)
{
    std::string draw;
    for (std::int64_t place = 1; place <= ballsPerGame; ++place) {
        const auto ball = game.ballsByPlace.find(static_cast<int>(place));
        if (ball == game.ballsByPlace.end())
            return std::nullopt;
        draw += (draw.empty() ? "" : ",") + ball->second;
    }
    if (game.ballsByPlace.size() != static_cast<std::size_t>(ballsPerGame))
        return std::nullopt;
    return draw;
}

// Writes the lost game's close, draw and the next game's opening again from the file's lines, and
// verifies the game on the file's balls with the pay calculation the console runs, in one
// transaction: the game is never drawn again, and its tickets are judged on the balls the day's
// file shows drawn. Answers the manager's line; none, and nothing changed, when the file does not
// show the game's draw whole (its tickets are then settled by hand). A calculation that fails
// raises ComError with nothing changed.
std::optional<std::string> restoreLostGame(const std::string &location, const LostGame &lost)
{
    std::optional<std::string> told;
    platform::runInContext(platform::TransactionAttribute::Required, [&] {
        ADOUtility ado(Deliverable::Winreckon);
        const auto run = [&](const std::string &sql, const platform::VariantList &params) {
            if (ado.ExecuteSQL(sql, params))
                throw platform::ComError(ado.LastErrorNumber(), "kenosetup", ado.LastErrorDescription());
        };
        const auto held = [&](const std::string &sql, const platform::VariantList &params) {
            return integerOr0(ado.OpenClientRecordSet(sql, params).field(std::size_t{0})) > 0;
        };
        const platform::Recordset config = ado.OpenClientRecordSet(
            "select GameRange, BallsDrawnPerGame, Inkrolling from keno_game_config where GameLocation = ?", {location});
        const std::int64_t range = integerOr0(config.field(std::size_t{0}));
        // Twenty where the location names no other number: the boards know a draw as twenty balls.
        const std::int64_t ballsPerGame =
            integerOr0(config.field(std::size_t{1})) > 0 ? integerOr0(config.field(std::size_t{1})) : 20;
        const std::string inkrolling =
            config.field(std::size_t{2}).isNull() ? std::string() : vb::Trim(config.field(std::size_t{2}).text());
        const platform::Recordset shiftRow =
            ado.OpenClientRecordSet("select Shift from keno_shift where GameLocation = ?", {location});
        const platform::Variant shift = shiftRow.rows().empty() ? platform::Variant() : shiftRow.field(std::size_t{0});
        const long long game = lost.game;
        const long long displayed = displayedGame(game, range);
        const long long next = gameAfter(game, range);
        const std::optional<std::string> draw = wholeDraw(lost, ballsPerGame);
        const bool closeHeld =
            held("select count(*) from keno_trans_log where GameLocation = ? and Trans_Type = 'CG' and absGameNumber = ?",
                 {location, game});
        if (!draw && (!closeHeld || !lost.ballLines.empty()))
            return platform::Variant();
        const auto gameRow = [&](const std::string &code, const PrintedLine &line) {
            run("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, t_stamp_date, t_stamp_time, "
                "Trans_Type, GameLocation, Shift, logid, notes) values (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {numberOrNull(line.terminal), code == "OG" ? displayedGame(next, range) : displayed,
                 code == "OG" ? next : game, rowDate(line), line.time, code, location, shift, numberOrNull(line.logId),
                 line.notes});
        };
        if (draw) {
            const std::string closed = lost.close ? rowDate(*lost.close) + " " + lost.close->time : siteStamp().dateTime();
            if (held("select count(*) from keno_ball_draw where GameLocation = ? and absGameNumber = ?", {location, game}))
                run("update keno_ball_draw set GameStatus = 'C', BallDrawString = ?, t_stamp_finish = coalesce(t_stamp_finish, ?) "
                    "where GameLocation = ? and absGameNumber = ?",
                    {*draw, closed, location, game});
            else
                run("insert into keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, t_stamp_finish, "
                    "BallDrawString, GameStatus) values (?, ?, ?, ?, ?, ?, 'C')",
                    {displayed, game, lost.close ? numberOrNull(lost.close->terminal) : platform::Variant(), location,
                     closed, *draw});
            if (!closeHeld && lost.close)
                gameRow("CG", *lost.close);
            // The balls' rows are the file's lines: those the database kept are the same lines'.
            run("delete from keno_trans_log where GameLocation = ? and Trans_Type in ('NR', 'EB') and absGameNumber = ?",
                {location, game});
            for (const PrintedLine &ball : lost.ballLines)
                gameRow(ball.code, ball);
        }
        if (!held("select count(*) from keno_ball_draw where GameLocation = ? and absGameNumber = ?", {location, next})) {
            run("insert into keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, t_stamp_start, "
                "GameStatus) values (?, ?, ?, ?, ?, 'O')",
                {displayedGame(next, range), next,
                 lost.opening ? numberOrNull(lost.opening->terminal) : platform::Variant(), location,
                 lost.opening ? rowDate(*lost.opening) + " " + lost.opening->time : siteStamp().dateTime()});
            if (lost.opening &&
                !held("select count(*) from keno_trans_log where GameLocation = ? and Trans_Type = 'OG' and "
                      "absGameNumber = ?",
                      {location, next}))
                gameRow("OG", *lost.opening);
        }
        // The console goes on with the next game, as after its own verification.
        run("update KENO_BDRAWPARAM2 set intGameNumber = ?, intBallCount = 0, strBallDrawString = '', fEdit = 0, "
            "fReset = 0 where gamelocation = ? and (intGameNumber is null or intGameNumber <= ?)",
            {next, location, game});
        const std::string at = lost.close ? " at " + lost.close->time + " (day " + std::to_string(lost.day) + ")" : "";
        std::string balls;
        for (const auto &[place, ball] : lost.ballsByPlace)
            balls += (balls.empty() ? "" : ", ") + ball;
        if (!held("select count(*) from keno_trans_log where GameLocation = ? and Trans_Type in ('VG', 'EV') and "
                  "(absGameNumber = ? or GameNumber = ?)",
                  {location, game, game})) {
            const PrintedLine &by = lost.verification ? *lost.verification : *lost.close;
            // The calculation verifies the game before the open one: with another open, it would
            // judge another game's tickets on this game's balls.
            const platform::Recordset open = ado.OpenClientRecordSet(
                "select absGameNumber from keno_ball_draw where GameLocation = ? and GameStatus = 'O'", {location});
            if (open.rows().size() != 1 || integerOr0(open.field(std::size_t{0})) != next)
                throw platform::ComError(kDatabaseOlderThanDayFiles, "kenosetup",
                                         "Game " + std::to_string(game) + " of location " + location +
                                             " is not verified: the database's open game is not game " +
                                             std::to_string(next) + ", the one after it. Nothing of it was changed.");
            try {
                const std::string answer = vb::Trim(vb::CStr(platform::CreateObject("Winreckon.clsWinreckon")
                                                                  ->call("CalculateTickets",
                                                                         {location, by.terminal, by.logId, std::string(),
                                                                          static_cast<int>(range), inkrolling})));
                if (answer != "0")
                    throw platform::ComError(static_cast<long>(vb::Val(answer)), "clsWinreckon.CalculateTickets",
                                             "the calculation answered " + answer);
            } catch (const platform::ComError &error) {
                throw platform::ComError(error.number(), "kenosetup",
                                         "Game " + std::to_string(game) + " of location " + location +
                                             ", whose close, draw or verification the database lost, could not be "
                                             "verified on its balls from the day's file (" + error.description() +
                                             "): nothing of it was changed. Settle the cause and run the command again.");
            }
        }
        told = draw && !closeHeld
                   ? "Game " + std::to_string(game) + " was closed" + at + " and drawn on " + balls +
                         "; the database had lost its close and draw: they are written again from the day's file and "
                         "the game is verified on those balls, never drawn again. Game " + std::to_string(next) +
                         " is open."
                   : "Game " + std::to_string(game) +
                         " was verified before the restore; the database had lost its verification: the game is "
                         "verified again on its balls as the day's file shows them.";
        return platform::Variant();
    });
    return told;
}

// Each lost game restored and verified in the order played, each in a transaction of its own (the
// calculation verifies the game before the open one). The first whose draw the file does not show
// whole ends the run: the games after it are named for the manager instead, and the open game is
// numbered past them. Answers whether any game was restored.
bool restoreLostGames(DatabaseConnection &connection, const DayFilesAndDatabase &found,
                      std::vector<std::string> &manager)
{
    const platform::Recordset config =
        connection.query("select GameRange from keno_game_config where GameLocation = ?", {found.location});
    const std::int64_t range = config.rows().empty() ? 0 : integerOr0(config.field(std::size_t{0}));
    bool restored = false;
    for (const LostGame &game : lostGames(found, range)) {
        if (!game.close && !game.verification)
            break;
        const std::optional<std::string> told = restoreLostGame(found.location, game);
        if (!told)
            break;
        manager.push_back(*told);
        restored = true;
    }
    return restored;
}

// Each ticket a day's file shows sold, saved, paid or voided that the database does not hold so,
// for the manager; a ticket shown paid is marked paid, and one shown voided marked voided, so that
// it is not paid or refunded again without the manager. Each lost game is named with its balls.
void listLostTickets(DatabaseConnection &connection, const DayFilesAndDatabase &found, std::vector<std::string> &manager)
{
    std::set<std::string> told;
    std::set<std::string> lost;
    const auto keyOf = [](long long day, const PrintedLine &line) {
        return std::to_string(day) + ' ' + line.code + ' ' + line.ticket + ' ' + line.game + ' ' + line.time;
    };
    for (const LostLine &each : found.lost)
        lost.insert(keyOf(each.day, each.line));
    std::int64_t paidOut = 0;
    std::int64_t refunded = 0;
    const std::vector<DayLine> lines = linesSince(found);
    for (const DayLine &each : lines) {
        const PrintedLine &line = each.line;
        const bool isLost = lost.contains(keyOf(each.day, line));
        const std::string at = " at " + line.time + " (day " + std::to_string(each.day) + ")";
        if (line.code == "CG" && isLost) {
            const std::vector<std::string> balls = ballsOf(lines, line.game);
            std::string drawn;
            for (const std::string &ball : balls)
                drawn += (drawn.empty() ? "" : ", ") + ball;
            manager.push_back("Game " + line.game + " was closed" + at +
                              (drawn.empty() ? std::string() : " and drawn on " + drawn) +
                              "; the database had lost its close and draw: the game is not drawn again, and its "
                              "tickets are settled from the day's file.");
        }
        if (line.ticket.empty())
            continue;
        if ((line.code == "CT" || line.code == "RT") && !hasRow(connection, "keno_parent", line.ticket)) {
            if (told.insert("T" + line.ticket).second)
                manager.push_back("Ticket " + line.ticket + " was sold" + at + " for " + line.amount +
                                  " and is not on file: settle its paper by hand.");
        } else if (line.code == "ST" && !hasRow(connection, "keno_parent_saved", line.ticket)) {
            if (told.insert("S" + line.ticket).second)
                manager.push_back("Saved ticket " + line.ticket + " was saved" + at + " and is not on file.");
        } else if (line.code == "PT") {
            const long changed = connection.execute(
                "update keno_parent set prevstatus = status, status = 'P' where GameLocation = ? and SeqNumber = ? "
                "and (status is null or status in ('F', 'G'))",
                {found.location, static_cast<long long>(std::stoll(line.ticket))});
            const std::string paid = dollarsOf(centsOf(line.amount)); // money out prints in brackets
            const bool rowWritten = isLost && writeLostMoneyRow(connection, found, line);
            if (isLost && !rowWritten)
                paidOut += centsOf(line.amount);
            if (rowWritten)
                manager.push_back("Ticket " + line.ticket + " was paid " + paid + at +
                                  "; the database had lost the payment: its row is written again from the day's "
                                  "file and the ticket is paid: pay nothing on it again.");
            else if (changed > 0 || isLost)
                manager.push_back("Ticket " + line.ticket + " was paid " + paid + at +
                                  "; the database had lost the payment and now holds the ticket paid, without the "
                                  "payment's row: pay nothing on it again.");
            if (rowWritten && line.notes.find("Last Ball Bonus") != std::string::npos)
                manager.push_back("Ticket " + line.ticket + "'s payment" + at + " included a last ball bonus (\"" +
                                  line.notes + "\") whose row is not written again: count it against the day's file.");
        } else if ((line.code == "VT" || line.code == "QR") && isLost) {
            // A void of a ticket in progress pays its winnings first (its PT line, above), in the same
            // call: the void is the later line and the ticket ends voided, its prevstatus the one
            // before the void. A void takes only an unsettled ticket, so a ticket held paid here was
            // marked so by that PT line.
            connection.execute("update keno_parent set prevstatus = case when status = 'P' then prevstatus else status "
                               "end, status = 'V' where GameLocation = ? and SeqNumber = ? and (status is null or "
                               "status = 'P')",
                               {found.location, static_cast<long long>(std::stoll(line.ticket))});
            const std::string refund = dollarsOf(centsOf(line.amount));
            if (writeLostMoneyRow(connection, found, line)) {
                manager.push_back("Ticket " + line.ticket + " was voided" + at + ", " + refund +
                                  " refunded; the database had lost the void: its row is written again from the "
                                  "day's file and the ticket is voided: refund nothing on it again.");
            } else {
                refunded += centsOf(line.amount);
                manager.push_back("Ticket " + line.ticket + " was voided" + at + ", " + refund +
                                  " refunded; the database had lost the void and now holds the ticket voided, "
                                  "without the refund's row: refund nothing on it again.");
            }
        }
    }
    if (paidOut > 0 || refunded > 0)
        manager.push_back("The drawers' rows miss " + dollarsOf(paidOut) + " paid out and " + dollarsOf(refunded) +
                          " refunded by the payments and voids above whose rows could not be written again (their "
                          "tickets are not on file): count the drawers against the day's file.");
}

// The location's open game, where its number was drawn before the restore, is numbered past every
// game the files show; its tickets, sold for the game the files show drawn, are listed.
void moveOpenGame(DatabaseConnection &connection, const DayFilesAndDatabase &found, std::vector<std::string> &manager)
{
    const platform::Recordset config =
        connection.query("select GameRange from keno_game_config where GameLocation = ?", {found.location});
    const std::int64_t range = config.rows().empty() ? 0 : integerOr0(config.field(std::size_t{0}));
    const platform::Recordset open = connection.query(
        "select absGameNumber from keno_ball_draw where GameLocation = ? and GameStatus = 'O' and absGameNumber <= ?",
        {found.location, static_cast<long long>(found.printed.highestGame)});
    for (const auto &row : open.rows()) {
        const std::int64_t old = integerOr0(row.at(0));
        const std::int64_t next = gameAfter(std::max(found.printed.highestGame, found.highestGame), range);
        const long long displayed = range + 1 > 0 ? next % (range + 1) : next;
        connection.execute("update keno_ball_draw set absGameNumber = ?, GameNumber = ? where GameLocation = ? "
                           "and absGameNumber = ?",
                           {static_cast<long long>(next), displayed, found.location, static_cast<long long>(old)});
        connection.execute("update KENO_BDRAWPARAM2 set intGameNumber = ? where gamelocation = ? and intGameNumber = ?",
                           {static_cast<long long>(next), found.location, static_cast<long long>(old)});
        manager.push_back("Game " + std::to_string(old) + " was drawn before the restore; the open game is numbered " +
                          std::to_string(next) + ".");
    }
    const platform::Recordset unsettled = connection.query(
        "select SeqNumber, absGameNumber from keno_parent where GameLocation = ? and (status is null or status = 'G') "
        "and absGameNumber <= ? order by SeqNumber",
        {found.location, static_cast<long long>(found.printed.highestGame)});
    for (const auto &row : unsettled.rows())
        manager.push_back("Ticket " + std::to_string(integerOr0(row.at(0))) + " plays game " +
                          std::to_string(integerOr0(row.at(1))) +
                          ", drawn before the restore: the database will not settle it; settle it by hand from "
                          "the day's file.");
}

} // namespace

bool DayFilesAndDatabase::databaseOlder() const
{
    return printed.lastDay > databaseDay || databaseDayEnded || printed.highestTicket > ticketsNumbered ||
           printed.highestSaved > savedNumbered || !lost.empty();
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
           "), as after a restore from a backup: nothing is sold, paid or ended there until the technician has run "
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

std::unique_lock<std::mutex> holdCommittedRecord()
{
    return std::unique_lock(committedRecordMutex());
}

void notePrintedForCommit(const std::string &location, const std::string &code, const std::string &key)
{
    platform::ObjectContext *context = platform::ObjectContext::current();
    if (!context || !context->IsInTransaction() || key.empty() || (!namesTicketRow(code) && !namesGameRow(code)))
        return;
    platform::afterCommit([record = committedRecord(location), line = code + ' ' + key] {
        try {
            std::lock_guard lock(committedRecordMutex());
            appendToCommittedRecord(record, line);
        } catch (...) {
            // The call committed all the same: unrecorded, its line is not found should the
            // database lose it, as before the record was kept.
        }
    });
}

void refuseToPrintForEndedTransaction(const ADOUtility &ado, const char *source)
{
    if (ado.transactionEnded())
        throw platform::ComError(kTransactionEndedBeforePrint, source,
                                 "The database ended the call's transaction before its line was printed (the server "
                                 "was held up past the database's bound on a transaction, or the database went "
                                 "away): nothing of the call was done.");
}

void notePrintedForCommit(const platform::VariantList &printTrans)
{
    // PrintTrans's pstrTransType, pstrGameLocation, pstrGameNumber and pstrTicketNum.
    constexpr std::size_t kCode = 0, kLocation = 4, kGame = 6, kTicket = 8;
    const auto text = [&](std::size_t at) {
        return printTrans.size() <= at || printTrans[at].isNull() ? std::string() : vb::Trim(vb::CStr(printTrans[at]));
    };
    const std::string code = text(kCode);
    notePrintedForCommit(text(kLocation), code, text(namesGameRow(code) ? kGame : kTicket));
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

// The locations found older, until found otherwise, and the links to the database this process had
// lost when each location was last compared.
struct OlderLocations {
    std::mutex mutex;
    std::set<std::string> locations;
    std::map<std::string, std::uint64_t> comparedAt;
    std::uint64_t everyComparedAt = 0; // as the host started
};
OlderLocations &olderLocations()
{
    static OlderLocations older;
    return older;
}

} // namespace

std::vector<std::string> checkEveryLocation(const DataSource &source)
{
    const std::uint64_t linksLost = ConnectionPool::linksLost();
    std::unique_ptr<DatabaseConnection> connection = ConnectionPool::acquire(source);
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
    held.comparedAt.clear();
    held.everyComparedAt = linksLost;
    return refusals;
}

void refuseWhileOlder(const std::string &dsn, const std::string &location, const char *source)
{
    // The pool's idle connection is looked at first (without a round trip): one the server closed
    // counts as a lost link before the count is read, so the call runs on no new session unchecked.
    ConnectionPool::release(ConnectionPool::acquire(resolveDataSource(dsn)));
    OlderLocations &held = olderLocations();
    const std::uint64_t linksLost = ConnectionPool::linksLost();
    bool olderBefore = false;
    {
        std::lock_guard lock(held.mutex);
        const auto compared = held.comparedAt.find(location);
        const std::uint64_t comparedAt = compared == held.comparedAt.end() ? held.everyComparedAt : compared->second;
        olderBefore = held.locations.contains(location);
        if (!olderBefore && comparedAt >= linksLost)
            return;
    }
    // Found older before, or the database reached anew since the location was last compared: the
    // new session may have reached a standby promoted without the last moments, or a database
    // recovered to an earlier one. The restore is noted once, when it is found.
    std::string noteFailure;
    const DayFilesAndDatabase found =
        compareNow(dsn, location, "kenohost", olderBefore ? nullptr : &noteFailure);
    if (found.databaseOlder() && !olderBefore)
        ::syslog(LOG_ERR, "%s", found.refusal().c_str());
    if (!noteFailure.empty())
        ::syslog(LOG_ERR, "%s", noteFailure.c_str());
    {
        std::lock_guard lock(held.mutex);
        held.comparedAt[location] = linksLost;
        if (found.databaseOlder())
            held.locations.insert(location);
        else
            held.locations.erase(location);
    }
    if (found.databaseOlder())
        throw platform::ComError(kDatabaseOlderThanDayFiles, source, found.refusal());
}

void refuseIfOlder(const std::string &dsn, const std::string &location, const char *source)
{
    const DayFilesAndDatabase found = compareNow(dsn, location, "kenohost", nullptr);
    if (found.databaseOlder())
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

std::vector<std::string> settleRestoredDatabase(DatabaseConnection &connection, const std::string &location)
{
    // The lost games first, each verified on the file's balls: the tickets on them are judged before
    // the payments the files show made on them are recorded again.
    std::vector<std::string> manager;
    const bool gamesRestored = restoreLostGames(connection, compareLineByLine(connection, location), manager);
    connection.execute(connection.dialect() == Dialect::PostgreSQL ? "BEGIN" : "BEGIN IMMEDIATE");
    try {
        if (connection.dialect() == Dialect::PostgreSQL) {
            const BoundStatement lock = boundaryLock(location);
            connection.query(lock.text, lock.params);
        }
        const DayFilesAndDatabase found = compareLineByLine(connection, location);
        if (gamesRestored || found.databaseOlder() || found.printed.highestGame > found.highestGame) {
            if (!blockRecordExists(connection))
                throw platform::ComError(5, "kenosetup",
                                         "The site database has no table keno_ticket_number_block: start kenohost "
                                         "once, which makes it, stop it and run the command again.");
            for (const NumberedTable &numbered : kNumberedTables)
                moveNumbering(connection, numbered, found, manager);
            // The tickets shown paid first: they are settled, and no game's list names them.
            listLostTickets(connection, found, manager);
            moveOpenGame(connection, found, manager);
            long long day = found.databaseDay;
            if (found.printed.lastDay > found.databaseDay || found.databaseDayEnded) {
                const long long last = std::max(found.printed.lastDay, found.databaseDay);
                day = dayEnded(location, last) ? last + 1 : last;
                connection.execute("update keno_game_config set TransLogNum = ? where GameLocation = ?",
                                   {day, location});
                manager.push_back("The database was at day " + std::to_string(found.databaseDay) +
                                  ", whose day end ran before the restore: the location goes on with day " +
                                  std::to_string(day) + ". The database's rows of day " +
                                  std::to_string(found.databaseDay) +
                                  " are counted again by the next day end: settle its totals from the day's report.");
            }
            noteRestoreFound(connection, found, "kenosetup restored");
            connection.execute("COMMIT");
            // The day end that closes the day tells the lines above the note from those of a rollback.
            noteRestore(dayFilePath(translogFolder(), location, day), siteStamp().dateTime());
            return manager;
        }
        connection.execute("COMMIT");
        return manager;
    } catch (...) {
        try {
            connection.execute("ROLLBACK");
        } catch (...) {
            // The first failure is the one to tell; a connection whose rollback failed is dropped.
        }
        throw;
    }
}

} // namespace core
