// The board's windows as the players and the technician see them: where the post-game screen
// stands, and whether the options window's captions stay whole whatever the desktop's font size.
#include <BallBoard/frmFinalBalls.h>
#include <BallBoard/frmNoRead.h>
#include <testsupport/ScreenText.h>

#include <QApplication>
#include <QLabel>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::IsEmpty;

TEST(frmFinalBalls, ShownItCoversTheBoardsWindowWhereverTheBoardStands)
{
    QWidget board;
    auto *game = new QLabel(QStringLiteral("Game 1234"), &board);
    ballboard::frmFinalBalls screen(game);
    // An 800 x 600 board on the first monitor, then moved to a second monitor of another size.
    for (const QRect place : {QRect(0, 0, 800, 600), QRect(1024, 0, 1280, 1024)}) {
        SCOPED_TRACE(place.x());
        board.setGeometry(place);
        board.show();
        screen.show();
        EXPECT_EQ(screen.geometry(), board.geometry());
        EXPECT_FALSE(screen.isFullScreen());
        screen.hide();
    }
    board.showFullScreen();
    screen.show();
    EXPECT_TRUE(screen.isFullScreen());
    EXPECT_EQ(screen.geometry(), board.geometry());
}

// The desktop's font size, which a window that names no font of its own would take.
class DesktopFont : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        QFont font = m_saved;
        font.setPointSize(GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(m_saved); }

private:
    QFont m_saved = QApplication::font();
};

TEST_P(DesktopFont, TheOptionsWindowShowsItsCaptionsWhole)
{
    ballboard::frmOptions options;
    options.show();
    QApplication::processEvents();
    // Placed by hand, like the board's other windows: with room for glyphs a tenth wider.
    EXPECT_THAT(testsupport::screenTextFaults(options, QStringLiteral("options"), 1.1), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(BoardWindows, DesktopFont, ::testing::Values(8, 9, 10, 11, 12),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "pt"; });

} // namespace
