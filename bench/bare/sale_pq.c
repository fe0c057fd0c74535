/* The statements of one sale (a one-way ticket for one game) straight through libpq: each
 * prepared once per connection, run with bound values in one transaction, on a fresh database
 * copied from the site schema's template. With several clients each sells on a connection of its
 * own, at once. The figure the sale through the data layer on PostgreSQL is measured against.
 *
 * With "tls-hop" it is the stations' sale's fair twin: each client is a station that sends its
 * sale as one HTTP request over a kept TLS connection to a server thread of its own, which sells
 * on its libpq connection and answers; the server threads' CPU is reported as the host's. What a
 * station's call through kenohost costs besides: the call's JSON, the event loop handing the call
 * to a worker and back, the site key's check and the call's identity kept in the journal.
 *
 * usage: bare_sale_pq <server conninfo> <template database> <seed.sql> <clients> <sales each>
 *                     [server pid [tls-hop]]
 * The conninfo names the server (host, port, user); the program makes and drops its own database.
 * With the server's pid it reports the CPU the server spent as well. */
#define _GNU_SOURCE /* strcasestr */
#include "cpu.h"

#include <libpq-fe.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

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

static PGconn *preparedConnection(void)
{
    PGconn *connection = openConnection(g_conninfo);
    for (int i = 0; i < STATEMENTS; ++i) {
        char name[16];
        snprintf(name, sizeof name, "s%d", i);
        PGresult *result = PQprepare(connection, name, kStatements[i], 0, NULL);
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            failOn(connection, kStatements[i]);
        PQclear(result);
    }
    return connection;
}

enum { WARM_UP_SALES = 20 }; /* the same warm-up the keno side gets */

static void *client(void *unused)
{
    (void)unused;
    PGconn *connection = preparedConnection();
    for (int i = 0; i < WARM_UP_SALES; ++i)
        sell(connection);
    pthread_barrier_wait(&g_start);
    for (long i = 0; i < g_salesEach; ++i)
        sell(connection);
    pthread_barrier_wait(&g_end);
    PQfinish(connection);
    return NULL;
}

/* ---- The stations' hop: a station's sale as one request over a kept TLS connection ----------- */

/* The bodies of a station's sale call and of its answer about as long as through kenohost, whose
 * call is about 420 bytes with its head and whose answer about 110. */
enum { REQUEST_BODY = 190, ANSWER_BODY = 20, MESSAGE_CAPACITY = 16384 };

static SSL_CTX *g_serverTls, *g_clientTls;
static int g_listener, g_port;
static double *g_hopCpu; /* each server thread's CPU over the timed sales */

static void tlsFailure(const char *what)
{
    fprintf(stderr, "bare_sale_pq: %s: ", what);
    ERR_print_errors_fp(stderr);
    fputc('\n', stderr);
    exit(1);
}

static double threadCpuSeconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* A key and a certificate for 127.0.0.1 made for the run; the stations trust that certificate
 * alone and check the address it names, as they check the site's host. */
static void makeTls(void)
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = X509_new();
    if (!key || !certificate)
        tlsFailure("key");
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char *)"127.0.0.1", -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509_EXTENSION *address = X509V3_EXT_conf_nid(NULL, NULL, NID_subject_alt_name, "IP:127.0.0.1");
    if (!address || !X509_add_ext(certificate, address, -1))
        tlsFailure("certificate's address");
    X509_EXTENSION_free(address);
    if (!X509_sign(certificate, key, EVP_sha256()))
        tlsFailure("certificate");

    g_serverTls = SSL_CTX_new(TLS_server_method());
    g_clientTls = SSL_CTX_new(TLS_client_method());
    if (!g_serverTls || !g_clientTls)
        tlsFailure("context");
    SSL_CTX_set_min_proto_version(g_serverTls, TLS1_2_VERSION);
    SSL_CTX_set_min_proto_version(g_clientTls, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate(g_serverTls, certificate) != 1 || SSL_CTX_use_PrivateKey(g_serverTls, key) != 1)
        tlsFailure("server certificate");
    X509_STORE_add_cert(SSL_CTX_get_cert_store(g_clientTls), certificate);
    SSL_CTX_set_verify(g_clientTls, SSL_VERIFY_PEER, NULL);
    X509_free(certificate);
    EVP_PKEY_free(key);
}

static void writeAll(SSL *ssl, const char *bytes, size_t length)
{
    size_t written = 0;
    if (SSL_write_ex(ssl, bytes, length, &written) != 1 || written != length)
        tlsFailure("write");
}

/* Reads one HTTP message, head and body, into the buffer; 0 when the other side closed before it. */
static size_t readMessage(SSL *ssl, char *buffer)
{
    size_t have = 0, whole = 0;
    for (;;) {
        if (!whole) {
            buffer[have] = '\0';
            const char *end = strstr(buffer, "\r\n\r\n");
            if (end) {
                const char *length = strcasestr(buffer, "content-length:");
                if (!length || length > end) {
                    fprintf(stderr, "bare_sale_pq: a message without its length\n");
                    exit(1);
                }
                whole = (size_t)(end + 4 - buffer) + strtoul(length + 15, NULL, 10);
                if (whole >= MESSAGE_CAPACITY) {
                    fprintf(stderr, "bare_sale_pq: a message too long\n");
                    exit(1);
                }
            }
        }
        if (whole && have >= whole)
            return whole;
        size_t got = 0;
        if (SSL_read_ex(ssl, buffer + have, MESSAGE_CAPACITY - 1 - have, &got) != 1) {
            if (have == 0 && SSL_get_error(ssl, 0) == SSL_ERROR_ZERO_RETURN)
                return 0;
            tlsFailure("read");
        }
        have += got;
    }
}

