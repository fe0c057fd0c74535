#pragma once

// A day's worth of open tickets for one game, for the load benchmarks and the fault tests: location
// A1 (range 999) whose game 10 was drawn 1..20 and game 11 is open. Of every ten tickets five are
// one-way straight tickets, one a three-way ticket, one a straight ticket in the middle of its
// three games, one the first game of a two-game parlay, one a lottery ticket and one a progressive
// ticket; each has its sale row. Station 12 and writer 5 can sell for game 11 (wager type BI, tickets
// of up to 25 games and groups of up to 15 numbers).

#include <testsupport/TestDatabase.h>

#include <string>

namespace winreckontest {

inline void seedBigGame(testsupport::TestDatabase &db, long tickets)
{
    db.exec("insert into keno_game_config (GameLocation, GameRange, TransLogNum, Inkrolling, BallsDrawnPerGame, "
            "MinWinGMApproval, MinWinGMVideo, MinWinOfficialNotify, MaxAggregateWinAmount, MinAmountInAggregateCalc, "
            "AutoGame, ShutdownGame, GameStartTime, GameFinishTime, MaxWager, MaxGamesOnTicket, MaxNumsInGroup) "
            "values ('A1', 999, 3, 'N', 20, 100, 2000, 5000, 100000000, 0, 0, 'N', '00:00', '00:00', 100, 25, 15)");
    db.exec("insert into keno_shift (GameLocation, Shift) values ('A1', 1)");
    db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType, rng) values "
            "(5, 'A1', 'A', 'M', '1'), (12, 'A1', 'A', 'W', '0')");
    db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values "
            "(7, 300, 'A', 'A1', 0), (5, 200, 'A', 'A1', 12)");
    db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) values "
            "(10, 10, 'A1', '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20', 'C'), (11, 11, 'A1', NULL, 'O')");
    db.exec("insert into KENO_BDRAWPARAM2 (gamelocation, gamestatus) values ('A1', 1)");
    db.exec("insert into keno_wager_type (WagerType, GameLocation, Active, ProgressiveFlag, ProgressiveAmount, Progressive) "
            "values ('W3', 'A1', 'A', 'N', 0, 0), ('W3P', 'A1', 'A', 'Y', 5000, 0), ('PA', 'A1', 'A', 'N', 0, 0), "
            "('L4', 'A1', 'A', 'N', 0, 0), ('BI', 'A1', 'A', 'N', 0, 5)");
    const auto pay = [&](const char *code, int spots, const std::vector<double> &payouts, const std::vector<double> &secondaries,
                         double rollover) {
        for (int caught = 0; caught <= spots; ++caught)
            db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
                    "PayoutPerUOMSecondary, RolloverValue, LastBallBonus, GameLocation) values (?, ?, ?, 1, ?, ?, ?, 0.5, 'A1')",
                    {code, spots, caught, payouts[static_cast<std::size_t>(caught)],
                     secondaries[static_cast<std::size_t>(caught)], rollover});
    };
    pay("W3", 3, {0, 0, 1, 10}, {0, 0, 0, 0}, 0);
    pay("W3P", 3, {0, 0, 1, 10}, {0, 0, 0, 0}, 0);
    pay("PA", 3, {0, 0, 0, 10}, {0, 0, 0, 100}, 5);
    pay("L4", 4, {0, 0, 0, 2, 20}, {0, 0, 0, 0, 50}, 0);
    pay("BI", 3, {0, 0, 1, 10}, {0, 0, 0, 0}, 0);
    for (int caught = 0; caught <= 2; ++caught)
        db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
                "PayoutPerUOMSecondary, RolloverValue, LastBallBonus, GameLocation) values ('BI', 2, ?, 1, 0, 0, 0, 0, 'A1')",
                {caught});

    const std::string series = "with recursive s(n) as (select 1 union all select n + 1 from s where n < ?) ";
    db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
            "TicketType, specialtype, progressive) " + series +
                "select 5, n, 'A1', case when n % 10 = 6 then 9 else 10 end, case when n % 10 = 6 then 9 else 10 end, "
                "case when n % 10 = 6 then 3 when n % 10 = 7 then 2 else 1 end, "
                "case when n % 10 = 7 then 'P' when n % 10 = 8 then 'L' else 'S' end, '', "
                "case when n % 10 = 9 then 'Y' else 'N' end from s",
            {static_cast<long long>(tickets)});
    if (db.isPostgreSQL()) // the sequence numbers given above are not drawn from the identity
        db.query("select setval(pg_get_serial_sequence('keno_parent', 'seqnumber'), (select max(SeqNumber) from keno_parent))");
    // Three numbers spread over the board; a lottery way has a fourth.
    const std::string numbers = "(n % 80 + 1) || '|' || ((n * 7 + 3) % 80 + 1) || '|' || ((n * 13 + 5) % 80 + 1) || '|'";
    db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) " +
                series + "select 5, n, case when n % 10 = 8 then '4|' || " + numbers +
                " || ((n * 17 + 11) % 80 + 1) || '|' else '3|' || " + numbers + " end, "
                "case when n % 10 = 8 then 4 else 3 end, 1, "
                "case when n % 10 = 7 then 'PA' when n % 10 = 8 then 'L4' when n % 10 = 9 then 'W3P' else 'W3' end, 'A1' from s",
            {static_cast<long long>(tickets)});
    db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) " +
                series + ", k(m) as (select 1 union all select 2) "
                "select 5, n, '3|' || ((n + m * 11) % 80 + 1) || '|' || ((n * 3 + m) % 80 + 1) || '|' || "
                "((n * 5 + m * 29) % 80 + 1) || '|', 3, 0.25, 'W3', 'A1' from s, k where n % 10 = 5",
            {static_cast<long long>(tickets)});
    db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, Trans_Type, GameLocation, "
            "amount, shift, logid) " + series + "select 5, n, 10, 10, 'CT', 'A1', 1, 1, 5 from s",
            {static_cast<long long>(tickets)});
}

} // namespace winreckontest
