#include "StationProgram.h"

#include <writer/StationComponents.h>
#include <writer/WriterKeypadActions.h>
#include <writer/frmWriter.h>

#include <balldraw/StationCommands.h>
#include <balldraw/StationDevices.h>
#include <balldraw/WriterLink.h>
#include <balldraw/frmBallDraw.h>
#include <Spokewire/Spokewire.h>

#include <administration/AdministrationForms.h>
#include <core/data/ConnectionPool.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/rules/OwedLogOuts.h>
#include <core/StationComponentSettings.h>
#include <core/screens/frmCalculator.h>
#include <core/screens/frmMainMenu.h>
#include <core/modINIRdWr.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>
#include <gamemanager/CashKeypadActions.h>
#include <gamemanager/GameManagerForms.h>
#include <masterdata/MasterDataForms.h>
#include <reports/frmReports.h>

#include <component/CreateObject.h>
#include <ending/DisplayEnding.h>
#include <ending/EndingSignals.h>
#include <liveness/Liveness.h>
#include <process/InstalledFile.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>

#include <syslog.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace drawhall {

// The program's one keypad: the cash dialogs' modes reach the loaded dialog, a ball typed for the
// blower reaches the ball-draw console, and every other mode acts on the writer station.
class ProgramKeypadActions : public gamemanager::CashKeypadActions {
public:
    using CashKeypadActions::CashKeypadActions;
    void frmBallDraw_AkvBallDraw(std::int16_t &ball, std::int16_t &position) override
    {
        balldraw::keypadAkvBallDraw(ball, position);
    }
};

namespace {

// Whether no other window of the program is on the screen, so that closing this one would leave
// none (and Qt would end the program behind the writer's back).
bool lastWindowShown(const QWidget *closing)
{
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window != closing && window->isVisible() && !window->parentWidget()
            && (type == Qt::Window || type == Qt::Dialog))
            return false;
    }
    return true;
}

// The window manager's close (the close button, Alt+F4) of the program's last window on the screen
// takes the given road instead of closing it; the close of any other window is that window's own.
class WindowManagerCloses : public QObject {
public:
    explicit WindowManagerCloses(std::function<void()> road) : m_road(std::move(road)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !event->spontaneous() || core::programEnding())
            return false;
        const auto *window = qobject_cast<const QWidget *>(watched);
        if (!window || !window->isWindow() || !lastWindowShown(window))
            return false;
        // The window stays: it goes when the program ends, or stays on with the message of a
        // refused log-out.
        event->ignore();
        m_road();
        return true;
    }

private:
    std::function<void()> m_road;
};

} // namespace

StationProgram::StationProgram()
{
    // The writer's log-out reaches the station's server before the program gives up its calls: the
    // server ends the writer's session with it.
    m_endingSignals = std::make_unique<platform::EndingSignals>([this](int signal) { endBySignal(signal); },
                                                                [this] { logOutBeforeTheEnd(); });
    // A window destroyed from outside leaves nothing to answer a message on: the end of a signal.
    m_displayEnding = std::make_unique<platform::DisplayEnding>([this] { endBySignal(0); },
                                                                 [this] { endByDisplayLost(); });
    m_windowCloses = std::make_unique<WindowManagerCloses>([this] { endByWindowClose(); });
    QCoreApplication::instance()->installEventFilter(m_windowCloses.get());
    // A g_strMTSServer naming another machine reaches that machine's component host.
    platform::setComponentSettings(core::stationComponentSettings(core::iniFile()));
    writer::keepStationCalls(core::kenoHome());
    // Pulsewatch asks here whether the station's screen still answers.
    m_liveness = std::make_unique<platform::LivenessEndpoint>();
    m_liveness->listen();

    m_writer = std::make_unique<writer::frmWriter>();
    core::setWriterStationHandler([this] { m_writer->Show(); });
    m_writerActions = std::make_unique<writer::WriterKeypadActions>(*m_writer);
    m_keypadActions = std::make_unique<ProgramKeypadActions>(*m_writerActions);
    m_keypad = std::make_unique<core::frmCalculator>(*m_keypadActions);
    core::frmCalculator::setDefaultInstance(m_keypad.get());

    core::registerForm("frmReports", [this] {
        if (!m_reportsScreen || !m_reportsScreen->isVisible())
            m_reportsScreen = std::make_unique<reports::frmReports>();
        m_reportsScreen->show();
        m_reportsScreen->raise();
    });

    gamemanager::registerGameManagerForms();
    administration::registerAdministrationForms();
    masterdata::registerMasterDataForms();

    // The ball-draw console of a master station: its board messages go through this machine's relay
    // program.
    spokewire::useSpokewireProgram(
        core::ReadIniValue(core::iniFile().string(), "Components", "RelayProgram",
                           platform::installedFile("Spokewire", DRAWHALL_RELAY_PROGRAM).string()));
    balldraw::registerRemoteShell();
    balldraw::registerBallDrawForms();
    // Its blower, keno board, blower panel, ball frequency and automation screens.
    balldraw::registerBallDrawDevices();
    balldraw::WriterLink link;
    link.showWriter = [this] {
        m_writer->Show();
        m_writer->txtReplayTicket->clear();
        m_writer->txtReplayTicket->setFocus();
    };
    link.exit = [this] { m_writer->cmdExit_Click(); };
    link.topTenWinners = [this] { return m_writer->topTenWinners; };
    balldraw::setWriterLink(link);

    m_logOn = std::make_unique<core::frmMainMenu>();
    core::setLogOnForm(m_logOn.get());
}

