#pragma once

#include "BlowerCommands.h"

#include <serial/SerialPort.h>

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace balldraw {

// The blower's command panel ("AVK 2100PC", as the screen has always been spelled): an
// administrator moves the wheel, dumps it and switches the blower's motor, on the panel's own port.
// While the console's draw holds that port the panel cannot open it, and its commands say so.
class frmBallBlower : public QDialog {
    Q_OBJECT
public:
    explicit frmBallBlower(QWidget *parent = nullptr);
    ~frmBallBlower() override;

    // The panel, loaded (Form_Load run) when it was not; loaded() answers null when it is not.
    static frmBallBlower &instance();
    static frmBallBlower *loaded();
    // Shows the panel modally (the game manager's Ball Blower button).
    static void showModal();

    QLabel *lblDisplay;
    QPushButton *cmdDraw20;   // never shown; does nothing
    QPushButton *cmdMoveAhead;
    QPushButton *cmdMoveBack;
    QPushButton *cmdDumpWheel;
    QPushButton *cmdBlowerOn;
    QPushButton *cmdBlowerOff;
    QPushButton *cmdClose;
    QPushButton *Command1;    // never shown, no handler
    platform::SerialPort MSComm1;

    // A draw of 20 balls run from the panel: each reply acknowledged unless the one before it
    // carried a ball the blower could not read. Records nothing on the console; nothing starts it.
    void PollBlowerDraw();
    const std::array<std::int16_t, 21> &polledBalls() const { return m_intBall; }
    void setPollIntervalMsForTests(int ms) { m_pollIntervalMs = ms; }

public slots:
    void Form_Load();
    void cmdMoveAhead_Click();
    void cmdMoveBack_Click();
    void cmdDumpWheel_Click();
    void cmdBlowerOn_Click();
    void cmdBlowerOff_Click();
    void cmdClose_Click();
    void cmdDraw20_Click() {}
    // Escape or the window's close button closes the panel as Close does, so the port is let go.
    void reject() override { cmdClose_Click(); }

private:
    void send(const std::string &frame, const char *name);

    BlowerCommands m_commands;
    std::array<std::int16_t, 21> m_intBall{};
    bool m_fNoReadLast = false;
    int m_pollIntervalMs = 1000;
};

} // namespace balldraw
