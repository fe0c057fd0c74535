#pragma once

#include <functional>
#include <memory>

namespace platform {
class SerialPort;
}

namespace balldraw {

struct ConsoleState;

// What the console's devices (the ball blower, its command panel and the outside keno board) may
// ask of the console they serve. The console implements it; the devices never see the form.
class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;

    // The form-level state every procedure of the console shares (ball count, click queue, the
    // seven-segment table, the verification log-on flag...).
    virtual ConsoleState &state() = 0;
    // The console's serial ports: MSComm1 the ball blower, MSComm2 the outside keno board. The console
    // opens MSComm2 at start-up and closes both at its unload; the blower's port is opened by the
    // devices (OpenBlowerPort, ReopenBlowerPort).
    virtual platform::SerialPort &MSComm1() = 0;
    virtual platform::SerialPort &MSComm2() = 0;

    // The console's recording road, exactly as an operator's click takes it: a blower reply presses
    // the ball's button (index = ball number - 1); a ball typed for an unreadable position is queued
    // and recorded at that position.
    virtual void cmdBall_Click(int index) = 0;
    // A ball the blower drew, recorded as its button's press records it, also while the VCR is not
    // recording (the stop is logged and told once a draw).
    virtual void recordBlowerBall(int index) = 0;
    virtual void Ball_Draw(int index, int position, int removedBall) = 0;
    // Queues the button index behind the clicks waiting; false when the queue is full.
    virtual bool queueClick(int index) = 0;
    virtual void EnableAll() = 0;
    virtual void DisableAll() = 0;
    // Hourglass (true) or default pointer on the console.
    virtual void setBusyPointer(bool busy) = 0;
    // Writes the log-out row and ends the program (the console's fatal road).
    virtual void LogoutAndEnd() = 0;
};

// The console's calls into its devices. The console owns this interface; the devices implement it
// and are made by the factory set below (with none set, every call does nothing, which is what a
// station without a blower or keno board needs).
class ConsoleDevices {
public:
    virtual ~ConsoleDevices() = default;

    // Keno-board frames: each builds its frame, writes it on MSComm2 when the station has a board,
    // and sends the KB board message.
    virtual void SendClosedGameNumberToBoard() = 0;
    virtual void SendNextGameNumberToBoard() = 0;
    virtual void SendOpenGameNumberToBoard() = 0;
    virtual void SendLastGameToBoard() = 0;
    virtual void ResendLastGameToBoard() = 0;

    // Ball blower on MSComm1.
    virtual void StartBlowerDraw() = 0;  // a draw of the engine state's game, resumed when restarting
    virtual void OpenBlowerPort() = 0;   // builds the command frames, opens and prepares the port
    virtual void ReopenBlowerPort() = 0; // reopens the port with the settings it holds
    virtual void DumpWheel() = 0;        // writes the dump-wheel command on the open port
    virtual void MSComm1_OnComm() = 0;   // bytes arrived from the blower
    virtual void mnuStartBallBlower_Click() = 0;

    // The blower command panel: motor off, and the panel closed (after a port error mid-draw).
    virtual void BlowerPanelOff() = 0;
    virtual void BlowerPanelClose() = 0;

    // Records the ball typed on the keypad (index = ball number - 1) for an unreadable position 1..20.
    virtual void AkvBallDraw(int ballIndex, int position) = 0;
};

using ConsoleDevicesFactory = std::function<std::unique_ptr<ConsoleDevices>(ConsoleHost &)>;

// The program (and tests) set how the console makes its devices; empty: devices that do nothing.
void setConsoleDevicesFactory(ConsoleDevicesFactory factory);
std::unique_ptr<ConsoleDevices> createConsoleDevices(ConsoleHost &host);

} // namespace balldraw
