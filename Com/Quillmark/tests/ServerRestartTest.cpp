// The database server restarted while the ticket server's connections sat in its pool: the calls
// after it take new connections, and none fails on a dead one.
#include "QuillmarkFixture.h"

#include <testsupport/OwnPgCluster.h>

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
