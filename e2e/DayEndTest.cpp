// The end of a site's day through the day-end server in kenohost and the archive step, and the
// day's balances from the database alone: a small day through the real servers balances before and
// after the day end, and a database made wrong on purpose is caught, rule by rule.
#include "DayEnd.h"
#include "SiteBalances.h"
#include "SiteUnderTest.h"

#include <writer/frmWriter.h>

#include <composition/NumberGrid.h>
#include <core/data/ADOUtility.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/WriterGlobals.h>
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

using e2e::kLocation;
using e2e::joined;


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
        return e2e::scalar(sql, params);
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
        core::g_strLogId = site->adminId;
        core::g_strPrinterParameter = "E";
        core::g_fUseHostName = true;
        core::g_fBallDrawRestart = 1; // no date and time notice
        core::g_strMTSServer = site->hostName;
        logOnAtTheStation();
    }
    // The writer's log-on through the host, as the log-on form makes it: the servers take money only
    // from the writer the host checked at the station, and a day end logs its people out.
    void logOnAtTheStation() { ASSERT_EQ(site->logOnAtTheMaster(site->adminId, site->adminPassword), ""); }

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
        waitForTheNextSecond();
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
        m_lastStamp = std::time(nullptr);
        engine.Clear(kLocation, false);
    }

    // The engine and the day end stamp their rows to the second, and take rows of one second for
    // one event: the engine refuses a second close within the second of the last, and the day end
    // a verified game stamped in the second of the last close-out's. Days and games at a site lie
    // minutes apart; here the next step waits for the next second.
    void waitForTheNextSecond() const
    {
        while (std::time(nullptr) <= m_lastStamp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string endTheDay()
    {
        e2e::DayEndCaller administrator;
        administrator.managerLogId = site->adminId;
        administrator.managerPassword = site->adminPassword;
        const std::string result = e2e::endTheDay(site->hostName, site->folder(), administrator);
        m_lastStamp = std::time(nullptr);
        return result;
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

    // The site step's announcement of the archived day to the archive server's log database: how
    // many archived tickets it counted at the location, one value per announced day.
    static std::vector<long long> announcedArchivedTickets()
    {
        core::ADOUtility ado;
        ado.DSN("FILEDSN=ARCHIVE.DSN");
        platform::Recordset rows = ado.OpenClientRecordSet(
            "SELECT loc_keno_parent_archive FROM keno_archive_logging WHERE gamelocation = ?", {std::string(kLocation)});
        std::vector<long long> counts;
        for (; !rows.eof(); rows.MoveNext())
            counts.push_back(rows.field(std::size_t(0)).integer());
        return counts;
    }

    static long long sequenceOf(const std::string &serial)
    {
        return std::stoll(serial.substr(serial.find(' ') + 1));
    }

    // The tickets of the two days, by sequence number.
    struct TwoDays {
        long long winner = 0; // paid on the first day
        long long loser = 0;  // won nothing
        long long voided = 0; // voided before its game
        long long open = 0;   // the second day's, not yet settled
    };
    // Two days: a winner, a loser and a voided ticket on the first, a ticket still to settle on the
    // second. Each day ends through the day-end server and the archive step; the second day end
    // moves the first day's settled tickets to the archive. With balanced set, the balances are
    // checked after every step.
    TwoDays runTwoDays(bool balanced)
    {
        const auto expectBalanced = [&](const char *when) {
            if (balanced) {
                EXPECT_EQ(joined(e2e::checkBalances()), "") << when;
            }
        };
        TwoDays day;
        EXPECT_GT(openGame(), 0);
        const std::string winner = sell({1, 2, 3});
        day.winner = sequenceOf(winner);
        day.loser = sequenceOf(sell({41, 42, 43}));
        const std::string voided = sell({61, 62, 63});
        day.voided = sequenceOf(voided);
        writer->VoidTicket(voided);
        EXPECT_TRUE(ui.texts().empty()) << joined(ui.texts());
        closeDrawAndVerify();
        writer->PaidTicket(winner, false);
        EXPECT_TRUE(ui.texts().empty()) << joined(ui.texts());
        expectBalanced("before the first day end");

        EXPECT_EQ(endTheDay(), "");
        expectBalanced("after the first day end");

        logOnAtTheStation(); // the next morning
        enableWagering();
        day.open = sequenceOf(sell({70, 71}));
        closeDrawAndVerify();
        EXPECT_EQ(endTheDay(), "");
        expectBalanced("after the second day end");
        return day;
    }

    std::unique_ptr<e2e::SiteUnderTest> site;
    platform::ScriptedUi ui;
    std::atomic<std::int64_t> m_tick{1'000'000};
    engine::clsMain engine;
    std::unique_ptr<writer::frmWriter> writer;
    std::time_t m_lastStamp = 0;
};

TEST_F(DayEndTest, TwoDaysEndedThroughTheServersBalance)
{
    const TwoDays day = runTwoDays(true);
    const auto status = [](long long seq) {
        return scalar("SELECT status FROM keno_parent_archive WHERE SeqNumber = ?", {seq}).text();
    };
    EXPECT_EQ(status(day.winner), "P");
    EXPECT_EQ(status(day.voided), "V");
    EXPECT_EQ(status(day.loser), "F");
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_parent_archive").integer(), 3);
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_parent WHERE SeqNumber = ?", {day.open}).integer(), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_archived_trans WHERE Trans_Type = 'PT' AND SeqNumber = ?",
                     {day.winner}).integer(), 1);
    // Only the last verified game stays in the log, for the next day to start from.
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type <> 'VG'").integer(), 0);
    // Both days were closed out on one calendar day: one announced day, counted after the second.
    EXPECT_EQ(announcedArchivedTickets(), std::vector<long long>{3});
}

