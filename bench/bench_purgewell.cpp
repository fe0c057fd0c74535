// The day-end server over a whole day: a log of 1,000,000 rows and 200,000 tickets of the day
// (three ways, a group and a layout each; half of them settled long ago and due for the archive),
// over a year of archived log rows and ball draws. EndOfDay, V2_CleanTickets and CleanTrans each
// run once on a fresh site, on SQLite and (when the environment names a server) on PostgreSQL,
// beside the bare statements that move the same rows in one transaction. The call's time is also
// how long it holds the write lock: every call is one transaction, which on SQLite holds the
// database's write lock from its first statement and on PostgreSQL the log's for the close-out.
// KENO_BENCH_DAY_SCALE (default 1) scales every volume, for a quick run.
#include <Purgewell/clsPurgewell.h>
#include <Servers.h>

#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <core/data/ADOUtility.h>
#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using testsupport::Engine;

// Row counts for one site. The two per-day figures are multiplied by 365 for the history: by
// default 2,000 archived log rows a day make 730,000, and 300 games a day make 109,500.
struct Volume {
    long logRows;
    long tickets;
    long archiveRowsPerDay;
    long gamesPerDay;
};

// Reads the scale from the environment on each call. Text that atof cannot read counts as 0, which
// brings every volume down to the minimum of 10.
Volume volume()
{
    const char *text = std::getenv("KENO_BENCH_DAY_SCALE");
    const double scale = text ? std::atof(text) : 1.0;
    // With a scale of 0.01 the 1,000,000 log rows become 10,000, while 300 games would become 3
    // and are raised to 10.
    const auto scaled = [scale](long n) { return std::max(10L, static_cast<long>(n * scale)); };
    return {scaled(1000000), scaled(200000), scaled(2000), scaled(300)};
}

// Gives the local calendar date, not the UTC one, in the form the date columns are filled with.
std::string dateDaysAgo(int days)
{
    std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    ::localtime_r(&t, &local);
    // The formatted date takes 10 characters and its terminator, so 16 bytes are enough.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// A series 1..n to generate rows from, in either dialect.
std::string series(const std::string &select, long n)
{
    // The result starts with the "with" clause, so callers can append it straight after the column
    // list of an insert. The select passed in must read i from n. The first row comes before the
    // bound is tested, so even n = 0 gives one row.
    return "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(n) + ") " +
           select;
}

