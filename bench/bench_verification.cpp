// Verification of a game with open tickets of mixed spot counts (100,000 and 300,000, or `--tickets
// N`), as the ball-draw console has it verified (prjDrumlink.clsDrumlink.VerifyGame through the
// component host on 127.0.0.1, which runs the pay calculation), against the two bare passes of
// BarePass.h over the same rows from the same run, paying from the same table: the read pass and the
// settling pass. Each figure reports the times and their ratios. A day of 20 such games, each
// verified in turn, sets the last game's verification beside the first's. The verification at the
// start and at the end of a long day (a day's transaction file of 100,000 and of 500,000 lines) sets
// each beside the settling pass, and fails when the end's reads more of the file than the start's.
// KENO_BENCH_PAIRS makes each round of these several pairs of a verification and its settling pass.
// On SQLite, and on PostgreSQL when KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server.
#include "BarePass.h"
#include "PlayingSite.h"

#include <testsupport/SiteTls.h>
#include <Servers.h>

#include <Spokewire/Spokewire.h>

#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using barepass::secondsSince;
constexpr long kVerifiedGame = 10;
// The settled games before the verified one late in a long day, each of its size.
constexpr long kEarlierGames = 4;

// The draw of the verified game: twenty numbers spread over the board.
std::array<int, 20> drawnBalls()
{
    std::array<int, 20> balls{};
    for (int i = 0; i < 20; ++i)
        balls[static_cast<std::size_t>(i)] = (i * 37 + 11) % 80 + 1;
    return balls;
}

std::string drawText()
{
    std::string text;
    for (const int ball : drawnBalls())
        text += (text.empty() ? "" : ",") + std::to_string(ball);
    return text;
}

// The spots of one way, its n-th ticket's numbers spread over the board: "k|a|b|...|" in SQL.
std::string numbersExpression(const std::string &spots, int spread, int offset)
{
    std::string sql = spots + " || '|' || ((n * " + std::to_string(spread) + " + " + std::to_string(offset) +
                      ") % 80 + 1) || '|'";
    for (int j = 1; j < playingsite::kMaxSpots; ++j)
        sql += " || case when " + spots + " > " + std::to_string(j) + " then ((n * " + std::to_string(spread) + " + " +
               std::to_string(offset + 8 * j) + ") % 80 + 1) || '|' else '' end";
    return sql;
}

// Sells `tickets` tickets for `game`, numbered from `firstSequence`, and holds them as the close of
// the game does. Ticket n is sold at one of the eight writer stations; its way plays 1 + n % 10
// spots at 1.00; every tenth ticket has two more ways, of 4 and 7 spots at 0.50.
void sellHeldGame(testsupport::TestDatabase &db, long game, long long firstSequence, long tickets)
{
    const std::string series = "with recursive s(n) as (select cast(? as integer) union all select n + 1 from s where n < ?) ";
    const platform::VariantList range{firstSequence, firstSequence + tickets - 1};
    const std::string gameText = std::to_string(game);
    db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
            "TicketType, specialtype, progressive, status) " +
                series + "select 12 + n % 8, n, 'A1', " + gameText + ", " + gameText + ", 1, 'S', '', 'N', 'G' from s",
            range);
    if (db.isPostgreSQL()) // the sequence numbers given above are not drawn from the identity
        db.query("select setval(pg_get_serial_sequence('keno_parent', 'seqnumber'), (select max(SeqNumber) from keno_parent))");
    db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) " +
                series + "select 12 + n % 8, n, " + numbersExpression("(n % 10 + 1)", 7, 0) +
                ", n % 10 + 1, 1, 'KN', 'A1' from s",
            range);
    for (const int spots : {4, 7})
        db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) " +
                    series + "select 12 + n % 8, n, " + numbersExpression(std::to_string(spots), 11, spots) + ", " +
                    std::to_string(spots) + ", 0.5, 'KN', 'A1' from s where n % 10 = 0",
                range);
    db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, Trans_Type, GameLocation, "
            "amount, shift, logid) " +
                series + "select 12 + n % 8, n, " + gameText + ", " + gameText + ", 'CT', 'A1', 1, 1, 21 + n % 8 from s",
            range);
    // A site's server has statistics of its tables, and has vacuumed them; a fresh copy has neither
    // until autovacuum comes by, which it would do in the middle of a measured pass.
    if (db.isPostgreSQL())
        db.exec("vacuum analyze");
}

