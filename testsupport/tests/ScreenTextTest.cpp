/*
 * Checks the fault lines that screenTextFaults and screenSizeFaults report for small windows built
 * by hand. The text tests share a fixture: add() places controls in its window, and faults() shows
 * that window and returns the lines found. The cases cover captions cut by their control or by the
 * window, captions running into each other, spare room asked for, and contrast with the
 * background. The size test needs just a resized window, which it never shows.
 */
#include <testsupport/ScreenText.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A window of 400 x 300 with controls placed by hand, as the forms place theirs.
class ScreenTextTest : public ::testing::Test {
protected:
    ScreenTextTest() { window.resize(400, 300); }
    template <class W>
    W *add(W *widget, QRect where)
    {
        // The window becomes the parent and so deletes the widget with itself; a test keeps the
        // returned pointer just to adjust the control.
        widget->setParent(&window);
        widget->setGeometry(where);
        // Tests that work out an expected width measure with this same font, so a change here must
        // be made there too.
        widget->setFont(QFont(QStringLiteral("Arial"), 12));
        return widget;
    }
    std::vector<std::string> faults()
    {
        // Children count as visible only once their window is shown; those a test hid explicitly
        // stay hidden.
        window.show();
        return testsupport::screenTextFaults(window, QStringLiteral("frmTest"));
    }
    QWidget window;
};

TEST_F(ScreenTextTest, CaptionsWithRoomAndHiddenOnesAreNoFault)
{
    add(new QLabel(QStringLiteral("Game 1234")), QRect(10, 10, 200, 30));
    add(new QPushButton(QStringLiteral("Pay")), QRect(10, 50, 120, 40));
    add(new QCheckBox(QStringLiteral("Active")), QRect(10, 100, 150, 30));
    // Far too narrow for its text, so it would be reported if hidden controls were examined.
    add(new QLabel(QStringLiteral("a caption far too long for its tiny label")), QRect(10, 150, 20, 20))->hide();
    add(new QLabel(QStringLiteral("Game 1234")), QRect(10, 10, 200, 30))->hide(); // hidden under the first
    EXPECT_THAT(faults(), IsEmpty());
}

TEST_F(ScreenTextTest, EachCutCaptionIsOneLineWithItsTextAndTheMissingPixels)
{
    auto *label = add(new QLabel(QStringLiteral("Editing Game")), QRect(10, 10, 40, 30));
    label->setObjectName(QStringLiteral("lblClosed"));
    auto *button = add(new QPushButton(QStringLiteral("Drawer Report")), QRect(10, 60, 30, 40));
    button->setObjectName(QStringLiteral("cmdDrawer"));
    auto *box = add(new QGroupBox(QStringLiteral("Image Locations of the theme")), QRect(200, 10, 60, 80));
    box->setObjectName(QStringLiteral("Frame1"));
    auto *check = add(new QCheckBox(QStringLiteral("Post-game screen")), QRect(10, 120, 60, 30));
    check->setObjectName(QStringLiteral("chkPostGame"));
    const auto lines = faults();
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    const QFontMetrics metrics(QFont(QStringLiteral("Arial"), 12));
    // The measuring rect is far wider than the text, so it yields the text's full width. Less the
    // label's 40 pixels, that is the shortage: a text of 90 would lack 50.
    const int lacking =
        metrics.boundingRect(QRect(0, 0, 1000, 100), Qt::TextExpandTabs, QStringLiteral("Editing Game")).width() - 40;
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("frmTest: lblClosed \"Editing Game\" lacks " +
                                                     std::to_string(lacking) + " px wide, 0 px high")));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("frmTest: cmdDrawer \"Drawer Report\" lacks ")));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("frmTest: Frame1 \"Image Locations of the theme\" lacks ")));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("frmTest: chkPostGame \"Post-game screen\" lacks ")));
}

TEST_F(ScreenTextTest, AWordWrappedLabelNeedsTheHeightOfItsLinesAndTheWindowCutsToo)
{
    // The text wraps to fit 120 pixels, so no width is lacking, but 20 pixels of height cannot
    // hold its lines.
    auto *wrapped = add(new QLabel(QStringLiteral("Winners are paid at any writer station")), QRect(10, 10, 120, 20));
    wrapped->setWordWrap(true);
    wrapped->setObjectName(QStringLiteral("lblMarquee"));
    // The label itself is wide enough, but it starts at 360 in a window 400 wide, so just 40
    // pixels of it can be seen.
    auto *beyond = add(new QLabel(QStringLiteral("Until Next Game")), QRect(360, 100, 300, 30));
    beyond->setObjectName(QStringLiteral("lblNxtGm"));
    const auto lines = faults();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    // Checked by position: the lines are expected in the order the controls were added.
    EXPECT_THAT(lines[0], HasSubstr("lblMarquee \"Winners are paid at any writer station\" lacks 0 px wide, "));
    EXPECT_THAT(lines[0], ::testing::Not(HasSubstr(", 0 px high")));
    EXPECT_THAT(lines[1], HasSubstr("lblNxtGm \"Until Next Game\" lacks "));
}

