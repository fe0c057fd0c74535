// The display board of a site as kenosetup leaves it, on either engine: the site has every picture
// the board reads by default and the theme they were drawn for, and the board, started on the
// site, shows a game on its screen (open, the twenty balls, the results) with every number and
// drawn ball on it and every caption readable, also when some of the site's pictures are missing.
// What the README says of the pictures holds for the site kenosetup makes.
#include "SiteUnderTest.h"

#include <BallBoard/BallPictures.h>
#include <BallBoard/BoardSettings.h>
#include <BallBoard/clsDataAccess.h>
#include <BallBoard/frmFinalBalls.h>
#include <BallBoard/frmKenoMain.h>
#include <BallBoard/frmShowBall.h>

#include <clock/Clock.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>
#include <testsupport/ScreenText.h>
#include <vb/Conversions.h>

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ballboard::BallUse;

// A picture file as the board reads it: by its content, whatever its name says.
QImage readPicture(const fs::path &file)
{
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// Every picture file the board reads by default on the site in KENO_HOME, by use: the four
// folders of its theme, the round window's and the post-game screen's, 1 to 80 each.
std::map<BallUse, std::vector<fs::path>> boardsPictureFiles()
{
    ballboard::BoardSettings settings;
    ballboard::LoadSettings(settings);
    std::map<BallUse, std::vector<fs::path>> files;
    std::istringstream theme(ballboard::clsDataAccess(settings).GetTheme("", ""));
    const BallUse blocks[] = {BallUse::Primary, BallUse::Secondary, BallUse::X, BallUse::Last};
    std::size_t piece = 0;
    for (std::string file; std::getline(theme, file, ','); ++piece)
        files[blocks[std::min<std::size_t>(piece / 80, 3)]].push_back(file);
    for (int n = 1; n <= 80; ++n) {
        files[BallUse::Splash].push_back(settings.strSplashPath + std::to_string(n) + vb::Trim(settings.strFileType));
        files[BallUse::Final].push_back(settings.strFinalPath + std::to_string(n) + ".gif");
    }
    return files;
}

TEST(DisplayBoardSite, ANewSiteHasEveryPictureTheBoardReadsAndItsTheme)
{
    e2e::SiteUnderTest site;
    ASSERT_EQ(site.setupStatus, 0) << site.setupOutput;
    const auto files = boardsPictureFiles();
    ASSERT_EQ(files.size(), ballboard::kBallUses.size());
    for (const auto &[use, list] : files) {
        SCOPED_TRACE(ballboard::ballSet(use).folder);
        ASSERT_EQ(list.size(), 80u);
        for (const fs::path &file : list) {
            EXPECT_EQ(file.parent_path().parent_path(), site.folder() / "display") << file;
            const QImage picture = readPicture(file);
            EXPECT_FALSE(picture.isNull()) << file;
            // The station users' group reads them, whatever the umask; nobody else.
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
                << file;
        }
    }
    // The picture folders are the site's, as its other folders are.
    for (const BallUse use : ballboard::kBallUses)
        EXPECT_EQ(fs::status(site.folder() / "display" / ballboard::ballSet(use).folder).permissions(),
                  fs::status(site.folder()).permissions())
            << ballboard::ballSet(use).folder;
    const platform::Variant ground = e2e::scalar("SELECT ScrollBk FROM Ball_BoardProperties WHERE Active = 'ACTIVE'");
    ASSERT_FALSE(ground.isNull());
    EXPECT_EQ(vb::CLng(ground), ballboard::kDefaultTheme.background);
}

TEST(DisplayBoardSite, ThePicturesASiteHoldsBeforeItsSetUpStay)
{
    // The casino's own seven, put in the site's folder before the set-up.
    std::string folder = (fs::temp_directory_path() / "keno-own-pictures-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(folder.data()));
    const fs::path home = fs::path(folder) / "site";
    fs::create_directories(home / "display" / "Secondary");
    std::ofstream(home / "display" / "Secondary" / "7.gif") << "the casino's own seven";
    const std::string command = std::string(KENOSETUP_PATH) + " --home '" + home.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream own(home / "display" / "Secondary" / "7.gif");
    std::string text;
    std::getline(own, text);
    EXPECT_EQ(text, "the casino's own seven");
    EXPECT_FALSE(readPicture(home / "display" / "Secondary" / "8.gif").isNull());
    fs::remove_all(folder);
}

// The README's table of the pictures, as it stands: folder, setting, what, size.
struct ReadmeRow {
    std::string folder;
    std::string setting;
    QSize size;
};

std::vector<ReadmeRow> readmePictureRows()
{
    std::ifstream readme(KENO_README_PATH);
    std::vector<ReadmeRow> rows;
    static const std::regex row(R"(^\| `display/([A-Za-z]+)/` \(`([A-Za-z]+)`\) \| [^|]+ \| ([0-9]+) x ([0-9]+) \|$)");
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## The display board's pictures";
        std::smatch match;
        if (inSection && std::regex_match(line, match, row))
            rows.push_back({match[1], match[2], QSize(std::stoi(match[3]), std::stoi(match[4]))});
    }
    return rows;
}

TEST(DisplayBoardSite, TheReadmesWordsOnThePicturesHold)
{
    e2e::SiteUnderTest site;
    ASSERT_EQ(site.setupStatus, 0) << site.setupOutput;
    const std::vector<ReadmeRow> rows = readmePictureRows();
    ASSERT_EQ(rows.size(), ballboard::kBallUses.size()) << "the README's table of the board's pictures";

    // The folders it names are the folders the board reads, each under the setting it names.
    std::set<fs::path> named, read;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.folder);
        const fs::path folder = site.folder() / "display" / row.folder;
        named.insert(folder);
        const std::string setting = core::ReadIniValue(core::iniFile().string(), "File Location", row.setting, "");
        EXPECT_EQ(setting, "") << "kenosetup leaves the folders at the board's defaults";
        for (int n = 1; n <= 80; ++n) {
            const QImage picture = readPicture(folder / (std::to_string(n) + ".gif"));
            ASSERT_FALSE(picture.isNull()) << n;
            EXPECT_EQ(picture.size(), row.size) << n;
        }
    }
    for (const auto &[use, files] : boardsPictureFiles())
        read.insert(files.front().parent_path());
    EXPECT_EQ(named, read);

    const std::string settingOf[] = {"PrimaryPath", "SecondaryPath", "XPath", "LastPath", "FinalPath", "SplashPath"};
    std::set<std::string> settings(std::begin(settingOf), std::end(settingOf));
    for (const auto &row : rows)
        EXPECT_TRUE(settings.erase(row.setting)) << row.setting;

    // The theme's ground as the README gives it.
    std::ifstream readme(KENO_README_PATH);
    const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("kenosetup's is `" + std::to_string(ballboard::kDefaultTheme.background) + "`"), std::string::npos);
}

