// drawhall: the keno station program. Its start-up finds the station, a writer logs on, and the
// writer station opens; the log-on form stays loaded as the authorisation dialog of every form.

#include "frmWriter.h"

#include <clock/Clock.h>
#include <core/Globals.h>
#include <core/frmMainMenu.h>
#include <runtime/RuntimeFolder.h>

#include <QApplication>

int main(int argc, char **argv)
{
    platform::prepareRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName("drawhall");
    platform::setEventPump([] { QCoreApplication::processEvents(); });

    drawhall::frmWriter writer;
    core::setWriterStationHandler([&writer] { writer.Show(); });

    core::frmMainMenu logon;
    logon.Form_Load();
    if (core::programEnding())
        return 1;
    logon.show();
    return app.exec();
}
