// Pulsewatch: the launcher of every station PC. It starts what the station's terminal type calls
// for and shows itself again when that program hangs or ends.

#include "frmMain.h"

#include <clock/Clock.h>
#include <component/CreateObject.h>
#include <ending/EndingSignals.h>
#include <core/data/ConnectionPool.h>
#include <core/KenoHome.h>
#include <core/StationComponentSettings.h>
#include <runtime/RuntimeFolder.h>
#include <ui/ScreenFonts.h>

#include <commandline/CommandLine.h>

#include <QApplication>

namespace {

platform::CommandHelp help()
{
    platform::CommandHelp help;
    help.name = "Pulsewatch";
    help.summary = "the launcher and watchdog of a keno station";
    help.description = {
        "Finds this station's row of the site database by its address (or host name) and starts what "
        "its terminal type calls for: the display board BALL_BOARD on a display station, drawhall on a "
        "writer or satellite station, drawhall and the VCR program Tapedeck on the master station. The "
        "command lines come from the table Keno_Desktop_Config, split at blanks and never run through a "
        "shell. Every 20 seconds it asks the started program's screen whether it answers, and shows its "
        "own window again when it does not. Its Admin Shell asks for the site's Admin Shell password, which "
        "the server named by the station's row checks (on a site without a server, the launcher itself).",
        "A station's user starts it at every log-on to the desktop with "
        "/usr/share/keno/autostart/pulsewatch.desktop copied to ~/.config/autostart/."};
    help.environment = {
        {"KENO_HOME", "the station's site folder (default /var/lib/keno)"},
        {"KENO_DSN_DIR", "the folder of the data-source files (default $KENO_HOME/dsn)"},
        {"DISPLAY", "the display its windows open on (QT_QPA_PLATFORM names another Qt platform)"},
        {"XDG_RUNTIME_DIR", "the user's runtime folder: the station's locks and local sockets are in its "
                            "keno-<16 hex digits> folder"}};
    help.files = {
        {"$KENO_HOME/BallBoard.ini", "the station's settings"},
        {"$KENO_HOME/dsn/KENO.DSN", "the site database"},
        {"$KENO_HOME/station.pem, $KENO_HOME/station.key",
         "the station's certificate and key, with which it asks the site's server to check the Admin Shell "
         "password"},
        {"/usr/share/keno/autostart/pulsewatch.desktop", "the station's autostart entry"}};
    help.exitStatus = {{"0", "it was ended from its window, or by SIGTERM, SIGHUP or SIGINT"}, {"1", "no display"}};
    help.examples = {{"Pulsewatch", "starts and watches the station of the site folder /var/lib/keno"},
                     {"KENO_HOME=~/keno Pulsewatch", "the same for the site folder ~/keno"}};
    return help;
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto end = platform::answerCommandLine(argc, argv, help()))
        return *end;
    platform::prepareRuntimeFolder(); // the watchdog and what it watches meet there
    const core::PooledConnectionsScope connections;
    // The Admin Shell's password is checked by the server the station's row names, which the
    // launcher reaches as the station program does, with the station's own certificate.
    platform::setComponentSettings(core::stationComponentSettings(core::iniFile()));
    platform::DisplayOpening display("Pulsewatch");
    QApplication app(argc, argv);
    display.opened();
    QApplication::setApplicationName("Pulsewatch");
    platform::useScreenFonts();
    // The launcher hides while the station runs; closing the Admin Shell must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setEventPump([] { QCoreApplication::processEvents(); });

    pulsewatch::frmMain launcher;
    // A stop from outside (a logout, a shutdown) ends the launcher whatever it shows, as closing its
    // window does; the programs it started go on, as then.
    const platform::EndingSignals endingSignals;
    launcher.Form_Load();
    launcher.show();
    return platform::runEventLoop();
}
