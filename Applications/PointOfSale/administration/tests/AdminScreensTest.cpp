#include "ScreenFixture.h"

#include <administration/frmConfigOptions.h>
#include <administration/frmTerminal.h>
#include <administration/frmWriterModifications.h>
#include <gamemanager/frmFill.h>
#include <gamemanager/frmHandPayOrVoid.h>
#include <gamemanager/frmMarquis.h>
#include <masterdata/frmCustomer.h>
#include <masterdata/frmPayTableGrid.h>
#include <masterdata/frmWagerType.h>
#include <testsupport/ScreenText.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>

#include <memory>

namespace {

using AdminScreens = ScreenFixture;

template <typename Form>
std::unique_ptr<QWidget> made()
{
    return std::make_unique<Form>();
}

template <typename Form>
std::unique_ptr<QWidget> loaded()
{
    auto form = std::make_unique<Form>();
    form->Form_Load();
    return form;
}

// The station is a 1024x768 touch screen: on every screen the console opens for its settings,
// records and cash, each tick box and option button is as large as a finger needs (a 40 px box in a
// row of 56 px, as the touch buttons are tall), reads whole and stands inside the screen with
// nothing drawn over it. A screen with tabs is looked at on each of them.
TEST_F(AdminScreens, EveryTickBoxAndOptionButtonIsFingerSizedAndWhole)
{
    core::g_strTerminalType = "M"; // the master station shows the Marquis form's SYSTEM lines too
    const struct {
        const char *form;
        std::unique_ptr<QWidget> (*open)();
        int boxesShown; // every tick box and option button the screen shows once loaded
    } cases[] = {
        {"frmConfigOptions", &loaded<administration::frmConfigOptions>, 5},
        {"frmTerminal", &loaded<administration::frmTerminal>, 14},
        {"frmWriterModifications", &loaded<administration::frmWriterModifications>, 5},
        {"frmMarquis", &loaded<gamemanager::frmMarquis>, 15},
        {"frmWagerType", &loaded<masterdata::frmWagerType>, 9},
        {"frmPayTableGrid", &loaded<masterdata::frmPayTableGrid>, 4},
        {"frmCustomer", &loaded<masterdata::frmCustomer>, 3},
        {"frmFill", &made<gamemanager::frmFill>, 2},
        {"frmHandPayOrVoid", &loaded<gamemanager::frmHandPayOrVoid>, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        const std::unique_ptr<QWidget> form = c.open();
        form->setWindowState(Qt::WindowNoState);
        form->resize(1024, 768);
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(testsupport::screenSizeFaults(*form, c.form), std::vector<std::string>{});

        auto *tabs = form->findChild<QTabWidget *>();
        QSet<const QAbstractButton *> seen;
        for (int tab = 0; tab < (tabs ? tabs->count() : 1); ++tab) {
            if (tabs) {
                tabs->setCurrentIndex(tab);
                QApplication::processEvents();
            }
            EXPECT_EQ(testsupport::touchTargetFaults(*form, c.form, 40, 56), std::vector<std::string>{});
            EXPECT_EQ(testsupport::screenTextFaults(*form, c.form), std::vector<std::string>{});
            for (const QAbstractButton *button : form->findChildren<QAbstractButton *>())
                if ((qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) &&
                    button->isVisibleTo(form.get()))
                    seen.insert(button);
        }
        EXPECT_EQ(seen.size(), c.boxesShown);
        form->hide();
    }
}

} // namespace
