/* The statements of one sale (a one-way ticket for one game) straight through libpq: each
 * prepared once per connection, run with bound values in one transaction, on a fresh database
 * copied from the site schema's template. With several clients each sells on a connection of its
 * own, at once. The figure the sale through the data layer on PostgreSQL is measured against.
 *
 * usage: bare_sale_pq <server conninfo> <template database> <seed.sql> <clients> <sales each> [server pid]
 * The conninfo names the server (host, port, user); the program makes and drops its own database.
 * With the server's pid it reports the CPU the server spent as well. */
#include "cpu.h"

#include <libpq-fe.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    GAME_HOURS, STATION, MAX_WAGER, OPEN_GAME, SHIFT, PARENT, GROUP, WAYS, CHILD, TRANS_LOG, TRANS_LOG_NUM,
    STATEMENTS
};

static const char *const kStatements[STATEMENTS] = {
    "select shutdowngame, gamestarttime, gamefinishtime from keno_game_config where GameLocation = $1",
    "select t.active, t.TerminalType, w.LogId as WriterLogId, w.Active as WriterActive, "
    "w.TerminalNum as WriterTerminal from keno_terminal_config t left join keno_writer w "
    "on w.GameLocation = t.GameLocation and w.LogId = $1 where t.GameLocation = $2 and t.TerminalNum = $3",
    "select maxwager from keno_game_config where GameLocation = $1",
    "select absGameNumber from keno_ball_draw where GameLocation = $1 and GameStatus = 'O'",
    "select Shift from keno_shift where GameLocation = $1",
    "insert into keno_parent (TerminalNum, Customer, GameNumber, absGameNumber, NumberOfGames, GameLocation, "
    "LogId, TicketType, shift, specialtype, progressive) values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
    "RETURNING SeqNumber",
    "insert into keno_original_group (TerminalNum, SeqNumber, NumbersPlayed, GameLocation) values ($1, $2, $3, $4)",
    "insert into keno_ways_played (TerminalNum, SeqNumber, GCAInfo, GameLocation, LargestGrouping) "
    "values ($1, $2, $3, $4, $5)",
    "insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) "
    "values ($1, $2, $3, $4, $5, $6, $7)",
    "insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absgamenumber, Trans_Type, "
    "GameLocation, t_stamp_time, amount, logid, shift, notes) values ($1, $2, $3, $4, $5, 'CT', $6, $7, $8, $9, "
    "$10, $11)",
    "select TransLogNum from keno_game_config where gamelocation = $1",
};

static char g_conninfo[1024];
static long g_salesEach;
static pthread_barrier_t g_start, g_end;

static void failOn(PGconn *connection, const char *what)
{
    fprintf(stderr, "bare_sale_pq: %s: %s\n", what, PQerrorMessage(connection));
    exit(1);
}

static PGconn *openConnection(const char *conninfo)
{
    PGconn *connection = PQconnectdb(conninfo);
    if (PQstatus(connection) != CONNECTION_OK)
        failOn(connection, "connect");
    return connection;
}

static void command(PGconn *connection, const char *sql)
{
    PGresult *result = PQexec(connection, sql);
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
        failOn(connection, sql);
    PQclear(result);
}

/* Runs a prepared statement and reads every value of every row; the first value of the first row
 * is handed back as a number. */
static long long run(PGconn *connection, int which, int count, const char *const *values)
{
    char name[16];
    snprintf(name, sizeof name, "s%d", which);
    PGresult *result = PQexecPrepared(connection, name, count, values, NULL, NULL, 0);
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
        failOn(connection, kStatements[which]);
    long long first = 0;
    for (int row = 0; row < PQntuples(result); ++row)
        for (int column = 0; column < PQnfields(result); ++column)
            (void)PQgetvalue(result, row, column);
    if (PQntuples(result) > 0 && PQnfields(result) > 0)
        first = atoll(PQgetvalue(result, 0, 0));
    PQclear(result);
    return first;
}

