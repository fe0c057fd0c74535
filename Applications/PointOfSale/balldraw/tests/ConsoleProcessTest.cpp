// The console against the ball-draw server in a component host of its own, as on a site: one game
// closed and verified through it, and the host killed in the middle of a verification.
#include "ConsoleFixture.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace consoletest {
namespace {

using balldraw::frmBallDraw;

constexpr const char *kSiteKey = "console-process-key";

// The test host, its address read from its first line; killed when it goes.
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
        address = "127.0.0.1:" + (at == std::string::npos ? std::string("0") : line.substr(at + 1));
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
    std::string address;

private:
    pid_t m_pid = -1;
};

class ConsoleProcessTest : public ConsoleTest {
protected:
    void TearDown() override
    {
        platform::setComponentSettings({});
        ConsoleTest::TearDown();
    }
};

TEST_F(ConsoleProcessTest, AManualGameClosedAndVerifiedThroughTheHost)
{
    HostProcess host;
    core::g_strMTSServer = host.address;
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    console.lblTime->setText("00:00");
    console.cmdCloseGame_Click();
    EXPECT_EQ(rows("CG", 1002), 1);
    EXPECT_EQ(count("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'"), 1003);
    for (int ball = 1; ball <= 20; ++ball)
        console.cmdBall_Click(ball + 30);
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    EXPECT_EQ(m_logOns, 1);
    EXPECT_EQ(stateNumber("gamestatus"), 0); // the host's verification ran
    EXPECT_EQ(console.lblGameStatus->text(), "Accepting Tickets");
    EXPECT_EQ(m_ended, 0);
}

// Killed while it calculates: the console shows the failure and logs out; its next start finds the
// game unverified and verifies it.
TEST_F(ConsoleProcessTest, AHostKilledDuringAVerificationIsVerifiedAtTheNextStart)
{
    core::g_strRng = "1";
    verifiedAndOpen(1001, 1002);
    const std::filesystem::path marker = m_db.homeFolder() / "calculating";
    {
        HostProcess host(marker.string());
        core::g_strMTSServer = host.address;
        core::ShowForm("frmBallDraw");
        ASSERT_TRUE(m_script.texts().empty()) << m_script.texts().front();
        frmBallDraw &console = load();
        std::thread killer([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            host.kill();
        });
        console.cmdCloseGame_Click();
        killer.join();
        ASSERT_FALSE(m_script.texts().empty());
        EXPECT_EQ(m_ended, 1);
        EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'LO'"), 1);
        EXPECT_EQ(stateNumber("gamestatus"), 1); // still closed and unverified
        EXPECT_EQ(gameDraw(1002).size() > 20, true);
    }
    std::filesystem::remove(marker);
    balldraw::unloadBallDrawConsole();
    m_script.clear();
    m_ended = 0;
    // The program starts again.
    core::resetGlobals();
    setStationGlobals();
    core::g_strRng = "1";

    HostProcess again;
    core::g_strMTSServer = again.address;
    const std::string draw = gameDraw(1002);
    core::ShowForm("frmBallDraw");
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    EXPECT_NE(balldraw::ballDrawConsole(), nullptr);
    EXPECT_EQ(stateNumber("gamestatus"), 0);
    EXPECT_EQ(gameDraw(1002), draw); // no ball lost or doubled by the second start
    EXPECT_EQ(m_ended, 0);
}

} // namespace
} // namespace consoletest
