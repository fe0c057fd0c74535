#pragma once

#include "BlowerDraw.h"
#include "ConsoleDevices.h"
#include "KenoBoardFrames.h"

#include <memory>
#include <string>

namespace balldraw {

class frmBallDraw;

// The master station's devices as the console drives them: the outside keno board's frames on
// MSComm2, the automated ball blower's draw on MSComm1, and the blower's command panel.
class StationDevices final : public ConsoleDevices, private BlowerDrawHost {
public:
    explicit StationDevices(frmBallDraw &console);
    ~StationDevices() override;

    void SendClosedGameNumberToBoard() override { m_frames.SendClosedGameNumberToBoard(); }
    void SendNextGameNumberToBoard() override { m_frames.SendNextGameNumberToBoard(); }
    void SendOpenGameNumberToBoard() override { m_frames.SendOpenGameNumberToBoard(); }
    void SendLastGameToBoard() override { m_frames.SendLastGameToBoard(); }
    void ResendLastGameToBoard() override { m_frames.ResendLastGameToBoard(); }

    void StartBlowerDraw() override;
    void OpenBlowerPort() override;
    void ReopenBlowerPort() override;
    void DumpWheel() override;
    void MSComm1_OnComm() override;
    void mnuStartBallBlower_Click() override;
    void BlowerPanelOff() override;
    void BlowerPanelClose() override;
    void AkvBallDraw(int ballIndex, int position) override;

    // Clears the draw state and sends the draw command; a failure shows its message, no draw starts
    // and the answer is false.
    bool InitializeBallBlower();

    const BlowerDraw &blowerDraw() const { return m_draw; }
    const KenoBoardFrames &frames() const { return m_frames; }

private:
    void openPort(bool withSettings);

    // BlowerDrawHost
    void writeToBlower(const std::string &bytes) override;
    void closeBlowerPort() override;
    void recordBall(int ball) override;
    bool askForBall(int position, const std::string &prompt) override;
    void noteUnreadable() override;
    bool ending() const override;
    void verifyRecordedDraw() override;
    void drawFinished() override;
    void setBusyPointer(bool busy) override;
    void showMessage(const std::string &text) override;
    long nextDrawNumber() override;

    frmBallDraw &m_console;
    KenoBoardFrames m_frames;
    BlowerDraw m_draw;
};

// The text of the menu's refusal when the engine state names no closed, unverified game.
inline constexpr const char *kBlowerDrawRefused =
    "A blower draw can only be started for a closed game that has not been verified.";

// The blower's port as BallBoard.ini names it ([General] BallBlowerPort, 3 when missing): a port
// number, or a device path.
std::string blowerPortSetting();
// The port as the operator's messages name it: the number in the station's sign-position form
// (" 3"), or the device path after a blank.
std::string blowerPortText();

// Seconds a blower draw waits for a reply: BallBoard.ini [General] BallBlowerReplyTimeoutSecs,
// 60 when missing or not a whole number above 0.
int blowerReplyTimeoutSecs();

// The keypad's Enter for an unreadable blower ball reaches the console here (ball number - 1,
// position 1 to 20); nothing happens while no console is loaded.
void keypadAkvBallDraw(int ballIndex, int position);

// Makes the console use these devices, and registers "frmBallBlower", "frmBallFrequency" and
// "frmAutomateGame" with the form registry.
void registerBallDrawDevices();

} // namespace balldraw
