// The random-number draws and the verification of a game.

#include "frmBallDraw.h"

#include "ConsoleTexts.h"
#include "GameClock.h"
#include "GameQueries.h"
#include "StationCommands.h"
#include "WriterLink.h"

#include <engine/clsMain.h>
#include <engine/clsSocket.h>
#include <writer/frmTopTenWinners.h>

#include <core/screens/WriterGlobals.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/Timing.h>
#include <core/data/clsVCR.h>
#include <core/screens/frmMainMenu.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace balldraw {

namespace {

// Reports a caught exception to the operator. A ComError, found by the cast, shows its own number
// and description; for another exception the cast gives null, so it appears under number 5 with
// its what() text.
void showTrapped(const std::exception &error)
{
    const auto *com = dynamic_cast<const platform::ComError *>(&error);
    platform::MsgBox(signedText(com ? com->number() : 5) + " " + (com ? com->description() : std::string(error.what())));
}

} // namespace

// --- random-number draws

platform::Recordset frmBallDraw::drawRandomGame(bool onLoad)
{
    engine::clsMain engine;
    const std::int16_t ballsPerGame = core::g_intBallsDrawnPerGame;
    const auto numberOfBalls = static_cast<std::int16_t>(core::g_intNumberOfBalls);
    platform::processEvents();
    // The balls come a ball-draw delay apart: each shows as soon as it is recorded, so the console
    // counts the draw up instead of standing still at a ball count of 0 until its end.
    engine.onBallRecorded([this](int position, int ball) { showRecordedBall(position, ball); });
    // Only a draw made while the console runs wipes the board; on load the labels and buttons stay
    // as they stand until the first ball arrives.
    if (!onLoad) {
        // The closed game's draw starts on an empty board, as a clear leaves it: no ball of an
        // earlier game stands beside the balls as they come.
        resetBallButtons();
        for (QLabel *label : lblBall)
            label->setText("0");
        lblBallCount->setText("0");
    }
    // Each ball's log printer is the station's server's: this program serves none of its own.
    if (onLoad)
        engine.AutoDrawOnLoad(ballsPerGame, core::g_strGameLocation, numberOfBalls, core::g_intRngSequenceStart,
                              core::g_strMTSServer);
    else
        engine.AutoDraw(ballsPerGame, core::g_strGameLocation, numberOfBalls, core::g_intRngSequenceStart,
                        core::g_strMTSServer);
    platform::processEvents();
    // The sequence moves on by one game's balls once the draw has returned: a start of 1 with 20
    // balls a game becomes 21. A draw that throws leaves it unchanged.
    core::g_intRngSequenceStart += ballsPerGame;
    // Read after the draw, so the row carries the finished ball string and count. The callers pass
    // this same row to verifyGame, which takes the game number and range from it.
    platform::Recordset row = engine.GetParam(location());
    m_s.m_fEditing = vb::CInt(row.field("fedit")) != 0;
    // The colours set ball by ball during the draw are dropped here, and showBallsOf paints the
    // board again from the row, so the final picture follows the stored draw.
    for (int i = 0; i < 80; ++i) {
        setBallColor(i, kButtonFace);
        cmdBall[i]->setEnabled(true);
        platform::processEvents();
    }
    showBallsOf(vb::CStr(row.field("strBallDrawString")), vb::CInt(row.field("intBallCount")));
    return row;
}

// Runs inside the engine's draw, once for each ball it reports. Positions and balls count from 1
// and the arrays from 0: ball 80 at position 3 sets label 2 and colours button 79. A value out of
// range skips its label or button, while the count still shows the position. The closing
// processEvents lets the window repaint while the draw is still running.
void frmBallDraw::showRecordedBall(int position, int ball)
{
    if (position >= 1 && position <= static_cast<int>(lblBall.size()))
        lblBall[static_cast<std::size_t>(position - 1)]->setText(QString::number(ball));
    if (ball >= 1 && ball <= 80)
        setBallColor(ball - 1, kDrawnColor);
    lblBallCount->setText(QString::fromStdString(signedText(position)));
    platform::processEvents();
}

