#pragma once

#include "ConsoleDevices.h"
#include "ConsoleState.h"
#include "VerificationRoad.h"

#include <component/Recordset.h>
#include <serial/SerialPort.h>

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace core {
class clsVCR;
}
namespace platform {
class ComError;
}

namespace balldraw {

// This station's game location and terminal number, as its log-on left them.
std::string location();
std::int16_t terminalNumber();

// The games a multi-game ticket may span: the site's setting once read, else the console's own.
int gameRange();

// The ball-draw console of the master station: the game clock, the close of each game through the
// ball-draw server, the draw (operator's clicks, the blower, or random numbers), the verification
// and the board clear. The state that outlives the form is ConsoleState; the rules of the clock, the
// queue and the texts live in their plain classes.
class frmBallDraw : public QMainWindow, public ConsoleHost {
    Q_OBJECT
public:
    explicit frmBallDraw(QWidget *parent = nullptr);
    ~frmBallDraw() override;

    static constexpr long kDrawnColor = 255;          // red: the ball is drawn
    static constexpr long kButtonFace = 0x8000000F;   // the system's button face: not drawn

    QPushButton *cmdWriter;
    std::array<QLabel *, 20> lblBall;
    QLabel *lblTime;
    std::array<QPushButton *, 80> cmdBall;
    QPushButton *cmdAuto;
    QPushButton *cmdClear;     // never shown: only the program presses it
    QPushButton *cmdCloseGame;
    QPushButton *cmdConnect;   // never shown
    QPushButton *Command1;     // never shown
    QPushButton *Command2;     // never shown
    QLabel *lblGameStatus;
    QLabel *Label1;
    QLabel *lblBallCount;
    QLabel *lblGameNumber;
    QLabel *lblGame;
    QTimer *Timer1;
    QTimer *Timer2;
    QTimer *tmrClearBoard;
    QTimer *tmrLastBall;
    // The close at 00:00, one step a second (see tmrCloseGame_Timer).
    QTimer *tmrCloseGame;
    // The board clear, one step a second (see tmrClear_Timer).
    QTimer *tmrClear;
    QMenu *mnuEditBallDraw;
    QAction *mnuEditLastBallDraw;
    QAction *mnuStartBallBlower;
    QAction *mnuDisplayLastGame;
    QAction *mnuEnableScreen;
    QAction *mnuAdminb1, *mnuAdminb2, *mnuAdminb3, *mnuAdminb4;

    long ballColor(int index) const { return m_ballColor.at(static_cast<std::size_t>(index)); }
    bool isDrawn(int index) const { return ballColor(index) == kDrawnColor; }
    // True once the start-up asked for the console to be unloaded (two open games, a clash).
    bool unloadRequested() const { return m_unloadRequested; }
    // The devices the console drives (tests read their fakes through it).
    ConsoleDevices &devices() { return *m_devices; }

    // ConsoleHost
    ConsoleState &state() override { return m_s; }
    platform::SerialPort &MSComm1() override { return *m_comm1; }
    platform::SerialPort &MSComm2() override { return *m_comm2; }
    void cmdBall_Click(int index) override;
    void recordBlowerBall(int index) override;
    void Ball_Draw(int index, int position, int removedBall) override;
    bool queueClick(int index) override;
    void EnableAll() override;
    void DisableAll() override;
    void setBusyPointer(bool busy) override;
    void LogoutAndEnd() override;

    // The game's draw is whole (its balls were all recorded before a restart): it is verified as
    // the recording of its last ball verifies it.
    void verifyRecordedDraw();

    void EnableAllEdit();
    void EnableOne(int index);
    void DisableOne(int index);

    // The game queries; a failure shows its message and answers 0 or "".
    std::int64_t GetLastVerifiedGame();
    std::int64_t GetLastOpenedGame();
    std::int64_t GetLastClosedGame();
    // As above, but a location without such a game yet (a new site) answers 0 without a message.
    std::int64_t GetLastVerifiedGameQuietly();
    std::int64_t GetLastClosedGameQuietly();
    std::string GetGameBallDrawString(std::int64_t absGameNumber);
    void ShowVerificationFailure(const std::string &code);

public slots:
    void Form_Load();
    void Form_Unload();
    void cmdWriter_Click();
    void cmdAuto_Click() {}
    void cmdClear_Click();
    void cmdCloseGame_Click();
    void cmdConnect_Click();
    void Command1_Click();
    void Command2_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void tmrClearBoard_Timer();
    void tmrLastBall_Timer();
    void tmrCloseGame_Timer();
    void tmrClear_Timer();
    void mnuEditLastBallDraw_Click();
    void mnuDisplayLastGame_Click();
    void mnuEnableScreen_Click();
    void mnuStartBallBlower_Click();

