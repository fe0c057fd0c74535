// End of Day through the real component host with the real day-end server: a call that outlasts the
// station's ordinary call timeout completes, and the host killed under the cleaning of the log
// leaves the console up, with one error and nothing reported done, ready to run the day end again.
#include "ConsoleFixture.h"

#include <testsupport/SiteTls.h>
#include <DayEndOperations.h>

#include <component/CreateObject.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>
#include <core/data/Connection.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/ServerLogOn.h>
#include <core/rules/SiteClock.h>
#include <core/screens/WriterGlobals.h>
#include <engine/EngineSettings.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>
#include <testsupport/Kenohost.h>
#include <testsupport/SiteSeed.h>
#include <vb/Conversions.h>

#include <QAction>

#include <chrono>
#include <thread>

namespace {

using gamemanager::frmGameManager;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr const char *kSiteKey = "day-end-host-key";

// kenohost serving the test's site; the site folders and BallBoard.ini are the fixture's.
class HostProcess : public testsupport::Kenohost {
public:
    HostProcess() { EXPECT_TRUE(serving); }
};

// The console's station shows its own certificate, and its manager's console log-on is checked by
// the host, as at a site with a server: the day end's calls pass only under that manager.
void showTheStationsCertificate(const std::filesystem::path &home)
{
    testsupport::placeStationTls(home, home, 3);
    platform::ComponentSettings settings = platform::componentSettings();
    testsupport::useStationTls(settings, 3);
    platform::setComponentSettings(settings);
}

void openTheConsoleThroughTheHost(const std::filesystem::path &home, const std::string &server, long manager,
                                  const std::string &password)
{
    showTheStationsCertificate(home);
    ASSERT_EQ(core::logOnAtServer(server, std::to_string(manager), password, "MAIN", 5, "3").level, 300);
}

// Holds the write lock on a table for as long as it lives (from another connection, as another
// station's long write would), so a day-end step that writes there waits.
class TableLock {
public:
    TableLock(testsupport::TestDatabase &db, const std::string &table)
    {
        m_connection.Open();
        m_connection.database().setAutocommit(false);
        if (db.isPostgreSQL())
            m_connection.database().execute("LOCK TABLE " + table + " IN EXCLUSIVE MODE");
        else
            m_connection.database().execute("UPDATE " + table + " SET GameLocation = GameLocation");
    }
    ~TableLock()
    {
        m_connection.database().endTransaction(false);
        // Back to the pool as it came: a connection left out of autocommit would hold a snapshot
        // from before the day end, and the station's log-out on it would be refused.
        m_connection.database().setAutocommit(true);
        m_connection.Close();
    }

private:
    core::Connection m_connection;
};

class HostReportSteps : public gamemanager::DayEndReports {
public:
    Lines steps;
    std::function<void()> afterEndOfDayReports;
    void PrintShiftReports(const Context &) override { steps.push_back("shift"); }
    void PrintEndOfDayReports(const Context &) override
    {
        steps.push_back("end of day");
        if (afterEndOfDayReports)
            afterEndOfDayReports();
    }
    void PrintMonthlySummary(const Context &) override { steps.push_back("monthly"); }
    void PrintUnclaimedWins(const Context &) override { steps.push_back("unclaimed"); }
};

class DayEndHost : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        const auto home = db.homeFolder();
        for (const char *folder : {"translog", "debug", "bat", "archive"})
            std::filesystem::create_directories(home / folder);
        for (const char *script : {"bat/ConvertToPDF.bat", "archive/archive.bat"}) {
            std::ofstream(home / script) << "#!/bin/sh\nexit 0\n";
            std::filesystem::permissions(home / script, std::filesystem::perms::owner_all);
        }
        // The day's rows are dated long before the host's clock: a day this long is the site's own.
        writeIni("[General]\nStationAddress=" + std::string(kAddress) + "\nLongestBusinessDayHours=876000\n"
                 "[Components]\nAddress=127.0.0.1\nPort=0\n"
                 "SiteKey=" + kSiteKey + "\n");
        // The console's own station row: the day-end server takes its calls only from a station of the
        // location.
        db.exec("INSERT INTO keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) "
                "VALUES (3, 'MAIN', 'A', 'M')");
        db.exec("UPDATE keno_game_config SET LatePayLimit = 30, OffSiteArchive = 'N', TransLogNum = 41, "
                "DaysBeforeArchive = 7, GamesNotArchived = 100, Inkrolling = 'N'");
        for (const auto &[type, time, game] : {std::tuple{"VG", "09:00:00", 880}, {"CG", "23:59:58", 881},
                                               {"VG", "23:59:59", 881}})
            db.exec("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, t_stamp_time, "
                    "shift, logid, absGameNumber) VALUES (2, '2026-03-13', ?, 'MAIN', ?, 2, 5, ?)",
                    {std::string(type), std::string(time), game});
        frmGameManager::setDayEndReports(&reports);
        core::g_strEnvironment = "D"; // no log-out in between: the cleaning is the step the host dies in
        core::g_dtOldestCloseDate = "2026-03-13";
        // The station's ordinary call timeout, far below what a day-end step may take.
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        testsupport::useSiteTls(settings);
        settings.callTimeout = 500ms;
        // A step whose host was killed is asked about as a money call is: the host is not there to
        // answer, and the console gives up after this wait.
        settings.answerWait = 2s;
        platform::setComponentSettings(settings);
        platform::keepUnsettledCallsIn(""); // none of another case's calls
        core::beginConsoleSession(std::to_string(manager), 100);
    }
    void TearDown() override
    {
        // A step cut by a killed host stays unsettled for the next call to its host: not this
        // program's next case's.
        platform::keepUnsettledCallsIn("");
        platform::setComponentSettings({});
        frmGameManager::setDayEndReports(nullptr);
        ConsoleFixture::TearDown();
    }

    // The boxes other than the two questions.
    Lines messages() const
    {
        Lines text;
        for (const auto &box : script.boxes())
            if (box.title != "Log Printing?" && box.title != "Clean Transaction Log?")
                text.push_back(box.text);
        return text;
    }
    long logRows() { return static_cast<long>(db.scalar("SELECT count(*) FROM keno_trans_log").integer()); }

    HostReportSteps reports;
};