// A board screen's view of a picture: the picture stretched to the place it fills, on the ground.
QImage pictureAsShown(const QImage &picture, QSize place, const QColor &ground)
{
    QImage shown(place, QImage::Format_ARGB32_Premultiplied);
    shown.fill(ground);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture.scaled(place, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.end();
    return shown.convertToFormat(QImage::Format_ARGB32);
}

// How far two views are apart: the mean difference of a colour channel, 0 to 255.
double difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

struct BoardCase {
    const char *name;
    QSize screen;
    // Pictures the site lacks, under display/.
    std::vector<std::string> missing;
};

void PrintTo(const BoardCase &c, std::ostream *out) { *out << c.name; }

class DisplayBoardScreen : public ::testing::TestWithParam<BoardCase> {
protected:
    void SetUp() override
    {
        platform::setEventPump([] { QCoreApplication::processEvents(); });
        platform::setTickSourceForTests([this] { return m_tick; });
        platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });
    }
    void TearDown() override
    {
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        platform::setEventPump({});
    }

    // The picture a place must show: the site's own file where it has one, the ball drawn by the
    // board where it does not.
    QImage expected(BallUse use, int number) const
    {
        const fs::path file = m_display / ballboard::ballSet(use).folder / (std::to_string(number) + ".gif");
        const QImage own = readPicture(file);
        return own.isNull() ? ballboard::drawBall(number, use) : own;
    }

    // Whether a place of the rendered screen shows ball number of the use: it is the picture as
    // the place shows it, and nearer to it than to the next number's or to another use's.
    void expectShown(const QImage &screen, const QWidget &window, const QWidget &place, BallUse use, int number,
                     std::initializer_list<BallUse> others, const QColor &ground) const
    {
        const QRect where(place.mapTo(&window, QPoint(0, 0)), place.size());
        const QImage shown = screen.copy(where);
        const double own = difference(shown, pictureAsShown(expected(use, number), where.size(), ground));
        EXPECT_LT(own, 4.0) << ballboard::ballSet(use).folder << " " << number;
        const int next = number % 80 + 1;
        EXPECT_LT(own, difference(shown, pictureAsShown(expected(use, next), where.size(), ground)))
            << ballboard::ballSet(use).folder << " " << number << " looks like " << next;
        for (const BallUse other : others)
            EXPECT_LT(own, difference(shown, pictureAsShown(expected(other, number), where.size(), ground)))
                << ballboard::ballSet(use).folder << " " << number << " looks like " << ballboard::ballSet(other).folder;
    }

    static QImage rendered(QWidget &window)
    {
        QCoreApplication::processEvents();
        return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // The screen check's faults of a window: cut, overlapping or faint captions.
    static std::string captionFaults(const QWidget &window, const char *name)
    {
        return e2e::joined(testsupport::screenTextFaults(window, QString::fromLatin1(name), 1.1));
    }

    fs::path m_display;

private:
    std::int64_t m_tick = 1000;
};

