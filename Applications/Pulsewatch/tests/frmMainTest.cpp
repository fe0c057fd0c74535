#include "PulsewatchFixture.h"

#include <Pulsewatch/frmMain.h>

#include <core/SYSGetComputerName.h>
#include <testsupport/Patience.h>

#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

using pulsewatch::frmMain;

class frmMainTest : public PulsewatchFixture {
protected:
    // How long a running test program may take to answer a ping on a loaded machine.
    static constexpr int kAnswerMs = 1000;

    // A launcher whose checks and searches take test time, loaded and shown as the program does.
    void load(frmMain &launcher)
    {
        launcher.watched().setSearchTimings(20, 3000);
        launcher.watched().setProbeDeadlineMs(kAnswerMs);
        launcher.Form_Load();
    }
    bool watchingAProgram(frmMain &launcher)
    {
        return eventually([&] { return launcher.watched().watching(); });
    }
    // Whether the program, told to hang, has stopped answering: it stays so until told to run.
    static bool hasHung(long long pid)
    {
        return eventually([&] { return !platform::isResponding(pid, kAnswerMs); });
    }
};

TEST_F(frmMainTest, AMasterStationStartsDrawhallWatchedAndTapedeckBeside)
{
    addStation("M");
    addDesktop("DrawhallExe", watchedProgram("drawhall"));
    addDesktop("TapedeckExe", recordingProgram("tapedeck") + " --master");
    frmMain launcher;
    load(launcher);
    EXPECT_TRUE(script.texts().empty());
    EXPECT_EQ(recordedArgs("tapedeck"), std::vector<std::string>{"--master"});
    ASSERT_TRUE(watchingAProgram(launcher));
    own(launcher.watched().watchedId());
    EXPECT_EQ(launcher.watched().watchedId(), launcher.watched().processId());
    EXPECT_TRUE(launcher.Timer1->isActive());
    EXPECT_EQ(launcher.Timer1->interval(), 20000);
    EXPECT_FALSE(launcher.cmdVPN->isVisibleTo(&launcher));
    EXPECT_TRUE(launcher.CmdWriter->isEnabled());
}

// Pulsewatch started again (a signal ended it; the station's programs run on) starts none of them
// a second time: it watches the drawhall that runs, and leaves the running Tapedeck alone.
TEST_F(frmMainTest, ALauncherStartedAgainStartsNoProgramThatRunsAlready)
{
    addStation("M");
    const std::string drawhall = namedProgram("drawhall", "drawhall-control");
    const std::string tapedeck = namedProgram("Tapedeck", "tapedeck-control");
    addDesktop("DrawhallExe", drawhall);
    addDesktop("TapedeckExe", tapedeck);
    const std::string drawhallFile = folder() + "/drawhall";
    const std::string tapedeckFile = folder() + "/Tapedeck";
    long long first = 0;
    {
        frmMain launcher;
        load(launcher);
        ASSERT_TRUE(watchingAProgram(launcher));
        first = launcher.watched().watchedId();
        own(first);
        ASSERT_TRUE(eventually([&] { return platform::livenessEndpointProcesses().size() == 2; }));
        for (const long long pid : processesRunning(tapedeckFile))
            own(pid);
    }
    EXPECT_EQ(processesRunning(drawhallFile), std::vector<long long>{first});
    ASSERT_EQ(processesRunning(tapedeckFile).size(), 1u);

    frmMain again;
    load(again);
    ASSERT_TRUE(watchingAProgram(again));
    EXPECT_EQ(again.watched().watchedId(), first);
    EXPECT_EQ(again.watched().processId(), first);
    // A copy started all the same would be running by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const long long pid : processesRunning(drawhallFile))
        own(pid);
    for (const long long pid : processesRunning(tapedeckFile))
        own(pid);
    EXPECT_EQ(processesRunning(drawhallFile).size(), 1u);
    EXPECT_EQ(processesRunning(tapedeckFile).size(), 1u);
    EXPECT_TRUE(script.texts().empty());
}