TEST_F(DayEndHost, ADayEndCallOutlastsTheOrdinaryTimeout)
{
    HostProcess host;
    openTheConsoleThroughTheHost(db.homeFolder(), host.server(), manager, kManagerPassword);
    core::g_strMTSServer = host.server();
    std::optional<TableLock> lock(std::in_place, db, "keno_game_config");
    std::thread release([&lock] {
        std::this_thread::sleep_for(1500ms);
        lock.reset();
    });
    script.answer(platform::vbNo);  // no log printing
    script.answer(platform::vbNo);  // the log is not cleaned: the program ends after the reports
    const auto started = std::chrono::steady_clock::now();
    console().mnuReportsEndOfDay->trigger();
    release.join();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1400ms);
    EXPECT_EQ(messages(), Lines{});
    EXPECT_EQ(reports.steps, Lines{"end of day"});
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(db.scalar("SELECT ShutdownGame FROM keno_game_config").text(), "Y");
}

TEST_F(DayEndHost, TheHostKilledWhileTheLogIsCleanedLeavesTheConsoleReadyToRunAgain)
{
    std::optional<HostProcess> host(std::in_place);
    openTheConsoleThroughTheHost(db.homeFolder(), host->server(), manager, kManagerPassword);
    core::g_strMTSServer = host->server();
    std::optional<TableLock> lock;
    std::thread killer;
    // Once the reports are out the cleaning comes next: the log is held, and the host killed while
    // its CleanTrans waits for it.
    reports.afterEndOfDayReports = [&] {
        lock.emplace(db, "keno_trans_log");
        killer = std::thread([&] {
            std::this_thread::sleep_for(800ms);
            host->kill();
            lock.reset();
        });
    };
    const long rowsBefore = logRows();
    script.answer(platform::vbNo);  // no log printer at this site
    script.answer(platform::vbYes); // clean the log
    frmGameManager &form = console();
    form.mnuReportsEndOfDay->trigger();
    ASSERT_TRUE(killer.joinable()) << testing::PrintToString(script.texts());
    killer.join();
    reports.afterEndOfDayReports = nullptr;

    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind(" 462 ", 0), 0u) << messages()[0];
    EXPECT_EQ(reports.steps, Lines{"end of day"});
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(frmGameManager::loaded(), &form);
    EXPECT_EQ(core::g_dtOldestCloseDate, "2026-03-13");
    // The killed cleaning is undone: the log holds its day and the end-of-day's own row.
    EXPECT_GE(logRows(), rowsBefore);
    EXPECT_GT(db.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'CG'").integer(), 0);

    // From the same console, against the host started again on its port, as the site's service is:
    // the console's next step first asks it what became of the cut cleaning.
    const std::string served = host->server();
    core::WriteIniValue(core::iniFile().string(), "Components", "Port", served.substr(served.rfind(':') + 1));
    host.emplace();
    core::g_strMTSServer = host->server();
    script.clear();
    reports.steps.clear();
    script.answer(platform::vbNo);
    script.answer(platform::vbYes);
    form.mnuReportsEndOfDay->trigger();
    EXPECT_EQ(messages(), Lines{kCleanedAlone});
    EXPECT_EQ(reports.steps, (Lines{"end of day", "monthly", "unclaimed"}));
    EXPECT_EQ(ends, 1);
    // Nothing of the killed run was archived twice, and the day ended once: the run again found its
    // end done and went on to the cleaning.
    EXPECT_LE(db.scalar("SELECT count(*) FROM keno_archived_trans WHERE Trans_Type = 'CG'").integer(), 1);
    EXPECT_EQ(db.scalar("SELECT TransLogNum FROM keno_game_config").integer(), 42);
}

