// drawhall: the keno station program. Its start-up finds the station, a writer logs on, and the
// writer station opens; the log-on form stays loaded as the authorisation dialog of every form.

#include "StationProgram.h"

#include <clock/Clock.h>
#include <runtime/RuntimeFolder.h>
#include <ui/ScreenFonts.h>

#include <QApplication>

int main(int argc, char **argv)
{
    platform::prepareRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName("drawhall");
    platform::useScreenFonts();
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    // The station ends before the application does: its windows need the application to close.
    drawhall::StationProgram station;
    if (!station.start())
        return 1;
    return app.exec();
}
