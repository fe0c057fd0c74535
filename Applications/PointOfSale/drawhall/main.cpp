// drawhall: the keno station program. Its start-up finds the station, a writer logs on, and the
// writer station opens; the log-on form stays loaded as the authorisation dialog of every form.

#include <writer/StationComponents.h>
#include <writer/WriterKeypadActions.h>
#include <writer/frmWriter.h>

#include <clock/Clock.h>
#include <core/ConsoleSession.h>
#include <core/KenoHome.h>
#include <core/FormRegistry.h>
#include <core/Globals.h>
#include <core/frmCalculator.h>
#include <core/frmMainMenu.h>
#include <liveness/Liveness.h>
#include <runtime/RuntimeFolder.h>
#include <gamemanager/GameManagerForms.h>
#include <administration/AdministrationForms.h>
#include <reports/frmReports.h>
#include <masterdata/MasterDataForms.h>

#include <QApplication>

#include <memory>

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
    // The program's one keypad acts on the writer station.
    writer::WriterKeypadActions keypadActions(writer);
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

    core::frmMainMenu logon;
    core::setLogOnForm(&logon);
    logon.Form_Load();
    if (core::programEnding())
        return 1;
    logon.show();
    return app.exec();
}
