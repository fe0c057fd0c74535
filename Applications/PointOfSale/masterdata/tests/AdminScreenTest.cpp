/*
 * Checks how the master-data screens are opened by name, left and placed on the monitors. The
 * fixture clears the form registry and registers one entry for frmGameManager that merely records
 * its name, so a test can see which form a screen asked for. Closed screens are deleted later by
 * Qt, so a test calls settle() before it relies on them being gone.
 */
#include "ScreenFixture.h"

#include <masterdata/MasterDataForms.h>
#include <masterdata/frmCustomer.h>
#include <masterdata/frmLocation.h>
#include <masterdata/frmPayTableGrid.h>
#include <masterdata/frmWagerType.h>

#include <core/screens/FormRegistry.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPoint>
#include <QPushButton>

namespace {

class Navigation : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        core::clearFormsForTests();
        core::registerForm("frmGameManager", [this] { shown.emplace_back("frmGameManager"); });
    }
    void TearDown() override
    {
        // The registered function captures this fixture, so it must be removed before the fixture
        // is destroyed.
        core::clearFormsForTests();
        ScreenFixture::TearDown();
    }
    // Carries out pending deleteLater() calls at once; no event loop is running here to do so.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::vector<std::string> shown;
};

TEST_F(Navigation, TheConsoleOpensTheEditorsByName)
{
    masterdata::registerMasterDataForms();
    ASSERT_TRUE(core::ShowForm("frmPayTableGrid"));
    ASSERT_TRUE(core::ShowForm("frmWagerType"));
    EXPECT_FALSE(core::isFormRegistered("frmLocation"));
    EXPECT_FALSE(core::isFormRegistered("frmCustomer"));
    int open = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && (qobject_cast<masterdata::frmPayTableGrid *>(window) ||
                                    qobject_cast<masterdata::frmWagerType *>(window))) {
            ++open;
            window->close();
        }
    }
    EXPECT_EQ(open, 2);
    settle();
}

TEST_F(Navigation, GameManagerUnloadsTheScreenAndExitStaysOnAFailedLogOut)
{
    // A QPointer turns null when its widget is destroyed, which lets the test tell a surviving
    // screen from an unloaded one.
    QPointer<masterdata::frmLocation> screen = &open<masterdata::frmLocation>();
    texts();
    screen->cmdExit->click();   // the location has no shift row
    EXPECT_EQ(texts(), std::vector<std::string>{"There is no record in the keno_shift table."});
    ASSERT_TRUE(screen);
    EXPECT_FALSE(core::programEnding());

    screen->cmdGameManager->click();
    settle();
    EXPECT_EQ(shown, std::vector<std::string>{"frmGameManager"});
    EXPECT_FALSE(screen);
}

// The master-data screens go to the second screen of a two-monitor station, 12085 twips down;
// with one monitor they are maximised.
TEST_F(Navigation, TwoMonitorsPutTheScreenOnTheSecondScreen)
{
    auto &screen = open<masterdata::frmCustomer>();
    EXPECT_TRUE(screen.isMaximized());
    core::g_intNumOfMonitors = 2;
    screen.placeWindow();
    EXPECT_FALSE(screen.isMaximized());
    // 12085 twips at 15 to the pixel is 805 in integer division, the remainder being dropped.
    EXPECT_EQ(screen.pos(), QPoint(0, 12085 / 15));
}

} // namespace