// The console's other steps through the same host, from a writer station.
class ConsoleHost : public DayEndHost {
protected:
    // The location's draws as game|terminal|status|start, oldest first, then the other location's count.
    std::string draws()
    {
        std::string text;
        platform::Recordset rows = db.query("SELECT GameNumber, TerminalNum, GameStatus, t_stamp_start FROM "
                                            "keno_ball_draw WHERE GameLocation = 'MAIN' ORDER BY GameNumber");
        for (; !rows.eof(); rows.MoveNext())
            text += std::to_string(rows.field("GameNumber").integer()) + "|" +
                    std::to_string(rows.field("TerminalNum").integer()) + "|" + rows.field("GameStatus").text() + "|" +
                    (rows.field("t_stamp_start").isNull() ? std::string("-") : rows.field("t_stamp_start").text()) +
                    "\n";
        return text + "OTHER " + std::to_string(db.scalar("SELECT count(*) FROM keno_ball_draw WHERE GameLocation = "
                                                          "'OTHER'").integer());
    }
};

TEST_F(ConsoleHost, InitializeBallDrawIsTheHostsUnderTheManagerItCheckedAtTheStation)
{
    db.exec("UPDATE keno_terminal_config SET TerminalType = 'W' WHERE TerminalNum = 3");
    db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, t_stamp_start, "
            "GameStatus) VALUES (7, 7, 2, 'MAIN', '2026-03-14 08:00:00', 'V'), (8, 8, 2, 'MAIN', "
            "'2026-03-14 08:05:00', 'O'), (9, 9, 2, 'OTHER', '2026-03-14 08:05:00', 'O')");
    const std::string before = draws();
    HostProcess host;
    core::g_strMTSServer = host.server();
    showTheStationsCertificate(db.homeFolder());
    platform::ComponentSettings settings = platform::componentSettings();
    settings.callTimeout = 20s;
    platform::setComponentSettings(settings);
    frmGameManager &form = console();

    // The station's own certificate, but no manager's password checked by the host there.
    form.cmdInitialBallDraw->click();
    EXPECT_EQ(messages(), Lines{" 70 Permission denied: no game manager's password was checked by the server at "
                                "station 3: the manager logs on at the station's console for it."});
    EXPECT_EQ(draws(), before);
    EXPECT_EQ(frmGameManager::loaded(), &form);

    script.clear();
    ASSERT_EQ(core::logOnAtServer(host.server(), std::to_string(manager), kManagerPassword, "MAIN", 5, "3").level,
              300);
    form.cmdInitialBallDraw->click();
    EXPECT_EQ(messages(), Lines{});
    const std::string today = core::siteDateTimeText(host.server()).substr(0, 10);
    EXPECT_EQ(draws(), "1|1|C|" + today + "\nOTHER 1");
    EXPECT_EQ(frmGameManager::loaded(), &form);
}

