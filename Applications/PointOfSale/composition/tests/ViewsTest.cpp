/*
 * Drives the Qt views of the composition by clicking their buttons and reading back captions,
 * colours and visibility. The views share one TicketComposition: a click changes the ticket, and
 * the views are expected to show the change without being told by the test. Requests that go
 * beyond a view reach a recording host, and message boxes are collected as text. The last tests
 * lay out a full ticket to save pictures of the views or to check that their text fits.
 */
#include "CompositionFixture.h"

#include <composition/CompositionHost.h>
#include <composition/NumberButton.h>
#include <composition/NumberGrid.h>
#include <composition/VbColors.h>
#include <composition/frmGCA.h>
#include <composition/frmQuickPick.h>
#include <composition/frmWagerInfo.h>
#include <composition/frmWagerInfoDefaults.h>

#include <component/ComError.h>
#include <testsupport/ScreenText.h>
#include <ui/MsgBox.h>

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace composition {
namespace {

class FakeHost : public CompositionHost {
public:
    std::vector<int> priceRows;
    // Records the request and enters no price, so a test must call setRowPrice itself in place of
    // the keypad.
    void askRowPrice(int row) override { priceRows.push_back(row); }
};

// The writer's screen in small: the composition, its views and a host that records requests.
struct Screen {
    // The order of the members matters: the views take references to the ticket and the host, so
    // these are built first and destroyed last.
    test::Fixture f;
    FakeHost host;
    int activeWagerTypes = 5;
    platform::ScriptedUi ui;
    // The count is read through `this` when the form asks for it, so a test can change
    // activeWagerTypes after construction. For the same reason a Screen must stay where it was
    // built.
    frmWagerInfo wagerInfo{f.ticket, host, [this] { return activeWagerTypes; }};
    // The groups control gets the picker because its wager type buttons open it.
    frmGCA gca{f.ticket, host, wagerInfo};
    NumberGrid grid{f.ticket};
    frmWagerInfoDefaults defaults{f.ticket, host};
    frmQuickPick quickPick{f.ticket};

    // Takes the numbers as printed on the board and clicks the buttons, which are indexed from 0.
    void touch(std::initializer_list<int> numbers)
    {
        for (const int n : numbers)
            grid.cmdNums[std::size_t(n - 1)]->click();
    }
    QColor colourOf(QPushButton *button) const
    {
        const QString style = button->styleSheet();
        // 18 is the length of "background-color: ", so `at` points to the colour itself. The seven
        // characters read from there are "#rrggbb", the form the style sheet must use for this to
        // work.
        const int at = style.indexOf("background-color: ") + 18;
        return QColor(style.mid(at, 7));
    }
};

TEST(VbColors, AreReadBlueGreenRed)
{
    // These constants keep red in the lowest byte and blue in the highest, the reverse of Qt's RGB
    // order. Blue and red would change places if the bytes were read the Qt way, while green would
    // not show the mistake.
    EXPECT_EQ(vbColor(kVbBlue), QColor(0, 0, 255));
    EXPECT_EQ(vbColor(kVbRed), QColor(255, 0, 0));
    EXPECT_EQ(vbColor(kVbGreen), QColor(0, 255, 0));
    EXPECT_EQ(vbColor(kVbYellow), QColor(255, 255, 0));
}

// A number button of the writer's grid, 50 pixels wide as the writer's screen gives it.
struct ButtonCase {
    const char *name;
    const char *caption;
    bool fullSize; // drawn at the grid's caption size, not smaller
};

class NumberButtonCaption : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(NumberButtonCaption, ShowsWholeInsideItsFrame)
{
    QWidget window;
    window.resize(200, 100);
    NumberButton button(&window);
    button.setGeometry(10, 10, 50, 56);
    button.setLook(QString::fromLatin1(GetParam().caption), QColor(0, 255, 0), Qt::black);
    window.show();
    // Lets Qt handle the pending show and paint events, so the text is checked as it is on the
    // screen.
    QApplication::processEvents();
    EXPECT_TRUE(testsupport::screenTextFaults(window, "grid").empty())
        << ::testing::PrintToString(testsupport::screenTextFaults(window, "grid"));
    // Compares both ways: captions with one letter must keep the full size, and those with two
    // letters must really have been drawn smaller.
    EXPECT_EQ(button.points() == NumberButton::kPoints, GetParam().fullSize) << button.points();
}

// The lambda names the cases in the test report. GoogleTest accepts letters and digits there, so
// the names carry no spaces.
INSTANTIATE_TEST_SUITE_P(NumberGridView, NumberButtonCaption,
                         ::testing::Values(ButtonCase{"Unmarked", "80", true}, ButtonCase{"OneDigitInGroupA", "3  A", true},
                                           ButtonCase{"TwoDigitsInGroupA", "25 A", true},
                                           ButtonCase{"TwoLetterGroup", "65 bm", false},
                                           ButtonCase{"LastGroup", "80 cb", false}),
                         [](const ::testing::TestParamInfo<ButtonCase> &info) { return info.param.name; });

TEST(NumberGridView, ACaptionDrawnSmallerForANarrowButtonGrowsBackWithIt)
{
    QWidget window;
    window.resize(200, 100);
    NumberButton button(&window);
    button.setGeometry(10, 10, 36, 56);
    button.setLook("25 A", QColor(0, 255, 0), Qt::black);
    window.show();
    QApplication::processEvents();
    EXPECT_LT(button.points(), NumberButton::kPoints);
    EXPECT_TRUE(testsupport::screenTextFaults(window, "grid").empty());
    // Resizing alone must bring the size back; setLook is not called again.
    button.resize(60, 56);
    EXPECT_EQ(button.points(), NumberButton::kPoints);
    EXPECT_EQ(button.sizeHint(), button.minimumSize()); // the font never moves the grid
}

TEST(NumberGridView, ShowsTheCompositionAndItsRefusals)
{
    Screen s;
    s.touch({12, 7});
    // Blue marks a number in the open group; once grouped it turns green, and untouched numbers
    // are red.
    EXPECT_EQ(s.colourOf(s.grid.cmdNums[11]), QColor(0, 0, 255));
    s.f.ticket.cmdGroup_Click();
    // A single digit is followed by two spaces, against one in "25 A", so the letters line up.
    EXPECT_EQ(s.grid.cmdNums[6]->text(), "7  A");
    EXPECT_EQ(s.colourOf(s.grid.cmdNums[6]), QColor(0, 255, 0));
    EXPECT_EQ(s.colourOf(s.grid.cmdNums[0]), QColor(255, 0, 0));
    // Set directly to stand for a chosen parlay. The touch below must then be refused with a
    // message and leave number 40 red.
    s.f.ticket.ticketType = "P";
    s.touch({40});
    EXPECT_EQ(s.ui.texts(), (std::vector<std::string>{
        "You have attempted to add numbers to a parlay wager.  Once the  parlay wager is selected.  Numbers cannot be selected or unselected."}));
    EXPECT_EQ(s.colourOf(s.grid.cmdNums[39]), QColor(255, 0, 0));
    s.grid.DisableAll();
    EXPECT_FALSE(s.grid.cmdNums[79]->isEnabled());
    s.grid.EnableAll();
    EXPECT_TRUE(s.grid.cmdNums[0]->isEnabled());
}

TEST(GroupsControlView, ShowsPlayedRowsAndSendsTheWritersChanges)
{
    Screen s;
    s.f.group({1, 2});
    s.f.group({3, 4, 5});
    // Groups of 2 and 3 give ways of 2, 3 and 5 spots, so the rows at indexes 1, 2 and 4 are
    // shown. Index 0 has no way and index 5 is beyond the largest.
    EXPECT_TRUE(s.gca.isVisible());
    EXPECT_TRUE(s.gca.cmdWay[1]->isVisible());
    EXPECT_FALSE(s.gca.cmdWay[0]->isVisible());
    EXPECT_FALSE(s.gca.cmdWay[5]->isVisible());
    EXPECT_EQ(s.gca.cmdWay[4]->text(), " 1  5s");
    EXPECT_EQ(s.gca.cmdPrice[4]->text(), "$1.00");
    EXPECT_EQ(s.gca.cmdBetType[4]->text(), "Regular");
    EXPECT_EQ(s.colourOf(s.gca.cmdPrice[4]), QColor(255, 255, 0));
    // The height covers five rows, up to the largest way, although two of them are hidden.
    EXPECT_EQ(s.gca.height(), frmGCA::pixels(5 * 495));

    s.gca.cmdWay[1]->click();
    EXPECT_EQ(s.gca.cmdPrice[1]->text(), "$0.00");

    s.gca.cmdPrice[2]->click();
    EXPECT_EQ(s.host.priceRows, std::vector<int>{2});
    // The control hides itself while a price is being asked for and comes back when the ticket
    // receives one.
    EXPECT_FALSE(s.gca.isVisible());
    s.f.ticket.setRowPrice(2, 2.5); // the keypad's Enter
    EXPECT_TRUE(s.gca.isVisible());
    EXPECT_EQ(s.gca.cmdPrice[2]->text(), "$2.50");

    s.gca.cmdBetType[4]->click();
    EXPECT_TRUE(s.wagerInfo.isVisible());
    EXPECT_EQ(s.wagerInfo.cmdWagerType[0]->text(), "RG \"Regular\"");
    EXPECT_FALSE(s.wagerInfo.cmdWagerType[2]->isVisible()); // two types have a 5-spot pay table
    s.wagerInfo.cmdWagerType[1]->click();                   // the parlay
    EXPECT_FALSE(s.wagerInfo.isVisible());
    // A parlay changes the type of the rows in use, so the 2-spot row is renamed too, while its
    // price of 2 goes to the row that was clicked.
    EXPECT_EQ(s.gca.cmdBetType[1]->text(), "Parlay");
    EXPECT_EQ(s.gca.cmdPrice[4]->text(), "$2.00");
}

TEST(WagerInfoView, WarnsWhenNoWagerTypeIsLoadedAndShowsDatabaseFaults)
{
    Screen s;
    s.activeWagerTypes = 0;
    s.wagerInfo.Form_Load();
    EXPECT_EQ(s.ui.texts(), (std::vector<std::string>{
        "There are no wager types loaded in the database.  Please contact the system administrator."}));
    test::Fixture f;
    FakeHost host;
    // A count that throws stands in for a failing database. The form must catch the error and show
    // its number and description; the source name does not appear in the text.
    frmWagerInfo failing(f.ticket, host, []() -> int { throw platform::ComError(-2147217900, "ADOUtility", "no table"); });
    // Drops the warning from the first form, so the next check sees just the new message. `ui`
    // also collects boxes from a form built outside the Screen.
    s.ui.clear();
    failing.Form_Load();
    EXPECT_EQ(s.ui.texts(), (std::vector<std::string>{"-2147217900 no table"}));
}

// The picker loads when the groups control first shows it, and only then checks the table.
TEST(WagerInfoView, LoadsOnItsFirstShowingFromTheGroupsControl)
{
    Screen s;
    s.activeWagerTypes = 0;
    s.f.group({1, 2});
    s.gca.cmdBetType[1]->click();
    EXPECT_TRUE(s.wagerInfo.isVisible());
    EXPECT_EQ(s.ui.texts(), (std::vector<std::string>{
        "There are no wager types loaded in the database.  Please contact the system administrator."}));
    s.wagerInfo.hide();
    s.gca.cmdBetType[1]->click();
    // Still one message: showing the form again does not load it a second time.
    EXPECT_EQ(s.ui.texts().size(), 1u);
}

TEST(WagerInfoDefaultsView, OffersPlainTypesAndRepricesTheTicket)
{
    Screen s;
    s.f.group({1, 2, 3});
    s.defaults.Form_Load();
    EXPECT_EQ(s.defaults.cmdWagerType[0]->text(), "NP \"No Pays\"");
    EXPECT_EQ(s.defaults.cmdWagerType[1]->text(), "RG \"Regular\"");
    // Two types are offered as defaults; the parlay is not among them, so the third button stays
    // hidden.
    EXPECT_FALSE(s.defaults.cmdWagerType[2]->isVisible());
    s.defaults.cmdWagerType[0]->click();
    EXPECT_FALSE(s.defaults.isVisible());
    EXPECT_EQ(s.f.ticket.currentDefault().type, "NP");
    // The new default reaches the row already on the ticket and not just groups made later.
    EXPECT_EQ(s.gca.cmdBetType[2]->text(), "No Pays");
    EXPECT_EQ(s.colourOf(s.gca.cmdWay[2]), QColor(255, 255, 255)); // no pay table: white, price locked
    EXPECT_FALSE(s.gca.cmdPrice[2]->isEnabled());
}

TEST(QuickPickView, PicksAndStaysOpenOnlyForMultiQuickPick)
{
    Screen s;
    s.quickPick.show();
    // Button i picks i + 1 numbers, so this asks for one group of 10 and, outside multi mode,
    // closes the form.
    s.quickPick.cmdQuckPick[9]->click();
    EXPECT_FALSE(s.quickPick.isVisible());
    EXPECT_EQ(s.f.ticket.groups().size(), 1u);
    EXPECT_EQ(s.f.ticket.groups()[0].size(), 10u);
    // The numbers are random, so the first one picked is used to find the button whose colour is
    // checked.
    EXPECT_EQ(s.colourOf(s.grid.cmdNums[std::size_t(s.f.ticket.groups()[0][0] - 1)]), QColor(0, 255, 0));

    s.quickPick.cmdMultiQuickPick_Click();
    s.f.ticket.quickPickGroups = 3;
    s.quickPick.cmdQuckPick[2]->click(); // 3 groups of 3
    EXPECT_TRUE(s.quickPick.isVisible());
    EXPECT_TRUE(s.quickPick.cmdQuckPick[0]->isEnabled());
    // The first group of 10 stays and three groups of 3 join it.
    EXPECT_EQ(s.f.ticket.groups().size(), 4u);
    // Set again because the pick before put the number of groups back to 1.
    s.f.ticket.quickPickGroups = 3;
    s.quickPick.cmdQuckPick[19]->click(); // 20 a group: more than a way may hold
    EXPECT_EQ(s.ui.texts(), (std::vector<std::string>{"You cannot quick pick more than 15 numbers in a group."}));
    s.quickPick.cmdDone->click();
    EXPECT_FALSE(s.quickPick.isVisible());
    // Done ends multi mode and leaves the group count at 1, so the next opening starts as a single
    // pick.
    EXPECT_FALSE(s.f.ticket.multiQuickPick);
    EXPECT_EQ(s.f.ticket.quickPickGroups, 1);
}

// With KENO_SCREENSHOT_DIR set, renders each view to a PNG there for a look by eye.
// The views as the writer sees them: closed groups (a two-digit number with its letter is the
// widest caption of the grid), two numbers still open, each view at the station's size.
void dressViews(Screen &s)
{
    s.f.group({5, 17, 33});
    s.f.group({40, 41});
    s.f.group({60, 61, 62, 63});
    s.f.group({51, 58, 78});
    s.touch({70, 71});
    s.grid.resize(1000, 640);
    s.gca.show();
    s.gca.cmdBetType[2]->click(); // shows the wager types maximized on the test's smaller screen
    // The form was shown maximized; it goes back to a normal window first so that the size set
    // next is the one it keeps.
    s.wagerInfo.setWindowState(Qt::WindowNoState);
    s.wagerInfo.resize(1024, 768);
    s.defaults.Form_Load();
    s.defaults.resize(1024, 768);
    s.quickPick.resize(640, 480);
}

TEST(Screenshots, RenderEveryView)
{
    const QString dir = qEnvironmentVariable("KENO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KENO_SCREENSHOT_DIR not set";
    Screen s;
    dressViews(s);
    // save returns false when the file cannot be written, so a missing directory fails the test
    // instead of passing without pictures.
    EXPECT_TRUE(s.grid.grab().save(dir + "/grid.png"));
    EXPECT_TRUE(s.gca.grab().save(dir + "/frmGCA.png"));
    EXPECT_TRUE(s.wagerInfo.grab().save(dir + "/frmWagerInfo.png"));
    EXPECT_TRUE(s.defaults.grab().save(dir + "/frmWagerInfoDefaults.png"));
    EXPECT_TRUE(s.quickPick.grab().save(dir + "/frmQuickPick.png"));
}

// Every caption of every view reads whole, none over another.
TEST(Screenshots, EveryViewShowsItsWholeText)
{
    Screen s;
    dressViews(s);
    const std::pair<QWidget *, const char *> views[] = {{&s.grid, "grid"},
                                                        {&s.gca, "frmGCA"},
                                                        {&s.wagerInfo, "frmWagerInfo"},
                                                        {&s.defaults, "frmWagerInfoDefaults"},
                                                        {&s.quickPick, "frmQuickPick"}};
    // Takes the views one at a time and hides each after its check. Faults are added without
    // stopping, so one run reports them for all five views.
    for (const auto &[view, name] : views) {
        view->show();
        // Layout and painting wait in the event queue after show; without this the check could
        // measure captions before they have their final places.
        QApplication::processEvents();
        for (const std::string &fault : testsupport::screenTextFaults(*view, QString::fromLatin1(name)))
            ADD_FAILURE() << fault;
        view->hide();
    }
}

} // namespace
} // namespace composition

