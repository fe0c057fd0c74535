#include "frmMain.h"

#include "Form1.h"
#include "frmLogin.h"

#include <component/ComError.h>
#include <core/data/ADOUtility.h>
#include <core/SYSGetComputerName.h>
#include <core/StationAddress.h>
#include <core/Timing.h>
#include <process/Process.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace pulsewatch {

namespace {

// A query whose failure the data-access layer has already shown leaves nothing to read.
platform::Recordset openOrRaise(const std::string &statement, const platform::VariantList &params,
                                const char *source)
{
    core::ADOUtility ado(core::Deliverable::Pulsewatch);
    ado.setMessageCallback([](const std::string &text) { platform::MsgBox(text); });
    platform::Recordset rows = ado.OpenClientRecordSet(statement, params);
    if (ado.LastErrorNumber() != 0)
        throw platform::ComError(91, source, "Object variable or With block variable not set");
    return rows;
}

// How the launcher finds the station's row: by its host name where the site says so, else by its
// address. Host names are compared without regard to case, as drawhall finds its row: Windows
// stored them in capitals.
std::pair<std::string, platform::VariantList> stationRowQuery(const LauncherSettings &settings)
{
    if (settings.fUseHostName)
        return {"SELECT * FROM keno_terminal_config WHERE lower(HostName) = lower(?)", {core::GetMachineName()}};
    return {"SELECT * FROM keno_terminal_config WHERE IPAddress = ?", {core::stationAddress()}};
}

} // namespace

frmMain::frmMain(QWidget *parent) : QWidget(parent)
{
    setObjectName("frmMain");
    setWindowTitle("Station Type");
    setFixedSize(312, 271);
    setStyleSheet("QPushButton { font-family: Verdana; font-weight: bold; font-size: 26pt; }");

    const auto button = [this](const char *caption, int top, int height) {
        auto *made = new QPushButton(caption, this);
        made->setGeometry(8, top, 297, height);
        return made;
    };
    CmdWriter = button("Dire Dozavi", 8, 81);
    cmdDisplay = button("Display ", 96, 81);
    cmdAdmin = button("Admin Shell", 184, 81);
    cmdVPN = button("VPN", 8, 257); // lies over all three until the VPN step is passed
    cmdVPN->hide();
    Timer1 = new QTimer(this);
    Timer1->setInterval(20000);

    connect(CmdWriter, &QPushButton::clicked, this, &frmMain::CmdWriter_Click);
    connect(cmdDisplay, &QPushButton::clicked, this, &frmMain::cmdDisplay_Click);
    connect(cmdAdmin, &QPushButton::clicked, this, &frmMain::cmdAdmin_Click);
    connect(cmdVPN, &QPushButton::clicked, this, &frmMain::cmdVPN_Click);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
}

frmMain::~frmMain()
{
    delete m_login;
    delete m_shell;
}

frmLogin *frmMain::loginForm() const
{
    return m_login;
}

Form1 *frmMain::adminShell() const
{
    return m_shell;
}

void frmMain::Form_Load()
{
    // Each step's failure is shown and the start-up goes on with the next step.
    Timer1->stop();
    try {
        LoadDesktopConfig();
    } catch (const platform::ComError &error) {
        platform::MsgBox(error.description());
    }
    if (m_settings.fvpn) {
        cmdVPN->show();
        cmdVPN->raise();
        CmdWriter->setEnabled(false);
        cmdDisplay->setEnabled(false);
        return;
    }
    try {
        LaunchByTerminalType();
    } catch (const platform::ComError &error) {
        platform::MsgBox(error.description());
    }
    cmdVPN->hide();
    CmdWriter->setEnabled(true);
    cmdDisplay->setEnabled(true);
}

void frmMain::LoadDesktopConfig()
{
    applyDesktopRows(openOrRaise("SELECT * FROM Keno_Desktop_Config", {}, "frmMain.LoadDesktopConfig"), m_settings);
}

