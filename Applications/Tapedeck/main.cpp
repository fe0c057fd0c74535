// Tapedeck: the VCR program of the master station. It records the draws the ball-draw console
// wants recorded; Pulsewatch starts it and watches whether its screen answers.

#include "frmVCR.h"

#include <clock/Clock.h>
#include <component/CreateObject.h>
#include <ending/EndingSignals.h>
#include <core/data/ConnectionPool.h>
#include <core/KenoHome.h>
#include <core/StationComponentSettings.h>
#include <runtime/RuntimeFolder.h>
#include <liveness/Liveness.h>
#include <ui/ScreenFonts.h>

#include <commandline/CommandLine.h>

#include <QApplication>

namespace {

platform::CommandHelp help()
{
    platform::CommandHelp help;
    help.name = "Tapedeck";
    help.summary = "the VCR program of a keno master station";
    help.description = {
        "Records the draws the ball-draw console wants recorded: it reads the location's VCR flags in the "
        "site database every 3 seconds and, once started, drives the VCR deck on its serial port every 2 "
        "seconds and has the server named by the station's row write back whether the deck records (the "
        "server takes it only from the location's master station; on a site without a server, the program "
        "itself). The station launcher Pulsewatch starts it on the master station."};
    help.environment = {
        {"KENO_HOME", "the station's site folder (default /var/lib/keno)"},
        {"KENO_DSN_DIR", "the folder of the data-source files (default $KENO_HOME/dsn)"},
        {"DISPLAY", "the display its windows open on (QT_QPA_PLATFORM names another Qt platform)"},
        {"XDG_RUNTIME_DIR", "the user's runtime folder: the station's locks and local sockets are in its "
                            "keno-<16 hex digits> folder"}};
    help.files = {
        {"$KENO_HOME/BallBoard.ini", "the station's settings; [General] VCRPort is the deck's serial port, a "
                                     "number n for /dev/ttyS(n-1) or a device path"},
        {"$KENO_HOME/dsn/KENO.DSN", "the site database"},
        {"$KENO_HOME/station.pem, $KENO_HOME/station.key",
         "the station's certificate and key, with which it has the site's server write whether the deck records"}};
    help.exitStatus = {{"0", "it was ended from its window, or by SIGTERM, SIGHUP or SIGINT"}, {"1", "no display"}};
    help.examples = {{"Tapedeck", "drives the VCR of the master station of the site folder /var/lib/keno"}};
    return help;
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto end = platform::answerCommandLine(argc, argv, help()))
        return *end;
    platform::prepareRuntimeFolder(); // the watchdog and what it watches meet there
    const core::PooledConnectionsScope connections;
    // The server the station's row names takes the deck's state only from the master station's own
    // certificate, as the ball-draw console's calls.
    platform::setComponentSettings(core::stationComponentSettings(core::iniFile()));
    platform::DisplayOpening display("Tapedeck");
    QApplication app(argc, argv);
    display.opened();
    QApplication::setApplicationName("Tapedeck");
    platform::useScreenFonts();
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    platform::LivenessEndpoint liveness;
    liveness.listen();

    tapedeck::frmVCR form;
    // A stop from outside (the launcher, a shutdown) ends the program whatever it shows, the way its
    // Close button does: the deck is told to stop, and the liveness socket goes with the program.
    const platform::EndingSignals endingSignals([&form](int) { form.cmdClose_Click(); });
    form.Form_Load();
    form.show();
    return platform::runEventLoop();
}
