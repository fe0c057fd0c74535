// drawhall: the keno station program. Its start-up finds the station, a writer logs on, and the
// writer station opens; the log-on form stays loaded as the authorisation dialog of every form.

#include <writer/StationComponents.h>
#include <writer/WriterKeypadActions.h>
#include <writer/frmWriter.h>

#include <balldraw/StationCommands.h>
#include <balldraw/StationDevices.h>
#include <balldraw/WriterLink.h>
#include <balldraw/frmBallDraw.h>
#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>
#include <core/ConsoleSession.h>
#include <core/KenoHome.h>
#include <core/FormRegistry.h>
#include <core/Globals.h>
#include <core/frmCalculator.h>
#include <core/modINIRdWr.h>
#include <core/frmMainMenu.h>
#include <liveness/Liveness.h>
#include <process/InstalledFile.h>
#include <runtime/RuntimeFolder.h>
#include <gamemanager/CashKeypadActions.h>
#include <gamemanager/GameManagerForms.h>
#include <administration/AdministrationForms.h>
#include <reports/frmReports.h>
#include <masterdata/MasterDataForms.h>

#include <QApplication>
#include <QLineEdit>

#include <memory>

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    platform::prepareRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName("drawhall");
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    // A g_strMTSServer naming another machine reaches that machine's component host.
    platform::setComponentSettings(writer::stationComponentSettings(core::iniFile()));
    // Pulsewatch asks here whether the station's screen still answers.
    platform::LivenessEndpoint liveness;
    liveness.listen();

    writer::frmWriter writer;
    core::setWriterStationHandler([&writer] { writer.Show(); });
    writer::WriterKeypadActions writerActions(writer);
    ProgramKeypadActions keypadActions(writerActions);
    core::frmCalculator keypad(keypadActions);
    core::frmCalculator::setDefaultInstance(&keypad);

    // One shared instance per form, loaded again when it was closed.
    std::unique_ptr<reports::frmReports> reportsScreen;
    core::registerForm("frmReports", [&reportsScreen] {
        if (!reportsScreen || !reportsScreen->isVisible())
            reportsScreen = std::make_unique<reports::frmReports>();
        reportsScreen->show();
        reportsScreen->raise();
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
    link.showWriter = [&writer] {
        writer.Show();
        writer.txtReplayTicket->clear();
        writer.txtReplayTicket->setFocus();
    };
    link.exit = [&writer] { writer.cmdExit_Click(); };
    link.topTenWinners = [&writer] { return writer.topTenWinners; };
    balldraw::setWriterLink(link);

    core::frmMainMenu logon;
    core::setLogOnForm(&logon);
    logon.Form_Load();
    if (core::programEnding())
        return 1;
    logon.show();
    return app.exec();
}