static void noDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

/* One station's server: takes a connection, then sells once for each request until it closes. */
static void *hopServer(void *slot)
{
    const int fd = accept(g_listener, NULL, NULL);
    if (fd < 0) {
        perror("accept");
        exit(1);
    }
    noDelay(fd);
    SSL *ssl = SSL_new(g_serverTls);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1)
        tlsFailure("accept");
    PGconn *connection = preparedConnection();
    char *request = malloc(MESSAGE_CAPACITY);
    char answer[256 + ANSWER_BODY];
    const int head = snprintf(answer, 256, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                           "Content-Length: %d\r\nX-Keno-Outcome: done\r\n\r\n", ANSWER_BODY);
    memset(answer + head, 'a', ANSWER_BODY);
    double timedFrom = 0;
    for (long served = 0; readMessage(ssl, request); ++served) {
        sell(connection);
        writeAll(ssl, answer, (size_t)head + ANSWER_BODY);
        if (served + 1 == WARM_UP_SALES)
            timedFrom = threadCpuSeconds();
        if (served + 1 == WARM_UP_SALES + g_salesEach)
            *(double *)slot = threadCpuSeconds() - timedFrom;
    }
    free(request);
    PQfinish(connection);
    SSL_free(ssl);
    close(fd);
    return NULL;
}

static void callHop(SSL *ssl, const char *request, size_t length, char *answer)
{
    writeAll(ssl, request, length);
    if (!readMessage(ssl, answer)) {
        fprintf(stderr, "bare_sale_pq: the server closed the connection\n");
        exit(1);
    }
}

/* A station: one kept connection, a sale a request. */
static void *hopStation(void *unused)
{
    (void)unused;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons((unsigned short)g_port)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&address, sizeof address) != 0) {
        perror("connect");
        exit(1);
    }
    noDelay(fd);
    SSL *ssl = SSL_new(g_clientTls);
    SSL_set_fd(ssl, fd);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
    if (SSL_connect(ssl) != 1)
        tlsFailure("connect");
    char *request = malloc(MESSAGE_CAPACITY);
    char *answer = malloc(MESSAGE_CAPACITY);
    const int head = snprintf(request, 512,
                              "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                              "X-Keno-Key: %064d\r\nX-Keno-Call: %036d\r\nContent-Length: %d\r\n\r\n",
                              g_port, 0, 0, REQUEST_BODY);
    memset(request + head, 'r', REQUEST_BODY);
    const size_t length = (size_t)head + REQUEST_BODY;
    for (int i = 0; i < WARM_UP_SALES; ++i)
        callHop(ssl, request, length, answer);
    pthread_barrier_wait(&g_start);
    for (long i = 0; i < g_salesEach; ++i)
        callHop(ssl, request, length, answer);
    pthread_barrier_wait(&g_end);
    SSL_shutdown(ssl);
    SSL_free(ssl);
    close(fd);
    free(request);
    free(answer);
    return NULL;
}

/* Starts a server thread for each station on a port of 127.0.0.1 of the run's own. */
static void startHop(int stations, pthread_t *servers)
{
    makeTls();
    g_listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = 0};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(g_listener, (struct sockaddr *)&address, sizeof address) != 0 || listen(g_listener, stations) != 0
        || getsockname(g_listener, (struct sockaddr *)&address, &size) != 0) {
        perror("listen");
        exit(1);
    }
    g_port = ntohs(address.sin_port);
    g_hopCpu = calloc((size_t)stations, sizeof *g_hopCpu);
    for (int i = 0; i < stations; ++i)
        pthread_create(&servers[i], NULL, hopServer, &g_hopCpu[i]);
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
    const int hop = argc == 8 && strcmp(argv[7], "tls-hop") == 0;
    if ((argc != 6 && argc != 7 && !hop)) {
        fprintf(stderr, "usage: bare_sale_pq <server conninfo> <template database> <seed.sql> <clients> "
                        "<sales each> [server pid [tls-hop]]\n");
        return 2;
    }
    const int clients = atoi(argv[4]);
    g_salesEach = atol(argv[5]);
    const long serverPid = argc >= 7 ? atol(argv[6]) : 0;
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
    pthread_t *servers = calloc((size_t)clients, sizeof *servers);
    if (hop)
        startHop(clients, servers);
    for (int i = 0; i < clients; ++i)
        pthread_create(&threads[i], NULL, hop ? hopStation : client, NULL);
    pthread_barrier_wait(&g_start);
    const double start = bench_now_seconds();
    const double cpuStart = bench_own_cpu_seconds();
    const double serverStart = bench_tree_cpu_seconds(serverPid);
    pthread_barrier_wait(&g_end);
    const double seconds = bench_now_seconds() - start;
    const double cpu = bench_own_cpu_seconds() - cpuStart;
    const double serverCpu = bench_tree_cpu_seconds(serverPid) - serverStart;
    double hopCpu = 0;
    for (int i = 0; i < clients; ++i) {
        pthread_join(threads[i], NULL);
        if (hop) {
            pthread_join(servers[i], NULL);
            hopCpu += g_hopCpu[i];
        }
    }
    free(threads);
    free(servers);
    char what[96];
    snprintf(what, sizeof what, "bare postgresql, %d client%s%s", clients, clients == 1 ? "" : "s",
             hop ? " over a TLS hop each" : "");
    bench_report(what, (long)clients * g_salesEach, seconds, cpu, hopCpu, serverCpu);

    snprintf(sql, sizeof sql, "DROP DATABASE %s", database);
    command(admin, sql);
    PQfinish(admin);
    return 0;
}
