// The database server restarted while the ticket server's connections sat in its pool: the calls
// after it take new connections, and none fails on a dead one. A call made while the server is down
// waits for it up to the program's bound, and is refused in the system's words past it.
#include "QuillmarkFixture.h"

#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/data/PgConnection.h>
#include <testsupport/OwnPgCluster.h>
#include <testsupport/Patience.h>

#include <chrono>
#include <future>
#include <vector>

namespace {

// The cluster comes first: the site's database is made on it.
struct ClusterOfItsOwn {
    testsupport::OwnPgCluster cluster;
};

class ServerRestartTest : public ClusterOfItsOwn, public QuillmarkTest {
protected:
    void SetUp() override
    {
        if (!cluster.started())
            GTEST_SKIP() << "a test of the PostgreSQL server's restart";
        QuillmarkTest::SetUp();
    }
    void TearDown() override
    {
        core::ConnectionPool::setRestartWait(std::chrono::seconds(0));
        if (cluster.started())
            QuillmarkTest::TearDown();
    }

    std::string sellOne()
    {
        try {
            const auto server = platform::CreateObject("Quillmark.clsTicketCreate");
            return dec(server->call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0,
                                                     "12", "N", kLocation, "5", 999, "S"}));
        } catch (const platform::ComError &error) {
            return "error " + std::to_string(error.number()) + " " + error.description();
        }
    }
};

} // namespace

TEST_F(ServerRestartTest, CallsAfterTheServerRestartedFindNoDeadConnection)
{
    logOn(5, 12);
    // Four sales at once leave four connections in the pool.
    std::vector<std::future<std::string>> sales;
    for (int station = 0; station < 4; ++station)
        sales.push_back(std::async(std::launch::async, [this] { return sellOne(); }));
    for (auto &sale : sales)
        ASSERT_GT(sale.get().size(), 3u);

    cluster.crashAndRestart();
    for (int call = 0; call < 8; ++call) {
        const std::string sold = sellOne();
        EXPECT_EQ(sold.rfind("error", 0), std::string::npos) << "call " << call << " after the restart: " << sold;
    }
    EXPECT_EQ(count("select count(*) from keno_parent"), 12);
}

// The server stopped as an administrator stops it (for a restart): past the bound a sale is refused
// in the system's words with nothing of it kept; within it, the sale waits and is made once.
TEST_F(ServerRestartTest, SaleWhileTheServerIsDownWaitsForItUpToTheBound)
{
    logOn(5, 12);
    ASSERT_GT(sellOne().size(), 3u);
    core::ConnectionPool::setRestartWait(std::chrono::seconds(1));
    cluster.stop();
    const auto server = core::databaseServerOf(core::resolveDataSource("FILEDSN=KENO.DSN"));
    ASSERT_TRUE(server);
    EXPECT_EQ(sellOne(), "error " + std::to_string(core::kErrorFail) + " The site database server (" + server->first +
                             ", port " + std::to_string(server->second) +
                             ") is stopped or restarting and took no connection within 1 seconds: nothing was "
                             "done.  Try again in a moment.");

    core::ConnectionPool::setRestartWait(
        std::chrono::duration_cast<std::chrono::seconds>(testsupport::scaled(std::chrono::seconds(60))));
    auto sale = std::async(std::launch::async, [this] { return sellOne(); });
    // A sale refused at once would be answered by now; one waiting for the server cannot be.
    ASSERT_EQ(sale.wait_for(std::chrono::seconds(1)), std::future_status::timeout) << sale.get();
    cluster.start();
    const std::string sold = sale.get();
    EXPECT_EQ(sold.rfind("error", 0), std::string::npos) << sold;
    EXPECT_EQ(count("select count(*) from keno_parent"), 2);
}
