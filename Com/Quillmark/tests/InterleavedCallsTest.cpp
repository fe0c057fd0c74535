// Calls of several stations running side by side on PostgreSQL, whose transactions interleave where
// SQLite runs them one at a time. One call is stopped at its slowest point, inside its transaction,
// while the other runs: a sale and its game's close (the ticket either commits before the close and
// is held by it, or waits for the close and goes into the next game), a payment and a manager's
// approval of its ticket, and every money call and each boundary of the location's games, shifts
// and days (the boundary waits for the call under way, whose row counts in the game, shift and day
// it read).
#include "QuillmarkFixture.h"

#include <Servers.h>
#include <Spokewire/Spokewire.h>

#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <testsupport/Patience.h>

#include <chrono>
#include <future>
#include <thread>
#include <tuple>
#include <utility>

namespace {

class InterleavedCallsTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        if (!m_db.isPostgreSQL())
            GTEST_SKIP() << "SQLite runs one write transaction at a time";
        kenohost::registerServers();
        // The close tells the boards; none listens here.
        spokewire::registerSpokewire();
        spokewire::RelaySettings relay;
        relay.remotePort = testsupport::freeTcpPort();
        relay.connectWaitMs = 100;
        spokewire::setRelaySettings(relay);
        std::ofstream(m_home / "BallBoard.ini") << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nDebugPath="
                                                << (m_home / "debug").string() << "/\r\n";
        m_db.exec("update keno_game_config set BallsDrawnPerGame = 20, MinGameTimeOpen = 5, AutoStart = 0, "
                  "AutoClose = 0, AutoBoardClear = 0, BallDrawDelaySecs = 0, AutoGame = 0");
        testsupport::addDrawState(m_db, kLocation);
        m_db.exec("update KENO_BDRAWPARAM2 set intGameNumber = 10");
        // The insert of a log row of the code a test names waits, inside its call's transaction,
        // for the test to let it go.
        m_db.exec("create function keno_test_pause() returns trigger language plpgsql as $$ begin "
                  "if new.Trans_Type = TG_ARGV[0] then perform pg_advisory_xact_lock(6566); end if; "
                  "return new; end $$");
        const std::filesystem::path direct = m_db.dsnFolder() / "DIRECT.DSN";
        std::ofstream(direct, std::ios::binary | std::ios::trunc) << m_db.dataSourceText();
        m_pauser = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + direct.string()));
    }

    void pauseAtLogRow(const std::string &code)
    {
        m_db.exec("create trigger keno_test_pause before insert on keno_trans_log for each row execute function "
                  "keno_test_pause('" + code + "')");
        m_pauser->query("select pg_advisory_lock(6566)");
        m_paused = true;
    }
    // The same, at the commit of a call that wrote a log row of the code: its line is printed then.
    void pauseAtCommit(const std::string &code)
    {
        m_db.exec("create constraint trigger keno_test_pause_commit after insert on keno_trans_log deferrable "
                  "initially deferred for each row execute function keno_test_pause('" + code + "')");
        m_pauser->query("select pg_advisory_lock(6566)");
        m_paused = true;
    }
    void letGo()
    {
        if (std::exchange(m_paused, false))
            m_pauser->query("select pg_advisory_unlock(6566)");
    }
    void TearDown() override
    {
        if (m_pauser)
            letGo(); // a call still paused ends before the test does
        spokewire::closePool();
        spokewire::setRelaySettings({});
        QuillmarkTest::TearDown();
    }

    // Waits until a call of this database waits as the condition on pg_stat_activity says, or the
    // call has ended; false when the call ended first.
    template <class Call> bool waits(const char *condition, const std::future<Call> &call)
    {
        const auto deadline = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::seconds(10));
        while (std::chrono::steady_clock::now() < deadline) {
            if (call.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready)
                return false;
            const platform::Recordset waiting = m_pauser->query(
                std::string("select count(*) from pg_stat_activity where datname = current_database() and ") +
                condition);
            if (waiting.field(std::size_t{0}).integer() > 0)
                return true;
        }
        ADD_FAILURE() << "the call neither waited (" << condition << ") nor ended";
        return false;
    }
    // At the pause, for the location's game lock another call holds, or for a row or a transaction
    // another call holds.
    static constexpr const char *kAtThePause = "wait_event = 'advisory' and query not like 'select pg_advisory%'";
    static constexpr const char *kForTheGame = "wait_event = 'advisory' and query like 'select pg_advisory_xact_lock%'";
    static constexpr const char *kForAnotherCall = "wait_event in ('tuple', 'transactionid')";

    // What the end of day needs of the location besides: its archive settings and a converter.
    void prepareDayEnd()
    {
        m_db.exec("update keno_game_config set GamesNotArchived = 100, LatePayLimit = 30, OffSiteArchive = 'N', "
                  "DaysBeforeArchive = 7");
        std::filesystem::create_directories(m_home / "bat");
        std::ofstream(m_home / "bat" / "ConvertToPDF.bat") << "#!/bin/sh\n";
        std::filesystem::permissions(m_home / "bat" / "ConvertToPDF.bat", std::filesystem::perms::owner_all);
    }
    std::string endOfDay()
    {
        return platform::CreateObject("Purgewell.clsPurgewell")->call("EndOfDay", {"2", "30", "", "N", kLocation}).text();
    }
    std::string endOfShift()
    {
        return platform::CreateObject("Purgewell.clsPurgewell")->call("EndOfShift", {"2", "30", "", "N", kLocation}).text();
    }
    // The day end's notes of lines without their rows.
    std::vector<std::string> notesOfLinesWithoutRows() const
    {
        std::vector<std::string> notes;
        std::istringstream file(dayFile());
        for (std::string line; std::getline(file, line);)
            if (line.find(" was not sold: ") != std::string::npos || line.find(" did not happen: ") != std::string::npos)
                notes.push_back(line);
        return notes;
    }

    std::string closeGame()
    {
        return platform::CreateObject("prjDrumlink.clsDrumlink")->call("CloseGame", {kLocation, "2", "30", "N"}).text();
    }
    void sellAside()
    {
        m_sale = std::async(std::launch::async, [this] { return sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0); });
    }
    void closeAside()
    {
        m_close = std::async(std::launch::async, [this] { return closeGame(); });
    }

    std::unique_ptr<core::DatabaseConnection> m_pauser;
    bool m_paused = false;
    // The calls, running beside the test; they end after TearDown has let every pause go.
    std::future<std::string> m_sale;
    std::future<std::string> m_close;
};

