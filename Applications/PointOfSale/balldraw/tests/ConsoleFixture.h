#pragma once

// The ball-draw console of master station 5 at location "A1" (GameRange 999) over the ball-draw
// server's test site: the server, the relay and the board in this process, boxes and log-ons by
// script, devices that record the calls, the clock standing at noon and waits that return at once.

#include <core/rules/DayEndNotice.h>
#include <Drumlink/tests/DrumlinkFixture.h>
#include <component/ObjectContext.h>

#include <balldraw/ConsoleState.h>
#include <balldraw/ConsoleTexts.h>
#include <balldraw/StationCommands.h>
#include <balldraw/WriterLink.h>
#include <balldraw/frmBallDraw.h>

#include <engine/EngineSettings.h>
#include <engine/clsRand.h>

#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/frmMainMenu.h>

#include <ui/MsgBox.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace consoletest {

// Devices that record what the console asked of them.
struct RecordingDevices : balldraw::ConsoleDevices {
    std::vector<std::string> calls;
    void SendClosedGameNumberToBoard() override { calls.push_back("closed"); }
    void SendNextGameNumberToBoard() override { calls.push_back("next"); }
    void SendOpenGameNumberToBoard() override { calls.push_back("open"); }
    void SendLastGameToBoard() override { calls.push_back("last"); }
    void ResendLastGameToBoard() override { calls.push_back("resend"); }
    void StartBlowerDraw() override { calls.push_back("start blower"); }
    void OpenBlowerPort() override { calls.push_back("open blower"); }
    void ReopenBlowerPort() override { calls.push_back("reopen blower"); }
    void DumpWheel() override { calls.push_back("dump"); }
    void MSComm1_OnComm() override {}
    void mnuStartBallBlower_Click() override {}
    void BlowerPanelOff() override { calls.push_back("blower off"); }
    void BlowerPanelClose() override { calls.push_back("panel close"); }
    void AkvBallDraw(int, int) override {}
};

// The pay calculation's stand-in, writing the VG row the real one writes for the game it verified.
struct VerifyingCalculation : testsupport::FakeCalculation {
    static void verified(const std::string &location)
    {
        core::ADOUtility ado(core::Deliverable::Winreckon);
        for (const char *code : {"VG", "GP"})
            ado.ExecuteSQL("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber, amount) "
                           "SELECT GameLocation, ?, absGameNumber, GameNumber, 0 FROM keno_ball_draw WHERE "
                           "GameLocation = ? AND absGameNumber = (SELECT MAX(absGameNumber) FROM keno_ball_draw "
                           "WHERE GameLocation = ? AND GameStatus = 'C')",
                           {std::string(code), location, location});
    }
    // When set, the commit of a calculation is followed by the error of results that missed the day's file.
    static bool &resultsNotPrinted()
    {
        static bool set = false;
        return set;
    }
    std::string CalculateTickets(std::string location, std::string terminal, std::string logId, std::string server,
                                 std::int16_t range, std::string inkrolling)
    {
        const std::string answer = FakeCalculation::CalculateTickets(location, terminal, logId, server, range, inkrolling);
        verified(location);
        if (resultsNotPrinted())
            platform::afterCommit([] {
                throw platform::ComError(-28, "clsWinreckon.CalculateTickets",
                                         "The game is verified, but its results were not printed.");
            });
        return answer;
    }
    std::string ReCalculateTickets(std::string location, std::string terminal, std::string logId, std::int32_t game,
                                   std::string server, std::int16_t range, std::string inkrolling)
    {
        const std::string answer =
            FakeCalculation::ReCalculateTickets(location, terminal, logId, game, server, range, inkrolling);
        verified(location);
        return answer;
    }
};