// A site whose game `game` is closed and drawn, the next one open, the engine's state on the closed
// game: what the console finds when it verifies.
void closeDrawnGame(testsupport::TestDatabase &db, long game)
{
    db.exec("delete from keno_ball_draw where absGameNumber = ?", {game});
    db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, BallDrawString, GameStatus) "
            "values (?, ?, 5, 'A1', ?, 'C'), (?, ?, 5, 'A1', '', 'O')",
            {game, game, drawText(), game + 1, game + 1});
    db.exec("update KENO_BDRAWPARAM2 set intGameNumber = ?, intBallCount = 20, strBallDrawString = ?, gamestatus = 1",
            {game, drawText()});
}

std::unique_ptr<testsupport::TestDatabase> playingSite(testsupport::Engine engine)
{
    auto db = std::make_unique<testsupport::TestDatabase>(engine);
    const std::filesystem::path home = db->homeFolder();
    std::filesystem::create_directories(home / "translog");
    std::filesystem::create_directories(home / "debug");
    std::filesystem::create_directories(home / "spool" / "Inkroller");
    std::ofstream(home / "BallBoard.ini") << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\n";
    playingsite::seedLocation(*db);
    playingsite::seedEngineState(*db, kVerifiedGame, drawText(), 20, 1);
    return db;
}

// Game 10 closed and drawn with `tickets` open tickets held by the close, game 11 open. Late in a
// long day `earlierGames` games of as many tickets came before it, each settled: their tickets, ways
// and log rows are in the tables the verification reads.
std::unique_ptr<testsupport::TestDatabase> closedGameSite(testsupport::Engine engine, long tickets, long earlierGames = 0)
{
    auto db = playingSite(engine);
    for (long game = 1; game <= earlierGames; ++game)
        sellHeldGame(*db, kVerifiedGame - earlierGames - 1 + game, (game - 1) * tickets + 1, tickets);
    if (earlierGames > 0) {
        db->exec("update keno_child set LastGameCalculated = ? where SeqNumber <= ?",
                 {kVerifiedGame - 1, earlierGames * tickets});
        db->exec("update keno_parent set status = 'F', LastGameCalculated = absGameNumber where status = 'G'");
        if (db->isPostgreSQL())
            db->exec("vacuum analyze");
    }
    closeDrawnGame(*db, kVerifiedGame);
    sellHeldGame(*db, kVerifiedGame, earlierGames * tickets + 1, tickets);
    return db;
}

// Writes what the database holds in its journal back to its files, so that each measured pass starts
// from the same point: PostgreSQL logs each page whole the first time it changes after a checkpoint,
// and a checkpoint that falls inside one pass and not the other made their ratio swing by a third.
void checkpoint(testsupport::TestDatabase &db)
{
    if (db.isPostgreSQL())
        db.exec("checkpoint");
    else
        db.query("pragma wal_checkpoint(truncate)");
}

// What a way of the location's one wager type wins, from the table the site was given.
barepass::Counter payCounter()
{
    const auto balls = drawnBalls();
    return barepass::Counter({balls.begin(), balls.end()}, [](long spots, long caught, double price, const char *) {
        if (spots < 1 || spots > playingsite::kMaxSpots)
            throw std::runtime_error("a way of " + std::to_string(spots) + " spots");
        return std::lround(playingsite::kPayTable[static_cast<std::size_t>(spots)][static_cast<std::size_t>(caught)] *
                           price * 100);
    });
}

// ---- The verification as the console makes it ---------------------------------------------------

// The component host the console reaches on 127.0.0.1, with the site's environment, for one site.
class ConsoleHost {
public:
    explicit ConsoleHost(const testsupport::TestDatabase &db)
    {
        ::setenv("KENO_SPOOL_DIR", (db.homeFolder() / "spool").c_str(), 1);
        ::setenv("CUPS_SERVER", (db.homeFolder() / "no-cups.sock").c_str(), 1);
        platform::ComponentHostOptions options;
        options.siteKey = "bench-site-key";
        testsupport::useSiteTls(options);
        // As kenohost serves them; KENO_BENCH_OWN_CALLS_OVER_TLS sends them over TLS to itself, as
        // it did before, to set the two side by side.
        options.ownCallsInProcess = std::getenv("KENO_BENCH_OWN_CALLS_OVER_TLS") == nullptr;
        m_host = std::make_unique<platform::ComponentHost>(options);
        m_server = "127.0.0.1:" + std::to_string(m_host->start());
        platform::ComponentSettings client;
        client.siteKey = options.siteKey;
        testsupport::useSiteTls(client);
        platform::setComponentSettings(client);
    }
    ~ConsoleHost()
    {
        m_host.reset();
        spokewire::closePool();
        ::unsetenv("KENO_SPOOL_DIR");
        ::unsetenv("CUPS_SERVER");
    }
    ConsoleHost(const ConsoleHost &) = delete;
    ConsoleHost &operator=(const ConsoleHost &) = delete;