static void sell(PGconn *connection)
{
    const char *location = "A1";
    char date[16], clock[16], game[24], shift[24], seq[24];
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y-%m-%d", &local);
    strftime(clock, sizeof clock, "%H:%M:%S", &local);

    command(connection, "BEGIN");
    run(connection, GAME_HOURS, 1, (const char *[]){location});
    run(connection, STATION, 3, (const char *[]){"5", location, "12"});
    run(connection, MAX_WAGER, 1, (const char *[]){location});
    snprintf(game, sizeof game, "%lld", run(connection, OPEN_GAME, 1, (const char *[]){location}));
    snprintf(shift, sizeof shift, "%lld", run(connection, SHIFT, 1, (const char *[]){location}));
    snprintf(seq, sizeof seq, "%lld",
             run(connection, PARENT, 11,
                 (const char *[]){"12", "", game, game, "1", location, "5", "", shift, "", ""}));
    run(connection, GROUP, 4, (const char *[]){"12", seq, "1;1;?1;2;?", location});
    run(connection, WAYS, 5, (const char *[]){"12", seq, "0;0;BI;?1;0.10;BI;?", location, "2"});
    run(connection, CHILD, 7, (const char *[]){"12", seq, "2|1|2|", "2", "0.1", "BI", location});
    run(connection, TRANS_LOG, 11,
        (const char *[]){"12", seq, date, game, game, location, clock, "0.1", "5", shift, ""});
    run(connection, TRANS_LOG_NUM, 1, (const char *[]){location});
    command(connection, "COMMIT");
}

static void *client(void *unused)
{
    (void)unused;
    PGconn *connection = openConnection(g_conninfo);
    for (int i = 0; i < STATEMENTS; ++i) {
        char name[16];
        snprintf(name, sizeof name, "s%d", i);
        PGresult *result = PQprepare(connection, name, kStatements[i], 0, NULL);
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            failOn(connection, kStatements[i]);
        PQclear(result);
    }
    for (int i = 0; i < 20; ++i) /* the same warm-up the keno side gets */
        sell(connection);
    pthread_barrier_wait(&g_start);
    for (long i = 0; i < g_salesEach; ++i)
        sell(connection);
    pthread_barrier_wait(&g_end);
    PQfinish(connection);
    return NULL;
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

int main(int argc, char **argv)
{
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "usage: bare_sale_pq <server conninfo> <template database> <seed.sql> <clients> "
                        "<sales each> [server pid]\n");
        return 2;
    }
    const int clients = atoi(argv[4]);
    g_salesEach = atol(argv[5]);
    const long serverPid = argc == 7 ? atol(argv[6]) : 0;
    if (clients < 1 || g_salesEach < 1)
        return 2;

    char database[64], sql[256];
    snprintf(database, sizeof database, "keno_bare_%ld", (long)getpid());
    char adminInfo[1100];
    snprintf(adminInfo, sizeof adminInfo, "%s dbname=postgres", argv[1]);
    PGconn *admin = openConnection(adminInfo);
    snprintf(sql, sizeof sql, "CREATE DATABASE %s TEMPLATE %s", database, argv[2]);
    command(admin, sql);
    snprintf(g_conninfo, sizeof g_conninfo, "%s dbname=%s", argv[1], database);
    PGconn *seeder = openConnection(g_conninfo);
    char *seed = readFile(argv[3]);
    command(seeder, seed);
    free(seed);
    PQfinish(seeder);

    pthread_barrier_init(&g_start, NULL, (unsigned)clients + 1);
    pthread_barrier_init(&g_end, NULL, (unsigned)clients + 1);
    pthread_t *threads = calloc((size_t)clients, sizeof *threads);
    for (int i = 0; i < clients; ++i)
        pthread_create(&threads[i], NULL, client, NULL);
    pthread_barrier_wait(&g_start);
    const double start = bench_now_seconds();
    const double cpuStart = bench_own_cpu_seconds();
    const double serverStart = bench_tree_cpu_seconds(serverPid);
    pthread_barrier_wait(&g_end);
    const double seconds = bench_now_seconds() - start;
    const double cpu = bench_own_cpu_seconds() - cpuStart;
    const double serverCpu = bench_tree_cpu_seconds(serverPid) - serverStart;
    for (int i = 0; i < clients; ++i)
        pthread_join(threads[i], NULL);
    free(threads);
    char what[64];
    snprintf(what, sizeof what, "bare postgresql, %d client%s", clients, clients == 1 ? "" : "s");
    bench_report(what, (long)clients * g_salesEach, seconds, cpu, 0, serverCpu);

    snprintf(sql, sizeof sql, "DROP DATABASE %s", database);
    command(admin, sql);
    PQfinish(admin);
    return 0;
}
