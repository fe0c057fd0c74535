// The ball draw's stop of the sale of a game whose time ran out, on a location one session holds.
#include <balldraw/GameQueries.h>

#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/GameLock.h>

#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

namespace {

// A money call whose host died with its link silent leaves its session holding the location: the
// stop of the sale waits for it within the site's bound, then fails naming that session, the game
// still selling, and the console logs it and tells the boards at the close.
TEST(GameQueries, TheStopOfTheSaleWaitsForItsLocationWithinTheBoundAndNamesWhoHoldsIt)
{
    testsupport::TestDatabase db;
    if (!db.isPostgreSQL())
        GTEST_SKIP() << "SQLite's sessions end with their process";
    std::ofstream(db.homeFolder() / "BallBoard.ini", std::ios::app) << "[General]\nBoundaryWaitSeconds=1\n";
    testsupport::addOpenGame(db, "A1", 40);
    auto left = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=KENO.DSN"));
    left->execute("begin");
    const core::BoundStatement lock = core::moneyCallLock("A1");
    left->query(lock.text, lock.params);
    const std::string pid = left->query("select pg_backend_pid()::text").field(std::size_t{0}).text();

    std::string failure;
    auto stopping = std::async(std::launch::async, [&failure] {
        return balldraw::stopSellingOpenGame("A1", "2026-12-12 14:22:07", failure);
    });
    const bool done = stopping.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    EXPECT_TRUE(done) << "the stop of the sale waits for the location without a bound";
    if (!done)
        left.reset();
    EXPECT_FALSE(stopping.get());
    left.reset();
    EXPECT_NE(failure.find("The location A1 is held by a call under way that did not end within 1 seconds: process " +
                           pid + " from "),
              std::string::npos)
        << failure;
    EXPECT_EQ(db.scalar("SELECT t_stamp_finish FROM keno_ball_draw WHERE absGameNumber = 40").text(), "");
    EXPECT_TRUE(balldraw::stopSellingOpenGame("A1", "2026-12-12 14:22:07", failure)) << failure;
}

} // namespace