// Each rule, broken on purpose after two balanced days, is named in a line of its own; put right
// again, the balances hold again.
TEST_F(DayEndTest, ADatabaseMadeWrongIsCaughtRuleByRule)
{
    const TwoDays day = runTwoDays(false);
    ASSERT_EQ(joined(e2e::checkBalances()), "");
    const long long logId = std::stoll(core::g_strLogId);
    const std::string date = scalar("SELECT max(trans_date_of_record) FROM keno_archived_trans").text();
    const std::string winner = std::to_string(day.winner);
    const std::string loser = std::to_string(day.loser);
    const std::string voided = std::to_string(day.voided);
    const std::string open = std::to_string(day.open);
    const std::string terminal = core::g_strTerminalNum;
    // A row the site never wrote, marked so it can be taken out again.
    const auto extraRow = [&](const std::string &code, const std::string &seq, const std::string &amount) {
        return "INSERT INTO keno_archived_trans (TerminalNum, SeqNumber, Trans_Type, GameLocation, amount, logid, "
               "trans_date_of_record, notes) VALUES (" + terminal + ", " + seq + ", '" + code + "', 'MAIN', " + amount +
               ", " + std::to_string(logId) + ", '" + date + "', 'made wrong')";
    };
    const std::string takeOut = "DELETE FROM keno_archived_trans WHERE notes = 'made wrong'";
    const struct Case {
        const char *rule;
        std::string wrong;
        std::string right;
        std::string caught; // the start of the line that names it
    } cases[] = {
        {"a sale row of another amount",
         "UPDATE keno_archived_trans SET amount = amount + 1 WHERE Trans_Type = 'CT' AND SeqNumber = " + loser,
         "UPDATE keno_archived_trans SET amount = amount - 1 WHERE Trans_Type = 'CT' AND SeqNumber = " + loser,
         "ticket " + terminal + "-" + loser + " was sold for "},
        {"handle = sales - voids",
         "UPDATE keno_child SET Price = Price + 1 WHERE SeqNumber = " + open,
         "UPDATE keno_child SET Price = Price - 1 WHERE SeqNumber = " + open, "handle "},
        {"a void row of a ticket not voided",
         "UPDATE keno_parent_archive SET status = 'F' WHERE SeqNumber = " + voided,
         "UPDATE keno_parent_archive SET status = 'V' WHERE SeqNumber = " + voided,
         "ticket " + terminal + "-" + voided + " has a void row but its status is 'F'"},
        {"payouts = wins of the settled tickets",
         "UPDATE keno_child_archive SET ValueOfTicket = ValueOfTicket + 5 WHERE SeqNumber = " + winner,
         "UPDATE keno_child_archive SET ValueOfTicket = ValueOfTicket - 5 WHERE SeqNumber = " + winner, "payouts "},
        {"an archived drawer report short of a row",
         "UPDATE keno_archived_trans SET logid = NULL WHERE Trans_Type = 'CT' AND SeqNumber = " + loser,
         "UPDATE keno_archived_trans SET logid = " + std::to_string(logId) + " WHERE Trans_Type = 'CT' AND SeqNumber = " +
             loser,
         "the archived drawer reports of " + date + " hold cash "},
        {"a live drawer report that cannot add its rows",
         "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, logid) VALUES (" + terminal +
             ", 'CO', 'MAIN', " + std::to_string(logId) + ")",
         "DELETE FROM keno_trans_log WHERE Trans_Type = 'CO'",
         "the drawer report of writer " + std::to_string(logId) + " today fails: 94 "},
        {"a money row without its line in the transaction file", extraRow("FI", "NULL", "20"), takeOut,
         "the transaction files hold 0 FI line(s) of 20.00, the database 1 row(s)"},
        {"a ticket paid twice", extraRow("PT", winner, "-1"), takeOut,
         "ticket " + terminal + "-" + winner + " was paid 2 times"},
        {"a voided ticket paid", extraRow("PT", voided, "-1"), takeOut,
         "ticket " + terminal + "-" + voided + " was both paid and voided"},
        {"a ticket voided twice", extraRow("VT", voided, "-1"), takeOut,
         "ticket " + terminal + "-" + voided + " was voided 2 times"},
        {"a ticket both live and archived",
         "INSERT INTO keno_parent_archive SELECT * FROM keno_parent WHERE SeqNumber = " + open,
         "DELETE FROM keno_parent_archive WHERE SeqNumber = " + open,
         "ticket " + terminal + "-" + open + " stands in keno_parent and keno_parent_archive"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        exec(c.wrong);
        const std::vector<std::string> lines = e2e::checkBalances();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string &line) { return line.rfind(c.caught, 0) == 0; }))
            << "no line starting \"" << c.caught << "\" in:\n" << joined(lines);
        exec(c.right);
        EXPECT_EQ(joined(e2e::checkBalances()), "");
    }
}

// A day end that cannot finish says where it stopped: before anything is done when the day has
// no closed game, and after the close-out when the archive step fails.
TEST_F(DayEndTest, ADayEndThatCannotFinishSaysWhere)
{
    EXPECT_EQ(endTheDay(), "no closed game in the day at MAIN: the day end needs one");
    EXPECT_EQ(scalar("SELECT ShutdownGame FROM keno_game_config").text(), "N");

    EXPECT_GT(openGame(), 0);
    sell({5, 6, 7});
    closeDrawAndVerify();
    std::filesystem::remove(site->folder() / "dsn" / "ARCHIVE.DSN"); // the archive server is out of reach
    const std::string result = endTheDay();
    EXPECT_EQ(result.rfind("Vaultkeeper loc ended with 1: local_archive: ", 0), 0u) << result;
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type <> 'VG'").integer(), 0);
    EXPECT_EQ(joined(e2e::checkBalances()), "");
}

} // namespace
