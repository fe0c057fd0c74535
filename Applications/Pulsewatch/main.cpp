// Pulsewatch: the launcher of every station PC. It starts what the station's terminal type calls
// for and shows itself again when that program hangs or ends.

#include "frmMain.h"

#include <clock/Clock.h>
#include <core/ConnectionPool.h>
#include <runtime/RuntimeFolder.h>
#include <ui/ScreenFonts.h>

#include <QApplication>

int main(int argc, char **argv)
{
    platform::prepareRuntimeFolder(); // the watchdog and what it watches meet there
    const core::PooledConnectionsScope connections;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pulsewatch");
    platform::useScreenFonts();
    // The launcher hides while the station runs; closing the Admin Shell must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setEventPump([] { QCoreApplication::processEvents(); });

    pulsewatch::frmMain launcher;
    launcher.Form_Load();
    launcher.show();
    return app.exec();
}