// Draws and verifies a closed game, then decides whether the station may go on. The result becomes
// "0" only inside verifyGame, so an exception before that point is shown and then ends in a
// logout; one that comes after it is shown and the station stays up.
void frmBallDraw::AutoBallDraw()
{
    std::string result;
    bool vcrFailed = false;
    try {
        // Comes ahead of the draw: if this throws, the catch is reached before a ball is drawn.
        auto server = platform::CreateObject("prjDrumlink.clsDrumlink", core::g_strMTSServer);
        const platform::Recordset row = drawRandomGame(false);
        verifyGame(kRoadRandom, row, result, vcrFailed);
        if (core::g_intMemoryCheckPercentage > 0)
            CheckMemoryUsage();
    } catch (const std::exception &error) {
        showTrapped(error);
    }
    // Stands behind the catch so that the pointer is restored after a failure as well.
    setBusyPointer(false);
    if (result != "0" && !core::programEnding())
        LogoutAndEnd();
}

// The start-up form of AutoBallDraw: it draws through the engine's on-load call, does no memory
// check and never logs out itself. True means that draw and verification ran without an exception;
// the caller decides what follows a false.
bool frmBallDraw::AutoBallDrawOnLoad()
{
    try {
        auto server = platform::CreateObject("prjDrumlink.clsDrumlink", core::g_strMTSServer);
        std::string result;
        bool vcrFailed = false;
        const platform::Recordset row = drawRandomGame(true);
        verifyGame(kRoadOnLoad, row, result, vcrFailed);
        return true;
    } catch (const std::exception &error) {
        showTrapped(error);
        return false;
    }
}

// Ends the program when the memory load lies above the configured percentage: with a limit of 80,
// a load of 80 passes and 81 shuts down. AutoBallDraw calls it only for a limit above 0, so 0
// switches the check off.
void frmBallDraw::CheckMemoryUsage()
{
    try {
        // Must come before the message: if it throws, the method leaves without telling the
        // operator of a shutdown that would not follow.
        auto shell = platform::CreateObject("RemoteShell.Execute");
        if (memoryLoadPercent() > core::g_intMemoryCheckPercentage) {
            platform::MsgBox(std::string("The system is configured to utilize up ") + "to "
                             + signedText(core::g_intMemoryCheckPercentage) + " percent of the memory.  "
                             + "The configuration of the memory usage can be set in the "
                             + "ini file.  The software will now shutdown.  Please contact a "
                             + "system administrator.  You will be able to restart the software " + "immediately.");
            shell->call("Execute", {joinPath(core::g_strArchivePath, "resetsql.bat")});
            cmdWriter_Click();
            // The writer's own exit is used when one is registered; otherwise the general logout
            // ends the program.
            if (writerLink().exit)
                writerLink().exit();
            else
                core::LogOutAndEnd();
        }
    } catch (...) {
        // A station without its command runner goes on drawing.
    }
}

// --- the verification