TEST_P(DisplayBoardScreen, TheBoardShowsAGameInTheSitesPictures)
{
    const BoardCase &c = GetParam();
    e2e::SiteUnderTest site("site", e2e::SiteEngine::SQLite); // what the screen shows
    ASSERT_EQ(site.setupStatus, 0) << site.setupOutput;
    m_display = site.folder() / "display";
    for (const std::string &file : c.missing)
        ASSERT_TRUE(fs::remove(m_display / file)) << file;
    const QColor ground = ballboard::themeColour(ballboard::kDefaultTheme.background);

    ballboard::frmKenoMain board;
    ASSERT_TRUE(board.Form_Load());
    board.resize(c.screen);
    board.show();
    const auto say = [&](const std::string &text) { board.interpreter->receive(text, ballboard::Road::LocalLink); };
    say("GM;5;~;~!GS;1;~;~!");
    say("TM;04:59;~;~!");
    const QImage screen = rendered(board);
    EXPECT_EQ(captionFaults(board, "open"), "");
    for (int n = 1; n <= 80; ++n)
        expectShown(screen, board, *board.imgNumber[static_cast<std::size_t>(n)], BallUse::Primary, n,
                    {BallUse::Secondary}, ground);

    const std::vector<int> draw = {7, 12, 23, 31, 38, 44, 52, 59, 66, 71, 77, 80, 3, 15, 27, 33, 48, 61, 69, 74};
    say("GS;2;~;~!");
    std::string list;
    for (std::size_t i = 0; i < draw.size(); ++i) {
        SCOPED_TRACE(draw[i]);
        list += (i ? "," : "") + std::to_string(draw[i]);
        say("BD;" + std::to_string(draw[i]) + ";" + std::to_string(i + 1) + ";" + list + "!");
        // The round window showed the ball.
        QLabel &round = *board.showBall->Picture1;
        expectShown(rendered(round), round, round, BallUse::Splash, draw[i], {}, round.palette().color(round.backgroundRole()));
    }
    say("LT;" + std::to_string(draw.back()) + ";~;~!");
    EXPECT_EQ(board.lblClock->text(), "Balls Drawn: 20");
    const std::set<int> drawn(draw.begin(), draw.end());
    const auto expectTheDraw = [&](const char *state) {
        SCOPED_TRACE(state);
        const QImage shown = rendered(board);
        EXPECT_EQ(captionFaults(board, state), "");
        for (int n = 1; n <= 80; ++n) {
            const QWidget &cell = *board.imgNumber[static_cast<std::size_t>(n)];
            if (n == draw.back())
                expectShown(shown, board, cell, BallUse::Last, n, {BallUse::Secondary, BallUse::Primary}, ground);
            else if (drawn.contains(n))
                expectShown(shown, board, cell, BallUse::Secondary, n, {BallUse::Primary}, ground);
            else
                expectShown(shown, board, cell, BallUse::Primary, n, {BallUse::Secondary}, ground);
        }
    };
    expectTheDraw("closed");

    say("GS;4;~;~!");
    EXPECT_EQ(board.lblClosed->text(), "Results");
    expectTheDraw("results");
    board.showFinalBalls();
    ballboard::frmFinalBalls &results = board.finalBallsForm();
    const QImage strip = rendered(results);
    EXPECT_EQ(captionFaults(results, "post-game"), "");
    for (std::size_t slot = 0; slot < draw.size(); ++slot)
        expectShown(strip, results, *results.Picture1[slot], BallUse::Final, draw[slot], {}, ground);
    board.hideFinalBalls();
    board.Form_Unload();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DisplayBoardScreen,
    ::testing::Values(BoardCase{"TheWholeSetAt800x600", QSize(800, 600), {}},
                      BoardCase{"TheWholeSetAt1920x1080", QSize(1920, 1080), {}},
                      // A drawn ball's pictures, an undrawn number's and the last ball's.
                      BoardCase{"SomePicturesMissingAt1024x768", QSize(1024, 768),
                                {"Secondary/7.gif", "Splash/7.gif", "Final/7.gif", "Primary/50.gif", "Last/74.gif"}}),
    [](const ::testing::TestParamInfo<BoardCase> &info) { return std::string(info.param.name); });

} // namespace