StationProgram::~StationProgram()
{
    QCoreApplication::instance()->removeEventFilter(m_windowCloses.get());
    m_windowCloses.reset();
    // The ball-draw console's unload disconnects the board-message socket (the relay object in it)
    // and closes the blower's and keno board's ports; it needs the component settings and the
    // station's globals, which live on until the process ends.
    balldraw::unloadBallDrawConsole();
    // Every other window a subsystem keeps for the program (the game manager's console and its
    // dialogs, the master-data screens, the ball-draw devices' screens) is parentless and held by a
    // guarded pointer only: it goes now, with what waited for the event loop to delete it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<const QWidget *> ours = {m_writer.get(), m_keypad.get(), m_reportsScreen.get(), m_logOn.get()};
    std::vector<QPointer<QWidget>> kept;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Qt's own parentless windows (a tool tip) are Qt's to end.
        const bool qts = window->metaObject()->className()[0] == 'Q';
        if (!window->parentWidget() && !qts && std::find(ours.begin(), ours.end(), window) == ours.end())
            kept.emplace_back(window);
    }
    for (const QPointer<QWidget> &window : kept)
        delete window.data(); // one window's end may have taken another with it
    engine::g_oSocket.reset();

    // Nothing may reach this program's forms once they are gone.
    balldraw::setWriterLink({});
    core::setLogOnForm(nullptr);
    core::clearForms();
    core::frmCalculator::setDefaultInstance(nullptr);
    core::setWriterStationHandler({});
    m_logOn.reset();
    m_reportsScreen.reset();
    m_keypad.reset();
    m_keypadActions.reset();
    m_writerActions.reset();
    m_writer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_liveness.reset();

    core::closePooledConnections();
    m_displayEnding.reset();
    m_endingSignals.reset();
}

// The window manager's close is the Exit road of the screen in front: a refused log-out shows its
// message and the program goes on. Before anyone has logged on there is no one to log out.
void StationProgram::endByWindowClose()
{
    if (core::g_strLogId.empty())
        core::EndProgram();
    else
        core::LogOutAndEnd();
}

// A shutdown cannot be refused, and no one may be there to answer a message: the program ends also
// when the log-out row cannot be written, and the system log says why it is missing.
// Signal 0: the program's last window was destroyed by another X client.
void StationProgram::endBySignal(int signal)
{
    if (core::programEnding())
        return;
    const std::string cause = signal ? "signal " + std::to_string(signal) : std::string("its window's destruction");
    writeLogOutUnasked(cause.c_str());
    core::EndProgram();
}

// The X11 platform ends the process itself once the display is gone, from deep in its event
// dispatch: the log-out row is written here, and the station's liveness endpoint goes, as the
// program's own end would take it; the lock of the station goes with the process.
void StationProgram::endByDisplayLost()
{
    if (core::programEnding())
        return;
    writeLogOutUnasked("the loss of its display");
    m_liveness.reset();
}

// At a signal, on a thread of the signals' own while the program's thread may wait for a call: a
// station of a site with a server tells it now. Without a server the program's own thread writes
// the row, which no end of calls holds up.
void StationProgram::logOutBeforeTheEnd()
{
    if (!core::logOutTarget().mtsServer.empty())
        writeLogOutUnasked("a signal");
}

bool StationProgram::writeLogOutUnasked(const char *cause)
{
    // Once, by whichever comes first: the signals' thread or the end's own road.
    std::lock_guard lock(m_unaskedLogOut);
    if (m_unaskedLogOutWritten)
        return *m_unaskedLogOutWritten;
    // Its own copy of who is logged on: this may run on the signals' thread while a log-on is
    // writing the program's globals.
    const core::LogOutTarget target = core::logOutTarget();
    if (target.logId.empty())
        return *(m_unaskedLogOutWritten = true);
    // Within the end's grace (the signal's backstop ends the program 3 s after it): a database or
    // server held longer leaves the log-out owed, and the next start writes it.
    const auto refused =
        core::writeLogOutOrOwe(target.terminalNum, target.logId, target.gameLocation, std::chrono::milliseconds(1000),
                               std::string("ended by ") + cause, target.mtsServer);
    if (refused)
        syslog(LOG_ERR, "drawhall: ended by %s without the log-out of writer %s: %s", cause, target.logId.c_str(),
               refused->c_str());
    return *(m_unaskedLogOutWritten = !refused);
}

bool StationProgram::start()
{
    m_logOn->Form_Load();
    if (core::programEnding())
        return false;
    // A log-out the last end of this station could not write is written before anyone logs on, by
    // the server the station's row names.
    core::writeOwedLogOuts("drawhall", core::g_strMTSServer);
    m_logOn->show();
    return true;
}

} // namespace drawhall
