/*
 * Connects the ball-draw console to the keno board, the ball blower and the blower's panel. A
 * blower draw begins in StartBlowerDraw, which readies the game, opens the port, waits for the VCR
 * and hands over to m_draw. Port events then feed the received bytes to m_draw, which reaches the
 * console through the BlowerDrawHost methods at the end of the class. A ball typed on the keypad
 * comes in through AkvBallDraw and is recorded from the console's click queue. The ball count, the
 * queue and the draw number live in the console's state, not here.
 */
#include "StationDevices.h"

#include "ConsoleTexts.h"
#include "StationCommands.h"
#include "frmAutomateGame.h"
#include "frmBallBlower.h"
#include "frmBallDraw.h"
#include "frmBallFrequency.h"

#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/screens/KeypadGlobals.h>
#include <core/data/Query.h>
#include <core/Timing.h>
#include <core/data/clsVCR.h>
#include <core/screens/frmCalculator.h>
#include <core/modINIRdWr.h>
#include <engine/GameRecords.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/TypedCall.h>
#include <process/Process.h>
#include <serial/SerialPort.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QApplication>

#include <stdexcept>

namespace balldraw {

namespace {

constexpr int kVcrChecks = 20;

void sendBoardMessage(const std::string &message)
{
    if (!engine::g_oSocket)
        throw platform::ComError(91, "frmBallDraw", "Object variable or With block variable not set");
    engine::g_oSocket->SendData(message);
}

// Whether the engine state names a game that is closed and has no verification row: the only game a
// blower may draw (the game still on sale must never get balls).
bool closedUnverifiedGame()
{
    const platform::Recordset row = engine::clsMain().GetParam(location());
    const long long game = vb::CLng(row.field("intGameNumber"));
    core::Query query;
    const platform::Recordset closed = query.QryGenericSQL(
        "SELECT COUNT(*) FROM keno_ball_draw WHERE GameLocation = ? AND absGameNumber = ? AND GameStatus = 'C'",
        {location(), game});
    const platform::Recordset verified = query.QryGenericSQL(
        "SELECT COUNT(*) FROM keno_trans_log WHERE GameLocation = ? AND absGameNumber = ? AND trans_type = 'VG'",
        {location(), game});
    // At least one closed row and no VG row are needed. Counts of 1 and 0 give true, 1 and 1
    // (already verified) give false, and a game still on sale has 0 closed rows, so it gives false
    // whatever the log holds.
    return vb::CLng(closed.rows()[0][0]) > 0 && vb::CLng(verified.rows()[0][0]) == 0;
}

// The first count balls of a draw as the engine state keeps it ("3,6,9").
std::vector<int> ballsOf(const std::string &draw, int count)
{
    std::vector<int> balls;
    std::size_t start = 0;
    while (static_cast<int>(balls.size()) < count && start <= draw.size()) {
        // The last piece has no comma after it: min turns find's npos into the end of the string,
        // start then passes size() and the loop ends even when count is not reached. "3,6,9" gives
        // 3 and 6 for a count of 2, and 3, 6 and 9 for a count of 5.
        const std::size_t comma = std::min(draw.find(',', start), draw.size());
        balls.push_back(vb::CInt(vb::Val(draw.substr(start, comma - start))));
        start = comma + 1;
    }
    return balls;
}

} // namespace

std::string blowerPortSetting()
{
    return core::ReadIniValue(core::iniFile().string(), "General", "BallBlowerPort", "3");
}

std::string blowerPortText()
{
    const std::string setting = blowerPortSetting();
    return vb::IsNumeric(setting) ? vb::Str(vb::Val(setting)) : " " + setting;
}

int blowerReplyTimeoutSecs()
{
    const std::string text =
        core::ReadIniValue(core::iniFile().string(), "General", "BallBlowerReplyTimeoutSecs", "60");
    // Text that is not a number becomes 0 and so falls to the default like other values out of
    // range: "45" gives 45, while "45.5", "0" and "4000" give 60. The range is tested before the
    // cast, so only a double that fits an int is converted.
    const double value = vb::IsNumeric(text) ? vb::Val(text) : 0;
    return value >= 1 && value <= 3600 && value == static_cast<int>(value) ? static_cast<int>(value) : 60;
}

// m_draw receives this object as its host and is the last member declared, so the console
// reference and the frames its callbacks use are built before it. Keep that order when adding
// members.
StationDevices::StationDevices(frmBallDraw &console)
    : m_console(console)
    , m_frames(console.state(), console.MSComm2(), location, sendBoardMessage)
    , m_draw(*this, BlowerLogs(core::g_strBallDrawDebugPath, core::g_fBallDrawDebug),
             std::chrono::seconds(blowerReplyTimeoutSecs()))
{
}

StationDevices::~StationDevices() = default;

// --- the blower draw

void StationDevices::StartBlowerDraw()
{
    bool vcrRecording = false;
    bool drawReady = false; // the game's draw cleared for the blower
    bool blowerStarted = false;
    std::vector<int> takeUp; // the balls of a draw taken up after a restart
    m_console.setBusyPointer(true);
    try {
        // The preparation runs in a lambda so that its early returns still reach the code below,
        // which restores the pointer and picks the way on. takeUp, drawReady and blowerStarted
        // carry the outcome: balls to resume, a game ready for a draw, and a blower that has taken
        // the draw command.
        [&] {
            engine::clsMain engine;
            const platform::Recordset row = engine.GetParam(location());
            ConsoleState &s = m_console.state();
            // Balls recorded before the station started again are the game's: the boards showed
            // them. The draw is taken up where the database has it, never drawn again.
            const int recorded = vb::CInt(row.field("intBallCount"));
            // With the restart flag set and no ball recorded, nothing is cleared either: the count
            // becomes 0 and the draw goes on to the blower like a new one.
            if (core::g_fBallDrawRestart == 1 || recorded > 0) {
                s.m_intBallCount = static_cast<std::int16_t>(recorded);
            } else {
                // The game's draw and the state's count of it are emptied together by the station's server.
                if (!platform::callMember(*engine::stationGameRecords(), "ClearBlowerDraw",
                                          &engine::GameRecords::ClearBlowerDraw, core::g_strGameLocation,
                                          std::to_string(terminalNumber()), core::g_strLogId,
                                          s.m_intBallsDrawnPerGame, s.m_intGameRange)) {
                    platform::MsgBox("Update to keno_ball_draw table failed.  Call an administrator.");
                    // drawReady is still false here, so the keypad draw at the end is skipped too:
                    // no balls are added to a draw that could not be emptied.
                    return;
                }
                s.m_intBallCount = 0;
            }
            m_console.DisableAll();
            drawReady = true;
            if (recorded > 0) {
                // A resumed draw leaves before the port is opened or the VCR asked, and is handed
                // to the keypad once the pointer is restored.
                takeUp = ballsOf(vb::CStr(row.field("strBallDrawString")), recorded);
                return;
            }
            // A port that cannot be opened shows its own message and raises no ComError here, so
            // the VCR check still follows.
            OpenBlowerPort();
            core::clsVCR vcr;
            // Stops at the first check that finds the VCR recording. Each failed check is followed
            // by a one-second wait, so the failure message comes after 20 checks and about 20
            // seconds of waiting.
            for (int check = 0; check < kVcrChecks && !vcrRecording; ++check) {
                vcrRecording = vcr.IsTheVCROn(location());
                if (!vcrRecording)
                    core::WaitSecs(1);
            }
            if (vcrRecording) {
                blowerStarted = InitializeBallBlower();
            } else {
                appendVcrFailure(platform::now());
                platform::MsgBox(kVcrFailedKeypadDraw);
            }
        }();
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::Str(error.number()) + " " + error.description(), platform::vbOKOnly, "BallBlower");
    }
    m_console.setBusyPointer(false);
    // Recorded balls go on by keypad, and this way returns whether or not the call fails, so the
    // blower fallback below is not tried for them.
    if (!takeUp.empty()) {
        try {
            m_draw.takeUpOnKeypad(takeUp);
        } catch (const platform::ComError &error) {
            platform::MsgBox(vb::Str(error.number()) + " " + error.description(), platform::vbOKOnly, "BallBlower");
        }
        return;
    }
    // The game is closed: a draw the blower cannot make is typed on the keypad, so the game is
    // drawn and the station goes on (ending it would leave the game closed without balls, and a
    // restart would meet the same blower).
    if (!drawReady || blowerStarted || core::programEnding())
        return;
    try {
        // The engine state is read afresh after the waits and message boxes above: a game that is
        // no longer closed and unverified by now gets no keypad draw.
        if (closedUnverifiedGame())
            m_draw.drawOnKeypad();
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::Str(error.number()) + " " + error.description(), platform::vbOKOnly, "BallBlower");
    }
}