TEST_F(frmMainTest, AHungOrEndedProgramBringsTheLauncherBackAtTheNextCheck)
{
    addStation("W");
    addDesktop("DrawhallExe", watchedProgram("drawhall"));
    frmMain launcher;
    load(launcher);
    ASSERT_TRUE(watchingAProgram(launcher));
    own(launcher.watched().watchedId());

    launcher.Timer1_Timer();
    EXPECT_FALSE(launcher.isVisible()); // it answers: nothing happens

    tellProgram("drawhall", "hang");
    ASSERT_TRUE(hasHung(launcher.watched().watchedId()));
    launcher.Timer1_Timer();
    EXPECT_TRUE(launcher.isVisible());

    tellProgram("drawhall", "run");
    ASSERT_TRUE(eventually([&] { return platform::isResponding(launcher.watched().watchedId(), kAnswerMs); }));
    launcher.Timer1_Timer();
    EXPECT_TRUE(launcher.isVisible()); // recovering does not hide it again

    launcher.hide();
    tellProgram("drawhall", "exit");
    ASSERT_TRUE(eventually([&] { return !platform::livenessEndpointListening(launcher.watched().watchedId()); }));
    launcher.Timer1_Timer();
    EXPECT_TRUE(launcher.isVisible());
    EXPECT_TRUE(launcher.Timer1->isActive());
}

TEST_F(frmMainTest, ADisplayStationStartsTheBoardAndWatchesItsScreen)
{
    addStation("V");
    writeIni("BoardMessagePort=" + std::to_string(testsupport::freeTcpPort()) + "\n");
    addDesktop("DisplayExe", std::string(BALL_BOARD_PROGRAM));
    frmMain launcher;
    // The board reads its settings and the database before it serves its endpoint: time for that.
    launcher.watched().setSearchTimings(20, 30000);
    launcher.watched().setProbeDeadlineMs(2000);
    launcher.Form_Load();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!launcher.watched().watching() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(launcher.watched().watching())
        << "board " << launcher.watched().processId() << " running: "
        << platform::ProcessHandle::open(launcher.watched().processId()).isRunning() << ", endpoint: "
        << platform::livenessEndpointListening(launcher.watched().processId());
    const long long board = launcher.watched().watchedId();
    own(board);
    EXPECT_EQ(board, launcher.watched().processId());

    // The board serves its endpoint before its screen has drawn; on a loaded machine the first
    // drawing may keep it from answering for a while, which the check rightly calls hung.
    ASSERT_TRUE(eventually([&] { return platform::isResponding(board, 2000); }));
    launcher.Timer1_Timer();
    EXPECT_FALSE(launcher.isVisible());
    // A board whose screen stops answering brings the launcher back.
    const platform::ProcessHandle handle = platform::ProcessHandle::open(board);
    ASSERT_TRUE(handle.signal(SIGSTOP));
    launcher.Timer1_Timer();
    EXPECT_TRUE(launcher.isVisible());
    handle.signal(SIGCONT);
}

TEST_F(frmMainTest, TheCheckRunsOnTheTimer)
{
    addStation("W");
    addDesktop("DrawhallExe", watchedProgram("drawhall"));
    frmMain launcher;
    load(launcher);
    ASSERT_TRUE(watchingAProgram(launcher));
    own(launcher.watched().watchedId());
    launcher.Timer1->setInterval(50);
    launcher.Timer1->start();
    tellProgram("drawhall", "hang");
    EXPECT_TRUE(eventually([&] { return launcher.isVisible(); }));
}

TEST_F(frmMainTest, TheSearchWaitsForAProgramThatShowsItsScreenLate)
{
    addStation("W");
    addDesktop("DrawhallExe", watchedProgram("drawhall", 300));
    // Another program (a program is known by its file's name): drawhall running is no board running.
    addDesktop("DisplayExe", namedProgram("BALL_BOARD", "board", -1));
    frmMain launcher;
    load(launcher);
    EXPECT_FALSE(launcher.watched().watching());
    EXPECT_TRUE(launcher.watched().searching());
    ASSERT_TRUE(watchingAProgram(launcher));
    const long long drawhall = launcher.watched().watchedId();
    own(drawhall);

    // A program that never serves its endpoint is not watched: the one before stays watched.
    launcher.watched().setSearchTimings(20, 200);
    launcher.cmdDisplay_Click();
    own(launcher.watched().processId());
    EXPECT_NE(launcher.watched().processId(), drawhall);
    EXPECT_TRUE(eventually([&] { return !launcher.watched().searching(); }));
    EXPECT_EQ(launcher.watched().watchedId(), drawhall);
    EXPECT_FALSE(launcher.isVisible());
}