TEST_F(InterleavedCallsTest, ASaleUnderWayWhenTheGameClosesIsHeldByTheClose)
{
    pauseAtLogRow("CT");
    sellAside();
    ASSERT_TRUE(waits(kAtThePause, m_sale));
    closeAside();
    // The close waits for the sale under way; it must not go past it.
    const bool closeWaited = waits(kForTheGame, m_close);
    letGo();
    const std::string sold = m_sale.get();
    EXPECT_EQ(m_close.get(), "0");
    EXPECT_TRUE(closeWaited) << "the close did not wait for the sale under way";

    ASSERT_GT(sold.size(), 3u) << sold;
    const std::string seq = sequenceOf(sold);
    EXPECT_EQ(count("select absGameNumber from keno_parent where SeqNumber = ?", {std::stoll(seq)}), 10);
    EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and status = 'G'", {std::stoll(seq)}), 1)
        << "a ticket of the closed game that its close did not hold";
    EXPECT_EQ(count("select count(*) from keno_parent where status is null"), 0);
}

TEST_F(InterleavedCallsTest, ASaleThatComesDuringTheCloseGoesIntoTheNextGame)
{
    pauseAtLogRow("CG");
    closeAside();
    ASSERT_TRUE(waits(kAtThePause, m_close));
    sellAside();
    const bool saleWaited = waits(kForTheGame, m_sale);
    letGo();
    EXPECT_EQ(m_close.get(), "0");
    const std::string sold = m_sale.get();
    EXPECT_TRUE(saleWaited) << "the sale did not wait for the close under way";
    ASSERT_GT(sold.size(), 3u) << sold;
    EXPECT_EQ(count("select absGameNumber from keno_parent where SeqNumber = ?", {std::stoll(sequenceOf(sold))}), 11)
        << "a ticket sold into a game being closed";
    EXPECT_EQ(count("select count(*) from keno_parent where absGameNumber = 10"), 0);
}

} // namespace

