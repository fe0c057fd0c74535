// The component host killed in the middle of a close and of a verification: after a restart each is
// there whole or not at all, and the game goes on from where the database says it stands.
#include "DrumlinkFixture.h"
#include "TestHostProcess.h"

#include <chrono>
#include <thread>

namespace drumlinktest {
namespace {

constexpr const char *kSiteKey = "drumlink-process-key";

// The test host, with a calculation that holds when given a marker file; killed when it goes.
class HostProcess : public TestHostProcess {
public:
    explicit HostProcess(const std::string &calculationHold = "") : TestHostProcess(kSiteKey, calculationHold) {}
};

class DrumlinkProcessTest : public DrumlinkTest {
protected:
    void SetUp() override
    {
        DrumlinkTest::SetUp();
        // The host waits for real: the test kills it inside those waits.
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        openGame(40);
        m_db.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status) VALUES (5, 'A1', NULL), (5, 'A1', NULL)");
    }
    void TearDown() override
    {
        platform::setComponentSettings({});
        DrumlinkTest::TearDown();
    }

    // Runs the call on a thread of its own and kills the host once ready() says so.
    void killDuring(HostProcess &host, const std::string &member, const platform::VariantList &args,
                    const std::function<bool()> &ready)
    {
        Raised raised;
        std::thread caller([&] { raised = raisedBy([&] { host.call(member, args); }); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(ready());
        host.kill();
        caller.join();
        EXPECT_NE(raised.number, 0) << "the call must not answer once its host is gone";
    }

    bool closeIsWhole()
    {
        return text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 40") == "C" &&
               count("SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber = 41 AND GameStatus = 'O'") == 1 &&
               transTypes() == std::vector<std::string>{"CG 40", "OG 41"} &&
               count("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'") == 2 && stateNumber("gamestatus") == 1;
    }
    bool closeIsAbsent()
    {
        return text("SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = 40") == "O" &&
               count("SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber = 41") == 0 && transTypes().empty() &&
               count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL") == 2 && stateNumber("gamestatus") == 0 &&
               sentData().empty();
    }
};

const platform::VariantList kClose{"A1", "5", "7", "N", ""};
const platform::VariantList kVerify{"A1", "5", "7", "", 999, false, "N"};

TEST_F(DrumlinkProcessTest, AHostKilledInTheWaitsAfterACloseLeavesTheCloseWhole)
{
    {
        HostProcess host;
        killDuring(host, "CloseGame", kClose, [this] { return count("SELECT COUNT(*) FROM keno_trans_log") > 0; });
    }
    EXPECT_TRUE(closeIsWhole());
    HostProcess again;
    EXPECT_EQ(again.call("VerifyGame", kVerify).text(), "0");
    EXPECT_EQ(again.call("CloseGame", kClose).text(), "0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber = 42 AND GameStatus = 'O'"), 1);
}

TEST_F(DrumlinkProcessTest, AHostKilledBeforeACloseCommitsLeavesNothingOfIt)
{
    keepGameStatus(); // the close tries the status again, a second apart, inside its transaction
    {
        HostProcess host;
        killDuring(host, "CloseGame", kClose, [this] { return debugFile().find("Trying again") != std::string::npos; });
    }
    EXPECT_TRUE(closeIsAbsent());
    m_db.exec(m_db.isPostgreSQL() ? "DROP TRIGGER keep_status ON keno_ball_draw" : "DROP TRIGGER keep_status");
    HostProcess again;
    EXPECT_EQ(again.call("CloseGame", kClose).text(), "0");
    EXPECT_TRUE(closeIsWhole());
}

TEST_F(DrumlinkProcessTest, AHostKilledInsideTheVerificationLeavesTheGameUnverified)
{
    {
        HostProcess host;
        EXPECT_EQ(host.call("CloseGame", kClose).text(), "0");
    }
    const std::filesystem::path marker = m_db.homeFolder() / "calculating";
    {
        HostProcess host(marker.string());
        killDuring(host, "VerifyGame", kVerify, [&] { return std::filesystem::exists(marker); });
    }
    EXPECT_EQ(stateNumber("intGameNumber"), 40);
    EXPECT_EQ(stateNumber("gamestatus"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status = 'G'"), 2);
    HostProcess again;
    EXPECT_EQ(again.call("VerifyGame", kVerify).text(), "0");
    EXPECT_EQ(stateNumber("intGameNumber"), 41);
    EXPECT_EQ(stateNumber("gamestatus"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM keno_parent WHERE status IS NULL"), 2);
}

} // namespace
} // namespace drumlinktest