    const std::string &server() const { return m_server; }

    // The console's verification of the closed game; "" when it answered 0, else what went wrong.
    std::string verify(double &seconds) const
    {
        const auto start = Clock::now();
        std::string error;
        try {
            const std::string answer =
                platform::CreateObject("prjDrumlink.clsDrumlink", m_server)
                    ->call("VerifyGame", {playingsite::kLocation, std::to_string(playingsite::kMasterStation),
                                          std::to_string(playingsite::kManager), m_server, 999, false, "N"})
                    .text();
            if (answer != "0")
                error = "the verification answered " + answer;
        } catch (const platform::ComError &failure) {
            error = "the verification failed: " + failure.description();
        }
        seconds = secondsSince(start);
        return error;
    }

private:
    std::unique_ptr<platform::ComponentHost> m_host;
    std::string m_server;
};

// What the verification of `game` must have left: every ticket sold for it settled, and as many
// winning ways as the bare pass counted.
std::string checkSettled(testsupport::TestDatabase &db, long game, long tickets, long wins)
{
    const long settled = static_cast<long>(
        db.scalar("select count(*) from keno_parent where status = 'F' and lastgamecalculated = ?", {game}).integer());
    const long won = static_cast<long>(
        db.scalar("select count(*) from keno_child where lastgamecalculated = ? and ValueThisGame > 0", {game}).integer());
    const long waysLeft = static_cast<long>(
        db.scalar("select count(*) from keno_child c, keno_parent p where p.absGameNumber = ? and c.SeqNumber = p.SeqNumber "
                  "and c.LastGameCalculated <> ?",
                  {game, game})
            .integer());
    if (settled == tickets && won == wins && waysLeft == 0)
        return "";
    return "game " + std::to_string(game) + ": the verification settled " + std::to_string(settled) + " of " +
           std::to_string(tickets) + " tickets with " + std::to_string(won) + " winning ways (" +
           std::to_string(waysLeft) + " ways left unsettled); the bare pass found " + std::to_string(wins);
}

bool skipWithoutServer(benchmark::State &state, testsupport::Engine engine)
{
    if (engine == testsupport::Engine::PostgreSQL && !testsupport::TestDatabase::postgreSQLConfigured()) {
        state.SkipWithError("no PostgreSQL server named (KENO_TEST_DSN)");
        return true;
    }
    return false;
}

// The sale lines a game prints into the day's file before it is verified (each sale two: its
// heading and its line); KENO_BENCH_GAME_LINES for a quick run.
long gameLines()
{
    const char *text = std::getenv("KENO_BENCH_GAME_LINES");
    const long lines = text ? std::atol(text) : 0;
    return lines > 0 ? lines : 100000;
}

// Appends `lines` lines of sales to the day's file, as the log printer prints a sale.
void printSales(const std::filesystem::path &file, long game, long lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 60);
    for (long line = 0; line + 1 < lines; line += 2) {
        char sale[160];
        std::snprintf(sale, sizeof sale,
                      "Term TCode Time       LogId  Game# NumOfGames   Amount Ticket Number\r\n"
                      "  %2ld CT    10:%02ld:%02ld    %2ld %6ld      1        $1.00 %14ld\r\n",
                      12 + line % 8, line / 120 % 60, line / 2 % 60, 21 + line % 8, game, 1000000 + line / 2);
        text += sale;
    }
    std::ofstream(file, std::ios::app | std::ios::binary) << text;
}

// What this process has read from files and sockets so far, in bytes.
double bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// The one-minute load average of the machine.
double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

// CPU seconds the database server's processes for the site's database have used so far, by process
// (none on SQLite, which runs in this process).
std::map<int, double> serverCpuSeconds(testsupport::TestDatabase &db)
{
    std::map<int, double> seconds;
    if (!db.isPostgreSQL())
        return seconds;
    const platform::Recordset servers = db.query(
        "select pid from pg_stat_activity where datname = current_database() and backend_type = 'client backend'");
    for (const auto &row : servers.rows()) {
        const int pid = static_cast<int>(row.at(0).integer());
        seconds[pid] = barepass::otherProcessCpuSeconds(pid);
    }
    return seconds;
}

