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
#include <core/ConnectionPool.h>
#include <core/ConsoleSession.h>
#include <core/FormRegistry.h>
#include <core/Globals.h>
#include <core/KenoHome.h>
#include <core/frmCalculator.h>
#include <core/frmMainMenu.h>
#include <core/modINIRdWr.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>
#include <gamemanager/CashKeypadActions.h>
#include <gamemanager/GameManagerForms.h>
#include <masterdata/MasterDataForms.h>
#include <reports/frmReports.h>

#include <component/CreateObject.h>
#include <liveness/Liveness.h>
#include <process/InstalledFile.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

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

StationProgram::StationProgram()
{
    // A g_strMTSServer naming another machine reaches that machine's component host.
    platform::setComponentSettings(writer::stationComponentSettings(core::iniFile()));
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
}

bool StationProgram::start()
{
    m_logOn->Form_Load();
    if (core::programEnding())
        return false;
    m_logOn->show();
    return true;
}

} // namespace drawhall
