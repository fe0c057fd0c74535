// A site made by kenosetup with its component host running, and this test process standing in for
// its master station: the station's terminal and certificate, its administrator logged on through
// the host, the relay's board messages, with the engine's clock on the test's own ticks. The
// station tests build on it.
#pragma once

#include "SiteUnderTest.h"

#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/WriterGlobals.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>
#include <component/CreateObject.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// The terminal number of the location's master station, which kenosetup makes.
inline std::string masterTerminal()
{
    return std::to_string(scalar("SELECT TerminalNum FROM keno_terminal_config WHERE TerminalType = 'M'").integer());
}

class MasterStationSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        core::setEndProgramHandlerForTests([] {});
        // The engine's pauses between balls are for people watching a board; none watch here.
        platform::setTickSourceForTests([this] { return m_tick.load(); });
        platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });
        site = std::make_unique<SiteUnderTest>();
        ASSERT_EQ(site->setupStatus, 0) << site->setupOutput;
        ASSERT_TRUE(site->startHost());
        core::g_strGameLocation = kLocation;
        core::g_strTerminalNum = masterTerminal();
        core::g_strMTSServer = site->hostName;
        // The master station's games are run by the site's administrator, logged on there through
        // the host as at the station's start.
        ASSERT_EQ(site->logOnAtTheMaster(site->adminId, site->adminPassword), "");
        core::g_strLogId = site->adminId;
        spokewire::useSpokewireProgram(SPOKEWIRE_PATH);
        engine::g_oSocket = std::make_shared<engine::clsSocket>();
        engine::g_oSocket->ConnectSockets(0, kLocation);
    }
    void TearDown() override
    {
        engine::g_oSocket.reset();
        spokewire::closePool();
        site.reset();
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        core::setEndProgramHandlerForTests({});
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
    }

    std::int32_t openGame()
    {
        return engine.pubInsertBallDrawString(std::int16_t(std::stoi(core::g_strTerminalNum)), kLocation);
    }
    // Closes the open game, draws these twenty balls as hand entry does and has the pay
    // calculation in kenohost settle the game's tickets.
    void drawAndVerify(const std::vector<int> &balls)
    {
        ASSERT_TRUE(engine.CloseGame(kLocation, core::g_strTerminalNum, core::g_strLogId, "N", site->hostName));
        for (const int ball : balls)
            ASSERT_NO_THROW(engine.DrawBall(std::int16_t(ball - 1), kLocation, core::g_strLogId, core::g_strTerminalNum,
                                            0, "N", site->hostName));
        // Verified as the ball-draw console has it done: by the ball-draw server in kenohost, whose
        // pay calculation settles the game's tickets in the same transaction.
        const auto server = platform::CreateObject("prjDrumlink.clsDrumlink", site->hostName);
        const platform::Variant result =
            server->call("VerifyGame", {std::string(kLocation), core::g_strTerminalNum, core::g_strLogId,
                                        site->hostName, 999, false, std::string("N")});
        ASSERT_EQ(vb::Trim(vb::CStr(result)), "0");
    }

    std::unique_ptr<SiteUnderTest> site;
    engine::clsMain engine;
    std::atomic<std::int64_t> m_tick{1'000'000};
};

} // namespace e2e