// Builds a site from nothing and hands it to the caller, who ends it by destroying the pointer.
// The tickets are inserted first because the ways, groups, layouts and sales are all selected from
// keno_parent. A change to a volume or a status rule here also changes what the bare statements
// below move.
std::unique_ptr<testsupport::TestDatabase> busySite(Engine engine)
{
    auto db = std::make_unique<testsupport::TestDatabase>(engine);
    const auto home = db->homeFolder();
    for (const char *folder : {"translog", "debug", "bat", "archive"})
        std::filesystem::create_directories(home / folder);
    // Both scripts do nothing and report success, so no real conversion or archiving enters the
    // figures. A file written by a stream is not executable, which is why the permissions are set
    // afterwards.
    for (const auto &script : {home / "bat" / "ConvertToPDF.bat", home / "archive" / "archive.bat"}) {
        std::ofstream(script) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    const Volume v = volume();
    const bool pg = db->isPostgreSQL();
    // Taken once, so every row of the day carries the same date even if loading runs past
    // midnight.
    const std::string today = dateDaysAgo(0);
    const std::string settledDay = dateDaysAgo(30);
    // DaysBeforeArchive is 7 while the settled tickets were sold 30 days back, well beyond that
    // limit.
    db->exec("insert into keno_game_config (GameLocation, ShutdownGame, LatePayLimit, OffSiteArchive, TransLogNum, "
             "DaysBeforeArchive, GamesNotArchived, Inkrolling) values ('A1', 'N', 60, 'N', 1, 7, 100, 'N')");
    db->exec("insert into keno_shift (GameLocation, Shift) values ('A1', 1)");
    // The console and the manager that run the day's end: the server takes its calls from them only.
    db->exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) "
             "values (2, 'A1', 'A', 'M')");
    db->exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation) values (5, 400, 'A', 'A1')");
    db->exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, GameLocation, ExpectedReturn) "
             "values ('BI', 3, 'A1', 0.7)");

    // The tickets: even ones paid long ago (their sale closed out 30 days back), odd ones sold today.
    db->exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, NumberOfGames, status) " +
             series("select 10 + i % 20, i, 'A1', 1 + i % 5, case when i % 2 = 0 then 'P' else null end from n",
                    v.tickets));
    // The cross join turns each ticket into three ways. Only the first way of every seventh ticket
    // has a value: ticket 14 gets 5, 0 and 0, ticket 15 gets three zeros.
    db->exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, "
             "GameLocation, ValueOfTicket) select p.TerminalNum, p.SeqNumber, '1;2;3;', 3, 1.00, 'BI', 'A1', "
             "case when w.k = 1 and p.SeqNumber % 7 = 0 then 5 else 0 end "
             "from keno_parent p cross join (select 1 as k union all select 2 union all select 3) w");
    db->exec("insert into keno_original_group (TerminalNum, SeqNumber, NumbersPlayed, GameLocation) "
             "select TerminalNum, SeqNumber, '1;2;3;', 'A1' from keno_parent");
    db->exec("insert into keno_ways_played (TerminalNum, SeqNumber, GCAInfo, GameLocation, LargestGrouping) "
             "select TerminalNum, SeqNumber, '1;1.00;BI;?', 'A1', 3 from keno_parent");

    // Today's log: the sales of today's tickets, then the rest of a busy day.
    db->exec("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
             "t_stamp_time, amount, shift, logid) select TerminalNum, SeqNumber, '" + today +
             "', 'CT', 'A1', '10:00:00', 3.00, 1, 5 from keno_parent where status is null");
    // Fills the log up to its planned size. By default 1,000,000 less the 100,000 sales above and
    // the two rows below leaves 899,998. These rows have no SeqNumber, so they never join to a
    // ticket.
    db->exec("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
             "t_stamp_time, amount, shift, logid) " +
             series("select 10 + i % 20, null, '" + today + "', 'PD', 'A1', '11:00:00', 1.00, 1, 5 from n",
                    std::max(1L, v.logRows - v.tickets / 2 - 2)));
    // The last two rows of the day stand before and after the other traffic, at 09:00 and 23:00,
    // where the sales are at 10:00 and the rest at 11:00.
    db->exec("insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, t_stamp_time, "
             "absGameNumber) values (2, '" + today + "', 'CG', 'A1', '09:00:00', null), (2, '" + today +
             "', 'VG', 'A1', '23:00:00', 5000)");

    // A year of archive, and the closed-out sales of the settled tickets.
    const std::string dayOf = pg ? "to_char(current_date - (i / " + std::to_string(v.archiveRowsPerDay) +
                                       " + 1)::int, 'YYYY-MM-DD')"
                                 : "date('now', 'localtime', '-' || (i / " + std::to_string(v.archiveRowsPerDay) +
                                       " + 1) || ' days')";
    // The day comes from whole-number division. With 2,000 rows a day, i = 1 to 1,999 fall on
    // yesterday, i = 2,000 to 3,999 two days back, and the last row, 730,000, falls 366 days back.
    // No archived row is dated today.
    db->exec("insert into keno_archived_trans (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
             "t_stamp_time, trans_date_of_record, month_of_record, year_of_record) " +
             series("select 10 + i % 20, null, " + dayOf + ", 'PD', 'A1', '11:00:00', " + dayOf + ", 1, 2026 from n",
                    v.archiveRowsPerDay * 365));
    // The settled tickets have no sale in today's log, so each one gets its 'CT' row here, dated
    // 30 days back.
    db->exec("insert into keno_archived_trans (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
             "t_stamp_time, trans_date_of_record, month_of_record, year_of_record) select TerminalNum, SeqNumber, '" +
             settledDay + "', 'CT', 'A1', '10:00:00', '" + settledDay + "', 1, 2026 from keno_parent where status = 'P'");
    db->exec("insert into keno_ball_draw_hist (GameNumber, TerminalNum, GameLocation, BallDrawString, absGameNumber) " +
             series("select i % 999, 2, 'A1', '1,2,3', i from n", v.gamesPerDay * 365));
    // Absolute numbers carry on where the history stops: by default the history holds 1 to 109,500
    // and the current draws 109,501 to 109,800, so a draw moved to the history does not repeat a
    // number there.
    db->exec("insert into keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, BallDrawString) " +
             series("select i % 999, " + std::to_string(v.gamesPerDay * 365) + " + i, 2, 'A1', '1,2,3' from n",
                    v.gamesPerDay));
    // Gathers planner statistics for the rows just loaded, so that the plans do not depend on
    // whether the engine has got round to it by itself.
    db->exec("analyze");
    const auto rows = [&](const char *table) { return db->scalar(std::string("select count(*) from ") + table).integer(); };
    // Guards against timing a site that is smaller than planned. The ways must match exactly. The
    // archive may exceed its year of rows, since the settled sales come on top: 830,000 by
    // default.
    if (rows("keno_child") != 3 * v.tickets || rows("keno_trans_log") < v.logRows - 2 ||
        rows("keno_archived_trans") < v.archiveRowsPerDay * 365)
        throw std::runtime_error("the busy day was not generated whole");
    return db;
}