TEST_F(InterleavedCallsTest, AnApprovalGivenWhileAPaymentIsUnderWayStands)
{
    // A ticket of game 10 that won 2,000.00, past the manager's approval limit (1,000.00), flagged.
    const long long seq = std::stoll(sequenceOf(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0)));
    m_db.exec("update keno_child set ValueOfTicket = 2000 where SeqNumber = ?", {seq});
    m_db.exec("update keno_parent set status = 'F', authorized = -1 where SeqNumber = ?", {seq});
    openGame(11);
    const std::string ticket = enc("0012 " + std::to_string(seq));

    // The manager approves; the approval is stopped before its commit, its flag already changed.
    pauseAtLogRow("GA");
    std::future<std::string> approval = std::async(std::launch::async, [&] {
        return platform::CreateObject("Quillmark.clsTicketCreate")
            ->call("gmauthorize_ticket", {ticket, "30", "2", 300, kLocation})
            .text();
    });
    ASSERT_TRUE(waits(kAtThePause, approval));
    // The cashier pays meanwhile: the payment read the ticket unapproved and waits for the approval.
    m_sale = std::async(std::launch::async, [&] {
        logOn(5, 12);
        return dec(call("paid_ticket", {ticket, "5", 999, "12", "N", "N", kLocation, 1e9, "M", "", 1e9, 1e9}));
    });
    const bool paymentWaited = waits(kForAnotherCall, m_sale);
    letGo();
    const std::string approved = approval.get();
    const std::string paid = m_sale.get();
    EXPECT_TRUE(paymentWaited) << "the payment did not wait for the approval under way";

    EXPECT_EQ(approved, "0");
    EXPECT_EQ(paid.rfind("-2000+", 0), 0u) << "the payment went on without the approval that stands: " << paid;
    EXPECT_EQ(count("select authorized from keno_parent where SeqNumber = ?", {seq}), 300)
        << "the approval was undone by the payment";
    EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and status = 'P'", {seq}), 1);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'GA'"), 1);
}

TEST_F(InterleavedCallsTest, TheDayEndWaitsForASaleCommittingAfterItsLinePrintedAndNamesNothing)
{
    prepareDayEnd();
    // The sale has printed its line and stops in its commit.
    pauseAtCommit("CT");
    sellAside();
    ASSERT_TRUE(waits(kAtThePause, m_sale));
    std::future<std::string> dayEnd = std::async(std::launch::async, [this] { return endOfDay(); });
    const bool dayEndWaited = waits(kForTheGame, dayEnd);
    letGo();
    const std::string sold = m_sale.get();
    EXPECT_EQ(dayEnd.get(), "0");
    EXPECT_TRUE(dayEndWaited) << "the day end read the day's file while a sale was committing";
    ASSERT_GT(sold.size(), 3u) << sold;
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'CT' and SeqNumber = ?",
                    {std::stoll(sequenceOf(sold))}),
              1);
    const std::vector<std::string> notes = notesOfLinesWithoutRows();
    EXPECT_TRUE(notes.empty()) << "a sale that stands named by the day end: " << notes.front();
}

TEST_F(InterleavedCallsTest, ASaleThatComesDuringTheDayEndWaitsForItAndFindsWageringDisabled)
{
    prepareDayEnd();
    // The day end has disabled wagering and stops in its own transaction.
    pauseAtLogRow("WD");
    std::future<std::string> dayEnd = std::async(std::launch::async, [this] { return endOfDay(); });
    ASSERT_TRUE(waits(kAtThePause, dayEnd));
    sellAside();
    const bool saleWaited = waits(kForTheGame, m_sale);
    letGo();
    EXPECT_EQ(dayEnd.get(), "0");
    const std::string refused = m_sale.get();
    EXPECT_TRUE(saleWaited) << "a sale went on during the day end";
    EXPECT_LE(refused.size(), 3u) << "sold during the day end: " << refused;
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'CT'"), 0);
    EXPECT_TRUE(notesOfLinesWithoutRows().empty());
}

