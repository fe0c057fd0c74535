// The console against the ball-draw server in a component host of its own, as on a site: one game
// closed and verified through it, and the host killed in the middle of a verification.
#include "ConsoleFixture.h"

#include <core/KenoHome.h>

#include <Drumlink/tests/TestHostProcess.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace consoletest {
namespace {

using balldraw::frmBallDraw;

constexpr const char *kSiteKey = "console-process-key";

// The test host, with a calculation that holds when given a marker file; killed when it goes.
class HostProcess : public drumlinktest::TestHostProcess {
public:
    explicit HostProcess(const std::string &calculationHold = "") : TestHostProcess(kSiteKey, calculationHold) {}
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
    core::g_strMTSServer = host.server();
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

// Killed while it calculates: the console stays up and tries again until a host answers, and the
// game is verified then, its draw as it was.
TEST_F(ConsoleProcessTest, AHostKilledDuringAVerificationIsVerifiedOnceAHostAnswers)
{
    core::g_strRng = "1";
    verifiedAndOpen(1001, 1002);
    const std::filesystem::path marker = m_db.homeFolder() / "calculating";
    HostProcess host(marker.string());
    core::g_strMTSServer = host.server();
    core::ShowForm("frmBallDraw");
    ASSERT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    frmBallDraw &console = load();
    std::string draw;
    std::unique_ptr<HostProcess> again;
    // The console's waits for the server, five seconds each: at the second a host is there again.
    int waits = 0;
    platform::setSleeperForTests([&](std::int64_t ms) {
        m_tick += std::max<std::int64_t>(ms, 1);
        if (ms != 5000 || again || ++waits < 2)
            return;
        EXPECT_EQ(stateNumber("gamestatus"), 1); // still closed and unverified
        draw = gameDraw(1002);
        std::filesystem::remove(marker);
        again = std::make_unique<HostProcess>();
        core::g_strMTSServer = again->server();
    });
    const std::shared_ptr<void> restore(nullptr, [this](void *) {
        platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });
    });
    std::thread killer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        host.kill();
    });
    console.cmdCloseGame_Click();
    killer.join();
    ASSERT_TRUE(again);
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'LO'"), 0);
    EXPECT_EQ(stateNumber("gamestatus"), 0);
    EXPECT_EQ(gameDraw(1002), draw); // no ball lost or doubled
    EXPECT_GT(draw.size(), 20u);
}

} // namespace
} // namespace consoletest
