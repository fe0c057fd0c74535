#pragma once

// The bare passes over a game's open tickets that the verification figures are set beside: one query,
// through the database's own client library (sqlite3, libpq), that reads every way the pay
// calculation reads, the catch of each counted in plain code, and one prepared UPDATE that writes
// the win of each winning way, all in one transaction. The read pass stops there: it is the least
// any verification has to do with the database. The settling pass also writes what the calculation's
// settlement writes: each winning way's catch and game, and every ticket and way of the game
// finished, by one statement for each table over the game's held tickets, and the release of the
// held tickets that go on to later games. A pass that is measured
// against a calculation, which commits, commits too (on a site of its own); one that only warms the
// cache or leaves the game to a calculation afterwards is rolled back.
//
// The settling pass does less than a verification: the verification also sums the game's wins for
// the aggregate cap, lists its big wins, reads its winners and totals, writes its VG and GP rows, and
// after its commit appends the results block with the drawer totals of the day to the day's file and
// reads back what the day's file gained. A settling pass given a day's file also does that, each part
// by one bare statement or one write, after its commit, timed apart (`Result::resultsSeconds`): the
// settling pass with them is the verification's fair twin. Each pass also counts the CPU it cost,
// this process's and the database server's process of its connection, which a loaded machine does
// not stretch as it stretches the wall time.
#include "PlayingSite.h"

#include <testsupport/TestDatabase.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace barepass {

// What a way of `spots` numbers, `caught` of them drawn, wins at `price` a unit, in cents.
using Pay = std::function<long(long spots, long caught, double price, const char *wagerType)>;

enum class Pass { Read, Settle };
enum class Ending { Rollback, Commit };

struct Result {
    double seconds = 0;
    long ways = 0;
    long wins = 0;
    double cpuSeconds = 0;        // of this process and the database server's process, in `seconds`
    double resultsSeconds = 0;    // the fair twin's part after the commit (a day's file given)
    double resultsCpuSeconds = 0;
};