namespace {

// A money call held inside its transaction (at the insert of its log row) while a boundary of the
// location runs.
enum class Boundary { Close, EndOfShift, EndOfDay };
struct HeldCall {
    const char *name;
    const char *code; // of the call's log row
    Boundary boundary;
};

std::string heldCallName(const testing::TestParamInfo<HeldCall> &info)
{
    return info.param.name;
}

class BoundaryWaitsTest : public InterleavedCallsTest, public testing::WithParamInterface<HeldCall> {
protected:
    // The ticket the call settles, ready for it; empty for a call of no ticket.
    std::string prepareTicket(const std::string &code)
    {
        if (code == "CT" || code == "HP" || code == "CH" || code == "CO" || code == "FI")
            return {};
        const int games = code == "QR" ? 3 : 1;
        const long long seq = std::stoll(sequenceOf(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0, games)));
        if (code == "PT") {
            m_db.exec("update keno_child set ValueOfTicket = 20 where SeqNumber = ?", {seq});
            m_db.exec("update keno_parent set status = 'F' where SeqNumber = ?", {seq});
        }
        if (code == "GA")
            m_db.exec("update keno_parent set authorized = -1 where SeqNumber = ?", {seq});
        if (code == "PT" || code == "QR") {
            // Game 10 was played, game 11 is open.
            m_db.exec("update keno_ball_draw set GameStatus = 'C' where absGameNumber = 10");
            m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) "
                      "values (11, 11, 'A1', 'O')");
            m_db.exec("update KENO_BDRAWPARAM2 set intGameNumber = 11");
        }
        return enc("0012 " + std::to_string(seq));
    }

    // The call, as a station makes it; its answer.
    std::string makeCall(const std::string &code, const std::string &ticket)
    {
        const auto server = platform::CreateObject("Quillmark.clsTicketCreate");
        if (code == "CT")
            return sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
        if (code == "VT" || code == "QR")
            return dec(server->call("void_ticket", {ticket, "5", 999, "12", "N", 0.0, 0.0, 0.0, "W", kLocation}));
        if (code == "PT")
            return dec(server->call("paid_ticket",
                                    {ticket, "5", 999, "12", "N", "N", kLocation, 1e9, "W", "", 1e9, 1e9}));
        if (code == "GA")
            return server->call("gmauthorize_ticket", {ticket, "30", "2", 300, kLocation}).text();
        if (code == "HP")
            return server->call("write_hand_ticket", {"5", "30", "10.00", "HP", "N", kLocation, "12"}).text();
        if (code == "CH")
            return server->call("WriteCheck", {"10.00", "12", "5", "N", kLocation, "30"}).text();
        if (code == "CO")
            return server->call("WriteCoupon", {"-5.00", "12", "5", "N", kLocation}).text();
        return server->call("WriteAdjustment", {"20.00", "FI", "12", "5", "N", kLocation, "30"}).text();
    }

    std::string runBoundary(Boundary boundary)
    {
        switch (boundary) {
        case Boundary::Close:
            return closeGame();
        case Boundary::EndOfShift:
            return endOfShift();
        case Boundary::EndOfDay:
            return endOfDay();
        }
        return {};
    }
};

} // namespace