    // The location's day has ended: the clock stops, so no later clock text takes the place of the
    // day's end on the boards, and the boards are told (kDayEndedText).
    void DayEnded();

    // The random-number draws: after a close, and completing a game at start-up.
    void AutoBallDraw();
    bool AutoBallDrawOnLoad();
    void CheckMemoryUsage();

private:
    void buildControls();
    void setBallColor(int index, long color);
    void setFormEnabled(bool enabled);
    void showError(const platform::ComError &error, const std::string &title = {});
    void showError(const std::exception &error, const std::string &title = {});
    void sendBoard(const std::string &message);
    void startTheClock();
    // The board clear's first step; false when a clear is already under way.
    bool beginClear();
    // The whole clear of the start-up, its steps run here in turn.
    void clearAtLoad();
    // A clear under way stops where it is (the day ended, the console unloads): the form is the
    // operator's again.
    void cancelClear();
    void endClear();
    void setClockTimers(bool enabled);
    void ResumeOpenGame();
    void ResendLastBall();
    void ReconnectBoards();
    void deSelectBall(int position);
    void EditBallDraw();
    void EnableWriterAndAuto();
    void DisableWriterAndAuto();
    void showBallsOf(const std::string &draw, int count);
    // A ball button's road; fromBlower: the ball came out of the blower, so a VCR that is not
    // recording does not refuse it.
    void recordClick(int index, bool fromBlower);
    // The first time in a blower draw that the VCR is found not recording: the VCR log, and the
    // operator told; every time, the draw's verification asks for a log-on.
    void noteVcrStoppedDuringBlowerDraw();
    void resetBallButtons();
    void BigWinNotification(std::int64_t game);
    void ShowTopTenWinners();
    // The verification sequence of one road. result: the server's answer, set as soon as it came,
    // so a caller whose sequence failed later knows the game was verified; vcrFailed: the VCR flag
    // could not be written (the operator's road stops there).
    void verifyGame(const VerificationRoad &road, const platform::Recordset &engineState, std::string &result,
                    bool &vcrFailed);
    // A whole draw of the operator or the blower: the log-on it needs, then its verification, or
    // the draw kept unverified when the log-on is refused.
    void verifyDrawnGame(const platform::Recordset &engineState, std::string &result, bool &vcrFailed);
    // Runs work, and again every few seconds while the server's host cannot be reached (the
    // station's network is lost): the console stays up and the draw goes on once the server
    // answers. Before each try after the first, `stands` tells whether an earlier try's work was
    // done after all (its answer lost on the way), and then the work is not done again.
    void untilTheServerAnswers(const std::function<void()> &work, const std::function<bool()> &stands);
    // The end of a recording or verification that failed: its message, and the log-out unless the
    // game was verified.
    void drawFailed(const std::exception &error, const std::string &result);
    // The random draw of AutoBallDraw and AutoBallDrawOnLoad: the balls drawn and shown.
    platform::Recordset drawRandomGame(bool onLoad);
    // One ball of a random draw as the engine recorded it: its label, its button and the count.
    void showRecordedBall(int position, int ball);

    ConsoleState &m_s;
    std::unique_ptr<platform::SerialPort> m_comm1;
    std::unique_ptr<platform::SerialPort> m_comm2;
    std::unique_ptr<core::clsVCR> m_oVCR;
    std::unique_ptr<ConsoleDevices> m_devices;
    std::array<long, 80> m_ballColor{};
    bool m_unloadRequested = false;
    bool m_unloaded = false;
    // The next step of the board clear that tmrClear runs; 0 when no clear is under way.
    int m_clearStep = 0;
    // The clear under way found an edit in progress: the status stays as the edit set it.
    bool m_clearInEdit = false;
    // The clear under way keeps the balls of a draw the start-up resumes (the game is closed).
    bool m_clearKeepsDraw = false;
    // The next step of the close at 00:00 that tmrCloseGame runs; 0 when no close is under way.
    int m_closeStep = 0;
    // True while cmdCloseGame_Click runs (its waits let other handlers run).
    bool m_closing = false;
};

// What the boards show once the location's day has ended, sent as their clock: no game sells, and
// the last clock sent does not stay on them as if one did.
inline constexpr const char *kDayEndedText = "TM;Day Ended;~;~!";

// Registers "frmBallDraw" with the form registry: one console per program, loaded on its first show
// and again after a restart unloaded it; and the station's day-end notice (core::tellDayEnded): the
// loaded console's DayEnded, or without one the text sent on a link of its own.
void registerBallDrawForms();
// The loaded console, or null (tests and the keypad's no-read entry reach it here).
frmBallDraw *ballDrawConsole();
// Drops the console (tests start each case from none).
void unloadBallDrawConsole();

} // namespace balldraw