// CPU seconds this process has used so far, all its threads.
inline double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds another process of this machine has used so far (a database server's process for one
// connection); 0 when it cannot be read.
inline double otherProcessCpuSeconds(int pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto name = text.rfind(')');
    if (name == std::string::npos)
        return 0;
    // After the name: state (3), then fields 4 to 13, utime (14) and stime (15).
    const char *at = text.c_str() + name + 1;
    double ticks = 0;
    for (int field = 3; field <= 15; ++field) {
        while (*at == ' ')
            ++at;
        char *end = nullptr;
        const double value = std::strtod(at, &end);
        if (field >= 14)
            ticks += value;
        at = end && end != at ? end : at + 1;
        while (*at && *at != ' ')
            ++at;
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The bytes of a file from `from` to its end.
inline std::string readFileFrom(const std::string &path, long long from)
{
    std::ifstream file(path, std::ios::binary);
    file.seekg(from);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Appends `text` to the day's file as the log printer does: opened to append, locked for the one
// write, closed.
inline void appendToDayFile(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    ::flock(fd, LOCK_EX);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::flock(fd, LOCK_UN);
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path);
}

// The statements of the fair twin's part after the settlement ($1 the location, $2 the game): the
// aggregate cap's sum, the big wins, the winners with their win and value, the game's totals, the
// drawer totals over the location's log; then its VG and GP rows.
inline const char *const kCapSum =
    "select sum((ValueOfTicket - PrevValueOfTicket) - ProgressiveImpact) from keno_child "
    "where GameLocation = $1 and ValueThisGame > 0 and LastGameCalculated = $2";
inline const char *const kBigWins =
    "select TerminalNum, SeqNumber, sum(ValueThisGame) from keno_child where GameLocation = $1 "
    "and LastGameCalculated = $2 and ValueOfTicket <> 0 group by TerminalNum, SeqNumber having sum(ValueThisGame) >= 1000";
inline const char *const kWinners =
    "select w.TerminalNum, w.SeqNumber, p.absGameNumber, p.NumberOfGames, p.TicketType, w.won, w.value from "
    "(select TerminalNum, SeqNumber, sum(ValueThisGame) as won, sum(ValueOfTicket) as value from keno_child "
    "where GameLocation = $1 and LastGameCalculated = $2 and ValueOfTicket <> 0 group by TerminalNum, SeqNumber) w, "
    "keno_parent p where p.GameLocation = $1 and p.TerminalNum = w.TerminalNum and p.SeqNumber = w.SeqNumber "
    "order by w.TerminalNum, w.SeqNumber";
inline const char *const kGameTotals =
    "select Trans_Type, sum(amount), count(*) from keno_trans_log where GameLocation = $1 and absGameNumber = $2 "
    "group by Trans_Type";
inline const char *const kDrawerTotals =
    "select Trans_Type, sum(amount), count(*) from keno_trans_log where GameLocation = $1 group by Trans_Type";
inline const char *const kGameRows =
    "insert into keno_trans_log (TerminalNum, T_stamp_date, absGameNumber, GameNumber, Trans_Type, GameLocation, "
    "t_stamp_time, amount, logid, shift) values (5, '2026-12-15', $2, $2, 'VG', $1, '12:00:00', 0, 7, 1), "
    "(5, '2026-12-15', $2, $2, 'GP', $1, '12:00:00', 0, 7, 1)";

// The results block the fair twin appends: a line for each winner, one for each total.
inline void addResultLine(std::string &block, const std::vector<std::string> &fields)
{
    std::string line;
    for (const std::string &field : fields) {
        char cell[32];
        std::snprintf(cell, sizeof cell, "%12s", field.c_str());
        line += cell;
    }
    block += line + "\r\n";
}

// The calculation's own query (its columns, joins and order): every way of the location's tickets
// up to `game` whose status is `status` ("is null", "= 'G'").
inline std::string readWays(const std::string &location, long game, const std::string &status)
{
    return "select a.TerminalNum, a.SeqNumber, a.absGameNumber, a.NumberOfGames, a.TicketType, a.SpecialType, "
           "a.Progressive, b.NumbersPlayed, b.NumOfNums, b.Price, b.ValueOfTicket, b.RolloverValue, b.WagerType "
           "from keno_parent a, keno_child b where a.GameLocation = '" + location + "' and a.TerminalNum = b.TerminalNum "
           "and a.GameLocation = b.GameLocation and a.SeqNumber = b.SeqNumber and a.Status " + status +
           " and a.absGameNumber <= " + std::to_string(game) + " order by a.TerminalNum, a.SeqNumber";
}

class Counter {
public:
    Counter(const std::vector<int> &draw, Pay pay) : m_pay(std::move(pay))
    {
        for (const int ball : draw)
            if (ball >= 1 && ball <= 80)
                m_drawn[static_cast<std::size_t>(ball)] = true;
    }
    // The win of a way ("3|5|12|33|") in cents, and how many of its numbers were drawn.
    long winCents(const char *numbersPlayed, double price, const char *wagerType, long *caughtOut = nullptr) const
    {
        char *next = nullptr;
        const long spots = std::strtol(numbersPlayed, &next, 10);
        long caught = 0;
        for (long i = 0; i < spots && *next == '|'; ++i) {
            const long number = std::strtol(next + 1, &next, 10);
            caught += number >= 1 && number <= 80 && m_drawn[static_cast<std::size_t>(number)];
        }
        if (caughtOut)
            *caughtOut = caught;
        return m_pay(spots, caught, price, wagerType);
    }

private:
    std::array<bool, 81> m_drawn{};
    Pay m_pay;
};

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline std::string centsText(long cents)
{
    const std::string fraction = std::to_string(100 + cents % 100).substr(1);
    return std::to_string(cents / 100) + "." + fraction;
}

inline void sqliteCheck(int result, sqlite3 *db, int expected = SQLITE_OK)
{
    if (result != expected)
        throw std::runtime_error(std::string("sqlite3: ") + sqlite3_errmsg(db));
}

// What the settling pass writes besides the wins, over the game's held tickets whose last game it
// was: every way, then every ticket finished; then the held tickets that go on to later games are
// released. A ticket's last game is its first plus its games less one: the benchmarks' games are
// far from the end of the game range.
inline const char *const kFinishWays =
    "update keno_child set LastGameCalculated = $1 where (GameLocation, TerminalNum, SeqNumber) in "
    "(select GameLocation, TerminalNum, SeqNumber from keno_parent where GameLocation = $2 and status = 'G' "
    "and absGameNumber <= $1 and absGameNumber + NumberOfGames - 1 <= $1)";
inline const char *const kFinishTickets =
    "update keno_parent set prevstatus = NULL, status = 'F', LastGameCalculated = $1 "
    "where GameLocation = $2 and status = 'G' and absGameNumber <= $1 and absGameNumber + NumberOfGames - 1 <= $1";
inline const char *const kReleaseHeld = "update keno_parent set status = NULL where GameLocation = $1 and status = 'G'";
inline const char *const kWriteWin =
    "update keno_child set PrevValueOfTicket = ValueOfTicket, ValueOfTicket = ValueOfTicket + $1, ValueThisGame = $1, "
    "LastGameCalculated = $6, NumbersPosted = $7 "
    "where GameLocation = $2 and TerminalNum = $3 and SeqNumber = $4 and NumbersPlayed = $5";
inline const char *const kWriteWinOnly =
    "update keno_child set ValueOfTicket = ValueOfTicket + $1, ValueThisGame = $1 "
    "where GameLocation = $2 and TerminalNum = $3 and SeqNumber = $4 and NumbersPlayed = $5";

// SQLite numbers its parameters ?1, ?2... ($1 would be a name of its own).
inline std::string sqliteText(const char *sql)
{
    std::string text = sql;
    for (char &c : text)
        if (c == '$')
            c = '?';
    return text;
}

// The fair twin's part after the settlement, on SQLite: its reads and rows in one transaction, then
// the block appended to the day's file and what the file gained read back.
inline void sqliteResults(sqlite3 *db, long game, const std::string &dayFile)
{
    const auto rows = [&](const char *sql, const std::function<void(sqlite3_stmt *)> &each) {
        sqlite3_stmt *statement = nullptr;
        sqliteCheck(sqlite3_prepare_v2(db, sqliteText(sql).c_str(), -1, &statement, nullptr), db);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalize(statement, sqlite3_finalize);
        sqlite3_bind_text(statement, 1, playingsite::kLocation.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 2, game);
        int step = 0;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            each(statement);
        sqliteCheck(step, db, SQLITE_DONE);
    };
    const auto text = [](sqlite3_stmt *statement, int column) {
        const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return std::string(value ? value : "");
    };
    std::string block;
    const auto lines = [&](sqlite3_stmt *statement) {
        std::vector<std::string> fields;
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            fields.push_back(text(statement, column));
        addResultLine(block, fields);
    };
    sqliteCheck(sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr), db);
    for (const char *sql : {kCapSum, kBigWins, kWinners, kGameTotals, kDrawerTotals})
        rows(sql, lines);
    rows(kGameRows, [](sqlite3_stmt *) {});
    sqliteCheck(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    struct stat before {};
    const long long from = ::stat(dayFile.c_str(), &before) == 0 ? static_cast<long long>(before.st_size) : 0;
    appendToDayFile(dayFile, block);
    if (readFileFrom(dayFile, from).size() < block.size())
        throw std::runtime_error("the day's file did not gain the results block");
}

inline Result runSQLite(const std::string &file, const std::string &read, const Counter &counter, long game, Pass kind,
                        Ending ending, const std::string &dayFile)
{
    sqlite3 *db = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closing(db, sqlite3_close);
    sqliteCheck(opened, db);
    sqlite3_busy_timeout(db, 10000);
    // The journal the site's data source gives its connections (the SQLite ODBC driver's default).
    sqliteCheck(sqlite3_exec(db, "pragma synchronous = normal", nullptr, nullptr, nullptr), db);
    Result pass;
    const double cpuStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    sqliteCheck(sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *ways = nullptr;
    sqlite3_stmt *write = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, read.c_str(), -1, &ways, nullptr), db);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finishRead(ways, sqlite3_finalize);
    sqliteCheck(sqlite3_prepare_v2(db, sqliteText(kind == Pass::Settle ? kWriteWin : kWriteWinOnly).c_str(), -1, &write, nullptr), db);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finishWrite(write, sqlite3_finalize);
    int step = 0;
    while ((step = sqlite3_step(ways)) == SQLITE_ROW) {
        ++pass.ways;
        const auto *numbers = reinterpret_cast<const char *>(sqlite3_column_text(ways, 7));
        const auto *wagerType = reinterpret_cast<const char *>(sqlite3_column_text(ways, 12));
        long caught = 0;
        const long cents = counter.winCents(numbers ? numbers : "", sqlite3_column_double(ways, 9),
                                            wagerType ? wagerType : "", &caught);
        if (cents == 0)
            continue;
        ++pass.wins;
        sqlite3_bind_double(write, 1, static_cast<double>(cents) / 100);
        sqlite3_bind_text(write, 2, playingsite::kLocation.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(write, 3, sqlite3_column_int64(ways, 0));
        sqlite3_bind_int64(write, 4, sqlite3_column_int64(ways, 1));
        sqlite3_bind_text(write, 5, numbers, -1, SQLITE_TRANSIENT);
        if (kind == Pass::Settle) {
            sqlite3_bind_int64(write, 6, game);
            sqlite3_bind_int64(write, 7, caught);
        }
        sqliteCheck(sqlite3_step(write), db, SQLITE_DONE);
        sqlite3_reset(write);
    }
    sqliteCheck(step, db, SQLITE_DONE);
    if (kind == Pass::Settle)
        for (const char *sql : {kFinishWays, kFinishTickets}) {
            sqlite3_stmt *finish = nullptr;
            sqliteCheck(sqlite3_prepare_v2(db, sqliteText(sql).c_str(), -1, &finish, nullptr), db);
            std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalize(finish, sqlite3_finalize);
            sqlite3_bind_int64(finish, 1, game);
            sqlite3_bind_text(finish, 2, playingsite::kLocation.c_str(), -1, SQLITE_STATIC);
            sqliteCheck(sqlite3_step(finish), db, SQLITE_DONE);
        }
    if (kind == Pass::Settle) {
        sqlite3_stmt *release = nullptr;
        sqliteCheck(sqlite3_prepare_v2(db, sqliteText(kReleaseHeld).c_str(), -1, &release, nullptr), db);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalize(release, sqlite3_finalize);
        sqlite3_bind_text(release, 1, playingsite::kLocation.c_str(), -1, SQLITE_STATIC);
        sqliteCheck(sqlite3_step(release), db, SQLITE_DONE);
    }
    if (ending == Ending::Commit)
        sqliteCheck(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    pass.seconds = secondsSince(start);
    pass.cpuSeconds = processCpuSeconds() - cpuStart;
    if (ending == Ending::Rollback)
        sqliteCheck(sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr), db);
    else if (!dayFile.empty()) {
        const double resultsCpu = processCpuSeconds();
        const auto resultsStart = std::chrono::steady_clock::now();
        sqliteResults(db, game, dayFile);
        pass.resultsSeconds = secondsSince(resultsStart);
        pass.resultsCpuSeconds = processCpuSeconds() - resultsCpu;
    }
    return pass;
}

inline void pgCheck(PGresult *result, PGconn *db, ExecStatusType expected)
{
    if (PQresultStatus(result) == expected)
        return;
    const std::string error = PQerrorMessage(db);
    PQclear(result);
    throw std::runtime_error("libpq: " + error);
}

inline void pgCommand(PGconn *db, const char *sql)
{
    PGresult *result = PQexec(db, sql);
    pgCheck(result, db, PGRES_COMMAND_OK);
    PQclear(result);
}

// The fair twin's part after the settlement, on PostgreSQL, as sqliteResults.
inline void postgreSQLResults(PGconn *db, long game, const std::string &dayFile)
{
    const std::string gameText = std::to_string(game);
    const char *values[] = {playingsite::kLocation.c_str(), gameText.c_str()};
    std::string block;
    pgCommand(db, "begin");
    for (const char *sql : {kCapSum, kBigWins, kWinners, kGameTotals, kDrawerTotals}) {
        PGresult *rows = PQexecParams(db, sql, sql == kDrawerTotals ? 1 : 2, nullptr, values, nullptr, nullptr, 0);
        pgCheck(rows, db, PGRES_TUPLES_OK);
        for (int row = 0; row < PQntuples(rows); ++row) {
            std::vector<std::string> fields;
            for (int column = 0; column < PQnfields(rows); ++column)
                fields.emplace_back(PQgetvalue(rows, row, column));
            addResultLine(block, fields);
        }
        PQclear(rows);
    }
    PGresult *inserted = PQexecParams(db, kGameRows, 2, nullptr, values, nullptr, nullptr, 0);
    pgCheck(inserted, db, PGRES_COMMAND_OK);
    PQclear(inserted);
    pgCommand(db, "commit");
    struct stat before {};
    const long long from = ::stat(dayFile.c_str(), &before) == 0 ? static_cast<long long>(before.st_size) : 0;
    appendToDayFile(dayFile, block);
    if (readFileFrom(dayFile, from).size() < block.size())
        throw std::runtime_error("the day's file did not gain the results block");
}

inline Result runPostgreSQL(const std::string &conninfo, const std::string &read, const Counter &counter, long game,
                            Pass kind, Ending ending, const std::string &dayFile)
{
    PGconn *db = PQconnectdb(conninfo.c_str());
    std::unique_ptr<PGconn, void (*)(PGconn *)> closing(db, PQfinish);
    if (PQstatus(db) != CONNECTION_OK)
        throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(db));
    Result pass;
    // The server's process for this connection runs on this machine in the benchmarks.
    const int server = PQbackendPID(db);
    const double cpuStart = processCpuSeconds() + otherProcessCpuSeconds(server);
    const auto start = std::chrono::steady_clock::now();
    pgCommand(db, "begin");
    PGresult *prepared =
        PQprepare(db, "win", kind == Pass::Settle ? kWriteWin : kWriteWinOnly, kind == Pass::Settle ? 7 : 5, nullptr);
    pgCheck(prepared, db, PGRES_COMMAND_OK);
    PQclear(prepared);
    PGresult *ways = PQexec(db, read.c_str());
    pgCheck(ways, db, PGRES_TUPLES_OK);
    std::unique_ptr<PGresult, void (*)(PGresult *)> clearing(ways, PQclear);
    pass.ways = PQntuples(ways);
    for (int row = 0; row < pass.ways; ++row) {
        const char *numbers = PQgetvalue(ways, row, 7);
        long caught = 0;
        const long cents =
            counter.winCents(numbers, std::atof(PQgetvalue(ways, row, 9)), PQgetvalue(ways, row, 12), &caught);
        if (cents == 0)
            continue;
        ++pass.wins;
        const std::string win = centsText(cents);
        const std::string gameText = std::to_string(game);
        const std::string caughtText = std::to_string(caught);
        const char *values[] = {win.c_str(), playingsite::kLocation.c_str(), PQgetvalue(ways, row, 0),
                                PQgetvalue(ways, row, 1), numbers, gameText.c_str(), caughtText.c_str()};
        PGresult *written = PQexecPrepared(db, "win", kind == Pass::Settle ? 7 : 5, values, nullptr, nullptr, 0);
        pgCheck(written, db, PGRES_COMMAND_OK);
        PQclear(written);
    }
    if (kind == Pass::Settle) {
        const std::string gameText = std::to_string(game);
        const char *values[] = {gameText.c_str(), playingsite::kLocation.c_str()};
        for (const char *sql : {kFinishWays, kFinishTickets}) {
            PGresult *finished = PQexecParams(db, sql, 2, nullptr, values, nullptr, nullptr, 0);
            pgCheck(finished, db, PGRES_COMMAND_OK);
            PQclear(finished);
        }
        PGresult *released = PQexecParams(db, kReleaseHeld, 1, nullptr, values + 1, nullptr, nullptr, 0);
        pgCheck(released, db, PGRES_COMMAND_OK);
        PQclear(released);
    }
    if (ending == Ending::Commit)
        pgCommand(db, "commit");
    pass.seconds = secondsSince(start);
    pass.cpuSeconds = processCpuSeconds() + otherProcessCpuSeconds(server) - cpuStart;
    if (ending == Ending::Rollback)
        pgCommand(db, "rollback");
    else if (!dayFile.empty()) {
        const double resultsCpu = processCpuSeconds() + otherProcessCpuSeconds(server);
        const auto resultsStart = std::chrono::steady_clock::now();
        postgreSQLResults(db, game, dayFile);
        pass.resultsSeconds = secondsSince(resultsStart);
        pass.resultsCpuSeconds = processCpuSeconds() + otherProcessCpuSeconds(server) - resultsCpu;
    }
    return pass;
}

// The bare pass over the database `db` names; a settling pass that commits and is given a day's file
// goes on as the verification's fair twin.
inline Result run(const testsupport::TestDatabase &db, const std::string &read, const Counter &counter, long game,
                  Pass kind = Pass::Read, Ending ending = Ending::Rollback, const std::string &dayFile = "")
{
    const auto source = playingsite::dataSourceSettings(db.dataSourceText());
    const auto setting = [&](const char *key) {
        const auto found = source.find(key);
        return found == source.end() ? std::string() : found->second;
    };
    if (!db.isPostgreSQL())
        return runSQLite(setting("database"), read, counter, game, kind, ending, dayFile);
    std::string conninfo = "host=" + setting("servername") + " port=" + setting("port") + " user=" +
                           setting("username") + " dbname=" + setting("database");
    if (!setting("password").empty())
        conninfo += " password=" + setting("password");
    return runPostgreSQL(conninfo, read, counter, game, kind, ending, dayFile);
}

} // namespace barepass