// What one round measured: the bare passes and the verification, each its wall time and its CPU.
struct Round {
    barepass::Result read;
    barepass::Result settling; // with the fair twin's part after its commit
    double verification = 0;
    double verificationCpu = 0;
    double bytesRead = 0;
    double dayFileBytes = 0; // of the verified site's day's file once verified
    long pairs = 1;          // verifications and settling passes the round took (pairsPerRound)
    double bestPair = 0;     // of those pairs, the verification over its fair twin, least and most
    double worstPair = 0;
    std::string error;
};

// Which side of the first round runs first: the settling pass, unless KENO_BENCH_ROUND is odd (a run
// of one round a process, taken round after round, turns the order so).
bool bareFirstIn(long roundNumber)
{
    const char *text = std::getenv("KENO_BENCH_ROUND");
    return (roundNumber + (text ? std::atol(text) : 0)) % 2 == 0;
}

// One round: the site to verify and the settling pass's own site, built alike (late in a long day
// with `earlierGames` settled games before the verified one), each with its rows read once so both
// find them in the database's cache; then the settling pass (and its fair twin's part) and the
// verification one right after the other, each after a checkpoint, the order turned every other
// round: the machine's load moves by the second, and a comparison of two passes taken half a minute
// apart measured the load as much as the passes. `beforeVerifying` readies the site's day's file
// with the host up, and is given the bare site's day's file to ready alike.
Round measureRound(testsupport::Engine engine, long tickets, long earlierGames, bool bareFirst,
                   const std::function<std::string(testsupport::TestDatabase &, const ConsoleHost &,
                                                   const std::filesystem::path &)> &beforeVerifying)
{
    Round round;
    const std::string ways = barepass::readWays(playingsite::kLocation, kVerifiedGame, "= 'G'");
    const barepass::Counter counter = payCounter();
    // Both sites are warmed alike: a pass rolled back leaves dead rows on PostgreSQL, which the pass
    // measured after it walks past (a settling pass rolled back on the bare site alone, as this
    // benchmark once warmed it, left it 220,000 of them and made the bare pass the slower one).
    const auto bare = closedGameSite(engine, tickets, earlierGames);
    round.read = barepass::run(*bare, ways, counter, kVerifiedGame, barepass::Pass::Read);
    const auto db = closedGameSite(engine, tickets, earlierGames);
    barepass::run(*db, ways, counter, kVerifiedGame, barepass::Pass::Read);
    const std::filesystem::path bareDayFile = bare->homeFolder() / "translog" / "A1~3.txt";
    {
        const ConsoleHost host(*db);
        round.error = beforeVerifying(*db, host, bareDayFile);
        const auto settle = [&] {
            checkpoint(*bare);
            round.settling = barepass::run(*bare, ways, counter, kVerifiedGame, barepass::Pass::Settle,
                                           barepass::Ending::Commit, bareDayFile.string());
        };
        const auto verify = [&] {
            checkpoint(*db);
            const std::map<int, double> serverBefore = serverCpuSeconds(*db);
            const double processBefore = barepass::processCpuSeconds();
            const double bytesBefore = bytesReadSoFar();
            round.error = host.verify(round.verification);
            round.bytesRead = bytesReadSoFar() - bytesBefore;
            round.verificationCpu = barepass::processCpuSeconds() - processBefore;
            for (const auto &[pid, seconds] : serverCpuSeconds(*db)) {
                const auto before = serverBefore.find(pid);
                round.verificationCpu += seconds - (before == serverBefore.end() ? 0 : before->second);
            }
        };
        if (round.error.empty() && bareFirst)
            settle();
        if (round.error.empty())
            verify();
        if (round.error.empty() && !bareFirst)
            settle();
    }
    if (round.error.empty())
        round.error = checkSettled(*db, kVerifiedGame, tickets, round.read.wins);
    std::error_code missing;
    const auto dayFileBytes = std::filesystem::file_size(db->homeFolder() / "translog" / "A1~3.txt", missing);
    round.dayFileBytes = missing ? 0 : static_cast<double>(dayFileBytes);
    return round;
}

