// The writer station's start-up at a location of 200 wager types of 15 spot counts each (the
// station, the location and the wager tables read, the ticket composition built), and its last ten
// tickets over a day log of 500,000 rows; on SQLite, and on PostgreSQL when KENO_TEST_DSN and
// KENO_TEST_PG_TEMPLATE name a server.
#include <writer/LastTenTickets.h>
#include <writer/WriterConfiguration.h>

#include <composition/RandomSource.h>
#include <composition/TicketComposition.h>
#include <core/data/ADOUtility.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/WriterGlobals.h>
#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using benchsite::available;
using benchsite::numbered;

// Wager types "W000" to "W199" paying 1 to 15 spots (every catch a row), station 7 selling "W000";
// 500,000 log rows of 50 terminals, station 7 among them.
testsupport::TestDatabase &site(testsupport::Engine engine)
{
    return benchsite::filledSite(engine, [](testsupport::TestDatabase &db) {
        // Here i runs from 0, because the insert below shifts it in its subquery: 7 gives W007, 42
        // gives W042 and 142 gives W142.
        const std::string code = "'W' || (CASE WHEN i < 10 THEN '00' WHEN i < 100 THEN '0' ELSE '' END) || i";
        db.exec(numbered(200) + "INSERT INTO keno_wager_type (GameLocation, WagerType, Description, Active, TicketType,"
                " SpecialType, ProgressiveFlag, BaseUOM) SELECT 'MAIN', " + code + ", 'TYPE ' || i, 'A', 'S', 'N', 'N', 1"
                " FROM (SELECT i - 1 AS i FROM n) m");
        // The same codes built from a w.i that starts at 1, hence limits one higher and the
        // subtraction: w.i = 10 gives W009 and w.i = 11 gives W010. Both expressions must agree,
        // or the pay rows would belong to no wager type.
        const std::string typeOf = "'W' || (CASE WHEN w.i < 11 THEN '00' WHEN w.i < 101 THEN '0' ELSE '' END) || (w.i - 1)";
        // For a.i spots played, b.i - 1 runs over the catches from 0 to a.i, and the payout equals
        // the catch. That makes 2 + 3 + ... + 16 = 135 rows for a type and 27,000 in all.
        db.exec(numbered(200) + "INSERT INTO keno_pay_table (GameLocation, WagerType, NumofSpotsPlayed, NumOfSpotsPosted,"
                " BaseUOM, PayoutPerUOM) SELECT 'MAIN', " + typeOf + ", a.i, b.i - 1, 1, b.i - 1"
                " FROM n w JOIN n a ON a.i <= 15 JOIN n b ON b.i <= a.i + 1");
        // The address, the terminal number and the location are the ones BM_WriterStartUp puts
        // into the globals; change them together.
        db.exec("INSERT INTO keno_terminal_config (GameLocation, IPAddress, TerminalNum, vexaBoard, DefaultKenoType,"
                " TopTenWinnersDisplay, AllowWriterDrawerReports) VALUES ('MAIN', '10.0.0.7', 7, 'N', 'W000', 'N', '0')");
        db.exec("INSERT INTO keno_game_config (GameLocation, OffSiteArchive, BallsDrawnPerGame, MaxNumsInGroup,"
                " NumberOfBalls, MaxWager, MinWaysFifty, MinWaysQuarter, MinWaysDime, MaxGamesOnTicket,"
                " NumOfVoidsGenerated, NumOfPaidsGenerated, CasinoName, MinWinGMApproval, MinWinOfficialNotify,"
                " MinWinGMVideo, LatePayAuthRequired, GameFinishTime, GameRange, MinGameTimeOpen, Inkrolling,"
                " MaxWinSatelite, WhereDrawTicketPrinted) VALUES ('MAIN', 'N', 20, 15, 80, 1000, 50, 100, 200,"
                " 20, 2, 3, 'Lucky Star', 1500, 1200, 5000, 'Y', '23:30', 999, 300, 'N', 25000, 1)");
        // Station 7 gets the rows with i % 50 = 6, 10,000 of them at full scale. Those i are all
        // even, so its whole log is dated 2026-12-11, and 2026-12-12 belongs to the even-numbered
        // terminals.
        db.exec(numbered(benchsite::scaled(500000)) + "INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, amount,"
                " logid, shift, t_stamp_time, T_stamp_date) SELECT 1 + i % 50, i, 'CT', 'MAIN', 2, 100 + i % 200, 1,"
                " '12:00:00', CASE WHEN i % 2 = 0 THEN '2026-12-11' ELSE '2026-12-12' END FROM n");
        db.exec("ANALYZE");
    });
}

void BM_WriterStartUp(benchmark::State &state, testsupport::Engine engine)
{
    if (!available(state, engine))
        return;
    site(engine);
    // The configuration is given no location or station as an argument, so these globals are set
    // before it is built, with values the filled site holds.
    core::g_strGameLocation = "MAIN";
    core::g_strTerminalNum = "7";
    core::g_strIPAddress = "10.0.0.7";
    core::ADOUtility data;
    composition::OsRandomSource random;
    for (auto _ : state) {
        // A new configuration in each iteration makes every pass read the tables again. Any
        // message it raises fails the benchmark and does not go unnoticed.
        writer::WriterConfiguration config(data, [&state](const std::string &text) { state.SkipWithError(text.c_str()); });
        config.PopulateGameConfiguration();
        // Without the terminal's row there is no station to start, so the loop ends before the
        // wager tables are read.
        if (!config.PopulateTerminalConfiguration())
            break;
        config.PopulateWagerTables();
        config.LoadOldestCloseDate();
        // Built only after the populate calls above, since the limits come from what they loaded:
        // the seeded row allows 15 numbers in a group and a wager of 1000.
        composition::CompositionConfig sizes;
        sizes.maxNumsInGroup = core::g_intMaxNumsInGroup;
        sizes.maxWager = config.game.maxWager;
        composition::TicketComposition ticket(
            sizes, config.wagerTables,
            {core::g_strStationWagerType, core::g_dblStationBaseUOM, core::g_strStationWagerDesc}, random);
        // Matches the 200 types seeded in site(), a count that is not scaled, so it holds for
        // quick runs too.
        if (config.wagerTables.types.size() != 200)
            state.SkipWithError("the wager types did not load");
        // Uses the finished composition, so that the compiler cannot drop the work of building it.
        benchmark::DoNotOptimize(ticket.gca().size());
    }
}

void BM_LastTenTickets(benchmark::State &state, testsupport::Engine engine)
{
    if (!available(state, engine))
        return;
    site(engine);
    core::ADOUtility data;
    for (auto _ : state) {
        const auto tickets = writer::LastTenTickets(data, "MAIN", "7");
        // Station 7 has one row in every 50, so the log needs at least 456 rows before ten of its
        // tickets exist.
        if (tickets.size() != 10)
            state.SkipWithError("the last ten were not found");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Registration happens at run time, so one function serves both engines, and it has to be
    // complete before the benchmarks are run below.
    for (const auto &[engine, name] : {std::pair{testsupport::Engine::SQLite, "SQLite"},
                                       std::pair{testsupport::Engine::PostgreSQL, "PostgreSQL"}}) {
        benchmark::RegisterBenchmark((std::string("BM_WriterStartUp/") + name).c_str(), BM_WriterStartUp, engine)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_LastTenTickets/") + name).c_str(), BM_LastTenTickets, engine)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
