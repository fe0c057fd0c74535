#pragma once

#include "LauncherSettings.h"
#include "WatchedProgram.h"

#include <process/Process.h>

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QPushButton;
class QTimer;

namespace pulsewatch {

class Form1;
class frmLogin;

// The station launcher ("Station Type"): at start it reads the site's desktop settings, finds the
// station's row and starts what its terminal type calls for (the display board; drawhall; drawhall
// and Tapedeck on the master station), after a VPN step where the site asks for one. Then it
// watches the program it started and shows itself again when that program's screen stops
// answering or the program ends; it never ends the program itself.
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    QPushButton *CmdWriter;
    QPushButton *cmdDisplay;
    QPushButton *cmdAdmin;
    QPushButton *cmdVPN;
    QTimer *Timer1;

    const LauncherSettings &settings() const { return m_settings; }
    WatchedProgram &watched() { return m_watched; }
    frmLogin *loginForm() const; // null until Admin Shell is pressed, and after a log-on
    Form1 *adminShell() const;   // null until a log-on, and after Quit
    // How long the VPN step waits for the connection before it ends the VPN program (tests shorten it).
    void setVpnWaitSecs(int secs) { m_vpnWaitSecs = secs; }
    // The VPN program the last VPN step started; empty before the first and when it could not be
    // started. Tests wait on it to end.
    const platform::ProcessHandle &vpnProgram() const { return m_vpnProgram; }

public slots:
    void Form_Load();
    void CmdWriter_Click();
    void cmdDisplay_Click();
    void cmdVPN_Click();
    void cmdAdmin_Click();
    void Timer1_Timer();

    // Each raises a database failure (after the data-access box) or a bad value as ComError.
    void LoadDesktopConfig();
    void LaunchByTerminalType();
    void StartProgram(const std::string &commandLine);
    void CheckResponding();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showAdminShell(const std::string &server);
    // The server the station's row names, where its Admin Shell's password is checked (empty: no
    // row, or none named); none when the row could not be read (the data-access box said why).
    std::optional<std::string> stationServer();

    LauncherSettings m_settings;
    WatchedProgram m_watched;
    QPointer<frmLogin> m_login;
    QPointer<Form1> m_shell;
    int m_vpnWaitSecs = 30;
    platform::ProcessHandle m_vpnProgram;
};

} // namespace pulsewatch