void frmBallDraw::verifyGame(const VerificationRoad &road, const platform::Recordset &engineState,
                             std::string &result, bool &vcrFailed)
{
    // Roads are told apart by address, not by content, so callers must pass the kRoad objects
    // themselves. A copy of kRoadManual would not count as manual.
    const bool manual = &road == &kRoadManual;
    if (road.disablesBallsFirst)
        DisableAll();
    if (manual)
        setBusyPointer(true);
    const std::string logId = road.authorisedLogId ? core::g_strAuthLogId : core::g_strLogId;
    // Fixed before the server is called, so the check in the second lambda asks about exactly the
    // game being verified.
    const auto game = static_cast<std::int32_t>(vb::CLng(engineState.field("intGameNumber")));
    untilTheServerAnswers(
        [&] {
            // Created inside the lambda, so each run of it works with a new server object instead
            // of one left from a failed call.
            auto server = platform::CreateObject("prjDrumlink.clsDrumlink", core::g_strMTSServer);
            try {
                result = vb::CStr(server->call("VerifyGame", {location(), vb::Trim(core::g_strTerminalNum), logId,
                                                              core::g_strMTSServer, gameRange(), m_s.m_fEditing,
                                                              core::g_strInkrolling}));
            } catch (const platform::ComError &error) {
                // The game is verified; only its results missed the day's file, and the next
                // verification prints them. The operator writes the message down and the game goes on.
                if (error.number() != kResultsNotPrinted)
                    throw;
                platform::MsgBox(signedText(error.number()) + " " + error.description());
                result = "0";
            }
        },
        [&] {
            // An edited game was verified before its edit: only a first verification shows here.
            if (m_s.m_fEditing || !engine::clsMain().CheckGameVerification(location(), game))
                return false;
            // The check found the game verified although no answer was taken from the call, so the
            // success value is filled in here.
            result = "0";
            return true;
        });
    // The game is verified: the next clear is an ordinary one, whatever draw the start-up resumed.
    if (result == "0")
        m_s.m_fFirstClearAfterLoad = false;
    // From here on the steps run whatever the result holds. Acting on a value other than "0" is
    // left to the caller, as AutoBallDraw does by logging out.
    EnableWriterAndAuto();
    ReconnectBoards();
    if (&road == &kRoadRandom)
        platform::processEvents();
    if (road.resendsLastBall) {
        ResendLastBall();
        if (&road == &kRoadRandom)
            platform::processEvents();
    } else {
        m_devices->SendLastGameToBoard();
    }
    if (road.writesVcrEditMenuAndSocket) {
        // A missing VCR object counts as a failed update, and the short-circuit keeps a null
        // pointer from being used. The early return skips the notices, the clock and the VG
        // message, and leaves closing and editing disabled; vcrFailed carries this to the caller.
        if (!m_oVCR || !m_oVCR->updateVCRShouldBeOnStatus("N", core::g_strGameLocation)) {
            platform::MsgBox(kVcrUpdateFailed);
            DisableAll();
            cmdCloseGame->setEnabled(false);
            mnuEditBallDraw->setEnabled(false);
            vcrFailed = true;
            return;
        }
        mnuEditLastBallDraw->setEnabled(core::g_strAutoGame == "2");
        engine::g_oSocket->Disconnect();
        core::WaitSecs(1);
        // The number passed is the game number wrapped to the range: with a range of 999, game
        // 1002 gives 1002 % 1000 = 2. Results run from 0 to the range itself.
        engine::g_oSocket->ConnectSockets(
            static_cast<std::int32_t>(vb::CLng(engineState.field("intGameNumber"))
                                      % (vb::CInt(engineState.field("intGameRange")) + 1)),
            location());
        core::WaitSecs(1);
        // Sent once the sockets are connected again, because the sending further up took place
        // before they were dropped.
        m_devices->SendLastGameToBoard();
    }
    BigWinNotification(GetLastVerifiedGame());
    if (!road.topTenAtEnd && vb::Trim(core::g_strTopTenWinnersDisplay) == "Y")
        ShowTopTenWinners();
    mnuDisplayLastGame->setEnabled(true);
    if (!manual)
        lblBallCount->setText(QString::number(core::g_intBallsDrawnPerGame));
    // Has to stay below the verification call, which uses the authorised log id and the editing
    // flag. Clearing them here means that the next authorised action needs its own log-on.
    if (road.clearsAuthorisation) {
        core::g_strAuthLogId.clear();
        core::g_intAuthSecurityLevel = 0;
        m_s.m_fEditing = false;
        core::g_fAuthorized = false;
        core::g_intLogonPurpose = 0;
    }
    startTheClock();

    // Builds the VG message, which for game 1002 and a ticket place P reads "VG;P;1002;!". A
    // standalone station hands it straight to the writer, others send it through sendBoard. The
    // game is looked up when the lambda runs, not taken from the row verified above.
    const auto sendVerified = [&] {
        const std::int64_t game = GetLastVerifiedGame();
        // Without the game's number a writer would print the ball-draw ticket of game 0.
        if (game <= 0)
            return;
        const std::string text = "VG;" + core::g_strWhereDrawTicketPrinted + ";" + std::to_string(game) + ";!";
        if (core::g_strStandalone == "Y") {
            handToWriter(text);
        } else {
            sendBoard(text);
        }
    };
    // The two branches differ in order only. In the first, VG is out before the timers start; in
    // the second, the timers already run during the wait, so a tick can be handled before VG
    // leaves.
    if (road.vgBeforeTimers) {
        sendVerified();
        platform::processEvents();
        setClockTimers(true);
        core::WaitSecs(1);
        platform::processEvents();
    } else {
        setClockTimers(true);
        core::WaitSecs(1);
        platform::processEvents();
        sendVerified();
    }
    // Clear Board enabled is the console's word that the finished draw is still on the boards, and
    // a game never closes under it. The clock's own clear may have run inside the waits above (a
    // clear due at once: AutoBoardClear 0), and then the draw is gone already.
    cmdClear->setEnabled(road.clearEnabledAtEnd && !m_s.m_fBoardClearedByClock);
    cmdCloseGame->setEnabled(false);
    DisableAll();
    lblGameStatus->setText("Accepting Tickets");
    // Roads with this flag show the top ten here instead of before the clock starts, and the busy
    // pointer is released first so that it does not lie over the list.
    if (road.topTenAtEnd) {
        setBusyPointer(false);
        if (vb::Trim(core::g_strTopTenWinnersDisplay) == "Y")
            ShowTopTenWinners();
        m_devices->SendLastGameToBoard();
    }
}

