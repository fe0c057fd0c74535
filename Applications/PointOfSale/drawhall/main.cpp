// drawhall: the keno station program. Its start-up finds the station, a writer logs on, and the
// writer station opens; the log-on form stays loaded as the authorisation dialog of every form.

#include "StationProgram.h"

#include <clock/Clock.h>
#include <commandline/CommandLine.h>
#include <ending/EndingSignals.h>
#include <runtime/RuntimeFolder.h>
#include <spool/SiteFile.h>
#include <ui/ScreenFonts.h>

#include <QApplication>

namespace {

platform::CommandHelp help()
{
    platform::CommandHelp help;
    help.name = "drawhall";
    help.summary = "the keno station program";
    help.description = {
        "Finds this station's row of the site database by its address, opens the log-on form, and after "
        "a writer's log-on the writer station; the game manager console and, on the master station, the "
        "ball-draw console open from there. It runs once per site folder on a machine. The station "
        "launcher Pulsewatch starts it on a writer, satellite or master station."};
    help.environment = {
        {"KENO_HOME", "the station's site folder (default /var/lib/keno)"},
        {"KENO_DSN_DIR", "the folder of the data-source files (default $KENO_HOME/dsn)"},
        {"DISPLAY", "the display its windows open on (QT_QPA_PLATFORM names another Qt platform)"},
        {"XDG_RUNTIME_DIR", "the user's runtime folder: the station's locks and local sockets are in its "
                            "keno-<16 hex digits> folder"}};
    help.files = {
        {"$KENO_HOME/BallBoard.ini", "the station's settings"},
        {"$KENO_HOME/dsn/KENO.DSN", "the site database"},
        {"$KENO_HOME/spool/", "print jobs of a printer queue that CUPS does not have"},
        {"$KENO_HOME/debug/, translog/, bat/, archive/", "the station's working folders, as BallBoard.ini names them"}};
    help.exitStatus = {{"0", "the station ended by its Exit"},
                       {"1", "no display, or the station ended while it started (its box says why)"}};
    help.examples = {{"drawhall", "starts the station of the site folder /var/lib/keno"},
                     {"KENO_HOME=~/keno drawhall", "starts the station of the site folder ~/keno"}};
    return help;
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto end = platform::answerCommandLine(argc, argv, help()))
        return *end;
    // A station without a log-printing host writes the day's file itself: a file size limit
    // answers "Disk full" rather than ending the station.
    platform::takeFileSizeLimitAsFullDisk();
    platform::prepareRuntimeFolder();
    platform::DisplayOpening display("drawhall");
    QApplication app(argc, argv);
    display.opened();
    QApplication::setApplicationName("drawhall");
    platform::useScreenFonts();
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    // The station ends before the application does: its windows need the application to close.
    drawhall::StationProgram station;
    if (!station.start())
        return 1;
    return platform::runEventLoop();
}