class ConsoleTest : public drumlinktest::DrumlinkTest {
protected:
    void SetUp() override
    {
        DrumlinkTest::SetUp();
        VerifyingCalculation::resultsNotPrinted() = false;
        platform::registerClass<VerifyingCalculation>("Winreckon.clsWinreckon", platform::TransactionAttribute::Required)
            .member("CalculateTickets", &VerifyingCalculation::CalculateTickets)
            .member("ReCalculateTickets", &VerifyingCalculation::ReCalculateTickets);
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        balldraw::consoleState() = balldraw::ConsoleState{};
        engine::stationSettings() = engine::StationSettings{};
        core::clearFormsForTests();
        balldraw::registerBallDrawForms();
        balldraw::setConsoleDevicesFactory([](balldraw::ConsoleHost &) { return std::make_unique<RecordingDevices>(); });
        core::setEndProgramHandlerForTests([this] { ++m_ended; });
        core::setLogOnForm(&m_logon);
        m_script.onModal([this](QDialog &) {
            ++m_logOns;
            m_purposes.push_back(core::g_intLogonPurpose);
            core::g_fAuthorized = m_grant;
            core::g_strAuthLogId = "9";
            core::g_intAuthSecurityLevel = 400;
            return m_grant ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        balldraw::WriterLink link;
        link.showWriter = [this] { ++m_writerShown; };
        link.exit = [this] { ++m_writerExit; };
        balldraw::setWriterLink(link);
        std::tm noon{};
        noon.tm_year = 126;
        noon.tm_mon = 11;
        noon.tm_mday = 12;
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        m_now = platform::Clock::from_time_t(std::mktime(&noon));
        platform::setNowSourceForTests([this] { return m_now; });

        setStationGlobals();
        core::g_strRng = "2";
        core::g_strInkrolling = "N";
        core::g_fBallDrawShown = false;
        core::g_intGameRange = 999;
        core::g_intMinGameTimeOpen = 5;
        core::g_intBallsDrawnPerGame = 20;
        core::g_strWhereDrawTicketPrinted = "5";
        core::g_strVexaBoard = "N";
        core::g_strTopTenWinnersDisplay = "N";
        core::g_dblMinWinGMApproval = 1200;
        core::g_dblMinWinGMVideo = 5000;
        core::g_dblMinWinOfficialNotify = 25000;
        m_db.exec("INSERT INTO keno_vcr (GameLocation, VCRShouldBeOn, VCRIsOn) VALUES ('A1', 'N', 'Y')");
        m_db.exec("UPDATE keno_writer SET TerminalNum = 5 WHERE LogId = 7");
    }

    void TearDown() override
    {
        balldraw::unloadBallDrawConsole();
        balldraw::setConsoleDevicesFactory({});
        balldraw::setWriterLink({});
        balldraw::setMemoryLoadSourceForTests({});
        engine::setRandomSourceForTests({});
        core::setLogOnForm(nullptr);
        core::setEndProgramHandlerForTests({});
        core::clearFormsForTests();
        core::setDayEndedNotice({});
        platform::unregisterClass("RemoteShell.Execute");
        engine::setEngineUi({});
        core::resetGlobals();
        core::resetWriterGlobals();
        core::resetKeypadGlobals();
        DrumlinkTest::TearDown();
    }

    // The station's identity as its start-up leaves it (also after a test's program end).
    static void setStationGlobals()
    {
        core::g_strGameLocation = "A1";
        core::g_strTerminalNum = "5";
        core::g_strLogId = "7";
        core::g_strTerminalType = "M";
        core::g_intNumOfMonitors = 1;
    }

    // The seconds the console's clock shows ("04:39": 279).
    static int countShown(const balldraw::frmBallDraw &console)
    {
        const std::string shown = console.lblTime->text().toStdString();
        const auto colon = shown.find(':');
        return std::stoi(shown.substr(0, colon)) * 60 + std::stoi(shown.substr(colon + 1));
    }

    // Time passes as it does when nobody steps the clock: the wall clock and the steady tick together.
    void pass(std::chrono::milliseconds time)
    {
        m_now += time;
        m_tick += time.count();
    }

    // The clock reached 00:00: the close's steps come a second apart, each on the console's close
    // timer, as the program's event loop runs them.
    void runTheClose(balldraw::frmBallDraw &console)
    {
        for (int step = 0; step < 10 && console.tmrCloseGame->isActive(); ++step) {
            pass(std::chrono::seconds(1));
            console.tmrCloseGame_Timer();
        }
    }

    // The clock's board clear runs its steps a second apart, each on the console's clear timer.
    void runTheClear(balldraw::frmBallDraw &console)
    {
        for (int step = 0; step < 10 && console.tmrClear->isActive(); ++step) {
            pass(std::chrono::seconds(1));
            console.tmrClear_Timer();
        }
    }

    // Game `previous` drawn and verified, `open` open for sale, the engine state naming the open game.
    void verifiedAndOpen(long previous, long open, const std::string &draw = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20")
    {
        closedGame(previous, draw, 20);
        m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'VG', ?, ?)",
                  {previous, previous % 1000});
        m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'CG', ?, ?)",
                  {previous, previous % 1000});
        openGame(open);
        m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intBallCount = 0, strBallDrawString = ''");
    }

    // Shows the console as the writer's Ball Draw button does.
    balldraw::frmBallDraw &load()
    {
        core::ShowForm("frmBallDraw");
        balldraw::frmBallDraw *console = balldraw::ballDrawConsole();
        if (!console)
            throw std::runtime_error("the console was not loaded");
        return *console;
    }

    RecordingDevices &devices(balldraw::frmBallDraw &console)
    {
        return static_cast<RecordingDevices &>(console.devices());
    }

    // Presses the ball buttons of these balls (1..80).
    void click(balldraw::frmBallDraw &console, const std::vector<int> &balls)
    {
        for (int ball : balls)
            console.cmdBall_Click(ball - 1);
    }

    std::vector<std::string> labels(balldraw::frmBallDraw &console)
    {
        std::vector<std::string> shown;
        for (QLabel *label : console.lblBall)
            shown.push_back(label->text().toStdString());
        return shown;
    }
    int drawnButtons(balldraw::frmBallDraw &console)
    {
        int drawn = 0;
        for (int i = 0; i < 80; ++i)
            drawn += console.isDrawn(i) ? 1 : 0;
        return drawn;
    }
    int enabledButtons(balldraw::frmBallDraw &console)
    {
        return static_cast<int>(std::count_if(console.cmdBall.begin(), console.cmdBall.end(),
                                              [](QPushButton *b) { return b->isEnabled(); }));
    }

    // Waits until the board has read this text (the relay writes from its own threads).
    bool boardRead(const std::string &text)
    {
        for (int i = 0; i < 100; ++i) {
            const auto texts = m_board->texts(0, std::chrono::milliseconds(0));
            if (std::find(texts.begin(), texts.end(), text) != texts.end())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    long rows(const std::string &type, long game)
    {
        return count("SELECT count(*) FROM keno_trans_log WHERE trans_type = ? AND absGameNumber = ?", {type, game});
    }

    platform::TimePoint m_now;
    platform::ScriptedUi m_script;
    core::frmMainMenu m_logon;
    bool m_grant = true;
    int m_logOns = 0;
    std::vector<int> m_purposes;
    int m_ended = 0;
    int m_writerShown = 0;
    int m_writerExit = 0;
};

} // namespace consoletest