TEST_F(ScreenTextTest, CaptionsThatRunIntoEachOtherOverlap)
{
    auto *game = add(new QLabel(QStringLiteral("Game 1234")), QRect(0, 10, 240, 30));
    game->setObjectName(QStringLiteral("lblGame"));
    // Right alignment makes this text end near x = 240, while the next label's text starts near
    // 200, so the two collide.
    game->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *state = add(new QLabel(QStringLiteral("Editing Game")), QRect(200, 10, 190, 30));
    state->setObjectName(QStringLiteral("lblClosed"));
    // Neighbours whose rects touch but whose texts stay apart are no fault.
    add(new QLabel(QStringLiteral("Paid:")), QRect(0, 100, 200, 30));
    // The rects share x from 150 to 200, but the first text sits at the left of its rect and this
    // one ends near 250.
    add(new QLabel(QStringLiteral("0")), QRect(150, 100, 100, 30))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_THAT(faults(), ElementsAre(HasSubstr("frmTest: lblGame \"Game 1234\" and lblClosed \"Editing Game\" overlap by ")));
}

TEST_F(ScreenTextTest, RoomAskedForMakesACaptionThatOnlyJustFitsAFault)
{
    const QString text = QStringLiteral("Secondary Group:");
    const int width = QFontMetrics(QFont(QStringLiteral("Arial"), 12))
                          .boundingRect(QRect(0, 0, 1000, 100), Qt::TextExpandTabs, text)
                          .width();
    // Exactly as wide as its text, so it passes without a factor and fails once more room is asked
    // for.
    add(new QLabel(text), QRect(10, 10, width, 30))->setObjectName(QStringLiteral("lblSeconday"));
    add(new QLabel(text), QRect(10, 50, width * 6 / 5, 30)); // a fifth to spare
    EXPECT_THAT(faults(), IsEmpty());
    const auto lines = testsupport::screenTextFaults(window, QStringLiteral("frmTest"), 1.1);
    // The needed width is rounded up to a whole pixel: a text of 125 needs 137.5, so 138, and
    // lacks 13. The label with a fifth to spare has 150 and passes.
    const int lacking = static_cast<int>(std::ceil(width * 1.1)) - width;
    EXPECT_THAT(lines, ElementsAre("frmTest: lblSeconday \"Secondary Group:\" lacks " + std::to_string(lacking) +
                                   " px wide, 0 px high"));
}

TEST_F(ScreenTextTest, TextTooCloseToTheColourBeneathItIsAFaultUnlessSwitchedOff)
{
    const auto paint = [](QWidget *widget, QColor background) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, Qt::black);
        widget->setPalette(palette);
        // Without this a child widget does not fill its rect with the palette's Window colour, and
        // the parent would show through.
        widget->setAutoFillBackground(true);
    };
    auto *navy = add(new QLabel(QStringLiteral("Game 1234")), QRect(10, 10, 200, 30));
    navy->setObjectName(QStringLiteral("lblGame"));
    // Black on this navy has a WCAG contrast ratio of about (0.030 + 0.05) / 0.05 = 1.6, below the
    // 4.5 expected; on the pale blue below it is about 15.
    paint(navy, QColor(0x20, 0x30, 0x50));
    paint(add(new QLabel(QStringLiteral("Results")), QRect(10, 50, 200, 30)), QColor(200, 222, 245));
    // A label without a background of its own is read on what lies beneath it.
    auto *panel = add(new QWidget, QRect(10, 100, 300, 100));
    paint(panel, QColor(0x20, 0x30, 0x50));
    // Made directly on the panel, not through add(), which would move it to the window. It
    // inherits the panel's black text colour, and its geometry is relative to the panel.
    auto *onPanel = new QLabel(QStringLiteral("Balls Drawn: 20"), panel);
    onPanel->setObjectName(QStringLiteral("lblClock"));
    onPanel->setGeometry(10, 10, 200, 30);
    auto *off = new QLabel(QStringLiteral("Path:"), panel);
    off->setGeometry(10, 50, 200, 30);
    // As dark beneath as the label above it, yet no line is expected for it because it is
    // disabled.
    off->setEnabled(false);
    EXPECT_THAT(faults(), ElementsAre("frmTest: lblGame \"Game 1234\" stands out from its background by 1.6 : 1, not 4.5 : 1",
                                      "frmTest: lblClock \"Balls Drawn: 20\" stands out from its background by 1.6 : 1, not 4.5 : 1"));
}

TEST(ScreenSize, AWindowLargerThanTheStationsScreenIsOneLine)
{
    QWidget window;
    window.resize(1024, 768);
    // A window exactly as large as the default screen, 1024 x 768, still fits.
    EXPECT_THAT(testsupport::screenSizeFaults(window, QStringLiteral("frmWriter")), IsEmpty());
    window.resize(1122, 768);
    EXPECT_THAT(testsupport::screenSizeFaults(window, QStringLiteral("frmWriter")),
                ElementsAre("frmWriter is 1122 x 768, more than the screen's 1024 x 768"));
    // The size passed replaces the default screen. Width and height are both too large here, and
    // still one line is expected.
    EXPECT_THAT(testsupport::screenSizeFaults(window, QStringLiteral("board"), QSize(800, 600)),
                ElementsAre("board is 1122 x 768, more than the screen's 800 x 600"));
}

} // namespace