// Bare statements moving the same rows, in one transaction.
void bare(const std::vector<std::string> &statements)
{
    // All statements run inside one context, so the comparison is not charged a commit for each of
    // them. A nonzero result from ExecuteSQL counts as failure, and the exception stops the
    // remaining statements. The empty Variant is there only because the callback returns a value.
    platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
        core::ADOUtility ado(core::Deliverable::Purgewell);
        for (const auto &statement : statements)
            if (ado.ExecuteSQL(statement))
                throw std::runtime_error("bare statement failed: " + ado.LastErrorDescription());
        return platform::Variant();
    });
}

// Used both as the insert's column list and as the select list, so the two cannot drift apart in
// order, and the copy does not rely on how the archive table orders its columns.
const char *const kParent = "TerminalNum, SeqNumber, GameLocation, Customer, GameNumber, absGameNumber, NumberOfGames, "
                            "LogId, TicketType, shift, specialtype, progressive, status, prevstatus, authorized, "
                            "excisetax, LastGameCalculated, unclaimed_date, unclaimed_month, unclaimed_year";
// Serves the same double purpose for the ways.
const char *const kChild = "TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation, "
                           "ValueOfTicket, ValueThisGame, RolloverValue, PrevValueOfTicket, PrevRolloverValue, "
                           "LastGameCalculated, NumbersPosted, LastBallBonus, ProgressiveImpact, AggregateImpact";

// Copies the four ticket tables to their archives, then deletes the copied rows. The order of the
// list matters, because bare runs it from first to last.
std::vector<std::string> bareTicketMove()
{
    // Every statement finds its rows through the settled rows of keno_parent, so that table must
    // be emptied last: deleting from it earlier would leave the later statements nothing to match.
    // Matching on SeqNumber without the terminal is enough here because busySite gives each ticket
    // a number of its own.
    const std::string settled = " where GameLocation = 'A1' and SeqNumber in (select SeqNumber from keno_parent "
                                "where GameLocation = 'A1' and status = 'P')";
    return {"insert into keno_parent_archive (" + std::string(kParent) + ") select " + kParent + " from keno_parent" +
                settled,
            "insert into keno_child_archive (" + std::string(kChild) + ") select " + kChild + " from keno_child" +
                settled,
            "insert into keno_original_group_archive (TerminalNum, SeqNumber, NumbersPlayed, GameLocation) select "
            "TerminalNum, SeqNumber, NumbersPlayed, GameLocation from keno_original_group" + settled,
            "insert into keno_ways_played_archive (TerminalNum, SeqNumber, GCAInfo, GameLocation, LargestGrouping) "
            "select TerminalNum, SeqNumber, GCAInfo, GameLocation, LargestGrouping from keno_ways_played" + settled,
            "delete from keno_child" + settled, "delete from keno_original_group" + settled,
            "delete from keno_ways_played" + settled, "delete from keno_parent" + settled};
}

std::vector<std::string> bareLogMove()
{
    // The copy has to come before the delete, and both use the same filter. T_stamp_date is
    // selected twice, the second time to fill trans_date_of_record. busySite writes its log rows
    // for 'A1' only, so the delete leaves the log empty.
    return {"insert into keno_archived_trans (TerminalNum, SeqNumber, T_stamp_date, GameNumber, Trans_Type, "
            "GameLocation, t_stamp_time, notes, amount, shift, logid, trans_date_of_record, latepay, absGameNumber, "
            "month_of_record, year_of_record) select TerminalNum, SeqNumber, T_stamp_date, GameNumber, Trans_Type, "
            "GameLocation, t_stamp_time, notes, amount, shift, logid, T_stamp_date, latepay, absGameNumber, 12, 2026 "
            "from keno_trans_log where GameLocation = 'A1'",
            "delete from keno_trans_log where GameLocation = 'A1'"};
}

