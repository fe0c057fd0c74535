/*
 * Sets up one small site in a database, with fake time and a list that collects notices, for tests
 * of the ticket calculation. SetUp registers the two components, hooks the tick, sleeper and
 * notice sink to this object, then seeds the rows; TearDown unhooks them. A test adds its tickets,
 * runs calculate, and reads back columns, a snapshot or the day's file. The literals A1, 5, 7 and
 * W3 tie the rows together and come back as helper defaults, so a changed seed must be changed
 * there too.
 */
#pragma once

#include <Inkroll/clsPrint.h>
#include <Winreckon/clsWinreckon.h>
#include <Winreckon/winreckon_p.h>

#include "TableSnapshot.h"

#include <clock/Clock.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A fresh site for each test: location A1 (range 999) whose game 10 was drawn 1, 2, ..., 20 in that
// order and game 11 is open; shift 1; master station 5 and writer 7; limits 1000 / 2000 / 5000 for
// big wins and no cap to speak of. Wager type W3 pays a 3-spot way 0, 0, 1 and 10 per unit of 1 with
// a last-ball bonus of 2. Waits advance a counter instead of sleeping; notices are caught.
class WinreckonTest : public testing::Test {
public:
    // The balls fall in ascending order, so draw order and sorted order are the same and 20 is the
    // last ball. A test that must tell the two orders apart needs another draw.
    static constexpr const char *kDraw = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20";

