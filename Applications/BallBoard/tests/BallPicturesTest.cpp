#include <BallBoard/BallPictures.h>

#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

using ballboard::BallUse;
namespace fs = std::filesystem;

// The board writes its captions on the theme's ground, whatever colour a site picks: the extremes,
// the grey halfway between them where neither black nor white stands out much, and the colours of
// a board.
TEST(BallPictures, TheCaptionColourStandsOutFromAnyGround)
{
    const struct { const char *name; QColor ground; } grounds[] = {
        {"the default theme", ballboard::themeColour(ballboard::kDefaultTheme.background)},
        {"black", Qt::black},
        {"white", Qt::white},
        {"middle grey", QColor(119, 119, 119)},
        {"middle grey, a step lighter", QColor(120, 120, 120)},
        {"pale blue", QColor(200, 222, 245)},
        {"pure red", Qt::red},
        {"pure blue", Qt::blue},
        {"yellow", Qt::yellow},
    };
    for (const auto &g : grounds) {
        SCOPED_TRACE(g.name);
        EXPECT_GE(ballboard::contrastRatio(ballboard::captionColour(g.ground), g.ground), 4.5);
    }
    for (int red = 0; red < 256; red += 15)
        for (int green = 0; green < 256; green += 15)
            for (int blue = 0; blue < 256; blue += 15) {
                const QColor ground(red, green, blue);
                ASSERT_GE(ballboard::contrastRatio(ballboard::captionColour(ground), ground), 4.5) << red << " " << green << " " << blue;
            }
    EXPECT_EQ(ballboard::captionColour(ballboard::themeColour(ballboard::kDefaultTheme.background)), QColor(Qt::white));
}

TEST(BallPictures, ThemeColoursKeepRedInTheLowestByte)
{
    EXPECT_EQ(ballboard::themeColour(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ballboard::themeColour(0x00FF00), QColor(0, 255, 0));
    EXPECT_EQ(ballboard::themeColour(0xFF0000), QColor(0, 0, 255));
}

// Each use's number reads against its ball, and each ball on the board's ground (all but the round
// window's, which has a window of its own) stands apart from the default ground.
TEST(BallPictures, EachSetsNumbersAndBallsStandOut)
{
    const QColor ground = ballboard::themeColour(ballboard::kDefaultTheme.background);
    for (const BallUse use : ballboard::kBallUses) {
        const ballboard::BallSet &set = ballboard::ballSet(use);
        SCOPED_TRACE(set.folder);
        EXPECT_GE(ballboard::contrastRatio(set.ink, set.fill), 4.5);
        if (use != BallUse::Splash) {
            EXPECT_GE(ballboard::contrastRatio(set.ring, ground), 3.0);
        }
    }
    // Undrawn, drawn, withdrawn and last balls are told apart at a glance.
    std::set<QRgb> fills;
    for (const BallUse use : {BallUse::Primary, BallUse::Secondary, BallUse::X, BallUse::Last})
        fills.insert(ballboard::ballSet(use).fill.rgb());
    EXPECT_EQ(fills.size(), 4u);
}

std::string bytesOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BallPictures, EveryMissingPictureIsWrittenAndNoneThatIsThere)
{
    for (const BallUse use : ballboard::kBallUses) {
        const ballboard::BallSet &set = ballboard::ballSet(use);
        SCOPED_TRACE(set.folder);
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        // The site's own: a picture, and a file that is no picture at all.
        std::ofstream(folder / "7.gif") << "the casino's own seven";
        std::ofstream(folder / "80.gif") << "";
        std::set<fs::path> made;
        ballboard::writeMissingBallPictures(folder, use, [&](const fs::path &file) { made.insert(file); });
        EXPECT_EQ(made.size(), 78u);
        EXPECT_FALSE(made.contains(folder / "7.gif"));
        EXPECT_EQ(bytesOf(folder / "7.gif"), "the casino's own seven");
        EXPECT_EQ(bytesOf(folder / "80.gif"), "");
        for (const fs::path &file : made) {
            QImageReader reader(QString::fromStdString(file.string()));
            reader.setDecideFormatFromContent(true);
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << file << ": " << reader.errorString().toStdString();
            EXPECT_EQ(image.size(), set.size) << file;
        }
        // A second run finds every picture there.
        made.clear();
        ballboard::writeMissingBallPictures(folder, use, [&](const fs::path &file) { made.insert(file); });
        EXPECT_TRUE(made.empty());
    }
}

TEST(BallPictures, APictureThatCannotBeWrittenStopsTheWriting)
{
    EXPECT_THROW(ballboard::writeMissingBallPictures("/nonexistent/display/Primary", BallUse::Primary,
                                                     [](const fs::path &) {}),
                 std::runtime_error);
}

// Balls of different numbers differ, and a ball is the same every time it is drawn: the board draws
// a missing picture as the site's own file of it looks.
TEST(BallPictures, EachNumberHasItsOwnPictureAndTheSameEveryTime)
{
    for (const BallUse use : ballboard::kBallUses) {
        SCOPED_TRACE(ballboard::ballSet(use).folder);
        EXPECT_EQ(ballboard::drawBall(17, use), ballboard::drawBall(17, use));
        EXPECT_NE(ballboard::drawBall(17, use), ballboard::drawBall(71, use));
        EXPECT_NE(ballboard::drawBall(1, use), ballboard::drawBall(7, use));
    }
}

} // namespace
