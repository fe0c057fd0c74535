// Writer stations as the site runs them: each its own program on its own terminal, logged on
// through the log-on form, selling, paying and voiding through its writer form while the other
// does the same, against the ticket server in kenohost.
#include "SiteStations.h"
#include "SiteUnderTest.h"
#include "WriterStationProcess.h"

#include <core/ADOUtility.h>
#include <core/Globals.h>
#include <core/KeypadGlobals.h>
#include <core/WriterGlobals.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace {

constexpr const char *kLocation = "MAIN"; // kenosetup's default location

class WriterStationTest : public ::testing::Test {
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
        site = std::make_unique<e2e::SiteUnderTest>();
        ASSERT_EQ(site->setupStatus, 0) << site->setupOutput;
        ASSERT_TRUE(site->startHost());
        // The master station runs the game: its terminal, the site's administrator, the host.
        core::g_strGameLocation = kLocation;
        core::g_strTerminalNum =
            std::to_string(scalar("SELECT TerminalNum FROM keno_terminal_config WHERE TerminalType = 'M'").integer());
        core::g_strLogId = std::to_string(scalar("SELECT LogId FROM keno_writer WHERE UserName = 'admin'").integer());
        core::g_strMTSServer = site->hostName;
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

    platform::Variant scalar(const std::string &sql, const platform::VariantList &params = {})
    {
        core::ADOUtility ado;
        platform::Recordset rows = ado.OpenClientRecordSet(sql, params);
        return rows.eof() ? platform::Variant() : rows.field(std::size_t(0));
    }
    // A ticket's keno_parent column by its printed serial ("0003 17").
    platform::Variant ticketColumn(const std::string &serial, const std::string &column)
    {
        const std::size_t blank = serial.find(' ');
        return scalar("SELECT " + column + " FROM keno_parent WHERE TerminalNum = ? AND SeqNumber = ?",
                      {std::stoll(serial.substr(0, blank)), std::stoll(serial.substr(blank + 1))});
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
        ASSERT_TRUE(engine.VerifyGame(kLocation, core::g_strTerminalNum, core::g_strLogId, site->hostName, 999, false,
                                      "N"));
    }

    std::unique_ptr<e2e::SiteUnderTest> site;
    engine::clsMain engine;
    std::atomic<std::int64_t> m_tick{1'000'000};
};

// Two stations log on to terminals of their own and sell at the same moment: each sale is its own
// row, with the station's terminal and the writer who sold it.
TEST_F(WriterStationTest, TwoStationsLogOnAndSellAtTheSameTime)
{
    const int annTerminal = e2e::addTerminal();
    const int bobTerminal = e2e::addTerminal();
    const std::string ann = e2e::addPerson("ann", "1357", 200);
    const std::string bob = e2e::addPerson("bob", "2468", 200);
    const std::int32_t game = openGame();
    ASSERT_GT(game, 0);

    auto annStarted = std::async(std::launch::async, [&] {
        return std::make_unique<e2e::WriterStationProcess>(annTerminal, ann, "1357");
    });
    auto bobStarted = std::async(std::launch::async, [&] {
        return std::make_unique<e2e::WriterStationProcess>(bobTerminal, bob, "2468");
    });
    const auto annStation = annStarted.get();
    const auto bobStation = bobStarted.get();
    ASSERT_TRUE(annStation->loggedOn()) << annStation->logOnMessage();
    ASSERT_TRUE(bobStation->loggedOn()) << bobStation->logOnMessage();

    auto annSale = std::async(std::launch::async, [&] { return annStation->sell({3, 4, 5, 6, 7}, 200); });
    auto bobSale = std::async(std::launch::async, [&] { return bobStation->sell({40, 41, 42}, 100); });
    const e2e::StationSale straight = annSale.get();
    const e2e::StationSale other = bobSale.get();
    ASSERT_TRUE(straight.sold) << straight.message;
    ASSERT_TRUE(other.sold) << other.message;
    EXPECT_EQ(std::stoi(straight.serial.substr(0, 4)), annTerminal);
    EXPECT_EQ(std::stoi(other.serial.substr(0, 4)), bobTerminal);
    EXPECT_EQ(ticketColumn(straight.serial, "absGameNumber").integer(), game);
    EXPECT_EQ(ticketColumn(straight.serial, "LogId").integer(), std::stoll(ann));
    EXPECT_EQ(ticketColumn(other.serial, "LogId").integer(), std::stoll(bob));
}

} // namespace
