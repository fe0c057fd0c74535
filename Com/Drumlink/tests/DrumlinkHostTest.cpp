// The members the ball-draw console calls, through the component host on 127.0.0.1 as the console
// reaches them, with the servers registered as kenohost registers them.
#include "DrumlinkFixture.h"

#include <testsupport/SiteTls.h>
#include <Drumlink/DrumlinkCodes.h>
#include <Servers.h>

#include <component/ComponentHost.h>

namespace drumlinktest {
namespace {

class DrumlinkHostTest : public DrumlinkTest {
protected:
    void SetUp() override
    {
        DrumlinkTest::SetUp();
        kenohost::registerServers();
        // Until the pay calculation is served by the host itself, its stand-in takes its place.
        testsupport::registerFakeCalculation();
        platform::ComponentHostOptions options;
        options.siteKey = "drumlink-test-key";
        testsupport::useSiteTls(options);
        m_host = std::make_unique<platform::ComponentHost>(options);
        m_server = "127.0.0.1:" + std::to_string(m_host->start());
        platform::ComponentSettings client;
        // Both ends must hold the same site key, so the client copies the host's.
        client.siteKey = options.siteKey;
        testsupport::useSiteTls(client);
        platform::setComponentSettings(client);
    }
    void TearDown() override
    {
        // The host goes first, so it serves nothing while the classes are being unregistered.
        m_host.reset();
        platform::setComponentSettings({});
        platform::unregisterClass("Quillmark.clsTicketCreate");
        DrumlinkTest::TearDown();
    }

    platform::Variant remote(const std::string &member, const platform::VariantList &args)
    {
        // Naming the server sends the call over the wire; drumlink() leaves it out and stays in
        // the process.
        return platform::CreateObject("prjDrumlink.clsDrumlink", m_server)->call(member, args);
    }

    std::unique_ptr<platform::ComponentHost> m_host;
    std::string m_server;
};

TEST_F(DrumlinkHostTest, AGameIsClosedAndVerifiedThroughTheHost)
{
    openGame(40);
    m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL)");
    EXPECT_EQ(remote("CloseGame", {"A1", "5", "7", "N", ""}).text(), "0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'"), 1);
    EXPECT_EQ(transTypes(), (std::vector<std::string>{"CG 40", "OG 41"}));

    // No ball is drawn in this test, so the twenty numbers are written straight to the row; the
    // twentieth, 79, is what the call below must return.
    m_db.exec("UPDATE keno_ball_draw SET BallDrawString = '3,1,4,1,5,9,2,6,53,58,97,93,23,84,62,64,33,83,27,79' "
              "WHERE absGameNumber = 40");
    EXPECT_EQ(remote("GetLastBallCalled", {"A1", 40, 20}).integer(), 79);
    EXPECT_EQ(remote("VerifyGame", {"A1", "5", "7", "", 999, false, "N"}).text(), "0");
    // Verification moves the engine state from game 40 to 41 and clears the G that the close set
    // on the parent row.
    EXPECT_EQ(stateNumber("intGameNumber"), 41);
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL"), 1);
}

// Each error reaches the console as it left the server: number, source and text.
TEST_F(DrumlinkHostTest, ErrorsKeepTheirNumberSourceAndTextAcrossTheWire)
{
    closedGame(40, "1,2,", 2);
    // Each case fails for its own reason: a failing pay calculation, a game 77 that was never
    // added, and a terminal that is not a master station.
    const struct {
        const char *member;
        platform::VariantList args;
        const char *source;
    } cases[] = {
        {"VerifyGame", {"A1", "5", "7", "", 999, false, "N"}, "clsMain.VerifyGame"},
        {"GetLastBallCalled", {"A1", 77, 20}, "clsMain.GetLastBallCalled"},
        {"CloseGame", {"A1", "8", "7"}, "clsMain.CloseGame"},
    };
    FakeCalculation::failure() = -1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        // The direct call comes first and must leave the data as it was, so that the remote call
        // meets the same failure.
        const Raised here = raisedBy([&] { drumlink()->call(c.member, c.args); });
        const Raised there = raisedBy([&] { remote(c.member, c.args); });
        EXPECT_NE(here.number, 0);
        EXPECT_EQ(there.number, here.number);
        EXPECT_EQ(there.source, c.source);
        EXPECT_EQ(here.source, c.source);
        EXPECT_EQ(there.description, here.description);
    }
    EXPECT_EQ(stateNumber("intGameNumber"), 40);
}

} // namespace
} // namespace drumlinktest
