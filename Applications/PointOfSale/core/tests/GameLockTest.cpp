// A location's lock on PostgreSQL: no session left behind holds it for long, and a boundary waits for
// it within a bound and then names who holds it.
#include <core/data/ADOUtility.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/GameLock.h>

#include <component/ComError.h>
#include <component/ObjectContext.h>

#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

namespace {

class GameLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!db.isPostgreSQL())
            GTEST_SKIP() << "SQLite's sessions end with their process";
    }
    // A session of the site's account that takes the location's lock for a money call and then says
    // nothing more, as one whose host died with its link silent.
    std::unique_ptr<core::DatabaseConnection> sessionLeftHolding()
    {
        auto session = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=KENO.DSN"));
        session->execute("begin");
        const core::BoundStatement lock = core::moneyCallLock("A1");
        session->query(lock.text, lock.params);
        return session;
    }
    // The close, an end of shift or a day end: takes the location's lock in a transaction of its own.
    std::future<void> boundary()
    {
        return std::async(std::launch::async, [] {
            platform::runInContext(platform::TransactionAttribute::RequiresNew, [] {
                core::ADOUtility ado(core::Deliverable::Purgewell);
                core::holdForBoundary(ado, "A1");
                return platform::Variant();
            });
        });
    }
    void addToDataSource(const std::string &line)
    {
        std::ofstream(db.dsnFile(), std::ios::app) << line << "\n";
    }

    testsupport::TestDatabase db;
};

TEST_F(GameLockTest, ASessionLeftIdleInItsTransactionEndsWithinTheSitesBound)
{
    addToDataSource("IdleInTransactionSeconds=1");
    auto left = sessionLeftHolding();
    auto closing = boundary();
    const bool done = closing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(done) << "the boundary still waits for a session left idle in its transaction";
    left.reset(); // frees a boundary still waiting
    closing.get();
}

TEST_F(GameLockTest, ABoundaryWaitsWithinItsBoundAndNamesWhoHoldsTheLocation)
{
    std::ofstream(db.homeFolder() / "BallBoard.ini", std::ios::app) << "[General]\nBoundaryWaitSeconds=1\n";
    auto holding = sessionLeftHolding();
    const std::string pid = holding->query("select pg_backend_pid()::text").field(std::size_t{0}).text();
    auto closing = boundary();
    const bool done = closing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(done) << "the boundary waits without a bound";
    if (!done)
        holding.reset();
    try {
        closing.get();
        ADD_FAILURE() << "the boundary went on while the location was held";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.description().rfind("The location A1 is held by a call under way that did not end within 1 "
                                            "seconds: process " + pid + " from ",
                                            0),
                  0u)
            << error.description();
    }
}

} // namespace

namespace {

// A money call's lock wait ends before its station gives up on the answer, whatever the site set.
TEST(GameLockSettings, AMoneyCallsLockWaitEndsBeforeItsStationsAnswerWait)
{
    testsupport::TestDatabase db(testsupport::Engine::SQLite);
    const struct {
        const char *callLockWait;
        const char *answerWait;
        int expected;
    } cases[] = {{"", "", 20}, {"3", "", 3}, {"50", "", 25}, {"", "12", 7}, {"", "4", 1}, {"0", "", 20},
                 {"ten", "", 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.callLockWait) + " / " + c.answerWait);
        std::ofstream(db.homeFolder() / "BallBoard.ini") << "[Components]\nAnswerWaitSeconds=" << c.answerWait
                                                         << "\n[General]\nCallLockWaitSeconds=" << c.callLockWait
                                                         << "\n";
        EXPECT_EQ(core::moneyCallLockWaitSeconds(), c.expected);
    }
}

} // namespace
