// The component host killed in the middle of a close and of a verification: after a restart each is
// there whole or not at all, and the game goes on from where the database says it stands.
#include "DrumlinkFixture.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace drumlinktest {
namespace {

constexpr const char *kSiteKey = "drumlink-process-key";

// The test host with its stdout on a pipe; killed when it goes.
class HostProcess {
public:
    explicit HostProcess(const std::string &calculationHold = "")
    {
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::close(pipeEnds[0]);
            ::setenv("KENO_TEST_SITE_KEY", kSiteKey, 1);
            if (!calculationHold.empty())
                ::setenv("KENO_TEST_CALCULATION_HOLD", calculationHold.c_str(), 1);
            ::execl(DRUMLINK_TEST_HOST, "drumlink_testhost", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        std::string line;
        char c = 0;
        while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(pipeEnds[0]);
        const auto at = line.rfind(' ');
        m_server = "127.0.0.1:" + (at == std::string::npos ? std::string("0") : line.substr(at + 1));
        platform::ComponentSettings client;
        client.siteKey = kSiteKey;
        platform::setComponentSettings(client);
    }
    ~HostProcess() { kill(); }

    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    platform::Variant call(const std::string &member, const platform::VariantList &args)
    {
        return platform::CreateObject("prjDrumlink.clsDrumlink", m_server)->call(member, args);
    }

private:
    pid_t m_pid = -1;
    std::string m_server;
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
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // a close in the same second is refused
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