// How many pairs of a verification and its settling pass a round takes (KENO_BENCH_PAIRS, 1), each
// on sites of their own, the order turned from pair to pair. On a quiet machine here the same bare
// pass over the same rows took up to two fifths longer from one minute to the next, so one pair
// measures such a moment as much as the verification; a round of several pairs weighs it by its
// share of the round's time.
long pairsPerRound()
{
    const char *text = std::getenv("KENO_BENCH_PAIRS");
    const long pairs = text ? std::atol(text) : 0;
    return pairs > 0 ? pairs : 1;
}

void addTimes(barepass::Result &total, const barepass::Result &pass)
{
    total.seconds += pass.seconds;
    total.cpuSeconds += pass.cpuSeconds;
    total.resultsSeconds += pass.resultsSeconds;
    total.resultsCpuSeconds += pass.resultsCpuSeconds;
    total.ways = pass.ways;
    total.wins = pass.wins;
}

// A round of pairsPerRound() pairs (measureRound), the first in the order `bareFirst` gives: each
// side's wall and CPU seconds summed over the pairs, the most bytes one verification read, and the
// best and worst pair's verification over its fair twin.
Round measurePairs(testsupport::Engine engine, long tickets, long earlierGames, bool bareFirst,
                   const std::function<std::string(testsupport::TestDatabase &, const ConsoleHost &,
                                                   const std::filesystem::path &)> &beforeVerifying)
{
    Round total;
    total.pairs = pairsPerRound();
    for (long pair = 0; pair < total.pairs; ++pair) {
        const Round round = measureRound(engine, tickets, earlierGames, pair % 2 == 0 ? bareFirst : !bareFirst,
                                         beforeVerifying);
        if (!round.error.empty())
            return round;
        const double fair = round.settling.seconds + round.settling.resultsSeconds;
        const double ratio = fair > 0 ? round.verification / fair : 0;
        total.bestPair = pair == 0 ? ratio : std::min(total.bestPair, ratio);
        total.worstPair = std::max(total.worstPair, ratio);
        addTimes(total.read, round.read);
        addTimes(total.settling, round.settling);
        total.verification += round.verification;
        total.verificationCpu += round.verificationCpu;
        total.bytesRead = std::max(total.bytesRead, round.bytesRead);
        total.dayFileBytes = round.dayFileBytes;
    }
    return total;
}

// The round's figures: each side's wall and CPU seconds, the verification over the settling pass and
// over its fair twin (the settling pass with the rest of what a verification does), by wall time and
// by CPU, and the machine's load.
void reportRound(benchmark::State &state, const Round &round, bool bareFirst)
{
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    const double fair = round.settling.seconds + round.settling.resultsSeconds;
    const double fairCpu = round.settling.cpuSeconds + round.settling.resultsCpuSeconds;
    state.counters["verification_s"] = round.verification;
    state.counters["bare_read_s"] = round.read.seconds;
    state.counters["bare_settle_s"] = round.settling.seconds;
    state.counters["bare_fair_s"] = fair;
    state.counters["x_bare_read"] = ratio(round.verification, round.read.seconds);
    state.counters["x_bare_settle"] = ratio(round.verification, round.settling.seconds);
    state.counters["x_bare_fair"] = ratio(round.verification, fair);
    state.counters["verification_cpu_s"] = round.verificationCpu;
    state.counters["bare_settle_cpu_s"] = round.settling.cpuSeconds;
    state.counters["bare_fair_cpu_s"] = fairCpu;
    state.counters["x_bare_settle_cpu"] = ratio(round.verificationCpu, round.settling.cpuSeconds);
    state.counters["x_bare_fair_cpu"] = ratio(round.verificationCpu, fairCpu);
    state.counters["ways"] = static_cast<double>(round.read.ways);
    state.counters["winning_ways"] = static_cast<double>(round.read.wins);
    state.counters["bare_first"] = bareFirst ? 1 : 0;
    state.counters["load_average"] = loadAverage();
    state.counters["pairs"] = static_cast<double>(round.pairs);
    if (round.pairs > 1) {
        state.counters["x_bare_fair_best_pair"] = round.bestPair;
        state.counters["x_bare_fair_worst_pair"] = round.worstPair;
    }
}

