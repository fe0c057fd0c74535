// BALL_BOARD: the display board the players watch. It shows what its own site's board messages
// say, from the relay over TCP and from the writer on the same PC over the local link; the
// launcher starts it and watches whether its screen answers.

#include "BoardBox.h"
#include "frmKenoMain.h"

#include <clock/Clock.h>
#include <ending/EndingSignals.h>
#include <core/data/ConnectionPool.h>
#include <liveness/Liveness.h>
#include <runtime/RuntimeFolder.h>
#include <ui/MsgBox.h>
#include <ui/ScreenFonts.h>

#include <commandline/CommandLine.h>

#include <QApplication>

namespace {

platform::CommandHelp help()
{
    platform::CommandHelp help;
    help.name = "BALL_BOARD";
    help.summary = "the keno display board the players watch";
    help.description = {
        "Fills its screen with the board of 80 numbers, the game and its clock, the drawn balls and, "
        "after a verified game, its results, as the site's board messages say: from the relay over TCP "
        "and from the writer station of the same PC over a local link. It runs once per site folder on "
        "a machine. The station launcher Pulsewatch starts it on a display station, and watches whether "
        "its screen answers."};
    help.environment = {
        {"KENO_HOME", "the station's site folder (default /var/lib/keno)"},
        {"KENO_DSN_DIR", "the folder of the data-source files (default $KENO_HOME/dsn)"},
        {"DISPLAY", "the display its windows open on (QT_QPA_PLATFORM names another Qt platform)"},
        {"XDG_RUNTIME_DIR", "the user's runtime folder: the station's locks and local sockets are in its "
                            "keno-<16 hex digits> folder"}};
    help.files = {
        {"$KENO_HOME/BallBoard.ini", "the station's settings"},
        {"$KENO_HOME/dsn/KENO.DSN", "the site database"},
        {"$KENO_HOME/display/", "the board's pictures, as [File Location] of BallBoard.ini names them"}};
    help.exitStatus = {{"0", "the board ended: its window was closed, a box said why it could not show the game, "
                              "or SIGTERM, SIGHUP or SIGINT ended it"},
                       {"1", "no display"}};
    help.examples = {{"BALL_BOARD", "shows the board of the site folder /var/lib/keno"}};
    return help;
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto end = platform::answerCommandLine(argc, argv, help()))
        return *end;
    platform::prepareRuntimeFolder();
    const core::PooledConnectionsScope connections;
    platform::DisplayOpening display("BALL_BOARD");
    QApplication app(argc, argv);
    display.opened();
    QApplication::setApplicationName("BALL_BOARD");
    platform::useScreenFonts();
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    ballboard::setBoxHandler([](const std::string &text, const std::string &title) { platform::MsgBox(text, platform::vbOKOnly, title); });
    platform::LivenessEndpoint liveness;
    liveness.listen();

    ballboard::frmKenoMain form;
    // A stop from outside (the launcher, a shutdown) shuts the board down as closing its window does,
    // whatever it shows, a box of its start-up included, so that the board's locks and its liveness
    // socket go with it.
    const platform::EndingSignals endingSignals([&form](int) { form.Form_Unload(); });
    if (!form.Form_Load())
        return 0;
    form.showFullScreen(); // the board is laid out for the screen it fills
    return platform::runEventLoop();
}