// The end of day's own work done bare: the ball draws moved, the day's groups summed, old winners
// looked up.
std::vector<std::string> bareEndOfDay()
{
    // With draws 109,501 to 109,800 the limit is 109,700, so 199 draws move and 101 stay. The
    // insert does not touch keno_ball_draw, so the delete computes the same limit. In the sums,
    // the join to the 'CT' rows keeps only tickets sold today, and each has one such row, so no
    // way is counted twice. Ticket 3 plays 4 games with three ways at 1.00 and adds 12.00 to
    // sales.
    return {"insert into keno_ball_draw_hist (GameNumber, TerminalNum, GameLocation, t_stamp_start, t_stamp_finish, "
            "BallDrawString, absGameNumber) select GameNumber, TerminalNum, GameLocation, t_stamp_start, "
            "t_stamp_finish, BallDrawString, absGameNumber from keno_ball_draw where GameLocation = 'A1' and "
            "absGameNumber < (select max(absGameNumber) - 100 from keno_ball_draw where GameLocation = 'A1')",
            "delete from keno_ball_draw where GameLocation = 'A1' and absGameNumber < (select max(absGameNumber) - "
            "100 from keno_ball_draw where GameLocation = 'A1')",
            "insert into Keno_RolledUp_DailyWagers (WagerType, NumOfNums, sales, wins, netsales, GameLocation, "
            "PercentOfSales) select c.WagerType, c.NumOfNums, sum(c.Price * p.NumberOfGames), sum(c.ValueOfTicket), "
            "sum(c.Price * p.NumberOfGames - c.ValueOfTicket), 'A1', 0 from keno_child c join keno_parent p on "
            "p.GameLocation = c.GameLocation and p.TerminalNum = c.TerminalNum and p.SeqNumber = c.SeqNumber "
            "join keno_trans_log t on t.GameLocation = c.GameLocation and t.TerminalNum = c.TerminalNum and "
            "t.SeqNumber = c.SeqNumber and t.Trans_Type = 'CT' where c.GameLocation = 'A1' "
            "group by c.WagerType, c.NumOfNums"};
}

// Builds a site, runs work once on it and destroys it, with only work inside the timed part. work
// is handed no database, so the site must exist before it starts and must outlive it.
void run(benchmark::State &state, Engine engine, const std::function<void()> &work)
{
    // Returning before the loop reports the benchmark as skipped and avoids building a site on a
    // server that is not there.
    if (engine == Engine::PostgreSQL && !testsupport::TestDatabase::postgreSQLConfigured()) {
        state.SkipWithError("no PostgreSQL server configured (KENO_TEST_DSN)");
        return;
    }
    // Must precede work, which creates the day-end object by its class name.
    kenohost::registerServers();
    double longestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = busySite(engine);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Timed separately from the benchmark's own clock so that the slowest single call can be
        // shown, whatever the iteration count. With one iteration it is simply that call.
        longestMs = std::max(longestMs, ms);
        state.PauseTiming();
        // Destroyed with the timer paused, so that dropping the large site is not counted.
        db.reset();
        state.ResumeTiming();
    }
    state.counters["write_lock_ms"] = longestMs;
}

// Turns every answer other than "0" into an exception, so a call that was refused early cannot
// pass for a fast one.
void expectZero(const platform::Variant &result)
{
    if (result.text() != "0")
        throw std::runtime_error("the day-end call answered " + result.text());
}

// Creates a new object for each call and names no server, unlike a call that goes through a host
// address.
void call(const std::string &member, const platform::VariantList &args)
{
    expectZero(platform::CreateObject("Purgewell.clsPurgewell")->call(member, args));
}

// The rows are stamped late in the day whatever the clock reads: the manager confirms the clock.
void endOfDay() { call("EndOfDay", {"2", "5", "", "N", "A1", "Y"}); }
// Takes only the location, while the other two calls also name terminal 2 and writer 5, the pair
// busySite seeds.
void cleanTickets() { call("V2_CleanTickets", {"A1"}); }
void cleanTrans() { call("CleanTrans", {"2", "5", "", "A1"}); }

// Defines and registers one benchmark per engine. Real time is reported because PostgreSQL works
// in its own process, which this program's CPU time would miss. One iteration is enough for calls
// this long and avoids loading another site. Work is pasted as text, so a comma outside
// parentheses would split it into two macro arguments.
#define DAY_END_BENCHMARK(Name, Work)                                                                      \
    void BM_##Name##_SQLite(benchmark::State &state) { run(state, Engine::SQLite, Work); }                \
    void BM_##Name##_PostgreSQL(benchmark::State &state) { run(state, Engine::PostgreSQL, Work); }        \
    BENCHMARK(BM_##Name##_SQLite)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);           \
    BENCHMARK(BM_##Name##_PostgreSQL)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Each call is followed by its bare counterpart, so the two figures appear next to each other.
// Every benchmark loads its own site, so none depends on what an earlier one moved: CleanTrans
// finds the full log although EndOfDay ran before it.
DAY_END_BENCHMARK(EndOfDay, endOfDay)
DAY_END_BENCHMARK(EndOfDayBareStatements, [] { bare(bareEndOfDay()); })
DAY_END_BENCHMARK(V2_CleanTickets, cleanTickets)
DAY_END_BENCHMARK(V2_CleanTicketsBareStatements, [] { bare(bareTicketMove()); })
DAY_END_BENCHMARK(CleanTrans, cleanTrans)
DAY_END_BENCHMARK(CleanTransBareStatements, [] { bare(bareLogMove()); })

} // namespace

BENCHMARK_MAIN();