// The verification of one game beside the two bare passes over its rows, from the same run: the
// read pass and the settling pass (BarePass.h), and the settling pass's fair twin.
void BM_VerifyGame(benchmark::State &state, testsupport::Engine engine)
{
    if (skipWithoutServer(state, engine))
        return;
    const long tickets = state.range(0);
    kenohost::registerServers();
    spokewire::registerSpokewire();
    long roundNumber = 0;
    for (auto _ : state) {
        const bool bareFirst = bareFirstIn(roundNumber++);
        Round round;
        try {
            round = measurePairs(engine, tickets, 0, bareFirst,
                                 [](testsupport::TestDatabase &, const ConsoleHost &, const std::filesystem::path &) {
                                     return std::string();
                                 });
        } catch (const std::exception &failure) {
            state.SkipWithError((std::string("a bare pass failed: ") + failure.what()).c_str());
            break;
        }
        state.SetIterationTime(round.verification);
        reportRound(state, round, bareFirst);
        if (!round.error.empty()) {
            state.SkipWithError(round.error.c_str());
            break;
        }
    }
}

// ---- The day's transaction file late in the day ---------------------------------------------------

// The bytes the verification read at the start of the day, by engine, for the end of the day's
// figure to be set beside.
std::map<testsupport::Engine, double> g_readAtTheStart;

// The verification of a game at the start and at the end of a long day: the day's transaction file
// holds `lines` lines when the game is verified, the last gameLines() of them the game's own sales,
// printed since the calculation of the game before checked the file; at the end of the day
// `earlierGames` games of as many tickets were settled before it. The settling bare pass and its
// fair twin over the same rows from the same round beside it; the bytes the process read during the
// verification, which must not grow with the day's file.
void BM_VerifyLateInTheDay(benchmark::State &state, testsupport::Engine engine)
{
    if (skipWithoutServer(state, engine))
        return;
    const long tickets = state.range(0);
    const long lines = state.range(1);
    const long earlierGames = state.range(2);
    const long ownLines = std::min(lines, gameLines());
    kenohost::registerServers();
    spokewire::registerSpokewire();
    long roundNumber = 0;
    for (auto _ : state) {
        const bool bareFirst = bareFirstIn(roundNumber++);
        double firstCheck = 0;
        Round round;
        try {
            round = measurePairs(
                engine, tickets, earlierGames, bareFirst,
                [&](testsupport::TestDatabase &db, const ConsoleHost &host, const std::filesystem::path &bareDayFile) {
                    // The day's games before this one, and the check of the file that the calculation
                    // of the last of them made; then this game's sales. That check is the first of the
                    // file in this process, as after a host's start: it reads the file whole. The fair
                    // twin appends to a day's file as long.
                    const std::filesystem::path dayFile = db.homeFolder() / "translog" / "A1~3.txt";
                    printSales(dayFile, kVerifiedGame - 1, lines - ownLines);
                    printSales(bareDayFile, kVerifiedGame - 1, lines - ownLines);
                    std::string error;
                    const auto checkStart = Clock::now();
                    try {
                        platform::CreateObject("Winreckon.clsWinreckon", host.server())
                            ->call("PrintMissingResults", {playingsite::kLocation, "N", ""});
                    } catch (const platform::ComError &failure) {
                        error = "the check of the day's file failed: " + failure.description();
                    }
                    firstCheck = secondsSince(checkStart);
                    printSales(dayFile, kVerifiedGame, ownLines);
                    printSales(bareDayFile, kVerifiedGame, ownLines);
                    return error;
                });
        } catch (const std::exception &failure) {
            state.SkipWithError((std::string("a bare pass failed: ") + failure.what()).c_str());
            break;
        }
        state.SetIterationTime(round.verification);
        reportRound(state, round, bareFirst);
        state.counters["first_check_s"] = firstCheck;
        std::string error = round.error;
        const double fileBytes = round.dayFileBytes;
        state.counters["day_file_MB"] = fileBytes / 1e6;
        state.counters["read_MB"] = round.bytesRead / 1e6;
        // The first size is the start of the day; a later one over the same rows reads what the
        // start read, give or take a small part of the lines the day has added since. With the day's
        // earlier games the database's own pages are read besides (the drawer totals sum the day's log).
        if (error.empty() && !g_readAtTheStart.count(engine)) {
            g_readAtTheStart[engine] = round.bytesRead;
        } else if (error.empty() && earlierGames == 0) {
            const double more = round.bytesRead - g_readAtTheStart[engine];
            state.counters["read_more_MB"] = more / 1e6;
            if (more > fileBytes / 10)
                error = "the verification read " + std::to_string(static_cast<long long>(more)) +
                        " bytes more late in the day than at its start, of a day's file of " +
                        std::to_string(static_cast<long long>(fileBytes)) + ": it reads what the day printed";
        }
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

// Tickets a game of the day benchmark sells (KENO_BENCH_DAY_TICKETS, for a quick run).
long dayTicketsPerGame()
{
    const char *text = std::getenv("KENO_BENCH_DAY_TICKETS");
    const long tickets = text ? std::atol(text) : 0;
    return tickets > 0 ? tickets : 100000;
}

// A day of 20 games of the same size, each verified in turn on one site: the walk of the open
// tickets must not pass the tickets the day has settled, so the last game costs what the first did.
void BM_VerifyDay(benchmark::State &state, testsupport::Engine engine)
{
    if (skipWithoutServer(state, engine))
        return;
    constexpr long kGames = 20;
    const long tickets = dayTicketsPerGame();
    kenohost::registerServers();
    spokewire::registerSpokewire();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = playingSite(engine);
        std::vector<double> seconds;
        std::string error;
        {
            const ConsoleHost host(*db);
            const barepass::Counter counter = payCounter();
            for (long game = 1; game <= kGames && error.empty(); ++game) {
                closeDrawnGame(*db, game);
                sellHeldGame(*db, game, (game - 1) * tickets + 1, tickets);
                barepass::Result read;
                try {
                    read = barepass::run(*db, barepass::readWays(playingsite::kLocation, game, "= 'G'"), counter, game);
                    checkpoint(*db);
                } catch (const std::exception &failure) {
                    error = std::string("the bare pass failed: ") + failure.what();
                    break;
                }
                double verification = 0;
                state.ResumeTiming();
                error = host.verify(verification);
                state.PauseTiming();
                if (error.empty())
                    error = checkSettled(*db, game, tickets, read.wins);
                seconds.push_back(verification);
            }
        }
        if (error.empty()) {
            state.counters["first_game_s"] = seconds.front();
            state.counters["last_game_s"] = seconds.back();
            state.counters["x_first_game"] = seconds.front() > 0 ? seconds.back() / seconds.front() : 0;
            state.counters["tickets_a_game"] = static_cast<double>(tickets);
        }
        db.reset();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();
    }
}

} // namespace

