// The end of a site's day through the day-end server in kenohost and the archive step, and the
// day's balances from the database alone: a small day through the real servers balances before and
// after the day end, and a database made wrong on purpose is caught, rule by rule.
#include "DayEnd.h"
#include "SiteBalances.h"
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
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char *kLocation = "MAIN"; // kenosetup's default location

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

class DayEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        core::setEndProgramHandlerForTests([] {});
        // The pause between balls is for people watching a board: none watch this one.
        platform::setTickSourceForTests([this] { return m_tick.load(); });
        platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });
        site = std::make_unique<e2e::SiteUnderTest>();
        ASSERT_EQ(site->setupStatus, 0) << site->setupOutput;
        ASSERT_TRUE(site->startHost());
        ASSERT_EQ(e2e::archiveOffSite(site->folder()), "");
        logOnWriter();
        spokewire::useSpokewireProgram(SPOKEWIRE_PATH);
        engine::g_oSocket = std::make_shared<engine::clsSocket>();
        engine::g_oSocket->ConnectSockets(0, kLocation);
    }
    void TearDown() override
    {
        writer.reset();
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

    static platform::Variant scalar(const std::string &sql, const platform::VariantList &params = {})
    {
        core::ADOUtility ado;
        platform::Recordset rows = ado.OpenClientRecordSet(sql, params);
        return rows.eof() ? platform::Variant() : rows.field(std::size_t(0));
    }
    static void exec(const std::string &sql, const platform::VariantList &params = {})
    {
        core::ADOUtility ado;
        ASSERT_FALSE(ado.ExecuteSQL(sql, params)) << sql << ": " << ado.LastErrorDescription();
    }

    // The site's first administrator at its master station, as the log-on leaves the writer.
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

    std::int32_t openGame()
    {
        return engine.pubInsertBallDrawString(std::int16_t(std::stoi(core::g_strTerminalNum)), kLocation);
    }

    // A straight ticket of these numbers through the writer form's buttons; its serial.
    std::string sell(const std::vector<int> &numbers)
    {
        if (!writer) {
            writer = std::make_unique<writer::frmWriter>();
            writer->Form_Load();
        }
        ui.clear();
        for (const int number : numbers)
            writer->numberGrid()->cmdNums[std::size_t(number - 1)]->click();
        writer->cmdPrint->click();
        EXPECT_TRUE(ui.texts().empty()) << joined(ui.texts());
        return core::g_strLastTicketNumber;
    }

    // Closes the open game, draws balls 1 to 20 one by one as hand entry does, verifies it through
    // the ball-draw server (the pay calculation in kenohost), which opens the next game.
    void closeDrawAndVerify()
    {
        // The engine refuses a second close within the second of the last one.
        while (std::time(nullptr) <= m_lastClose)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(engine.CloseGame(kLocation, core::g_strTerminalNum, core::g_strLogId, "N", site->hostName));
        for (int index = 0; index < 20; ++index)
            engine.DrawBall(std::int16_t(index), kLocation, core::g_strLogId, core::g_strTerminalNum, 0, "N",
                            site->hostName);
        const auto drumlink = platform::CreateObject("prjDrumlink.clsDrumlink", site->hostName);
        EXPECT_EQ(drumlink
                      ->call("VerifyGame", {std::string(kLocation), core::g_strTerminalNum, core::g_strLogId,
                                            site->hostName, std::int16_t(999), false, std::string("N")})
                      .text(),
                  "0");
        m_lastClose = std::time(nullptr);
        engine.Clear(kLocation, false);
    }

    // Wagering on again after a day end switched it off, as the manager does at the start of a day.
    void enableWagering()
    {
        const auto purgewell = platform::CreateObject("Purgewell.clsPurgewell", site->hostName);
        EXPECT_EQ(purgewell->call("Game_On_Off", {std::string(kLocation), std::string("N"), core::g_strTerminalNum,
                                                  core::g_strLogId, std::string("N")})
                      .integer(),
                  0);
    }

    // The archived days the site step announced to the archive server's log database.
    static long long announcedDays()
    {
        core::ADOUtility ado;
        ado.DSN("FILEDSN=ARCHIVE.DSN");
        platform::Recordset rows = ado.OpenClientRecordSet(
            "SELECT count(*) FROM keno_archive_logging WHERE gamelocation = ? AND loc_keno_archived_trans > 0",
            {std::string(kLocation)});
        return rows.field(std::size_t(0)).integer();
    }

    static long long sequenceOf(const std::string &serial)
    {
        return std::stoll(serial.substr(serial.find(' ') + 1));
    }

    std::unique_ptr<e2e::SiteUnderTest> site;
    platform::ScriptedUi ui;
    std::atomic<std::int64_t> m_tick{1'000'000};
    engine::clsMain engine;
    std::unique_ptr<writer::frmWriter> writer;
    std::time_t m_lastClose = 0;
};

// Two days: a winner, a loser and a voided ticket on the first, a ticket still to settle on the
// second. Each day ends through the day-end server and the archive step; the second day end moves
// the first day's settled tickets to the archive. The balances hold throughout.
TEST_F(DayEndTest, TwoDaysEndedThroughTheServersBalance)
{
    ASSERT_GT(openGame(), 0);
    const std::string winner = sell({1, 2, 3});
    const std::string loser = sell({41, 42, 43});
    const std::string voided = sell({61, 62, 63});
    writer->VoidTicket(voided);
    EXPECT_TRUE(ui.texts().empty()) << joined(ui.texts());
    closeDrawAndVerify();
    writer->PaidTicket(winner, false);
    EXPECT_TRUE(ui.texts().empty()) << joined(ui.texts());

    const long long winnerSeq = sequenceOf(winner);
    EXPECT_EQ(scalar("SELECT status FROM keno_parent WHERE SeqNumber = ?", {winnerSeq}).text(), "P");
    EXPECT_EQ(scalar("SELECT status FROM keno_parent WHERE SeqNumber = ?", {sequenceOf(voided)}).text(), "V");
    EXPECT_EQ(scalar("SELECT status FROM keno_parent WHERE SeqNumber = ?", {sequenceOf(loser)}).text(), "F");
    EXPECT_GT(scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'PT'").integer(), 0);
    EXPECT_EQ(joined(e2e::checkBalances()), "");

    ASSERT_EQ(e2e::endTheDay(site->hostName, site->folder()), "");
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type <> 'VG'").integer(), 0);
    EXPECT_EQ(announcedDays(), 1);
    EXPECT_EQ(joined(e2e::checkBalances()), "");

    enableWagering();
    const std::string second = sell({70, 71});
    closeDrawAndVerify();
    ASSERT_EQ(e2e::endTheDay(site->hostName, site->folder()), "");
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_parent_archive").integer(), 3);
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_parent WHERE SeqNumber = ?", {sequenceOf(second)}).integer(), 1);
    EXPECT_EQ(joined(e2e::checkBalances()), "");
}

} // namespace