TEST_P(BoundaryWaitsTest, TheBoundaryWaitsForTheCallUnderWayWhoseRowCountsInWhatItRead)
{
    const HeldCall &held = GetParam();
    prepareDayEnd();
    logOn(5, 12);
    const std::string ticket = prepareTicket(held.code);
    const long long rowsBefore = count("select count(*) from keno_trans_log where Trans_Type = ?", {held.code});

    pauseAtLogRow(held.code);
    std::future<std::string> call = std::async(std::launch::async, [&] { return makeCall(held.code, ticket); });
    ASSERT_TRUE(waits(kAtThePause, call));
    std::future<std::string> boundary = std::async(std::launch::async, [&] { return runBoundary(held.boundary); });
    const bool boundaryWaited = waits(kForTheGame, boundary);
    letGo();
    const std::string answer = call.get();
    EXPECT_EQ(boundary.get(), "0");
    EXPECT_TRUE(boundaryWaited) << "the boundary went past a call under way";

    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = ?", {held.code}), rowsBefore + 1)
        << "the call's answer: " << answer;
    // The row counts in the shift the call read, the one the end of shift then ended.
    EXPECT_EQ(count("select max(shift) from keno_trans_log where Trans_Type = ?", {held.code}), 1);
    if (held.boundary == Boundary::EndOfShift) {
        EXPECT_EQ(count("select Shift from keno_shift where GameLocation = 'A1'"), 2);
    }
    if (held.boundary == Boundary::EndOfDay) {
        const std::vector<std::string> notes = notesOfLinesWithoutRows();
        EXPECT_TRUE(notes.empty()) << "a call that stands named by the day end: " << notes.front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMoneyCall, BoundaryWaitsTest,
    testing::Values(HeldCall{"VoidAcrossTheClose", "VT", Boundary::Close},
                    HeldCall{"PartialRefundAcrossTheClose", "QR", Boundary::Close},
                    HeldCall{"PaymentAcrossTheClose", "PT", Boundary::Close},
                    HeldCall{"SaleAcrossTheEndOfShift", "CT", Boundary::EndOfShift},
                    HeldCall{"VoidAcrossTheEndOfShift", "VT", Boundary::EndOfShift},
                    HeldCall{"PartialRefundAcrossTheEndOfShift", "QR", Boundary::EndOfShift},
                    HeldCall{"PaymentAcrossTheEndOfShift", "PT", Boundary::EndOfShift},
                    HeldCall{"ApprovalAcrossTheEndOfShift", "GA", Boundary::EndOfShift},
                    HeldCall{"HandPayAcrossTheEndOfShift", "HP", Boundary::EndOfShift},
                    HeldCall{"CheckAcrossTheEndOfShift", "CH", Boundary::EndOfShift},
                    HeldCall{"CouponAcrossTheEndOfShift", "CO", Boundary::EndOfShift},
                    HeldCall{"FillAcrossTheEndOfShift", "FI", Boundary::EndOfShift},
                    HeldCall{"SaleAcrossTheDayEnd", "CT", Boundary::EndOfDay},
                    HeldCall{"VoidAcrossTheDayEnd", "VT", Boundary::EndOfDay},
                    HeldCall{"PaymentAcrossTheDayEnd", "PT", Boundary::EndOfDay},
                    HeldCall{"ApprovalAcrossTheDayEnd", "GA", Boundary::EndOfDay},
                    HeldCall{"HandPayAcrossTheDayEnd", "HP", Boundary::EndOfDay},
                    HeldCall{"CheckAcrossTheDayEnd", "CH", Boundary::EndOfDay},
                    HeldCall{"CouponAcrossTheDayEnd", "CO", Boundary::EndOfDay}),
    heldCallName);

// Two locations of one site never share the lock, whatever their names: L7629 and L32769, whose
// names the server's 32-bit text hash makes alike, each end a shift while the other's end of
// shift is under way.
TEST_F(InterleavedCallsTest, LocationsWhoseNamesHashAlikeNeverWaitForEachOther)
{
    ASSERT_EQ(count("select count(*) where hashtext('L7629') = hashtext('L32769')"), 1);
    for (const auto &[location, terminal, logId] :
         {std::tuple{"L7629", 3, 31}, std::tuple{"L32769", 4, 32}}) {
        m_db.exec("insert into keno_shift (GameLocation, Shift) values (?, 1)", {location});
        m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) values (?, ?, 'A', 'M')",
                  {terminal, location});
        m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values (?, 300, 'A', ?, 0)",
                  {logId, location});
    }
    // The end of shift at L7629 stops at its change of the shift, holding its location's lock.
    m_db.exec("create function keno_test_pause_shift() returns trigger language plpgsql as $$ begin "
              "if new.GameLocation = 'L7629' then perform pg_advisory_xact_lock(6566); end if; return new; end $$");
    m_db.exec("create trigger keno_test_pause_shift before update on keno_shift for each row "
              "execute function keno_test_pause_shift()");
    m_pauser->query("select pg_advisory_lock(6566)");
    m_paused = true;
    const auto endShiftAt = [](const char *location, const char *terminal, const char *logId) {
        return platform::CreateObject("Purgewell.clsPurgewell")->call("EndOfShift", {terminal, logId, "", "N", location}).text();
    };
    std::future<std::string> held = std::async(std::launch::async, [&] { return endShiftAt("L7629", "3", "31"); });
    ASSERT_TRUE(waits(kAtThePause, held));
    std::future<std::string> other = std::async(std::launch::async, [&] { return endShiftAt("L32769", "4", "32"); });
    const bool otherWaited = waits(kForTheGame, other);
    const bool otherEnded = other.wait_for(testsupport::scaled(std::chrono::seconds(10))) == std::future_status::ready;
    letGo();
    EXPECT_EQ(held.get(), "0");
    EXPECT_EQ(other.get(), "0");
    EXPECT_FALSE(otherWaited) << "L32769's end of shift waited for L7629's";
    EXPECT_TRUE(otherEnded);
    EXPECT_EQ(count("select Shift from keno_shift where GameLocation = 'L32769'"), 2);
}