// `--tickets N` sets the tickets of the verified game (100,000; 300,000 is measured beside it when
// N is left at that). `--day-lines START END` sets the lines of the day's file at the start and at
// the end of the day (100,000 and 500,000). The rest of the command line is Google Benchmark's.
int main(int argc, char **argv)
{
    std::vector<long> sizes{100000, 300000};
    std::vector<long> dayLines{100000, 500000};
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tickets" && i + 1 < argc) {
            sizes = {std::atol(argv[++i])};
            if (sizes.front() < 1) {
                std::fprintf(stderr, "--tickets wants a count above 0\n");
                return 2;
            }
        } else if (arg == "--day-lines" && i + 2 < argc) {
            dayLines = {std::atol(argv[i + 1]), std::atol(argv[i + 2])};
            i += 2;
            if (dayLines[0] < 1 || dayLines[1] <= dayLines[0]) {
                std::fprintf(stderr, "--day-lines wants the start's lines and the end's, more at the end\n");
                return 2;
            }
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    for (const auto &[name, engine] : {std::pair{"SQLite", testsupport::Engine::SQLite},
                                       std::pair{"PostgreSQL", testsupport::Engine::PostgreSQL}}) {
        auto *verify = benchmark::RegisterBenchmark((std::string("BM_VerifyGame/") + name).c_str(), BM_VerifyGame, engine);
        for (const long tickets : sizes)
            verify->Arg(tickets);
        verify->ArgName("tickets")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark((std::string("BM_VerifyDay/") + name).c_str(), BM_VerifyDay, engine)
            ->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);
        auto *late = benchmark::RegisterBenchmark((std::string("BM_VerifyLateInTheDay/") + name).c_str(),
                                                  BM_VerifyLateInTheDay, engine);
        // The start of the day has no game before the verified one; its end the day's file of the
        // end alone (the bytes read are set beside the start's), then with the four games before.
        late->Args({sizes.front(), dayLines.front(), 0})
            ->Args({sizes.front(), dayLines.back(), 0})
            ->Args({sizes.front(), dayLines.back(), kEarlierGames});
        late->ArgNames({"tickets", "day_lines", "earlier_games"})->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
