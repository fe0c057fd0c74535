#pragma once

#include "BlowerCommands.h"
#include "BlowerLogs.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// One automated ball blower draw, from the draw command to the last ball: the replies taken in turn,
// each acknowledged, each ball recorded one reply later as if its button had been pressed, and at the
// end every ball the blower could not read typed on the keypad.
namespace balldraw {

// What a blower draw needs of the console and its port. Port calls raise the port's ComError.
// What the operator is told when a draw is taken up after a restart.
inline std::string takenUpMessage(int kept)
{
    if (kept >= kBlowerPositions)
        return "The draw is taken up where it stood: its " + std::to_string(kept) +
               " balls are kept and the game is verified now.";
    return "The draw is taken up where it stood: its first " + std::to_string(kept) +
           " balls are kept.  Enter the remaining balls on the keypad.";
}

class BlowerDrawHost {
public:
    virtual ~BlowerDrawHost() = default;
    virtual void writeToBlower(const std::string &bytes) = 0;
    virtual void closeBlowerPort() = 0;
    // The console's recording of one ball, as a button press records it (ball 1 to 80).
    virtual void recordBall(int ball) = 0;
    // The keypad, modal, asking for the ball of an unreadable position with this prompt; false when
    // the program has no keypad to ask with (the draw then asks for no further ball).
    virtual bool askForBall(int position, const std::string &prompt) = 0;
    // A position the blower could not read: the draw's verification needs its log-on, and the clock
    // announces the unreadable ball.
    virtual void noteUnreadable() = 0;
    // True once the program is ending (no keypad is asked for then).
    virtual bool ending() const = 0;
    // A draw taken up with every ball already recorded: no recording is left to start the game's
    // verification, so the draw asks for it as its last ball's recording would have.
    virtual void verifyRecordedDraw() = 0;
    // The end of the draw: the printer resumed and the clock running again.
    virtual void drawFinished() = 0;
    virtual void setBusyPointer(bool busy) = 0;
    // A message box (no title) for the operator.
    virtual void showMessage(const std::string &text) = 0;
    // The station's number of the draw just started (it names the draw's logs).
    virtual long nextDrawNumber() = 0;
};

class BlowerDraw : public QObject {
    Q_OBJECT
public:
    // replyTimeout: how long the draw waits for a whole reply after its draw command or an
    // acknowledgement before it gives up on the blower.
    BlowerDraw(BlowerDrawHost &host, BlowerLogs logs, std::chrono::milliseconds replyTimeout);

    // The logs and the reply time of the next draw (the station's settings may have changed since).
    void setLogs(BlowerLogs logs) { m_logs = std::move(logs); }
    void setReplyTimeout(std::chrono::milliseconds replyTimeout) { m_replyTimeout = replyTimeout; }

    // Clears the draw, sends the draw command and starts waiting for replies. A port error is
    // raised to the caller, and no draw is under way then.
    void InitializeBallBlower();

    // A draw the blower cannot make (its port or the VCR did not answer): every position is typed
    // on the keypad, as at the end of a draw the blower stopped answering, and the game is drawn.
    void drawOnKeypad();
    // A draw taken up after the station started again: the balls already recorded (in position
    // order) keep their positions, and the positions after them are typed on the keypad. The
    // blower is not asked to draw again: a new draw would not give the balls the players saw.
    void takeUpOnKeypad(const std::vector<int> &recorded);

    // Bytes the blower sent: whole replies are handled in the order they came. Replies arriving
    // while one is being handled wait for it.
    void receive(const std::string &bytes);

    // One whole reply. Every failure is written to the debug log and the reply dropped.
    void HandleBallBlowerInput(const std::string &reply);

    // A ball typed for an unreadable position was recorded.
    void ballTyped(int position, int ball);

    bool drawing() const { return m_drawing; }
    // Ball value reported for each position 1 to 20 (0 none, or cleared as a repeat).
    const std::array<std::int16_t, 21> &m_intBlowerBall() const { return m_ballOfPosition; }
    const BlowerLogs &logs() const { return m_logs; }
    const BlowerCommands &commands() const { return m_commands; }
    static std::string noAnswerMessage(std::chrono::milliseconds replyTimeout);

private:
    void startDraw();
    void problem(const std::string &line);
    void acknowledge(int position);
    void recordPending(int lastPosition);
    void recordPosition(int position);
    void endDraw(bool byWatchdog);
    void watchdogExpired();

    BlowerDrawHost &m_host;
    BlowerLogs m_logs;
    BlowerCommands m_commands = BuildBlowerCommands();
    std::chrono::milliseconds m_replyTimeout;
    QTimer m_watchdog;
    BlowerReplyStream m_stream;

    std::array<std::int16_t, 21> m_ballOfPosition{};
    std::array<bool, 21> m_positionHandled{};
    std::array<bool, 21> m_positionRecorded{};
    std::array<bool, 81> m_ballRecorded{};
    std::int16_t m_intBlowerPosition = 0;
    bool m_drawing = false;
    bool m_handling = false;
    bool m_takenUpWhole = false; // taken up with all its balls: the draw verifies it at its end
    std::string m_context; // "Opening problem" once this reply wrote to the problem log
};

} // namespace balldraw