// The relay program a station's board messages go through, as this process's own: what it was given.
struct BoardRelay {
    static std::vector<std::string> &sent()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    void SendData(std::string text) { sent().push_back(std::move(text)); }
};

// The master station's draw through the same host: the engine at the station has the host write every
// row of it (the game it opens, the state, each ball, a positioned ball's log row, the clear) under
// the master station's own certificate, with nobody logged on. Another station's certificate, or the
// master naming another location, is refused with nothing written.
TEST_F(ConsoleHost, TheMastersDrawIsWrittenByTheHostOnlyForAMasterOfTheLocationAndTheGameItsDrawIsAt)
{
    const auto home = db.homeFolder();
    db.exec("UPDATE keno_game_config SET GameRange = 999, BallsDrawnPerGame = 20, NumberOfBalls = 80, "
            "MinGameTimeOpen = 5, AutoStart = 0, AutoClose = 0, AutoBoardClear = 0, BallDrawDelaySecs = 0");
    db.exec("INSERT INTO keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) "
            "VALUES (12, 'MAIN', 'A', 'W')");
    testsupport::addDrawState(db, "MAIN");
    testsupport::addClosedGame(db, "MAIN", 1001, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", 20);
    testsupport::placeStationTls(home, home, 12);
    HostProcess host;
    showTheStationsCertificate(home);
    const std::string server = host.server();
    core::g_strMTSServer = server;
    engine::stationSettings().server = [server] { return server; };
    // The station's relay to its boards: what the engine sends them, once each step has answered.
    platform::registerClass<BoardRelay>("SpokewireHost.Spokewire", platform::TransactionAttribute::RequiresNew)
        .member("SendData", &BoardRelay::SendData);
    BoardRelay::sent().clear();
    engine::g_oSocket = std::make_shared<engine::clsSocket>();
    const std::shared_ptr<void> restore(nullptr, [](void *) {
        engine::g_oSocket.reset();
        engine::stationSettings() = engine::StationSettings{};
        platform::unregisterClass("SpokewireHost.Spokewire");
    });
    const auto atStation = [&](long station) {
        platform::ComponentSettings settings = platform::componentSettings();
        testsupport::useStationTls(settings, station);
        settings.callTimeout = 20s;
        platform::setComponentSettings(settings);
    };
    atStation(3);
    engine::clsMain engine;

    // The console's start: the next game opened, the state naming it with an empty draw.
    ASSERT_EQ(engine.pubInsertBallDrawString(3, "MAIN"), 1002);
    ASSERT_NO_THROW(engine.SetParam(0, 0, 0, "", 0, 5, 0, platform::Variant(0), 1002, 1, "MAIN", "3", "", 20, 999));
    // Nineteen balls, then one the blower could not read typed in at its place, its log line printed
    // by the host's own printer (named by no server: the host's process).
    for (int ball = 31; ball <= 49; ++ball)
        ASSERT_FALSE(engine.DrawBall(static_cast<std::int16_t>(ball - 1), "MAIN", "", "3", 0, "N", server, 0));
    EXPECT_FALSE(engine.DrawBall(59, "MAIN", "", "3", 3, "N", "", 0));
    const auto gameDraw = [&](long game) {
        return vb::CStr(db.scalar("SELECT BallDrawString FROM keno_ball_draw WHERE absGameNumber = ?", {game}));
    };
    const auto state = [&](const char *column) {
        return vb::CStr(db.scalar(std::string("SELECT ") + column + " FROM KENO_BDRAWPARAM2 WHERE gamelocation = 'MAIN'"));
    };
    EXPECT_EQ(gameDraw(1002), "31,32,60,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49");
    EXPECT_EQ(state("intBallCount"), "20");
    ASSERT_EQ(BoardRelay::sent().size(), 21u);
    EXPECT_EQ(BoardRelay::sent().front(), "BD;31;1;31,!");
    EXPECT_EQ(BoardRelay::sent()[19], "NR;60;3;31,32,60,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49!");
    EXPECT_EQ(BoardRelay::sent().back(), "EG;~;~;~!");
    EXPECT_EQ(vb::CStr(db.scalar("SELECT notes FROM keno_trans_log WHERE Trans_Type = 'NR' AND absGameNumber = 1002 "
                                 "AND TerminalNum = 3")),
              "Ball Position =  3 Ball Number =  60");
    // The draw cleared for the next game.
    engine.Clear("MAIN", false);
    EXPECT_EQ(state("intBallCount"), "0");

    const auto rows = [&] {
        return gameDraw(1002) + "|" + state("intGameNumber") + "|" + state("intBallCount") + "|" +
               state("strBallDrawString") + "|" +
               vb::CStr(db.scalar("SELECT count(*) FROM keno_ball_draw")) + "|" +
               vb::CStr(db.scalar("SELECT count(*) FROM keno_trans_log"));
    };
    const std::string before = rows();
    const auto numberOf = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const platform::ComError &error) {
            return error.number();
        }
        return 0L;
    };
    atStation(12);
    EXPECT_EQ(numberOf([&] { engine.DrawBall(60, "MAIN", "", "", 0, "N", server, 0); }), 70);
    EXPECT_EQ(numberOf([&] {
                  engine.SetParam(0, 0, 0, "", 0, 5, 0, platform::Variant(0), 1001, 1, "MAIN", "12", "", 20, 999);
              }),
              70);
    EXPECT_EQ(numberOf([&] { engine.pubInsertBallDrawString(12, "MAIN"); }), 70);
    EXPECT_EQ(numberOf([&] { engine.Clear("MAIN", false); }), 70);
    atStation(3);
    EXPECT_EQ(numberOf([&] {
                  engine.SetParam(0, 0, 0, "", 0, 5, 0, platform::Variant(0), 1001, 1, "OTHER", "3", "", 20, 999);
              }),
              70);
    EXPECT_EQ(rows(), before);

    // The master names only the game its draw is at, none verified: a past game, or the last closed
    // game once it is verified, is refused; the next game to open is taken.
    db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) "
            "VALUES ('MAIN', 'VG', 1001, 1)");
    const std::string verified = rows();
    for (const long game : {1001L, 998L, 1004L}) {
        SCOPED_TRACE(game);
        EXPECT_EQ(numberOf([&] {
                      engine.SetParam(-1, 0, 0, "", 0, 5, 0, platform::Variant(0), static_cast<std::int32_t>(game), 1,
                                      "MAIN", "3", "", 20, 999);
                  }),
                  70);
    }
    EXPECT_EQ(rows(), verified);
    EXPECT_NO_THROW(engine.SetParam(0, 0, 0, "", 0, 5, 0, platform::Variant(0), 1003, 1, "MAIN", "3", "", 20, 999));
    EXPECT_EQ(state("intGameNumber"), "1003");
}

} // namespace
