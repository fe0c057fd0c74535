// A day at a site made by kenosetup and served by kenohost, driven through the stations' own code:
// the writer form sells, the game engine opens, closes and draws, and the database shows the day.
#include "SiteUnderTest.h"

#include <writer/frmWriter.h>

#include <composition/NumberGrid.h>
#include <core/ADOUtility.h>
#include <core/Globals.h>
#include <core/KeypadGlobals.h>
#include <core/WriterGlobals.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>
#include <ui/MsgBox.h>

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

constexpr const char *kLocation = "MAIN"; // kenosetup's default location

class SiteDayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        core::setEndProgramHandlerForTests([] {});
        // The pause between balls is for the people watching a board: none watch this one.
        // Its waits pass on a clock of their own instead.
        platform::setTickSourceForTests([this] { return m_tick.load(); });
        platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });
        site = std::make_unique<e2e::SiteUnderTest>();
        ASSERT_EQ(site->setupStatus, 0) << site->setupOutput;
        ASSERT_TRUE(site->startHost());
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

    // The station kenosetup made this machine, with its first administrator logged on to it as
    // the writer: what the log-on leaves behind for the writer form.
    void logOnWriter()
    {
        core::g_strGameLocation = kLocation;
        core::g_strTerminalNum = std::to_string(scalar("SELECT TerminalNum FROM keno_terminal_config").integer());
        core::g_strLogId = std::to_string(scalar("SELECT LogId FROM keno_writer WHERE UserName = 'admin'").integer());
        core::g_strPrinterParameter = "E";
        core::g_fUseHostName = true;
        core::g_fBallDrawRestart = 1; // no date and time notice
        core::g_strMTSServer = site->hostName;
    }
    // The board messages of the game engine go out as the ball-draw console sends them.
    void startConsoleSocket()
    {
        spokewire::useSpokewireProgram(SPOKEWIRE_PATH);
        engine::g_oSocket = std::make_shared<engine::clsSocket>();
        engine::g_oSocket->ConnectSockets(0, kLocation);
    }

    std::unique_ptr<e2e::SiteUnderTest> site;
    platform::ScriptedUi ui;
    std::atomic<std::int64_t> m_tick{1'000'000};
};

// The first slice of the day: the writer logs on, a game opens, a ticket is sold through the writer
// form and the ticket server in kenohost, the game closes and is drawn, and the sale is in the
// database with the game it was sold for.
TEST_F(SiteDayTest, ATicketSoldInAnOpenGameIsRecordedAndTheGameIsDrawn)
{
    ASSERT_NO_THROW(logOnWriter());
    // Both kinds of site play the demo games: one unit a way, pay tables for 1 to 10 spots.
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_pay_table WHERE WagerType = 'SK'").integer(), 65);
    EXPECT_EQ(scalar("SELECT DefaultKenoType FROM keno_terminal_config").text(), "SK");
    ASSERT_NO_THROW(startConsoleSocket());
    engine::clsMain engine;
    std::int32_t game = 0;
    ASSERT_NO_THROW(game = engine.pubInsertBallDrawString(std::int16_t(std::stoi(core::g_strTerminalNum)), kLocation));
    ASSERT_GT(game, 0);
    EXPECT_EQ(engine.GetGameNumber(kLocation), game);

    writer::frmWriter writer;
    ASSERT_NO_THROW(writer.Form_Load());
    ui.clear();
    for (const int number : {4, 9, 33})
        writer.numberGrid()->cmdNums[std::size_t(number - 1)]->click();
    ASSERT_NO_THROW(writer.cmdPrint->click());
    ASSERT_TRUE(ui.texts().empty()) << ui.texts().front();
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_parent").integer(), 1);

    bool closed = false;
    ASSERT_NO_THROW(closed = engine.CloseGame(kLocation, core::g_strTerminalNum, core::g_strLogId, "N", site->hostName));
    ASSERT_TRUE(closed);
    // Twenty balls entered one by one, as the console's hand entry does.
    for (int ball = 1; ball <= 20; ++ball) {
        ASSERT_NO_THROW(engine.DrawBall(std::int16_t(ball * 4 - 1), kLocation, core::g_strLogId,
                                                core::g_strTerminalNum, 0, "N", site->hostName));
    }
    const std::string draw = engine.getBallDrawString(game, kLocation);
    EXPECT_EQ(std::count(draw.begin(), draw.end(), ',') + 1, 20) << draw;
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_parent WHERE absGameNumber = ?", {long(game)}).integer(), 1);
}

} // namespace
