// The main of the Qt form tests: one offscreen application for every test of the binary, and no
// serial port of the machine opened by any of them.
#include <testsupport/RealDevices.h>

#include <runtime/RuntimeFolder.h>
#include <ui/ScreenFonts.h>

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    platform::prepareRuntimeFolder();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("drawhall");
    platform::useScreenFonts();
    testsupport::refuseRealDevices();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