void StationDevices::openPort(bool withSettings)
{
    platform::SerialPort &port = m_console.MSComm1();
    try {
        // The inner handler lets an already open port pass, so the read and write after it also
        // run on a port opened earlier. Other errors are thrown on to the outer handler, which
        // shows them and returns normally; callers learn nothing of the failure.
        try {
            // A console loaded since the last draw holds no device yet: the reopen takes the setting.
            if (withSettings || port.device().empty()) {
                port.setCommPort(blowerPortSetting());
                port.setSettings("9600,N,8,1");
            }
            port.setPortOpen(true);
        } catch (const platform::ComError &error) {
            // Already open (our own draw, or the panel): the port is used as it stands.
            if (error.number() != platform::kSerialAlreadyOpen)
                throw;
        }
        // Bytes left in the port are read and dropped before the acknowledgment is written, so
        // that they do not reach the draw as answers to it.
        port.readAll();
        port.write(QByteArray::fromStdString(m_draw.commands().cPowerUpAcknowledgment));
    } catch (const platform::ComError &error) {
        if (error.number() == platform::kSerialInvalidPort)
            platform::MsgBox(std::string("The station is configured to send messages to an Automated Ball Blower. ")
                             + "  The device is not connected to comm port " + blowerPortText() + ".");
        else
            platform::MsgBox(vb::Str(error.number()) + error.description());
    }
}

