// BALL_BOARD: the display board the players watch. It shows what its own site's board messages
// say, from the relay over TCP and from the writer on the same PC over the local link; the
// launcher starts it and watches whether its screen answers.

#include "BoardBox.h"
#include "frmKenoMain.h"

#include <clock/Clock.h>
#include <core/ConnectionPool.h>
#include <liveness/Liveness.h>
#include <runtime/RuntimeFolder.h>
#include <ui/MsgBox.h>
#include <ui/ScreenFonts.h>

#include <QApplication>

int main(int argc, char **argv)
{
    platform::prepareRuntimeFolder();
    const core::PooledConnectionsScope connections;
    QApplication app(argc, argv);
    QApplication::setApplicationName("BALL_BOARD");
    platform::useScreenFonts();
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    ballboard::setBoxHandler([](const std::string &text, const std::string &title) { platform::MsgBox(text, platform::vbOKOnly, title); });
    platform::LivenessEndpoint liveness;
    liveness.listen();

    ballboard::frmKenoMain form;
    if (!form.Form_Load())
        return 0;
    form.showFullScreen(); // the board is laid out for the screen it fills
    return app.exec();
}
