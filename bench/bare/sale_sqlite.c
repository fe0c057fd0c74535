/* The statements of one sale (a one-way ticket for one game) straight through the sqlite3 API:
 * each prepared once, run with bound values, on the site schema and with the journal settings the
 * ODBC data source gives (WAL, synchronous NORMAL, a busy timeout). The figure the in-process sale
 * on SQLite is measured against.
 *
 * With "day-file" it is also the sale's fair twin: each sale appends its line to a day's file, as
 * the sale's log printer must, whole (the file opened to append and locked for the one write) and
 * before the commit; the sale does that and no more on the kernel's side.
 *
 * usage: bare_sale_sqlite <schema.sql> <seed.sql> <sales> [day-file] */
#include "cpu.h"

#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

enum {
    BEGIN, GAME_HOURS, STATION, MAX_WAGER, OPEN_GAME, SHIFT, PARENT, LAST_KEY, GROUP, WAYS, CHILD, TRANS_LOG,
    TRANS_LOG_NUM, COMMIT, STATEMENTS
};

static const char *const kStatements[STATEMENTS] = {
    "BEGIN IMMEDIATE",
    "select shutdowngame, gamestarttime, gamefinishtime from keno_game_config where GameLocation = ?",
    "select t.active, t.TerminalType, w.LogId as WriterLogId, w.Active as WriterActive, "
    "w.TerminalNum as WriterTerminal from keno_terminal_config t left join keno_writer w "
    "on w.GameLocation = t.GameLocation and w.LogId = ? where t.GameLocation = ? and t.TerminalNum = ?",
    "select maxwager from keno_game_config where GameLocation = ?",
    "select absGameNumber from keno_ball_draw where GameLocation = ? and GameStatus = 'O'",
    "select Shift from keno_shift where GameLocation = ?",
    "insert into keno_parent (TerminalNum, Customer, GameNumber, absGameNumber, NumberOfGames, GameLocation, "
    "LogId, TicketType, shift, specialtype, progressive) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    "select last_insert_rowid()",
    "insert into keno_original_group (TerminalNum, SeqNumber, NumbersPlayed, GameLocation) values (?, ?, ?, ?)",
    "insert into keno_ways_played (TerminalNum, SeqNumber, GCAInfo, GameLocation, LargestGrouping) "
    "values (?, ?, ?, ?, ?)",
    "insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) "
    "values (?, ?, ?, ?, ?, ?, ?)",
    "insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absgamenumber, Trans_Type, "
    "GameLocation, t_stamp_time, amount, logid, shift, notes) values (?, ?, ?, ?, ?, 'CT', ?, ?, ?, ?, ?, ?)",
    "select TransLogNum from keno_game_config where gamelocation = ?",
    "COMMIT",
};

static sqlite3 *g_db;
static sqlite3_stmt *g_stmt[STATEMENTS];

static void fail(const char *what)
{
    fprintf(stderr, "bare_sale_sqlite: %s: %s\n", what, sqlite3_errmsg(g_db));
    exit(1);
}

static char *readFile(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (!file) {
        perror(path);
        exit(1);
    }
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char *text = malloc((size_t)size + 1);
    if (!text || fread(text, 1, (size_t)size, file) != (size_t)size) {
        perror(path);
        exit(1);
    }
    text[size] = '\0';
    fclose(file);
    return text;
}

static void runScript(const char *path)
{
    char *text = readFile(path);
    if (sqlite3_exec(g_db, text, NULL, NULL, NULL) != SQLITE_OK)
        fail(path);
    free(text);
}

static void bindText(sqlite3_stmt *stmt, int index, const char *value)
{
    sqlite3_bind_text(stmt, index, value, -1, SQLITE_STATIC);
}

/* Steps a statement to its end, reading every column of every row as the data layer does. */
static sqlite3_int64 run(int which)
{
    sqlite3_stmt *stmt = g_stmt[which];
    sqlite3_int64 first = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            (void)sqlite3_column_text(stmt, i);
        first = sqlite3_column_int64(stmt, 0);
    }
    if (rc != SQLITE_DONE)
        fail(kStatements[which]);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return first;
}

/* The day's file of the twin: its path, empty without one. */
static char g_dayFile[600];

/* The sale's line in the day's file as the log printer writes it: its heading, then the line with the
 * date and the time of the sale's one reading of the clock, each with the printer's line ends. */
static void appendLine(const struct tm *local, const char *clock, sqlite3_int64 game, sqlite3_int64 seq)
{
    char date[16];
    strftime(date, sizeof date, "%m/%d/%Y", local);
    char line[320];
    const int length = snprintf(line, sizeof line,
                                "Term TCode Date       Time       LogId  Game# NumOfGames   Amount Ticket Number\n\r\r\n"
                                "%4d %3s   %s %9s %4d %6lld %6d%13s %14lld\n\r\r\n",
                                12, "S", date, clock, 5, (long long)(game % 1000), 1, "$0.10", (long long)seq);
    if (length < 0 || (size_t)length >= sizeof line) {
        fprintf(stderr, "bare_sale_sqlite: the day's line does not fit\n");
        exit(1);
    }
    int fd = open(g_dayFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(fd, line, (size_t)length) != (ssize_t)length) {
        perror(g_dayFile);
        exit(1);
    }
    flock(fd, LOCK_UN);
    close(fd);
}