void StationDevices::OpenBlowerPort()
{
    openPort(true);
}

void StationDevices::ReopenBlowerPort()
{
    openPort(false);
}

void StationDevices::DumpWheel()
{
    m_console.MSComm1().write(QByteArray::fromStdString(m_draw.commands().cDump_Wheel));
}

bool StationDevices::InitializeBallBlower()
{
    try {
        // The log settings and the timeout are read again for each draw, so a changed debug flag
        // or ini value holds from the next draw on, without building these devices anew.
        m_draw.setLogs(BlowerLogs(core::g_strBallDrawDebugPath, core::g_fBallDrawDebug));
        m_draw.setReplyTimeout(std::chrono::seconds(blowerReplyTimeoutSecs()));
        m_draw.InitializeBallBlower();
        return true;
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::Str(error.number()) + " " + error.description(), platform::vbOKOnly,
                         "InitializeBallBlower");
        // StartBlowerDraw keeps this answer in blowerStarted; false sends the game to the keypad.
        return false;
    }
}

void StationDevices::MSComm1_OnComm()
{
    platform::SerialPort &port = m_console.MSComm1();
    // An event for a port that has been closed in the meantime is dropped before the read.
    if (!port.portOpen())
        return;
    try {
        m_draw.receive(port.readAll().toStdString());
    } catch (const platform::ComError &) {
        // The port went away between the event and the read: the watchdog ends the draw.
    }
}

void StationDevices::mnuStartBallBlower_Click()
{
    if (core::Authorize(4)) {
        try {
            if (closedUnverifiedGame())
                StartBlowerDraw();
            else
                platform::MsgBox(kBlowerDrawRefused);
        } catch (const platform::ComError &error) {
            platform::MsgBox(vb::Str(error.number()) + " " + error.description(), platform::vbOKOnly, "BallBlower");
        }
        // The authorisation serves this one command. It is cleared after a draw, a refusal and a
        // ComError alike, so the next use has to authorise again.
        core::g_fAuthorized = false;
        core::g_intLogonPurpose = 0;
    }
}

void StationDevices::AkvBallDraw(int ballIndex, int position)
{
    // ballIndex counts from 0 and balls from 1, so index 0 is reported to the draw as ball 1. The
    // draw is told before the console records the ball.
    m_draw.ballTyped(position, ballIndex + 1);
    ConsoleState &s = m_console.state();
    try {
        engine::clsMain engine;
        // Read before the click is queued, because the SetParam call further down writes these
        // earlier values back.
        const platform::Recordset row = engine.GetParam(location());
        m_console.DisableAll();
        if (!m_console.queueClick(ballIndex))
            return;
        bool recorded = false;
        while (m_console.isDrawn(ballIndex) || s.m_intBallCount < s.m_intBallsDrawnPerGame) {
            // A head past the last slot, an empty slot (-1) or a full game moves the head to the
            // tail. The loop then ends at the test after processEvents, unless an event handled
            // there has moved one of the two.
            if (s.m_intQueueHead >= ConsoleState::kQueueSlots
                || s.m_intClickQueue[static_cast<std::size_t>(s.m_intQueueHead)] == -1
                || s.m_intBallCount == s.m_intBallsDrawnPerGame)
                s.m_intQueueHead = s.m_intQueueTail;
            platform::processEvents();
            if (s.m_intQueueHead == s.m_intQueueTail)
                break;
            // A head still standing on the slot recorded last makes no second Ball_Draw call for
            // the same click.
            if (s.m_intQueueHead != s.m_intLastRecorded) {
                m_console.Ball_Draw(ballIndex, position, 0);
                recorded = true;
            }
            if (core::programEnding())
                return;
        }
        // The ball shows as drawn although the loop made no Ball_Draw call. The head steps back
        // one slot, the state row read at the start is written back with the count the engine
        // gives now, and Ball_Draw then runs with position 0. The count is read once more
        // afterwards, so the test below uses the engine's figure.
        if (m_console.isDrawn(ballIndex) && !recorded) {
            --s.m_intQueueHead;
            s.m_intBallCount = vb::CInt(engine.GetParam(location()).field("intBallCount"));
            engine.SetParam(-1, vb::CInt(row.field("fReset")), s.m_intBallCount, vb::CStr(row.field("strBallDrawString")),
                            vb::CInt(row.field("intSelected")), vb::CInt(row.field("intMinGameTime")),
                            vb::CInt(row.field("fGameExists")), row.field("intBallFound"),
                            vb::CLng(row.field("intGameNumber")), vb::CInt(row.field("fOpenGame")),
                            core::g_strGameLocation, std::to_string(terminalNumber()), core::g_strLogId, s.m_intBallsDrawnPerGame,
                            s.m_intGameRange);
            m_console.Ball_Draw(ballIndex, 0, 0);
            s.m_intBallCount = vb::CInt(engine::clsMain().GetParam(location()).field("intBallCount"));
        }
        // The buttons come back only while balls are missing; with 20 balls per game, a count of
        // 19 enables them and 20 leaves them disabled.
        if (s.m_intBallCount < s.m_intBallsDrawnPerGame)
            m_console.EnableAll();
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::Str(error.number()) + " " + error.description(), platform::vbOKOnly, "cmdBall_Click");
    }
}

