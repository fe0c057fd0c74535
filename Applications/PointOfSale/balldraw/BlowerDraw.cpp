/*
 * Runs a blower draw from incoming bytes and a watchdog timer, and completes it on the keypad.
 * InitializeBallBlower, drawOnKeypad and takeUpOnKeypad each clear the shared state through
 * startDraw, and endDraw is the common finish. In between, receive cuts the bytes into replies,
 * and HandleBallBlowerInput stores each ball, records the earlier ones and acknowledges. A handled
 * position has had its reply accepted; a recorded one needs no further ball, and the gap between
 * the two is what the keypad fills. The member arrays are indexed by position from 1, while
 * g_intBlowerBalls starts at 0.
 */
#include "BlowerDraw.h"

#include <core/screens/KeypadGlobals.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <vector>

namespace balldraw {

namespace {

constexpr double kNoReadKeypadMode = 38;

// position1 counts from 1, like the results of the marker functions, and the caller must keep it
// within the reply. The cast keeps bytes above 127 positive, so 0xEA reads as 234 and not as a
// negative number.
int byteAt(const std::string &reply, int position1)
{
    return static_cast<unsigned char>(reply[static_cast<std::size_t>(position1 - 1)]);
}

bool readable(int ball)
{
    return ball >= 1 && ball <= 80;
}

// The hourglass for as long as a reply is handled, whichever way the handling ends.
class BusyPointer {
public:
    explicit BusyPointer(BlowerDrawHost &host) : m_host(host) { m_host.setBusyPointer(true); }
    ~BusyPointer() { m_host.setBusyPointer(false); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    BlowerDrawHost &m_host;
};

} // namespace

BlowerDraw::BlowerDraw(BlowerDrawHost &host, BlowerLogs logs, std::chrono::milliseconds replyTimeout)
    : m_host(host)
    , m_logs(std::move(logs))
    , m_replyTimeout(replyTimeout)
{
    // Each start arms a single expiry, and starting it again while it runs begins the full wait
    // anew.
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &BlowerDraw::watchdogExpired);
}

std::string BlowerDraw::noAnswerMessage(std::chrono::milliseconds replyTimeout)
{
    return "The ball blower has not answered for " + vb::CStr(static_cast<double>(replyTimeout.count()) / 1000.0)
           + " seconds.  Enter the remaining balls on the keypad.";
}

void BlowerDraw::startDraw()
{
    // The number is set before anything is logged, so the draw's first problem line already goes
    // to its own file.
    m_logs.setDrawNumber(m_host.nextDrawNumber());
    m_ballOfPosition.fill(0);
    m_positionHandled.fill(false);
    m_positionRecorded.fill(false);
    m_ballRecorded.fill(false);
    core::g_intBlowerBalls.fill(0);
    core::g_intNoReadPosition = 0;
    m_intBlowerPosition = 0;
    m_takenUpWhole = false;
    m_stream.clear();
}

void BlowerDraw::InitializeBallBlower()
{
    startDraw();
    // A ComError from this write leaves before m_drawing is set and the watchdog started, so no
    // timeout follows a command that failed.
    m_host.writeToBlower(m_commands.cDraw_Identify_20_Balls);
    m_drawing = true;
    m_watchdog.start(m_replyTimeout);
}

void BlowerDraw::drawOnKeypad()
{
    startDraw();
    m_drawing = true;
    problem("The draw is typed on the keypad: the ball blower's draw did not start");
    // Nothing is handled or recorded at this point, so endDraw has no ball to pass on and asks the
    // keypad for all 20 positions.
    endDraw(true);
}

void BlowerDraw::takeUpOnKeypad(const std::vector<int> &recorded)
{
    startDraw();
    for (std::size_t i = 0; i < recorded.size() && i < static_cast<std::size_t>(kBlowerPositions); ++i) {
        const auto position = i + 1;
        const int ball = recorded[i];
        m_ballOfPosition[position] = static_cast<std::int16_t>(ball);
        // Marking the position both handled and recorded keeps endDraw from pressing the ball
        // again or asking for it. With 7 balls recorded, positions 1 to 7 are filled and the
        // keypad starts at 8.
        m_positionHandled[position] = true;
        m_positionRecorded[position] = true;
        if (readable(ball))
            m_ballRecorded[static_cast<std::size_t>(ball)] = true;
    }
    m_takenUpWhole = recorded.size() >= static_cast<std::size_t>(kBlowerPositions);
    m_drawing = true;
    problem("The draw is taken up on the keypad after a restart: " + std::to_string(recorded.size()) +
            " balls were recorded before it");
    m_host.showMessage(takenUpMessage(static_cast<int>(recorded.size())));
    endDraw(true);
}

void BlowerDraw::receive(const std::string &bytes)
{
    m_stream.append(bytes);
    if (m_handling)
        return; // the handler running below us takes these bytes when it is done
    m_handling = true;
    // Problem lines are logged before the empty test, because dropping noise can use up the buffer
    // without yielding a reply. Once a reply has ended the draw, the loop still drains the stream
    // but neither logs nor handles what it finds.
    for (;;) {
        std::vector<std::string> problems;
        const std::string reply = m_stream.next(problems);
        if (m_drawing)
            for (const std::string &line : problems)
                m_logs.problem(line);
        if (reply.empty())
            break;
        if (m_drawing)
            HandleBallBlowerInput(reply);
    }
    if (!m_drawing)
        m_stream.clear(); // nothing outside a draw is a reply to us
    m_handling = false;
}

void BlowerDraw::problem(const std::string &line)
{
    m_logs.problem(line);
    m_context = "Opening problem";
}

void BlowerDraw::acknowledge(int position)
{
    m_host.writeToBlower(blowerAcknowledgement(position));
    // The wait restarts only after the write succeeded; if the write throws, the timer already
    // running keeps its earlier deadline.
    m_watchdog.start(m_replyTimeout);
}

void BlowerDraw::recordPosition(int position)
{
    const int ball = m_ballOfPosition[static_cast<std::size_t>(position)];
    // A ball already on the board would be taken off again by its button: never press it twice.
    if (m_positionRecorded[static_cast<std::size_t>(position)] || !readable(ball)
        || m_ballRecorded[static_cast<std::size_t>(ball)])
        return;
    // Both flags are set before the host is called, so code that runs while recordBall waits
    // already finds the position and the ball taken.
    m_positionRecorded[static_cast<std::size_t>(position)] = true;
    m_ballRecorded[static_cast<std::size_t>(ball)] = true;
    m_host.recordBall(ball);
}

void BlowerDraw::recordPending(int lastPosition)
{
    // Normally only the position just before; a reply that never came leaves earlier handled balls
    // waiting too, and they must reach the board before the keypad asks for the missing ones.
    for (int position = 1; position <= lastPosition; ++position)
        if (m_positionHandled[static_cast<std::size_t>(position)])
            recordPosition(position);
}

void BlowerDraw::HandleBallBlowerInput(const std::string &reply)
{
    m_context.clear();
    std::vector<std::string> lines{"Just read string", "String Length = " + vb::Str(static_cast<long long>(reply.size()))};
    // The label is the byte number less 3, so the ball of position 1, in byte 4, is logged as Ball
    // 1. The three leading bytes appear as -2, -1 and 0, and the end marker as 21.
    for (int i = 1; i <= kBlowerReplyLength && i <= static_cast<int>(reply.size()); ++i)
        lines.push_back("Ball " + vb::Str(i - 3) + vb::Str(byteAt(reply, i)));
    m_logs.debug(lines);
    if (reply.empty())
        return;

    BusyPointer busy(m_host);
    try {
        // The marker checks only log; a wrong length is what drops the reply here. FindStartMarker
        // returns the last 0xEA, so a second one in byte 10 is logged as position 10 and the reply
        // is still handled.
        if (const int start = FindStartMarker(reply); start != 1)
            problem("Character 234 found in position = " + vb::Str(start));
        if (const int end = FindEndMarker(reply); end != kBlowerReplyLength)
            problem("Character 239 found in position = " + vb::Str(end));
        if (reply.size() != static_cast<std::size_t>(kBlowerReplyLength))
            return;
        const int position = byteAt(reply, 3);
        if (position == 0 || position > kBlowerPositions)
            return;
        const auto slot = static_cast<std::size_t>(position);
        if (!m_positionHandled[slot]) {
            // A handled position keeps the ball it was acknowledged with: a stray second reply must
            // neither change nor clear it.
            const int ball = byteAt(reply, position + 3);
            // The ball of position p is in byte p + 3: position 1 in byte 4, position 20 in byte
            // 23, just before the end marker. An unreadable value is stored as well and the reply
            // acknowledged; recordPosition later passes it over, which leaves the position to the
            // keypad.
            m_ballOfPosition[slot] = static_cast<std::int16_t>(ball);
            if (readable(ball)) {
                for (int earlier = 1; earlier < position; ++earlier) {
                    if (m_ballOfPosition[static_cast<std::size_t>(earlier)] == ball) {
                        problem("Ball has already been called = " + vb::Str(ball));
                        // A repeat returns before the position is marked handled or acknowledged,
                        // so a later reply can still fill it and the watchdog keeps its earlier
                        // deadline.
                        m_ballOfPosition[slot] = 0;
                        return;
                    }
                }
            }
        }
        problem("ball position = " + vb::Str(position));
        if (m_positionHandled[slot])
            return;
        m_positionHandled[slot] = true;
        m_intBlowerPosition = static_cast<std::int16_t>(position);

        if (position < kBlowerPositions) {
            // Recording runs one reply behind: the reply for position 5 records ball 4 and then
            // acknowledges 5. A ComError while recording goes to the catch below, and no
            // acknowledgement is sent.
            recordPending(position - 1);
            acknowledge(position);
        } else {
            endDraw(false);
        }
    } catch (const platform::ComError &error) {
        m_logs.debug({vb::CStr(error.number()) + " HandleBallBlowerInput: " + error.description() + " " + m_context});
    }
}

void BlowerDraw::endDraw(bool byWatchdog)
{
    // The timer and the flag go first because the steps below can wait on the operator; receive
    // and watchdogExpired then ignore whatever arrives in the meantime.
    m_watchdog.stop();
    m_drawing = false;
    // Position 20 is held back until the motor stop and the port close have been tried, since
    // recording the last ball can start the game's verification.
    recordPending(kBlowerPositions - 1);
    if (!byWatchdog) {
        try {
            m_host.writeToBlower(blowerAcknowledgement(kBlowerPositions));
        } catch (const platform::ComError &) {
            // The motor must still be stopped and the port closed below.
        }
    }
    try {
        m_host.writeToBlower(m_commands.cStop_Blower_Motor);
    } catch (const platform::ComError &) {
    }
    try {
        m_host.closeBlowerPort();
    } catch (const platform::ComError &) {
    }
    recordPosition(kBlowerPositions);
    if (m_takenUpWhole && !m_host.ending())
        m_host.verifyRecordedDraw();

    for (int position = 1; position <= kBlowerPositions; ++position)
        core::g_intBlowerBalls[static_cast<std::size_t>(position - 1)] = m_ballOfPosition[static_cast<std::size_t>(position)];

    // Positions still unrecorded here had no accepted reply, an unreadable value, or a ball that
    // was already recorded.
    for (int position = 1; position <= kBlowerPositions && !m_host.ending(); ++position) {
        if (m_positionRecorded[static_cast<std::size_t>(position)])
            continue;
        m_host.noteUnreadable();
        core::g_intNoReadPosition = static_cast<std::int16_t>(position);
        const std::string prompt = "Please enter the ball number for position " + vb::Str(position) + ".";
        // The draw cannot finish with a position empty: a keypad put away unanswered comes back.
        bool asked = true;
        // True from askForBall means only that the keypad was shown; ballTyped setting the
        // recorded flag is what ends the wait. False ends the asking for all later positions as
        // well, yet drawFinished is still called unless the program is ending.
        while (asked && !m_positionRecorded[static_cast<std::size_t>(position)] && !m_host.ending()) {
            core::g_dblCalcMode = kNoReadKeypadMode;
            asked = m_host.askForBall(position, prompt);
        }
        if (!asked)
            break;
    }
    if (!m_host.ending())
        m_host.drawFinished();
}

void BlowerDraw::ballTyped(int position, int ball)
{
    if (position < 1 || position > kBlowerPositions)
        return;
    // The flag is set whatever the value, which releases the prompt loop in endDraw.
    // m_ballOfPosition is left alone, so m_intBlowerBall keeps showing what the blower reported.
    m_positionRecorded[static_cast<std::size_t>(position)] = true;
    if (readable(ball)) {
        m_ballRecorded[static_cast<std::size_t>(ball)] = true;
        // So the keypad refuses this ball for the positions still to be typed.
        core::g_intBlowerBalls[static_cast<std::size_t>(position - 1)] = static_cast<std::int16_t>(ball);
    }
}

void BlowerDraw::watchdogExpired()
{
    if (!m_drawing)
        return;
    if (m_handling) {
        // A reply is being recorded (its waits let this timer run): give the blower its full time
        // again once that handling has sent its acknowledgement.
        m_watchdog.start(m_replyTimeout);
        return;
    }
    // m_intBlowerPosition is the position handled last, or 0 when no reply of this draw was
    // accepted.
    problem("No reply from the ball blower after position = " + vb::Str(static_cast<int>(m_intBlowerPosition)));
    BusyPointer busy(m_host);
    m_host.showMessage(noAnswerMessage(m_replyTimeout));
    endDraw(true);
}

} // namespace balldraw
