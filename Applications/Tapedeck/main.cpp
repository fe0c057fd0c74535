// Tapedeck: the VCR program of the master station. It records the draws the ball-draw console
// wants recorded; Pulsewatch starts it and watches whether its screen answers.

#include "frmVCR.h"

#include <clock/Clock.h>
#include <core/ConnectionPool.h>
#include <runtime/RuntimeFolder.h>
#include <liveness/Liveness.h>
#include <ui/ScreenFonts.h>

#include <QApplication>

int main(int argc, char **argv)
{
    platform::prepareRuntimeFolder(); // the watchdog and what it watches meet there
    const core::PooledConnectionsScope connections;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tapedeck");
    platform::useScreenFonts();
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    platform::LivenessEndpoint liveness;
    liveness.listen();

    tapedeck::frmVCR form;
    form.Form_Load();
    form.show();
    return app.exec();
}