// --- the blower panel, driven by the console after a port error

void StationDevices::BlowerPanelOff()
{
    frmBallBlower::instance().cmdBlowerOff_Click();
}

void StationDevices::BlowerPanelClose()
{
    // Uses loaded() where BlowerPanelOff uses instance(): closing does nothing when there is no
    // panel.
    if (frmBallBlower *panel = frmBallBlower::loaded())
        panel->cmdClose_Click();
}

// --- what the blower draw asks of the console

void StationDevices::writeToBlower(const std::string &bytes)
{
    m_console.MSComm1().write(QByteArray::fromStdString(bytes));
}

void StationDevices::closeBlowerPort()
{
    m_console.MSComm1().setPortOpen(false);
}

void StationDevices::recordBall(int ball)
{
    // The buttons are enabled just for the recording and disabled again, so they stay off between
    // blower balls. Ball 1 is index 0. The board frame goes last because its builder looks the
    // game up and should find the new ball.
    m_console.EnableAll();
    m_console.recordBlowerBall(ball - 1);
    m_console.DisableAll();
    m_frames.SendLastGameToBoard();
}

// The position is left unnamed because the keypad is given only its mode and the prompt.
bool StationDevices::askForBall(int, const std::string &prompt)
{
    if (!core::frmCalculator::hasDefaultInstance()) {
        // No keypad in this program: the operator finishes the draw on the ball buttons instead.
        m_console.EnableAll();
        return false;
    }
    core::frmCalculator::Ask(core::g_dblCalcMode, prompt);
    return true;
}

void StationDevices::noteUnreadable()
{
    m_console.state().m_fVerifyLogonRequired = true;
    core::g_fNoReadPending = true;
}

bool StationDevices::ending() const
{
    return core::programEnding();
}

void StationDevices::verifyRecordedDraw()
{
    m_console.verifyRecordedDraw();
}

void StationDevices::drawFinished()
{
    // The printers paused for the draw; the console does not wait for the script.
    platform::startDetached(joinPath(core::g_strPrinterControl, "printerresume.bat"), {});
    m_console.Timer1->start();
    m_console.Timer2->start();
}

void StationDevices::setBusyPointer(bool busy)
{
    m_console.setBusyPointer(busy);
}

void StationDevices::showMessage(const std::string &text)
{
    platform::MsgBox(text);
}

long StationDevices::nextDrawNumber()
{
    // Counted up before it is returned: a stored 4 gives 5, and 5 is what the console's state then
    // holds.
    return ++m_console.state().m_lngBlowerDrawNumber;
}

// --- registration

void keypadAkvBallDraw(int ballIndex, int position)
{
    if (frmBallDraw *console = ballDrawConsole())
        console->devices().AkvBallDraw(ballIndex, position);
}

void registerBallDrawDevices()
{
    setConsoleDevicesFactory([](ConsoleHost &host) -> std::unique_ptr<ConsoleDevices> {
        // The factory is handed the general host, but these devices need the ball-draw form
        // itself, its ports, timers and state. Another host is refused here instead of failing
        // later on a null console.
        auto *console = dynamic_cast<frmBallDraw *>(&host);
        if (!console)
            throw std::logic_error("The station's devices serve the ball-draw console only.");
        return std::make_unique<StationDevices>(*console);
    });
    core::registerForm("frmBallBlower", [] { frmBallBlower::showModal(); });
    core::registerForm("frmBallFrequency", [] { frmBallFrequency::Show(); });
    core::registerForm("frmAutomateGame", [] { frmAutomateGame::Show(); });
}

} // namespace balldraw
