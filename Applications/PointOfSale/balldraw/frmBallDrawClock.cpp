// The console's game clock, the close of a game and the board clear.

#include "frmBallDraw.h"

#include "ConsoleTexts.h"
#include "GameClock.h"
#include "GameQueries.h"
#include "StationCommands.h"
#include "WriterLink.h"

#include <engine/clsMain.h>
#include <engine/EngineSettings.h>
#include <engine/clsSocket.h>

#include <core/screens/WriterGlobals.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/rules/SiteClock.h>
#include <core/Timing.h>
#include <core/data/clsVCR.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <ctime>
#include <syslog.h>

namespace balldraw {

namespace {


// A statement of the clock that fails is skipped; the tick goes on.
template <typename Work> void guarded(Work work)
{
    try {
        work();
    } catch (...) {
    }
}

// The moment the sale stops, on the site's clock (the server's), as the server stamps the game's
// other rows. When the server cannot tell it, the station's reading of the site's clock stamps it
// (said in the log): the sale stops all the same.
std::string stopOfSaleStamp()
{
    return core::momentStampText(core::g_strMTSServer, "the stop of sale");
}

} // namespace

void frmBallDraw::Timer1_Timer()
{
    const ClockTick tick = tickClock(m_s, platform::tickMs(), core::g_fNoReadPending);
    for (const std::string &message : tick.messages)
        guarded([&] { sendBoard(message); });
    if (tick.clearDue) {
        // The clear's last step sets the flag back: the clock's texts wait for the whole clear.
        m_s.m_fClearByProgram = true;
        guarded([&] { cmdClear_Click(); });
        m_s.m_fBoardClearedByClock = true;
    }
    if (!tick.ended) {
        lblTime->setText(QString::fromStdString(tick.caption));
        return;
    }
    // Clear Board still enabled: the finished draw is still on the boards, so no game closes yet.
    // A close already under way is not started again, nor one under a clear still under way (the
    // clear starts the clock again at its end, and the next tick closes).
    if (!cmdClear->isEnabled() && m_closeStep == 0 && m_clearStep == 0) {
        lblTime->setText("00:00");
        guarded([&] { m_devices->SendNextGameNumberToBoard(); });
        setClockTimers(false);
        // The rest of the close comes a second a step on a timer of its own, never in a wait inside
        // this tick: a wait lets a click run, and a box that click opens (a question of Automate Game)
        // would hold the wait, and the close behind it, until the operator answered. A timer's step
        // runs on time inside the box's own event loop.
        m_closeStep = 1;
        tmrCloseGame->start();
    }
    if (lblTime->text() != "00:00" && !m_s.m_fClearByProgram)
        guarded([&] { sendBoard("TM;" + vb::Trim(lblTime->text().toStdString()) + ";~;~!"); });
    platform::processEvents();
}

void frmBallDraw::Timer2_Timer()
{
    if (m_s.m_fClearByProgram)
        return;
    const std::string text = "TM;" + vb::Trim(lblTime->text().toStdString()) + ";~;~!";
    guarded([&] {
        if (core::g_strStandalone == "Y") {
            handToWriter(text);
        } else {
            sendBoard(text);
        }
    });
}

void frmBallDraw::tmrCloseGame_Timer()
{
    switch (m_closeStep) {
    case 1:
        guarded([&] { sendBoard("TM;00:00;~;~!"); });
        m_closeStep = 2;
        return;
    case 2: {
        // The game's sale stops before the players are told that it is closed: no ticket is sold
        // under a board that says Closed. When the sale cannot be stopped the boards are not told
        // yet; the close tells them.
        std::string failure;
        if (stopSellingOpenGame(location(), stopOfSaleStamp(), failure))
            guarded([&] { sendBoard("GS;2;~;~!"); });
        else
            syslog(LOG_ERR, "drawhall: the sale of the game whose time ran out was not stopped, so the boards are "
                            "told it is closed only at its close: %s", failure.c_str());
        m_closeStep = 3;
        return;
    }
    default:
        break;
    }
    // The last step: the timer stops first, so the close's own waits never run a step again.
    tmrCloseGame->stop();
    m_closeStep = 0;
    if (core::g_intAutoStart > 0 || core::g_intAutoDrawGamesLeft >= 1) {
        if (core::g_fBallDrawShown) {
            cmdCloseGame_Click();
            if (core::g_intAutoDrawGamesLeft > 0)
                --core::g_intAutoDrawGamesLeft;
        } else {
            cmdCloseGame->setEnabled(true);
        }
    } else {
        cmdCloseGame->setEnabled(true);
    }
}

void frmBallDraw::tmrClearBoard_Timer()
{
    if (m_s.m_intClearResends >= 2) {
        tmrClearBoard->stop();
        return;
    }
    // A resend that fails (the relay is away) is skipped like the clock's own messages: the next one
    // goes out on time, and a timer's failure never reaches the event loop, which would end the program.
    guarded([&] { sendBoard("CL;~;~;~!"); });
    ++m_s.m_intClearResends;
}

void frmBallDraw::tmrLastBall_Timer()
{
    ResendLastBall();
}

void frmBallDraw::ResendLastBall()
{
    try {
        auto server = platform::CreateObject("prjDrumlink.clsDrumlink", core::g_strMTSServer);
        tmrLastBall->start();
        const std::int64_t game = GetLastVerifiedGame();
        server->call("GetLastBallCalled", {location(), game, static_cast<int>(m_s.m_intBallsDrawnPerGame)});
        const std::string draw = engine::clsMain().getBallDrawString(static_cast<std::int32_t>(game), core::g_strGameLocation);
        platform::processEvents();
        sendBoard("LB;~;" + std::to_string(m_s.m_intBallsDrawnPerGame) + ";" + vb::Trim(draw) + "!");
        if (m_s.m_intLastBallResends < 5) {
            ++m_s.m_intLastBallResends;
        } else {
            m_s.m_intLastBallResends = 0;
            tmrLastBall->stop();
        }
        if (m_s.m_intLastBallResends < 2)
            m_devices->ResendLastGameToBoard();
    } catch (...) {
        // The next tick of tmrLastBall tries again.
    }
}

void frmBallDraw::ReconnectBoards()
{
    engine::g_oSocket->Disconnect();
    core::WaitSecs(1);
    engine::g_oSocket->ConnectSockets(static_cast<std::int32_t>(displayedGame(GetLastVerifiedGame(), gameRange())),
                                      core::g_strGameLocation);
    core::WaitSecs(1);
    sendBoard("LB;~;~;~!");
}

// --- closing a game

void frmBallDraw::cmdCloseGame_Click()
{
    const QScopedValueRollback<bool> closeUnderWay(m_closing, true);
    bool vcrOk = false;
    bool closeFailed = false;
    bool pastVcr = false;
    std::int64_t closing = 0;
    try {
        [&] {
            setFormEnabled(false);
            setBusyPointer(true);
            DisableWriterAndAuto();
            engine::clsMain engine;
            auto server = platform::CreateObject("prjDrumlink.clsDrumlink", core::g_strMTSServer);

            if (core::g_strRng != "1" && core::g_intAutoDrawGamesLeft <= 0) {
                vcrOk = m_oVCR && m_oVCR->updateVCRShouldBeOnStatus("Y", core::g_strGameLocation);
                if (!vcrOk) {
                    platform::MsgBox(kVcrUpdateFailed);
                    setFormEnabled(true);
                    DisableAll();
                    cmdCloseGame->setEnabled(false);
                    mnuEditBallDraw->setEnabled(false);
                    return;
                }
            } else {
                vcrOk = true;
            }
            pastVcr = true;
            mnuDisplayLastGame->setEnabled(false);
            mnuEditLastBallDraw->setEnabled(false);

            const int range = gameRange();
            closing = engine.GetGameNumber(core::g_strGameLocation);
            const std::int64_t closed = displayedGame(closing, range);
            std::string result;
            try {
                result = vb::CStr(server->call("CloseGame", {core::g_strGameLocation, core::g_strTerminalNum,
                                                             core::g_strLogId, core::g_strInkrolling,
                                                             core::g_strMTSServer}));
            } catch (const platform::ComError &error) {
                // The server's host is down: the call never reached it, as when the server cannot be
                // created at all, so nothing was closed and the program logs out.
                if (error.number() == kHostUnavailable || error.number() == kCannotCreate)
                    pastVcr = false;
                throw;
            }
            if (result != "0") {
                platform::MsgBox(closeGameMessage(result, core::siteNowText("%m/%d/%Y %I:%M:%S %p")));
                setFormEnabled(true);
                DisableAll();
                cmdCloseGame->setEnabled(false);
                mnuEditBallDraw->setEnabled(false);
                closeFailed = true;
                return;
            }
            const std::int64_t next = displayedGame(engine.GetGameNumber(core::g_strGameLocation), range);
            sendBoard("GS;2;~;~!");
            if (lblTime->text() == "00:00")
                lblGameStatus->setText("Game Closed");
            cmdClear->setEnabled(false);
            cmdCloseGame->setEnabled(false);
            m_s.m_intBallCount = 0;
            EnableAll();
            m_s.m_intClickQueue.fill(-1);
            sendBoard("GC;" + std::to_string(closed) + ";" + std::to_string(next) + ";~!");
            lblGameStatus->setText("Game in Progress");
            setClockTimers(false);
            m_s.m_intQueueHead = 0;
            m_s.m_intLastRecorded = ConsoleState::kNoneRecorded;
            m_s.m_intQueueTail = 0;
            m_devices->SendClosedGameNumberToBoard();

            if (core::g_strAutoGame == "1") {
                // The printers pause while the blower draws; the console does not wait for it.
                startPrinterPause(core::g_strPrinterControl);
                m_devices->StartBlowerDraw();
            } else if (core::g_strRng == "1" || core::g_intAutoDrawGamesLeft > 0) {
                DisableAll();
                m_s.m_fDrawAfterClose = true;
                AutoBallDraw();
                m_s.m_fDrawAfterClose = false;
                if (core::programEnding())
                    return;
                engine::g_oSocket->Disconnect();
                core::WaitSecs(1);
                engine::g_oSocket->ConnectSockets(
                    static_cast<std::int32_t>(displayedGame(GetLastVerifiedGame(), range)), core::g_strGameLocation);
            }
            setFormEnabled(true);
        }();
    } catch (const std::exception &error) {
        showError(error, "cmdCloseGame");
        m_s.m_fDrawAfterClose = false;
        if (pastVcr && !core::programEnding()) {
            // Nothing half-done stays behind a disabled form: while the game is still the open one
            // the operator may close it again; once the server closed it, a restart resumes its draw.
            setFormEnabled(true);
            bool stillOpen = false;
            try {
                stillOpen = engine::clsMain().GetGameNumber(core::g_strGameLocation) == closing;
            } catch (...) {
            }
            setBusyPointer(false);
            if (stillOpen)
                cmdCloseGame->setEnabled(true);
            else
                Command2_Click();
            return;
        }
    }
    setBusyPointer(false);
    if ((closeFailed || !vcrOk || !pastVcr) && !core::programEnding())
        LogoutAndEnd();
}

// --- board clear

void frmBallDraw::cmdClear_Click()
{
    // The rest of the clear comes a second a step on a timer of its own, never in a wait inside
    // this click: a box opened during a wait (a question of the writer station, of Automate Game)
    // would hold the wait, and the clock the clear stopped, until the operator answered. A timer's
    // step runs on time inside the box's own event loop.
    if (beginClear())
        tmrClear->start();
}

bool frmBallDraw::beginClear()
{
    // One clear at a time: the clock may find the clear due again while one is under way.
    if (m_clearStep != 0)
        return false;
    m_clearStep = 1;
    try {
        if (core::g_strAutoGame == "1" && m_s.m_fClearByProgram && m_s.m_fConsoleLoaded) {
            m_devices->ReopenBlowerPort();
            m_devices->DumpWheel();
            MSComm1().setPortOpen(false);
        }
        m_s.m_fLastGameVerified = true;
        setBusyPointer(true);
        setFormEnabled(false);
        cmdClear->setEnabled(false);
        setClockTimers(false);
    } catch (const std::exception &error) {
        showError(error, "cmdClear");
        endClear();
        return false;
    }
    return true;
}

void frmBallDraw::tmrClear_Timer()
{
    try {
        switch (m_clearStep) {
        case 1:
            engine::g_oSocket->Disconnect();
            m_clearStep = 2;
            return;
        case 2: {
            const int range = gameRange();
            // A new site's first clear has no verified or closed game before it: game 0 is announced.
            std::int64_t next = displayedGame(GetLastVerifiedGameQuietly(), range);
            next = next == range ? 1 : next + 1;
            const std::int64_t announced =
                m_s.m_fFirstClearAfterLoad ? displayedGame(GetLastClosedGameQuietly(), range) : next;
            engine::g_oSocket->ConnectSockets(static_cast<std::int32_t>(announced), core::g_strGameLocation);
            m_clearStep = 3;
            return;
        }
        case 3: {
            engine::clsMain engine;
            m_clearKeepsDraw = m_s.m_fFirstClearAfterLoad;
            if (!m_s.m_fFirstClearAfterLoad) {
                engine.Clear(core::g_strGameLocation, false);
            } else {
                // The resumed draw keeps its balls.
                engine.Clear(core::g_strGameLocation, true);
                m_s.m_fFirstClearAfterLoad = false;
            }
            // The boards show the closed game and its balls while its draw is resumed: the clock's
            // texts would show them the next game open, so the clock waits for the draw's verification.
            if (!m_clearKeepsDraw)
                setClockTimers(true);

            const platform::Recordset row = engine.GetParam(location());
            // Flags are stored -1 or 0: any value but 0 is an edit in progress.
            m_clearInEdit = vb::CInt(row.field("fedit")) != 0;
            // The last game's balls go with its number: the next game's number never stands over them.
            lblBallCount->setText("0");
            resetBallButtons();
            for (QLabel *label : lblBall)
                label->setText("0");
            lblGame->setText(
                QString::number(vb::CLng(row.field("intGameNumber")) % (vb::CInt(row.field("intGameRange")) + 1)));
            // Only a clock that ran out offers Close Game: a console just loaded also shows "00:00"
            // until its clock's first tick, and its first clear may come before that tick.
            if (lblTime->text() == "00:00" && countdownOver(m_s, platform::tickMs()))
                cmdCloseGame->setEnabled(true);
            m_clearStep = 4;
            return;
        }
        default:
            break;
        }
        // The last step: the timer stops first, so a wait in this step never runs a step again.
        tmrClear->stop();
        if (!m_clearInEdit)
            lblGameStatus->setText("Clearing Board");
        core::g_fAuthorized = false;
        if (m_s.m_fClearByProgram)
            m_devices->SendOpenGameNumberToBoard();
        // A clear resent would wipe the resumed draw's balls from the boards.
        if (!m_clearKeepsDraw)
            tmrClearBoard->start();
        m_s.m_intClearResends = 0;
    } catch (const std::exception &error) {
        tmrClear->stop();
        showError(error, "cmdClear");
    }
    endClear();
}

void frmBallDraw::clearAtLoad()
{
    // The start-up goes on only once its clear is done (a resumed draw follows it), so it runs the
    // clear's steps itself, a second apart; its clock has not started yet.
    m_s.m_fClearByProgram = true;
    if (beginClear()) {
        while (m_clearStep != 0) {
            core::WaitSecs(1);
            tmrClear_Timer();
        }
    }
    m_s.m_fClearByProgram = false;
}

void frmBallDraw::cancelClear()
{
    if (m_clearStep == 0)
        return;
    tmrClear->stop();
    endClear();
}

void frmBallDraw::endClear()
{
    m_clearStep = 0;
    m_s.m_fClearByProgram = false;
    setBusyPointer(false);
    setFormEnabled(true);
}

void frmBallDraw::resetBallButtons()
{
    for (int i = 0; i < 80; ++i)
        setBallColor(i, kButtonFace);
}

} // namespace balldraw
