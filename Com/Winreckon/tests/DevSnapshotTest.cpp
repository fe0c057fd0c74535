// DEV ONLY (not committed): dumps the tables after a calculation of a varied big game, for a diff
// between two builds of the calculation.
#include "BigGame.h"
#include "TableSnapshot.h"

#include <Winreckon/clsWinreckon.h>
#include <Inkroll/clsPrint.h>
#include <clock/Clock.h>
#include <component/CreateObject.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Calculates the seeded game twice through the same call, the second time with the held state put
// back and another draw, and writes both table dumps into one text.
TEST(DevSnapshot, Dump)
{
    const char *out = std::getenv("KENO_SNAPSHOT_OUT");
    if (!out)
        GTEST_SKIP();
    namespace fs = std::filesystem;
    winreckon::registerWinreckon();
    inkroll::registerInkroll();
    // The clock stands still so that a stored time cannot make two dumps differ.
    platform::setNowSourceForTests([] { return platform::TimePoint(std::chrono::seconds(1800000000)); });
    testsupport::TestDatabase db;
    const fs::path home = db.homeFolder();
    fs::create_directories(home / "translog");
    fs::create_directories(home / "debug");
    fs::create_directories(home / "spool" / "Inkroller");
    ::setenv("KENO_SPOOL_DIR", (home / "spool").c_str(), 1);
    ::setenv("CUPS_SERVER", (home / "no-cups.sock").c_str(), 1);
    winreckontest::seedBigGame(db, 3000);
    // Held by the close, as at a site; a few left unheld; some ways carry an earlier game's win.
    db.exec("update keno_parent set status = 'G' where SeqNumber % 7 <> 3");
    // The divisors 7, 13 and 20 share no factor, so the groups overlap: number 97 would be held
    // (97 % 7 = 6), carry a win (97 % 13 = 6) and carry a rollover (97 % 20 = 17).
    db.exec("update keno_child set ValueThisGame = 2, ValueOfTicket = 2, PrevValueOfTicket = 0 where SeqNumber % 13 = 6");
    db.exec("update keno_child set RolloverValue = 5 where SeqNumber % 20 = 17");
    db.exec("update keno_game_config set MinWinGMApproval = 9, MaxAggregateWinAmount = 3000, MinAmountInAggregateCalc = 2");
    // tickets of a later game, held
    db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
            "TicketType, specialtype, progressive, status) values (6, 5000001, 'A1', 11, 11, 1, 'S', '', 'N', 'G')");
    db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) "
            "values (6, 5000001, '3|1|2|3|', 3, 1, 'W3', 'A1')");
    // a ticket without ways
    db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
            "TicketType, specialtype, progressive, status) values (6, 5000002, 'A1', 10, 10, 1, 'S', '', 'N', 'G')");
    // Both passes use these same arguments, so their dumps differ only through what the tables
    // held beforehand.
    const auto calc = [] {
        return platform::CreateObject("Winreckon.clsWinreckon")->call("ReCalculateTickets", {"A1", "5", "7", 10, "", 999, "N"});
    };
    std::string all;
    EXPECT_EQ(calc(), platform::Variant("0"));
    all += winreckontest::tableSnapshot(db);
    all += "==== recalculation\n";
    db.exec("update keno_trans_log set trans_type = 'EV' where trans_type = 'VG'");
    // Only rows last calculated for game 10 take their earlier values back; the other rows keep
    // theirs.
    db.exec("update keno_child set ValueOfTicket = PrevValueOfTicket, RolloverValue = PrevRolloverValue WHERE GameLocation = 'A1' AND LastGameCalculated = 10");
    db.exec("update keno_parent set status = prevstatus where GameLocation = 'A1' AND status <> 'P' AND LastGameCalculated = 10");
    // Must follow the restore above, which can copy a null prevstatus and passes over rows whose
    // status is null, since null <> 'P' is not true in SQL.
    db.exec("update keno_parent set status = 'G' where GameLocation = 'A1' AND status IS NULL");
    // The second pass meets balls 1 to 19 and 21: 20 is not drawn.
    db.exec("update keno_ball_draw set BallDrawString = '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,21' where absGameNumber = 10");
    EXPECT_EQ(calc(), platform::Variant("0"));
    all += winreckontest::tableSnapshot(db);
    // A failed EXPECT does not end the test, so the dump is written even when a calculation did
    // not return 0.
    std::ofstream(out) << all;
    platform::setNowSourceForTests({});
}

} // namespace