    struct Way {
        std::string numbers{}; // "3|1|2|3|": the count, then each number followed by "|"
        std::string wagerType = "W3";
        double price = 1;
        double valueOfTicket = 0;
        double rolloverValue = 0;
    };
    // sequence has to differ between the tickets of a test, because way and status look rows up by
    // it and not by station.
    struct Ticket {
        long long sequence = 0;
        long long firstGame = 10;
        int games = 1;
        std::string type = "S";
        std::string special{};
        std::string progressive = "N";
        std::vector<Way> ways{};
        std::string location = "A1";
    };

protected:
    void SetUp() override
    {
        winreckon::registerWinreckon();
        inkroll::registerInkroll();
        m_home = m_db.homeFolder();
        testsupport::beginSitePrinting(m_home);
        // The fixture moves m_tick only when something sleeps, so timeouts run out by counted
        // waits and not by real time.
        platform::setTickSourceForTests([this] { return m_tick.load(); });
        // Even a wait of 0 moves the tick by 1, so a loop that polls with empty waits until a
        // deadline still reaches it. Such waits are left out of m_waitsMs.
        platform::setSleeperForTests([this](std::int64_t ms) {
            if (ms > 0)
                m_waitsMs.push_back(ms);
            m_tick += std::max<std::int64_t>(ms, 1);
        });
        winreckon::detail::setNoticeSinkForTests([this](const std::string &text) { m_notices.push_back(text); });

        m_db.exec("insert into keno_game_config (GameLocation, GameRange, TransLogNum, Inkrolling, BallsDrawnPerGame, "
                  "MinWinGMApproval, MinWinGMVideo, MinWinOfficialNotify, MaxAggregateWinAmount, "
                  "MinAmountInAggregateCalc, AutoGame) values ('A1', 999, 3, 'N', 20, 1000, 2000, 5000, 1000000, 0, 0)");
        m_db.exec("insert into keno_shift (GameLocation, Shift) values ('A1', 1)");
        m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType, rng) values "
                  "(5, 'A1', 'A', 'M', '0')");
        m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation) values (7, 300, 'A', 'A1')");
        // Exactly one game is open, since the calculation has failure codes for two open games and
        // for none.
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                  "values (10, 10, 'A1', ?, 'C'), (11, 11, 'A1', NULL, 'O')",
                  {kDraw});
        m_db.exec("insert into KENO_BDRAWPARAM2 (gamelocation, gamestatus) values ('A1', 1)");
        wagerType("A1", "W3");
        // With kDraw, a way on 1, 2 and 3 catches three and meets the row that pays 10; a way on
        // 1, 2 and 30 catches two and meets the row that pays 1.
        payTable("A1", "W3", 3, {0, 0, 1, 10}, {0, 0, 0, 0}, 0, 2);
    }

    void TearDown() override
    {
        // The hooks are process-wide and hold a pointer to this object, so they must go before it
        // is destroyed. An empty function brings the real behaviour back.
        winreckon::detail::setNoticeSinkForTests({});
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        testsupport::endSitePrinting();
    }

    void wagerType(const std::string &location, const std::string &code, const std::string &progressive = "N",
                   double jackpot = 0, double consolation = 0)
    {
        m_db.exec("insert into keno_wager_type (WagerType, GameLocation, Active, ProgressiveFlag, ProgressiveAmount, "
                  "DDConsolation, BaseUOM) values (?, ?, 'A', ?, ?, ?, 1)",
                  {code, location, progressive, jackpot, consolation});
    }

    // One row per catch from 0 to spots: payouts[c], secondaries[c], one rollover and one bonus.
    void payTable(const std::string &location, const std::string &code, int spots, const std::vector<double> &payouts,
                  const std::vector<double> &secondaries, double rollover = 0, double bonus = 0, double base = 1)
    {
        // Both vectors need at least spots + 1 entries, as they are indexed by the catch without a
        // check. For 3 spots the loop writes four rows, all with the same rollover, bonus and
        // base.
        for (int caught = 0; caught <= spots; ++caught)
            m_db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
                      "PayoutPerUOMSecondary, RolloverValue, LastBallBonus, Progressive, GameLocation) "
                      "values (?, ?, ?, ?, ?, ?, ?, ?, 'N', ?)",
                      {code, spots, caught, base, payouts[static_cast<std::size_t>(caught)],
                       secondaries[static_cast<std::size_t>(caught)], rollover, bonus, location});
    }

    // Writes the ticket at station 5 with its sale row in the day's log.
    void ticket(const Ticket &t)
    {
        m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, "
                  "NumberOfGames, TicketType, specialtype, progressive) values (5, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {t.sequence, t.location, t.firstGame % 1000, t.firstGame, t.games, t.type, t.special, t.progressive});
        // vb::Val stops at the first "|", so "3|1|2|3|" gives a NumOfNums of 3; the numbers after
        // it are not counted. The opening value goes into both ValueOfTicket and
        // PrevValueOfTicket.
        for (const Way &w : t.ways)
            m_db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, "
                      "GameLocation, ValueOfTicket, PrevValueOfTicket, RolloverValue) values (5, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {t.sequence, w.numbers, static_cast<long long>(vb::Val(w.numbers)), w.price, w.wagerType,
                       t.location, w.valueOfTicket, w.valueOfTicket, w.rolloverValue});
        m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, Trans_Type, "
                  "GameLocation, amount) values (5, ?, ?, ?, 'CT', ?, ?)",
                  {t.sequence, t.firstGame % 1000, t.firstGame, t.location, static_cast<double>(t.ways.size())});
    }

    platform::Variant calculate(const std::string &terminal = "5", const std::string &logId = "7")
    {
        // The object is created by its name, which relies on the registration in SetUp. The
        // default terminal and log id are the station and writer seeded there.
        return platform::CreateObject("Winreckon.clsWinreckon")->call("CalculateTickets", {"A1", terminal, logId, "", 999, "N"});
    }

    double number(const std::string &sql, const platform::VariantList &params = {})
    {
        // A Null reads as 0 here, so a test that must tell Null from a stored 0 has to ask m_db
        // itself.
        const platform::Variant v = m_db.scalar(sql, params);
        return v.isNull() ? 0.0 : vb::CDbl(v);
    }
    // A way's column by the ticket's sequence number (the first way of the ticket).
    double way(long long sequence, const std::string &column, const std::string &numbers = "")
    {
        return number("select " + column + " from keno_child where SeqNumber = ?" +
                          (numbers.empty() ? std::string() : " and NumbersPlayed = ?"),
                      numbers.empty() ? platform::VariantList{sequence} : platform::VariantList{sequence, numbers});
    }
    std::string status(long long sequence)
    {
        return vb::CStr(m_db.scalar("select status from keno_parent where SeqNumber = ?", {sequence}));
    }

    std::string snapshot() { return winreckontest::tableSnapshot(m_db); }

    // From now on the database refuses a row of table for which condition holds, as a constraint
    // would. condition speaks of the row as `new`.
    void refuse(const std::string &table, const std::string &event, const std::string &condition)
    {
        // The counter gives refuse_1, refuse_2 and so on, so one test can set several refusals.
        // PostgreSQL needs a separate function for the trigger to call, while the other branch
        // keeps the condition in the trigger. event must be insert or update, because a deleted
        // row has no `new`.
        const std::string name = "refuse_" + std::to_string(++m_triggers);
        if (m_db.isPostgreSQL()) {
            m_db.exec("create or replace function " + name + "() returns trigger as $$ begin if " + condition +
                      " then raise exception 'refused' using errcode = '23000'; end if; return new; end $$ language plpgsql");
            m_db.exec("create trigger " + name + " before " + event + " on " + table + " for each row execute function " +
                      name + "()");
        } else {
            m_db.exec("create trigger " + name + " before " + event + " on " + table + " when " + condition +
                      " begin select raise(abort, 'refused'); end");
        }
    }

    std::string file(const std::string &relative) const
    {
        // A missing file reads as "", and binary mode keeps the line ends as they were written.
        std::ifstream in(m_home / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string dayFile() const { return file("translog/A1~3.txt"); }

    testsupport::TestDatabase m_db;
    std::filesystem::path m_home;
    std::atomic<std::int64_t> m_tick{0};
    std::vector<std::int64_t> m_waitsMs;
    std::vector<std::string> m_notices;
    int m_triggers = 0;
};