// Compares each win of the game with the three configured thresholds; a row for which bigWinNotice
// returns nothing passes silently. A ComError is thrown on with its number and description kept
// and this method named in it, so it also ends the verifyGame that called.
void frmBallDraw::BigWinNotification(std::int64_t game)
{
    try {
        platform::Recordset rs = bigWins(core::g_strGameLocation, game);
        const BigWinThresholds thresholds{core::g_dblMinWinGMApproval, core::g_dblMinWinGMVideo,
                                          core::g_dblMinWinOfficialNotify};
        if (rs.RecordCount() > 0) {
            for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
                if (const auto notice = bigWinNotice(vb::CDbl(rs.field("WinAmount")), thresholds))
                    platform::MsgBox(*notice);
        }
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), "frmBallDraw.BigWinNotification", error.description());
    }
}

// Fills the writer's winners form for the last verified game. Failures are shown here and not
// thrown on, so a missing list does not stop a verification.
void frmBallDraw::ShowTopTenWinners()
{
    try {
        writer::frmTopTenWinners *form = writerLink().topTenWinners ? writerLink().topTenWinners() : nullptr;
        platform::Recordset rs =
            engine::clsMain().GetTopTenWinners(core::g_strGameLocation, std::to_string(GetLastVerifiedGame()));
        if (form) {
            // Cleared before the row count is looked at: four winners leave the other six lines
            // blank instead of showing those of an earlier game.
            for (int i = 0; i < 10; ++i) {
                form->lblTicketNum[i]->clear();
                form->lblLastGame[i]->clear();
                form->lbTotalWinnings[i]->clear();
            }
        }
        if (rs.RecordCount() == 0 || !form)
            return;
        int filled = 0;
        for (rs.MoveFirst(); !rs.eof() && filled < 10; rs.MoveNext()) {
            if (rs.field(std::size_t{0}).isNull())
                continue;
            // The ticket number is two columns set side by side as text, not added; each is cut to
            // a whole number first.
            form->lblTicketNum[filled]->setText(QString::fromStdString(
                signedText(static_cast<long long>(vb::CDbl(rs.field(std::size_t{0}))))
                + signedText(static_cast<long long>(vb::CDbl(rs.field(std::size_t{1}))))));
            form->lblLastGame[filled]->setText(QString::fromStdString(amountText(vb::CDbl(rs.field(std::size_t{2})))));
            form->lbTotalWinnings[filled]->setText(QString::fromStdString(amountText(vb::CDbl(rs.field(std::size_t{3})))));
            ++filled;
        }
        form->show();
    } catch (const std::exception &error) {
        showTrapped(error);
    }
}

} // namespace balldraw