static void sell(void)
{
    const char *location = "A1";
    char date[16], clock[16];
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y-%m-%d", &local);
    strftime(clock, sizeof clock, "%H:%M:%S", &local);

    run(BEGIN);
    bindText(g_stmt[GAME_HOURS], 1, location);
    run(GAME_HOURS);
    sqlite3_bind_int64(g_stmt[STATION], 1, 5);
    bindText(g_stmt[STATION], 2, location);
    sqlite3_bind_int64(g_stmt[STATION], 3, 12);
    run(STATION);
    bindText(g_stmt[MAX_WAGER], 1, location);
    run(MAX_WAGER);
    bindText(g_stmt[OPEN_GAME], 1, location);
    const sqlite3_int64 game = run(OPEN_GAME);
    bindText(g_stmt[SHIFT], 1, location);
    const sqlite3_int64 shift = run(SHIFT);

    sqlite3_stmt *parent = g_stmt[PARENT];
    sqlite3_bind_int64(parent, 1, 12);
    bindText(parent, 2, "");
    sqlite3_bind_int64(parent, 3, game);
    sqlite3_bind_int64(parent, 4, game);
    sqlite3_bind_int64(parent, 5, 1);
    bindText(parent, 6, location);
    sqlite3_bind_int64(parent, 7, 5);
    bindText(parent, 8, "");
    sqlite3_bind_int64(parent, 9, shift);
    bindText(parent, 10, "");
    bindText(parent, 11, "");
    run(PARENT);
    const sqlite3_int64 seq = run(LAST_KEY);

    sqlite3_stmt *group = g_stmt[GROUP];
    sqlite3_bind_int64(group, 1, 12);
    sqlite3_bind_int64(group, 2, seq);
    bindText(group, 3, "1;1;?1;2;?");
    bindText(group, 4, location);
    run(GROUP);
    sqlite3_stmt *ways = g_stmt[WAYS];
    sqlite3_bind_int64(ways, 1, 12);
    sqlite3_bind_int64(ways, 2, seq);
    bindText(ways, 3, "0;0;BI;?1;0.10;BI;?");
    bindText(ways, 4, location);
    sqlite3_bind_int64(ways, 5, 2);
    run(WAYS);
    sqlite3_stmt *child = g_stmt[CHILD];
    sqlite3_bind_int64(child, 1, 12);
    sqlite3_bind_int64(child, 2, seq);
    bindText(child, 3, "2|1|2|");
    sqlite3_bind_int64(child, 4, 2);
    sqlite3_bind_double(child, 5, 0.10);
    bindText(child, 6, "BI");
    bindText(child, 7, location);
    run(CHILD);
    sqlite3_stmt *log = g_stmt[TRANS_LOG];
    sqlite3_bind_int64(log, 1, 12);
    sqlite3_bind_int64(log, 2, seq);
    bindText(log, 3, date);
    sqlite3_bind_int64(log, 4, game);
    sqlite3_bind_int64(log, 5, game);
    bindText(log, 6, location);
    bindText(log, 7, clock);
    sqlite3_bind_double(log, 8, 0.10);
    sqlite3_bind_int64(log, 9, 5);
    sqlite3_bind_int64(log, 10, shift);
    bindText(log, 11, "");
    run(TRANS_LOG);
    bindText(g_stmt[TRANS_LOG_NUM], 1, location);
    run(TRANS_LOG_NUM);
    if (g_dayFile[0])
        appendLine(&local, clock, game, seq);
    run(COMMIT);
}

int main(int argc, char **argv)
{
    if (argc != 4 && !(argc == 5 && strcmp(argv[4], "day-file") == 0)) {
        fprintf(stderr, "usage: bare_sale_sqlite <schema.sql> <seed.sql> <sales> [day-file]\n");
        return 2;
    }
    const long sales = atol(argv[3]);
    char folder[] = "/tmp/keno-bare-sqlite-XXXXXX";
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        return 1;
    }
    char path[512];
    snprintf(path, sizeof path, "%s/sale.db", folder);
    if (argc == 5)
        snprintf(g_dayFile, sizeof g_dayFile, "%s/A13.txt", folder);
    if (sqlite3_open(path, &g_db) != SQLITE_OK)
        fail(path);
    sqlite3_busy_timeout(g_db, 10000);
    if (sqlite3_exec(g_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", NULL, NULL, NULL) != SQLITE_OK)
        fail("journal settings");
    runScript(argv[1]);
    runScript(argv[2]);
    for (int i = 0; i < STATEMENTS; ++i)
        if (sqlite3_prepare_v2(g_db, kStatements[i], -1, &g_stmt[i], NULL) != SQLITE_OK)
            fail(kStatements[i]);

    for (int i = 0; i < 20; ++i) /* the same warm-up the keno side gets */
        sell();
    const double start = bench_now_seconds();
    const double cpuStart = bench_own_cpu_seconds();
    for (long i = 0; i < sales; ++i)
        sell();
    const double seconds = bench_now_seconds() - start;
    bench_report("bare sqlite", sales, seconds, bench_own_cpu_seconds() - cpuStart, 0, 0);

    for (int i = 0; i < STATEMENTS; ++i)
        sqlite3_finalize(g_stmt[i]);
    sqlite3_close(g_db);
    char wal[600];
    snprintf(wal, sizeof wal, "%s-wal", path);
    remove(wal);
    snprintf(wal, sizeof wal, "%s-shm", path);
    remove(wal);
    remove(path);
    if (g_dayFile[0])
        remove(g_dayFile);
    remove(folder);
    return 0;
}
