// Recording drawn balls, the ball buttons, the edit of the last draw and resuming a draw at start-up.

#include "frmBallDraw.h"

#include "BlowerLogs.h"
#include "ClickQueue.h"
#include "ConsoleTexts.h"
#include "WriterLink.h"

#include <engine/clsMain.h>

#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/Timing.h>
#include <core/data/clsVCR.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <syslog.h>

namespace balldraw {

namespace {

// How often a draw tries again to reach a server that does not answer.
constexpr int kServerRetrySecs = 5;

// Splits at every comma and keeps empty pieces, so the result has at least one entry: "5,12" gives
// two entries, and a text without a comma comes back whole as a single one.
std::vector<std::string> splitDraw(const std::string &draw)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = draw.find(',', start);
        parts.push_back(draw.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

// Turns a ball number into its button index, so "12" gives 11. An entry of "0" gives -1, which is
// why callers test for 0 to 79 before they colour a button.
int ballIndexOf(const std::string &entry) { return static_cast<int>(vb::Val(entry)) - 1; }

// Throws error 9 when the index is outside the list, so a stored count larger than its draw string
// ends in the caller's error handler instead of reading past the vector.
std::string entryAt(const std::vector<std::string> &list, int i)
{
    if (i < 0 || i >= static_cast<int>(list.size()))
        throw platform::ComError(9, "frmBallDraw", "Subscript out of range");
    return list[static_cast<std::size_t>(i)];
}

// The engine state of a draw that was edited when the console stopped: it holds an emptied place
// the next ball must fill.
bool resumedInsideEdit(const platform::Recordset &row, bool editing)
{
    // The stored flag alone is not enough: during an edit on this console m_fEditing is set, and
    // m_intEditedBall then tells whether a place is empty.
    return !editing && vb::CInt(row.field("fEdit")) != 0;
}

} // namespace

// --- ball buttons

void frmBallDraw::DisableAll()
{
    for (QPushButton *button : cmdBall)
        button->setEnabled(false);
}

void frmBallDraw::EnableAll()
{
    for (QPushButton *button : cmdBall)
        button->setEnabled(true);
}

// Sets every button, both ways: a ball in the draw can be clicked and any other cannot. In an edit
// this limits the next click to choosing the ball to replace.
void frmBallDraw::EnableAllEdit()
{
    for (int i = 0; i < 80; ++i)
        cmdBall[i]->setEnabled(isDrawn(i));
}

// Takes the zero-based index, 0 to 79, and throws error 340 for anything else before the button
// array is touched.
void frmBallDraw::EnableOne(int index)
{
    if (index < 0 || index > 79)
        throw platform::ComError(340, "frmBallDraw", "Control array element '" + std::to_string(index) + "' doesn't exist");
    cmdBall[index]->setEnabled(true);
}

void frmBallDraw::DisableOne(int index)
{
    if (index < 0 || index > 79)
        throw platform::ComError(340, "frmBallDraw", "Control array element '" + std::to_string(index) + "' doesn't exist");
    cmdBall[index]->setEnabled(false);
}

void frmBallDraw::EnableWriterAndAuto()
{
    cmdWriter->setEnabled(true);
    cmdAuto->setEnabled(true);
}

void frmBallDraw::DisableWriterAndAuto()
{
    cmdWriter->setEnabled(false);
    cmdAuto->setEnabled(false);
}

// Closes the gap on screen after a removal. The engine's draw is read again, the labels from the
// given position on are rewritten, and the label behind the last ball becomes "0". With position 3
// and 7 balls left, labels 3 to 6 are rewritten and label 7 is cleared; with 20 balls there is no
// label to clear. A failure is shown here and does not reach Ball_Draw.
void frmBallDraw::deSelectBall(int position)
{
    try {
        const platform::Recordset row = engine::clsMain().GetParam(location());
        const auto list = splitDraw(vb::CStr(row.field("strBallDrawString")));
        const int count = vb::CInt(row.field("intBallCount"));
        for (int i = position; i <= count - 1; ++i)
            lblBall.at(static_cast<std::size_t>(i))->setText(QString::fromStdString(entryAt(list, i)));
        if (count >= 0 && count < 20)
            lblBall[count]->setText("0");
    } catch (const std::exception &error) {
        showError(error, "deSelectBall form");
    }
}

bool frmBallDraw::queueClick(int index)
{
    // The namespace must be spelled out, since the bare name would find this member instead of the
    // free function that works on the console state.
    return balldraw::queueClick(m_s, index);
}

// --- recording a ball

void frmBallDraw::cmdBall_Click(int index)
{
    recordClick(index, false);
}

void frmBallDraw::recordBlowerBall(int index)
{
    recordClick(index, true);
}

void frmBallDraw::noteVcrStoppedDuringBlowerDraw()
{
    // The draw cannot be filmed again: someone logs on to its verification, as for a ball typed in.
    m_s.m_fVerifyLogonRequired = true;
    // The log-on flag above is set on each call, but the log entry and the message come once per
    // blower draw: later balls with the same draw number return here.
    if (m_s.m_lngVcrStoppedDraw == m_s.m_lngBlowerDrawNumber)
        return;
    // Stored before the log and the message, so that a further ball arriving while they are being
    // handled already finds this draw noted.
    m_s.m_lngVcrStoppedDraw = m_s.m_lngBlowerDrawNumber;
    appendVcrFailure(platform::now());
    platform::MsgBox(kVcrStoppedDuringBlowerDraw);
}

// Queues one ball and works the queue off through Ball_Draw. The click has two meanings: a ball
// not yet drawn is recorded, a drawn one is taken out. While the draw is short both go through the
// loop; a removal from a full draw takes the branch after it.
void frmBallDraw::recordClick(int index, bool fromBlower)
{
    setBusyPointer(true);
    try {
        // The body is a lambda so that its early returns leave only the lambda, and the busy
        // pointer is still reset at the end of the method.
        [&] {
            // An edit skips the VCR test altogether; outside one, a missing VCR object counts as a
            // VCR that is off.
            if (!m_s.m_fEditing && !(m_oVCR && m_oVCR->IsTheVCROn(core::g_strGameLocation))) {
                // A ball the blower has drawn is out of it whether or not the tape runs: refused, it
                // would be lost, and the station ended with it would leave the game half drawn. An
                // operator's click waits for the VCR instead, with the station and its draw as they are.
                if (!fromBlower) {
                    platform::MsgBox("The VCR is not recording.  You cannot draw another ball, until the VCR is recording.");
                    return;
                }
                noteVcrStoppedDuringBlowerDraw();
            }
            // DisableAll wipes the button states, and they may be a mixture, as after
            // EnableAllEdit. They are kept so that a refused click can put back exactly what was
            // there.
            std::array<bool, 80> enabledBefore{};
            for (int i = 0; i < 80; ++i)
                enabledBefore[static_cast<std::size_t>(i)] = cmdBall[i]->isEnabled();
            DisableAll();
            // A ball has already been taken out in this edit and its place is still empty.
            // Clicking another drawn ball would open a second hole, so it is refused until the
            // first is filled.
            if (m_s.m_intEditedBall > 0 && isDrawn(index)) {
                platform::MsgBox(kReplaceEditedBall);
                EnableAll();
                return;
            }
            if (!queueClick(index)) {
                // Sixty-one clicks already wait: this one is not recorded and nothing changes.
                for (int i = 0; i < 80; ++i)
                    cmdBall[i]->setEnabled(enabledBefore[static_cast<std::size_t>(i)]);
                return;
            }
            bool handled = false;
            // A drawn ball enters the loop even when the draw is full, but then the head is moved
            // to the tail and the loop ends with handled still false. That is how the removal
            // branch below is reached.
            while (isDrawn(index) || m_s.m_intBallCount < m_s.m_intBallsDrawnPerGame) {
                if (m_s.m_intClickQueue[static_cast<std::size_t>(m_s.m_intQueueHead)] == -1
                    || m_s.m_intBallCount == m_s.m_intBallsDrawnPerGame)
                    m_s.m_intQueueHead = m_s.m_intQueueTail;
                // Events handled here can change the queue, so head and tail are compared only
                // afterwards. Equal values mean nothing is waiting.
                platform::processEvents();
                if (m_s.m_intQueueHead == m_s.m_intQueueTail)
                    break;
                // Ball_Draw leaves the slot it last recorded in m_intLastRecorded; a head still on
                // that slot is not sent to the engine a second time.
                if (m_s.m_intQueueHead != m_s.m_intLastRecorded) {
                    engine::clsMain engine;
                    const platform::Recordset row = engine.GetParam(location());
                    if (m_s.m_intEditedBall > 0 || resumedInsideEdit(row, m_s.m_fEditing)) {
                        // The position is counted from 1, so place 5 is lblBall[4]. Zero means no
                        // emptied place was found, and the ball is then recorded like any other.
                        const int position = engine.GetBallPosition(core::g_strGameLocation);
                        if (position > 0) {
                            Ball_Draw(index, position, m_s.m_intEditedBall);
                            lblBall.at(static_cast<std::size_t>(position - 1))->setText(QString::number(index + 1));
                        } else {
                            Ball_Draw(index, 0, 0);
                        }
                    } else {
                        Ball_Draw(index, 0, 0);
                    }
                    // The hole has been dealt with, so the next click is no longer treated as a
                    // replacement.
                    m_s.m_intEditedBall = 0;
                    handled = true;
                }
                // The program may have begun to close while events ran or the ball was recorded;
                // nothing more on the form is touched then.
                if (core::programEnding())
                    return;
            }
            if (isDrawn(index) && !handled) {
                if (m_s.m_fEditing && m_s.m_intEditedBall > 0) {
                    platform::MsgBox(kReplaceEditedBall);
                    EnableAll();
                    return;
                }
                // Holds the ball number, not the index, so that 0 can mean that no ball is out:
                // index 41 is stored as 42.
                if (m_s.m_fEditing)
                    m_s.m_intEditedBall = static_cast<std::int16_t>(index + 1);
                // Ball_Draw reads its ball from the slot at the head. The loop left the head at
                // the tail, so it goes back one slot to the click that is still to be handled.
                --m_s.m_intQueueHead;
                engine::clsMain engine;
                const platform::Recordset row = engine.GetParam(location());
                m_s.m_intBallCount = vb::CInt(row.field("intBallCount"));
                // Sets the stored edit flag (-1 is true) and writes the draw's own fields back as
                // just read. The flag must be stored before the ball is taken out: if the console
                // stops with the place empty, resumedInsideEdit recognises the state from it.
                engine.SetParam(-1, vb::CInt(row.field("fReset")), m_s.m_intBallCount,
                                vb::CStr(row.field("strBallDrawString")), vb::CInt(row.field("intSelected")),
                                vb::CInt(row.field("intMinGameTime")), vb::CInt(row.field("fGameExists")),
                                row.field("intBallFound"), vb::CLng(row.field("intGameNumber")),
                                vb::CInt(row.field("fOpenGame")), core::g_strGameLocation,
                                std::to_string(vb::CInt(vb::Val(vb::Trim(core::g_strTerminalNum)))), core::g_strLogId,
                                m_s.m_intBallsDrawnPerGame, m_s.m_intGameRange);
                Ball_Draw(index, 0, 0);
                if (core::programEnding())
                    return;
                m_s.m_intBallCount = vb::CInt(engine::clsMain().GetParam(location()).field("intBallCount"));
            }
            // A full draw leaves the buttons as they are, either all disabled or as EnableAllEdit
            // set them when the operator chose to edit another ball.
            if (m_s.m_intBallCount < m_s.m_intBallsDrawnPerGame)
                EnableAll();
        }();
    } catch (const platform::ComError &error) {
        // The serial port is not open, so the blower panel is turned off and closed before the
        // error is shown.
        if (error.number() == platform::kSerialNeedsOpenPort) {
            m_devices->BlowerPanelOff();
            m_devices->BlowerPanelClose();
        }
        showError(error, "cmdBall_Click");
    } catch (const std::exception &error) {
        showError(error, "cmdBall_Click");
    }
    setBusyPointer(false);
}

// Records or takes out the ball in the queue slot at the head; the first argument is not used. A
// position above 0 is the emptied place to fill, counted from 1, and removedBall is the ball
// number that stood there. Once the draw is full, verification follows from here.
void frmBallDraw::Ball_Draw(int, int position, int removedBall)
{
    std::string verification;
    bool vcrFailed = false;
    try {
        engine::clsMain engine;
        const int ballIndex = m_s.m_intClickQueue.at(static_cast<std::size_t>(m_s.m_intQueueHead));
        // The draw as it stood before this ball: a try whose answer was lost may have recorded it,
        // and a second try would take it out again.
        const platform::Recordset before = engine.GetParam(location());
        const int countBefore = vb::CInt(before.field("intBallCount"));
        const std::string drawBefore = vb::CStr(before.field("strBallDrawString"));
        bool removed = false;
        untilTheServerAnswers(
            [&] {
                auto server = platform::CreateObject("prjDrumlink.clsDrumlink", core::g_strMTSServer);
                platform::processEvents();
                removed = engine.DrawBall(static_cast<std::int16_t>(ballIndex), core::g_strGameLocation,
                                          core::g_strLogId, core::g_strTerminalNum, static_cast<std::int16_t>(position),
                                          core::g_strInkrolling, core::g_strMTSServer,
                                          static_cast<std::int16_t>(removedBall));
            },
            [&] {
                const platform::Recordset now = engine::clsMain().GetParam(location());
                const int count = vb::CInt(now.field("intBallCount"));
                if (count == countBefore && vb::CStr(now.field("strBallDrawString")) == drawBefore)
                    return false;
                // The answer that would have told a removal from a recording is lost, so the
                // counts decide. With 8 balls before, 7 now means the ball was taken out and 9
                // that it was added. If count and draw are both unchanged, the ball never arrived
                // and is sent again.
                removed = count < countBefore;
                return true;
            });
        platform::processEvents();
        platform::Recordset row = engine.GetParam(location());
        const int count = vb::CInt(row.field("intBallCount"));
        if (removed) {
            lblBallCount->setText(QString::fromStdString(signedText(count)));
            setBallColor(ballIndex, kButtonFace);
            // The slot is used up. Clearing m_intLastRecorded as well keeps recordClick from
            // skipping a later click whose slot equals an old mark.
            ++m_s.m_intQueueHead;
            m_s.m_intLastRecorded = ConsoleState::kNoneRecorded;
            --m_s.m_intBallCount;
            // The engine's state does not keep where the ball stood (it stores 0 there): an edit's
            // emptied place is the draw's hole, any other removal the label that showed the ball.
            int found = 0;
            if (m_s.m_fEditing) {
                found = engine.GetBallPosition(core::g_strGameLocation) - 1;
            } else {
                const QString shown = QString::number(ballIndex + 1);
                for (int i = 0; i < 20; ++i)
                    if (lblBall[i]->text() == shown)
                        found = i;
            }
            // A hole that was not found gives -1 in an edit, and no label is changed then.
            if (found >= 0 && found < 20)
                lblBall[found]->setText("0");
            platform::processEvents();
            // Outside an edit the later balls move up one place. In an edit the hole must stay
            // where it is, because the replacement goes into that same place.
            if (!m_s.m_fEditing)
                deSelectBall(found);
        }
        // The count already includes the new ball, so the eighth ball belongs to label 7, and this
        // test keeps that index within the 20 labels. In an edit no label is set here; recordClick
        // writes the number at the position once this method returns.
        if (count - 1 < 20 && !removed) {
            ++m_s.m_intBallCount;
            // A ball typed for a position the blower could not read comes after the balls read
            // behind it: it goes to its own place, and those balls move along one, as the draw holds them.
            if (!m_s.m_fEditing && position > 0)
                showBallsOf(vb::CStr(row.field("strBallDrawString")), count);
            else if (!m_s.m_fEditing && count >= 1)
                lblBall[count - 1]->setText(QString::number(vb::CInt(row.field("intSelected"))));
            setBallColor(ballIndex, kDrawnColor);
            m_s.m_intLastRecorded = m_s.m_intQueueHead;
            ++m_s.m_intQueueHead;
            lblBallCount->setText(QString::fromStdString(signedText(count)));
            platform::processEvents();
        }
        // A draw that is still short only refreshes the board. Everything below runs for a
        // complete draw.
        if (count < m_s.m_intBallsDrawnPerGame) {
            m_devices->SendLastGameToBoard();
            return;
        }

        core::WaitSecs(1);
        if (m_s.m_fEditing) {
            const auto answer = platform::MsgBox(
                std::string("You are currently editing a ball draw.  Do you need to edit ") + "another ball?",
                platform::vbYesNo, "Editing Ball Draw");
            // Leaving here skips verification: the draw is complete, but the next click will take
            // another ball out of it.
            if (answer == platform::vbYes) {
                EnableAllEdit();
                return;
            }
        }
        verifyDrawnGame(row, verification, vcrFailed);
    } catch (const std::exception &error) {
        drawFailed(error, verification);
        return;
    }
    // Done outside the try block, so an error while logging out is not reported as a failed draw.
    if (vcrFailed && !core::programEnding())
        LogoutAndEnd();
}

// Settles who answers for the draw, then either verifies the game or marks it as reset. The caller
// owns verification and vcrFailed, because it needs them after an exception too.
void frmBallDraw::verifyDrawnGame(const platform::Recordset &row, std::string &verification, bool &vcrFailed)
{
    if (core::g_strAutoGame != "1") {
        // An operator's draw is always verified under a log-on.
        core::Authorize(2);
    } else if (m_s.m_fVerifyLogonRequired || m_s.m_fEditing) {
        platform::processEvents();
        core::WaitSecs(1);
        core::Authorize(2);
        // One log-on covers one verification; the flag is raised again by a stopped VCR or by a
        // resumed draw.
        m_s.m_fVerifyLogonRequired = false;
    } else {
        // An automatic draw that ran without interruption is verified under the log-on already in
        // force, with no prompt.
        core::g_fAuthorized = true;
        core::g_strAuthLogId = core::g_strLogId;
    }
    if (core::g_fAuthorized) {
        verifyGame(kRoadManual, row, verification, vcrFailed);
        return;
    }
    // Without authorisation the draw is stored with its reset flag set and no longer counts as an
    // existing or open game. The balls and the game number are written back unchanged.
    m_s.m_fReset = true;
    engine::clsMain().SetParam(vb::CInt(row.field("fEdit")), -1, vb::CInt(row.field("intBallCount")),
                               vb::CStr(row.field("strBallDrawString")), vb::CInt(row.field("intSelected")),
                               vb::CInt(row.field("intMinGameTime")), 0, platform::Variant(0),
                               vb::CLng(row.field("intGameNumber")), 0, core::g_strGameLocation,
                               std::to_string(vb::CInt(vb::Val(vb::Trim(core::g_strTerminalNum)))), core::g_strLogId);
    m_devices->SendLastGameToBoard();
}

// Verifies the draw as the engine holds it, without recording a ball, and handles failures the
// same way as Ball_Draw.
void frmBallDraw::verifyRecordedDraw()
{
    std::string verification;
    bool vcrFailed = false;
    try {
        verifyDrawnGame(engine::clsMain().GetParam(location()), verification, vcrFailed);
    } catch (const std::exception &error) {
        drawFailed(error, verification);
        return;
    }
    if (vcrFailed && !core::programEnding())
        LogoutAndEnd();
}

// Repeats work until the server can be reached. After a failed try, stands is asked first whether
// that try took effect after all, and work runs again only if it did not. This matters because
// sending the same ball twice would undo it.
void frmBallDraw::untilTheServerAnswers(const std::function<void()> &work, const std::function<bool()> &stands)
{
    const QString status = lblGameStatus->text();
    bool waited = false;
    for (;;) {
        try {
            // Both calls sit inside the try, so a server that is still away when stands asks leads
            // to another wait, not to an error.
            if (!waited || !stands())
                work();
            break;
        } catch (const platform::ComError &error) {
            // Only an unreachable host is waited for. Other errors go to the caller, and so does
            // this one when the program is closing, which would otherwise be held up here.
            if (error.number() != kHostUnavailable || core::programEnding())
                throw;
            // Logged on the first failure only; an outage of a minute would otherwise fill the log
            // with an entry for each try.
            if (!waited)
                syslog(LOG_WARNING, "drawhall: the server cannot be reached in the middle of the draw; the console "
                                    "tries again every %d seconds: %s", kServerRetrySecs, error.description().c_str());
            waited = true;
            lblGameStatus->setText(kWaitingForTheServer);
            core::WaitSecs(kServerRetrySecs);
        }
    }
    if (waited) {
        syslog(LOG_NOTICE, "drawhall: the server answers again; the draw goes on");
        lblGameStatus->setText(status);
    }
}

// Shows the error and then ends the session unless the verification result is "0". A failure
// before any result was stored therefore logs out too.
void frmBallDraw::drawFailed(const std::exception &error, const std::string &verification)
{
    showError(error);
    if (verification != "0" && !core::programEnding())
        LogoutAndEnd();
}

// --- the edit of the last draw

void frmBallDraw::mnuEditLastBallDraw_Click()
{
    // The menu item and the clock timers stay off while the edit is prepared. Both are restored
    // below the catch block, so each outcome passes through there.
    mnuEditLastBallDraw->setEnabled(false);
    setClockTimers(false);
    try {
        engine::clsMain engine;
        if (!engine.LastClosedGameVerified(location())) {
            platform::MsgBox("Once the next game has been closed, you cannot edit the last game completed and verified.");
        } else if (engine.LastClosedGameEdited(location())) {
            platform::MsgBox("A game can only be edited one time.");
        } else if (core::Authorize(1)) {
            // Must be set before the form is used again: it makes recordClick skip the VCR test
            // and keep the number of a removed ball.
            m_s.m_fEditing = true;
            setBusyPointer(true);
            EditBallDraw();
            setBusyPointer(false);
            // The authorisation was given for this edit alone and is withdrawn so that it does not
            // carry over to a later step.
            core::g_fAuthorized = false;
            core::g_intLogonPurpose = 0;
        } else {
            core::g_intLogonPurpose = 0;
        }
    } catch (...) {
    }
    setClockTimers(true);
    mnuEditLastBallDraw->setEnabled(true);
}

void frmBallDraw::EditBallDraw()
{
    try {
        cmdCloseGame->setEnabled(false);
        m_s.m_intEditedBall = 0;
        engine::clsMain engine;
        // Has to come before GetParam below, since the form is filled from the state the engine
        // holds once the edit has begun.
        engine.Edit(location(), core::g_strAuthLogId, vb::Trim(core::g_strTerminalNum), core::g_strMTSServer,
                    std::to_string(core::g_intGameRange > 0 ? core::g_intGameRange : m_s.m_intGameRange),
                    core::g_strInkrolling);
        // The log-on has been handed to the engine above, so its identity and level are dropped.
        core::g_strAuthLogId.clear();
        core::g_intAuthSecurityLevel = 0;
        const platform::Recordset row = engine.GetParam(location());
        m_s.m_intBallCount = vb::CInt(row.field("intBallCount"));
        lblBallCount->setText(QString::fromStdString(signedText(m_s.m_intBallCount)));
        EnableAll();
        lblGameStatus->setText("Editing Game");
        // The displayed number wraps at the game range: with a range of 999, game 12345 shows as
        // 345 and game 1000 as 0.
        lblGame->setText(QString::number(vb::CLng(row.field("intGameNumber")) % (vb::CInt(row.field("intGameRange")) + 1)));
        const auto list = splitDraw(vb::CStr(row.field("strBallDrawString")));
        if (static_cast<int>(list.size()) >= m_s.m_intBallsDrawnPerGame) {
            // All 80 colours are cleared first, because balls of a previous draw would otherwise
            // stay marked beside those of the edited one.
            for (int i = 0; i < 80; ++i) {
                setBallColor(i, kButtonFace);
                platform::processEvents();
            }
            for (int i = 0; i < 20 && i < static_cast<int>(list.size()); ++i) {
                lblBall[i]->setText(QString::fromStdString(list[static_cast<std::size_t>(i)]));
                platform::processEvents();
                const int ball = ballIndexOf(list[static_cast<std::size_t>(i)]);
                if (ball >= 0 && ball < 80)
                    setBallColor(ball, kDrawnColor);
            }
        } else {
            platform::MsgBox("Houston we have a problem... we have less than 20 balls in the draw.");
        }
        // Replaces the state set by EnableAll above: only drawn balls remain clickable for the
        // first step of the edit.
        EnableAllEdit();
    } catch (const std::exception &error) {
        showError(error, "frmBallDraw.EditBallDraw");
    }
}

// --- resuming an unverified draw at start-up

void frmBallDraw::showBallsOf(const std::string &draw, int count)
{
    // Shows the first count entries in draw order and colours their buttons. Buttons of other
    // balls are not reset, so a caller starting afresh must clear them first. A count of 0 changes
    // nothing; one beyond the end of the list throws from entryAt.
    const auto list = splitDraw(draw);
    for (int i = 0; i < count; ++i) {
        const std::string entry = entryAt(list, i);
        lblBall.at(static_cast<std::size_t>(i))->setText(QString::fromStdString(entry));
        platform::processEvents();
        const int ball = ballIndexOf(entry);
        if (ball >= 0 && ball < 80)
            setBallColor(ball, kDrawnColor);
    }
}

// Rebuilds the form from the stored draw at start-up. The source of the balls and what happens
// afterwards depend on whether the blower, the random generator or an operator supplies them.
void frmBallDraw::ResumeOpenGame()
{
    bool success = true;
    try {
        engine::clsMain engine;
        cmdClear->setEnabled(false);
        cmdCloseGame->setEnabled(false);
        platform::processEvents();
        const bool blower = core::g_strAutoGame == "1";
        const bool random = core::g_strRng == "1";
        if (!blower)
            engine.LoadOpenGame(core::g_strGameLocation);
        m_s.m_fVerifyLogonRequired = true;
        std::string lastVerifiedDraw;
        [&] {
            if (random) {
                setClockTimers(false);
                // Must succeed before the last verified game is looked up. On false the lambda is
                // left at once and the method ends in a log-out.
                success = AutoBallDrawOnLoad();
                if (!success)
                    return;
                lastVerifiedDraw = GetGameBallDrawString(GetLastVerifiedGame());
            }
            const platform::Recordset row = engine.GetParam(core::g_strGameLocation);
            lblGame->setText(QString::number(vb::CLng(row.field("intGameNumber")) % (m_s.m_intGameRange + 1)));
            // The last verified game supplies the balls only when the random generator runs
            // without the blower; otherwise the engine's own draw is shown.
            const std::string draw = random && !blower ? lastVerifiedDraw : vb::CStr(row.field("strBallDrawString"));
            for (int i = 0; i < 80; ++i) {
                setBallColor(i, kButtonFace);
                cmdBall[i]->setEnabled(true);
                platform::processEvents();
            }
            const int count = vb::CInt(row.field("intBallCount"));
            showBallsOf(draw, count); // a blower's draw too: it is taken up where it stood
            // Ball count, head and tail all start at the number of balls already drawn. Equal head
            // and tail mean an empty queue, so after 7 balls nothing waits and both stand at slot
            // 7.
            m_s.m_intBallCount = static_cast<std::int16_t>(count);
            m_s.m_intQueueHead = static_cast<std::int16_t>(count);
            m_s.m_intQueueTail = static_cast<std::int16_t>(count);
            m_s.m_intLastRecorded = ConsoleState::kNoneRecorded;
            if (blower) {
                // The order matters: the port is opened and given five seconds before the blower
                // draw starts, and the clock timers are stopped just ahead of it.
                m_devices->OpenBlowerPort();
                core::WaitSecs(5);
                setClockTimers(false);
                m_devices->StartBlowerDraw();
            }
            // Has to follow the loop above, which enabled every button.
            if (random)
                DisableAll();
            m_devices->SendLastGameToBoard();
        }();
    } catch (const std::exception &error) {
        showError(error);
    }
    // Only a random draw that reports failure ends the session here. After an exception success is
    // still true, so the error is shown and the console stays up.
    if (!success && !core::programEnding())
        LogoutAndEnd();
}

} // namespace balldraw