TEST_F(frmMainTest, StationLookupsThatStartNothing)
{
    const std::string host = core::GetMachineName();
    const struct {
        const char *what;
        std::function<void()> arrange;
        std::vector<std::string> messages;
        bool armed;
    } cases[] = {
        {"no station row", [] {}, {"Terminal Configuration not found for IP 10.9.8.7 Closing Ports"}, true},
        {"another station's row", [&] { addStation("W", "10.9.8.70"); },
         {"Terminal Configuration not found for IP 10.9.8.7 Closing Ports"}, true},
        {"an unknown type", [&] { addStation("X"); }, {}, true},
        {"a lower-case v", [&] { addStation("v"); }, {}, true},
        {"no type", [&] { addStation(""); }, {"Invalid use of Null"}, false},
        {"by host name, in other letters", [&] {
             addDesktop("fUseHostName", "True");
             addStation("X", "10.1.1.1", " " + host);
             addStation("X", "10.1.1.2", QString::fromStdString(host).toUpper().toStdString());
         }, {}, true},
        {"by host name, none", [&] {
             addDesktop("fUseHostName", "-1");
             addStation("W");
         }, {"Terminal Configuration not found for IP 10.9.8.7 Closing Ports"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("DELETE FROM keno_terminal_config");
        db.exec("DELETE FROM Keno_Desktop_Config");
        addDesktop("DrawhallExe", recordingProgram("drawhall"));
        addDesktop("DisplayExe", recordingProgram("board"));
        c.arrange();
        script.clear();
        frmMain launcher;
        load(launcher);
        EXPECT_EQ(script.texts(), c.messages);
        EXPECT_EQ(launcher.Timer1->isActive(), c.armed);
        EXPECT_EQ(launcher.watched().processId(), 0);
        EXPECT_TRUE(launcher.CmdWriter->isEnabled());
    }
}

TEST_F(frmMainTest, ADisplayStationFoundByAddressStartsTheBoard)
{
    addStation(" V ");
    addDesktop("DisplayExe", recordingProgram("board") + " -x");
    addDesktop("DrawhallExe", recordingProgram("drawhall"));
    frmMain launcher;
    load(launcher);
    EXPECT_EQ(recordedArgs("board"), std::vector<std::string>{"-x"});
    EXPECT_FALSE(wasStarted("drawhall", std::chrono::milliseconds(100)));
    own(launcher.watched().processId());
}

TEST_F(frmMainTest, OnlyADisplayRowLeavesDrawhallEmptyAndTheButtonStartsNothing)
{
    addDesktop("DisplayExe", recordingProgram("board"));
    frmMain launcher;
    load(launcher);
    EXPECT_EQ(script.texts(), std::vector<std::string>{"Terminal Configuration not found for IP 10.9.8.7 Closing Ports"});
    launcher.show();
    launcher.CmdWriter_Click();
    EXPECT_FALSE(launcher.isVisible());
    EXPECT_TRUE(launcher.Timer1->isActive());
    EXPECT_EQ(launcher.watched().processId(), 0);
    launcher.Timer1_Timer();
    EXPECT_FALSE(launcher.isVisible()); // nothing is watched: nothing brings it back
}

TEST_F(frmMainTest, ADatabaseOutageShowsItsMessagesAndLeavesTheButtons)
{
    db.exec("DROP TABLE Keno_Desktop_Config");
    db.exec("DROP TABLE keno_terminal_config");
    frmMain launcher;
    load(launcher);
    const auto texts = script.texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(names(texts[0], "Keno_Desktop_Config")) << texts[0];
    EXPECT_EQ(texts[1], "Object variable or With block variable not set");
    EXPECT_TRUE(names(texts[2], "keno_terminal_config")) << texts[2];
    EXPECT_EQ(texts[3], "Object variable or With block variable not set");
    EXPECT_FALSE(launcher.Timer1->isActive());
    EXPECT_TRUE(launcher.CmdWriter->isEnabled());
    EXPECT_TRUE(launcher.cmdDisplay->isEnabled());
    EXPECT_TRUE(launcher.cmdAdmin->isEnabled());
}

TEST_F(frmMainTest, TheVpnStepEndsTheVpnProgramItStartedAndLaunchesOnYes)
{
    addStation("W");
    addDesktop("fvpn", "True");
    addDesktop("VPNLnk", recordingProgram("vpn") + " up");
    addDesktop("KillExe", recordingProgram("kill") + " -TERM ");
    addDesktop("DrawhallExe", recordingProgram("drawhall"));
    frmMain launcher;
    load(launcher);
    EXPECT_TRUE(script.texts().empty()); // no lookup before the VPN step
    EXPECT_TRUE(launcher.cmdVPN->isVisibleTo(&launcher));
    EXPECT_FALSE(launcher.CmdWriter->isEnabled());
    EXPECT_FALSE(launcher.cmdDisplay->isEnabled());
    EXPECT_FALSE(launcher.Timer1->isActive());

    bool enabledDuringWait = true;
    duringWait = [&](std::int64_t) { enabledDuringWait = launcher.cmdVPN->isEnabled(); };
    script.answer(platform::vbNo);
    launcher.cmdVPN_Click();
    EXPECT_EQ(waits, std::vector<std::int64_t>{30000});
    EXPECT_FALSE(enabledDuringWait);
    ASSERT_EQ(recordedArgs("vpn"), std::vector<std::string>{"up"});
    const auto killed = recordedArgs("kill");
    ASSERT_EQ(killed.size(), 2u);
    EXPECT_EQ(killed[0], "-TERM");
    own(std::stoll(killed[1]));
    EXPECT_EQ(script.texts(), std::vector<std::string>{"Did you connect to vpn?"});
    EXPECT_TRUE(launcher.cmdVPN->isVisibleTo(&launcher)); // No: another attempt
    EXPECT_TRUE(launcher.cmdVPN->isEnabled());
    EXPECT_FALSE(launcher.CmdWriter->isEnabled());
    EXPECT_FALSE(wasStarted("drawhall", std::chrono::milliseconds(100)));

    script.answer(platform::vbYes);
    launcher.cmdVPN_Click();
    EXPECT_FALSE(launcher.cmdVPN->isVisibleTo(&launcher));
    EXPECT_TRUE(launcher.CmdWriter->isEnabled());
    EXPECT_TRUE(launcher.cmdDisplay->isEnabled());
    EXPECT_TRUE(launcher.Timer1->isActive());
    EXPECT_TRUE(wasStarted("drawhall"));
    own(launcher.watched().processId());
}

TEST_F(frmMainTest, TheVpnStepEndsNothingWhenItsProgramDidNotStartOrHasEnded)
{
    addDesktop("fvpn", "1");
    addDesktop("KillExe", recordingProgram("kill") + " ");
    const struct {
        const char *vpn;
        bool started;
    } cases[] = {{"/no/such/vpn", false}, {"true", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vpn);
        db.exec("DELETE FROM Keno_Desktop_Config WHERE Name = 'VPNLnk'");
        addDesktop("VPNLnk", c.vpn);
        frmMain launcher;
        load(launcher);
        // The step's wait lasts until the program has ended, however long a loaded machine takes
        // to run it.
        bool ended = false;
        duringWait = [&](std::int64_t) {
            const auto hasEnded = [&] { return !launcher.vpnProgram().isRunning(); };
            ended = testsupport::waitUntil(hasEnded, std::chrono::seconds(10));
        };
        script.answer(platform::vbNo);
        launcher.cmdVPN_Click();
        EXPECT_EQ(!launcher.vpnProgram().empty(), c.started);
        ASSERT_TRUE(ended);
        EXPECT_FALSE(wasStarted("kill", std::chrono::milliseconds(200)));
    }
}

} // namespace

namespace {

// The launcher's road out is its window's close. Made, loaded, watching its program and closed
// again and again in one process: every close must end the form whole (its timer, its watch of the
// program, its database reads), or the sanitizer build reports the leak or the stale access at
// the latest when the process ends.
TEST_F(frmMainTest, ClosingTheLauncherEndsItWholeEveryTime)
{
    addStation("M");
    addDesktop("DrawhallExe", watchedProgram("drawhall"));
    for (int run = 1; run <= 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        auto launcher = std::make_unique<frmMain>();
        load(*launcher);
        launcher->show();
        ASSERT_TRUE(watchingAProgram(*launcher));
        const platform::ProcessHandle watched = platform::ProcessHandle::open(launcher->watched().watchedId());
        ASSERT_TRUE(launcher->close());
        launcher.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The program it watched is the station's, which outlives the launcher; the next run starts
        // its own.
        watched.signal(SIGKILL);
        ASSERT_TRUE(eventually([&] { return !watched.isRunning(); }));
    }
}

} // namespace