void frmMain::LaunchByTerminalType()
{
    const auto [statement, params] = stationRowQuery(m_settings);
    platform::Recordset rows = openOrRaise(statement, params, "frmMain.LaunchByTerminalType");
    if (rows.RecordCount() == 0) {
        platform::MsgBox("Terminal Configuration not found for IP " + core::stationAddress() + " Closing Ports");
    } else {
        rows.MoveFirst();
        switch (launchFor(rows.field("TerminalType"))) {
        case Launch::Display:
            cmdDisplay_Click();
            break;
        case Launch::Writer:
            CmdWriter_Click();
            break;
        case Launch::Master:
            CmdWriter_Click();
            startUnlessRunning(m_settings.TapedeckExe); // not watched: drawhall is
            break;
        case Launch::Nothing:
            break;
        }
    }
    Timer1->start();
}

void frmMain::StartProgram(const std::string &commandLine)
{
    // A program that does not start is not reported: the launcher hides all the same, and the
    // search goes on for the program started before.
    m_watched.start(commandLine);
    m_watched.search();
}

void frmMain::CmdWriter_Click()
{
    StartProgram(m_settings.DrawhallExe);
    Timer1->start();
    hide();
}

void frmMain::cmdDisplay_Click()
{
    StartProgram(m_settings.DisplayExe);
    Timer1->start();
    hide();
}

void frmMain::cmdVPN_Click()
{
    // The wait below lets events run: a second press must not start a second VPN program.
    cmdVPN->setEnabled(false);
    m_vpnProgram = platform::startCommandLine(m_settings.VPNLnk);
    core::WaitSecs(m_vpnWaitSecs);
    // Only the VPN program it started, and only while it still runs: an id of 0 would reach the
    // launcher's whole process group, and an ended program's id may belong to another by now.
    if (m_vpnProgram.pid() > 0 && m_vpnProgram.isRunning())
        platform::startCommandLine(m_settings.KillExe + std::to_string(m_vpnProgram.pid()));
    if (platform::MsgBox("Did you connect to vpn?", platform::vbYesNo) == platform::vbYes) {
        try {
            LaunchByTerminalType();
        } catch (const platform::ComError &) {
            // The data-access box has said what failed; the station can still be started by hand.
        }
        cmdVPN->hide();
        CmdWriter->setEnabled(true);
        cmdDisplay->setEnabled(true);
    }
    cmdVPN->setEnabled(true);
}

void frmMain::cmdAdmin_Click()
{
    if (!m_login) {
        m_login = new frmLogin([this](const std::string &server) { showAdminShell(server); },
                               [this] { return stationServer(); });
    }
    m_login->show();
    m_login->raise();
}

std::optional<std::string> frmMain::stationServer()
{
    core::ADOUtility ado(core::Deliverable::Pulsewatch);
    ado.setMessageCallback([](const std::string &text) { platform::MsgBox(text); });
    const auto [statement, params] = stationRowQuery(m_settings);
    platform::Recordset rows = ado.OpenClientRecordSet(statement, params);
    if (ado.LastErrorNumber() != 0)
        return std::nullopt;
    if (rows.RecordCount() == 0)
        return std::string();
    rows.MoveFirst();
    const platform::Variant &server = rows.field("ProdMTSServer");
    return server.isNull() ? std::string() : vb::Trim(vb::CStr(server));
}

void frmMain::showAdminShell(const std::string &server)
{
    if (!m_shell) {
        m_shell = new Form1(m_watched);
        m_shell->Form_Load();
    }
    m_shell->setSessionServer(server);
    m_shell->show();
    m_shell->raise();
}

// Closing the launcher's window ends the launcher; the programs it started go on.
void frmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    QCoreApplication::quit();
}

void frmMain::Timer1_Timer()
{
    CheckResponding();
}

void frmMain::CheckResponding()
{
    if (!m_watched.watching())
        return;
    if (!m_watched.responding()) {
        // Nothing is ended or restarted: the operator decides, from the launcher in front.
        show();
        raise();
        activateWindow();
    }
}

} // namespace pulsewatch
