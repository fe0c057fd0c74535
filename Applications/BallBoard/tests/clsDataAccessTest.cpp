/*
 * Runs the board's queries against the fixture's database and ini file and checks both the answer
 * and the message boxes shown. The settings name the station, and the tests put rows of other
 * locations or states beside the wanted one to prove that the queries tell them apart. A failure
 * shows in different ways: some calls add a box, some return an empty result, and the log insert
 * stays silent. The fixture's boxes list grows through a test, so a later count includes the
 * earlier boxes.
 */
#include "BoardFixture.h"

#include <BallBoard/BoardSettings.h>
#include <BallBoard/clsDataAccess.h>

#include <vb/Conversions.h>

#include <chrono>

namespace {

using ballboard::BoardSettings;
using ballboard::clsDataAccess;

// Adds the settings that clsDataAccess is built from. The base SetUp runs first, as an override
// replaces it unless it is called; the location and address then match what the tests insert.
class clsDataAccessTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        settings.g_strGameLocation = "MAIN";
        settings.g_strIPAddress = kAddress;
    }
    BoardSettings settings;
};

TEST_F(clsDataAccessTest, LogsEachTextWithItsValuesBoundQuotesIncluded)
{
    clsDataAccess access(settings);
    EXPECT_TRUE(access.logReceivedData("HOLE", "RECEIVE", "GM;1;~;~!", "2026-12-12 10:00:00"));
    // The apostrophe would end the literal early if the text were pasted into the statement. The
    // times lie a second apart so that ORDER BY gives a fixed order.
    EXPECT_TRUE(access.logReceivedData("HOLE", "RECEIVE", "it's", "2026-12-12 10:00:01"));
    const auto rs = db.query("SELECT TerminalLocation, Action, Data, ActionTime FROM KENO_SENT_DATA ORDER BY ActionTime");
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(vb::CStr(rs.rows()[0][0]), "HOLE");
    EXPECT_EQ(vb::CStr(rs.rows()[0][1]), "RECEIVE");
    EXPECT_EQ(vb::CStr(rs.rows()[0][2]), "GM;1;~;~!");
    EXPECT_EQ(vb::CStr(rs.rows()[1][2]), "it's");
}

TEST_F(clsDataAccessTest, AFailedLogInsertStillAnswersTrueWithoutABox)
{
    db.exec("DROP TABLE KENO_SENT_DATA");
    clsDataAccess access(settings);
    // True therefore does not prove that a row was written; a caller cannot learn of a lost log
    // entry from this answer.
    EXPECT_TRUE(access.logReceivedData("HOLE", "RECEIVE", "x", "t"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(clsDataAccessTest, DeployIsArmedOnlyByExactTrueAndAMomentToCome)
{
    // Writes a moment as local time in the form the Date column is given. The cases lie an hour
    // from now, so neither the dropped fractions of a second nor the test's own running time can
    // change a result.
    const auto format = [](std::chrono::system_clock::time_point at) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
        std::tm local{};
        localtime_r(&seconds, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return std::string(text);
    };
    const auto now = std::chrono::system_clock::now();
    const struct { const char *what; std::string value, date; bool armed; } cases[] = {
        {"future", "TRUE", format(now + std::chrono::hours(1)), true},
        {"past", "TRUE", format(now - std::chrono::hours(1)), false},
        {"other case", "True", format(now + std::chrono::hours(1)), false},
        {"American form", "TRUE", "12/31/2999 11:59:59 PM", true},
    };
    clsDataAccess access(settings);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves one DEPLOY row per case, so an earlier armed row cannot answer for a later one.
        db.exec("DELETE FROM KENO_CTRL");
        db.exec("INSERT INTO KENO_CTRL (Name, Value, Date) VALUES ('DEPLOY', ?, ?)", {c.value, c.date});
        EXPECT_EQ(access.getDeployValue(), c.armed);
    }
    EXPECT_TRUE(boxes.empty());
    db.exec("DELETE FROM KENO_CTRL");
    // A missing row answers false like an unarmed one, but also shows a box, which none of the
    // cases above did.
    EXPECT_FALSE(access.getDeployValue());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 6), " 3021 ");
}

TEST_F(clsDataAccessTest, VexaStatusByTheIniTerminalNumber)
{
    addStation(kAddress, "MAIN");
    const long terminal = vb::CLng(db.scalar("SELECT TerminalNum FROM keno_terminal_config"));
    writeIni("[Marquee]\nTerminalNum=" + std::to_string(terminal) + "\n");
    // Only an N, with blanks around it ignored, means no board is attached. A lower-case n, an
    // empty text and a null all count as attached.
    const struct { const char *what; platform::Variant value; bool attached; } cases[] = {
        {"N", "N", false}, {"N with blanks", " N ", false}, {"Y", "Y", true},
        {"lower n", "n", true}, {"empty", "", true}, {"null", platform::Variant(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("UPDATE keno_terminal_config SET vexaBoard = ?", {c.value});
        EXPECT_EQ(clsDataAccess(settings).getVexastatus(), c.attached);
    }
    // No station has this number, so the answer is false without a box. The one row still holds
    // the null of the last case, which counts as attached, so reading it by mistake would give
    // true.
    writeIni("[Marquee]\nTerminalNum=" + std::to_string(terminal + 1) + "\n");
    EXPECT_FALSE(clsDataAccess(settings).getVexastatus());
    EXPECT_TRUE(boxes.empty());
    // Text that is no number gives false and one box. Used as a condition it would match the
    // station's row and answer true.
    writeIni("[Marquee]\nTerminalNum=1 OR 1=1\n");
    EXPECT_FALSE(clsDataAccess(settings).getVexastatus());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(clsDataAccessTest, ThemeListsThreeHundredTwentyPicturesFromTheIniFolders)
{
    const std::string display = (core::kenoHome() / "display").string();
    auto list = clsDataAccess(settings).GetTheme("P", "S");
    // Each path is followed by a comma, the last one too, so the commas count the paths.
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 320);
    EXPECT_EQ(list.substr(0, list.find(',')), display + "/Primary/1.gif");
    EXPECT_TRUE(list.ends_with(display + "/Last/80.gif,"));
    writeIni("[File Location]\nXPath=/x/\n");
    list = clsDataAccess(settings).GetTheme("", "");
    // The folder set in the ini file already ends in a slash and gets no second one. The leading
    // comma shows that this set does not open the list.
    EXPECT_NE(list.find(",/x/1.gif,"), std::string::npos);
}

TEST_F(clsDataAccessTest, FinalBallDrawIsTheLastCompletedGameOfTheBoardsLocation)
{
    clsDataAccess access(settings);
    // With no current game for the location the answer is empty and a box is shown. Once the game
    // is known but its predecessor has no draw, the answer is "0" and no box is added.
    EXPECT_EQ(access.getFinalBallDraw(), "");
    ASSERT_EQ(boxes.size(), 1u);
    db.exec("INSERT INTO keno_bDrawParam2 (gamelocation, intGameNumber) VALUES ('OTHER', 90)");
    db.exec("INSERT INTO keno_bDrawParam2 (gamelocation, intGameNumber) VALUES ('MAIN', 12)");
    EXPECT_EQ(access.getFinalBallDraw(), "0");
    // The current game is 12, so the draw wanted is 12 - 1 = 11. Game 89 would be picked if the
    // location were ignored when finding the current game, and '8,8' if it were ignored when
    // finding the draw.
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString) VALUES (89, 'OTHER', '9,9')");
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString) VALUES (11, 'OTHER', '8,8')");
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString) VALUES (11, 'MAIN', '1,2,3')");
    EXPECT_EQ(access.getFinalBallDraw(), "1,2,3");
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(clsDataAccessTest, StationRowByLocationAndAddress)
{
    clsDataAccess access(settings);
    auto rs = access.GetFinalBallParams();
    ASSERT_TRUE(rs);
    // No matching station is an empty record set, not a null one, so a caller must check the count
    // before reading a row.
    EXPECT_EQ(rs->RecordCount(), 0);
    addStation(kAddress, "MAIN");
    db.exec("UPDATE keno_terminal_config SET GameLocation = 'MAIN', PostGameScreenFlag = 'Y'");
    rs = access.GetFinalBallParams();
    ASSERT_TRUE(rs && rs->RecordCount() == 1);
    EXPECT_EQ(vb::CStr(rs->rows()[0][static_cast<std::size_t>(rs->columnIndex("PostGameScreenFlag"))]), "Y");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(clsDataAccessTest, ActiveThemeAndActiveMarqueeLines)
{
    db.exec("INSERT INTO Ball_BoardProperties (ScrollBk, Active, PGroupID, SGroupID) VALUES (1, 'NO', 'a', 'b')");
    db.exec("INSERT INTO Ball_BoardProperties (ScrollBk, Active, PGroupID, SGroupID) VALUES (2, 'ACTIVE', 'c', 'd')");
    db.exec("INSERT INTO keno_Marquee (MarqueeID, Value, Active, Location) VALUES "
            "(1, 'Welcome', 'TRUE', 'SYSTEM'), (2, '', 'FALSE', 'SYSTEM'), (1, 'Bar line', 'TRUE', 'HOLE'), (2, 'hidden', 'FALSE', 'HOLE'), (1, 'elsewhere', 'TRUE', 'LOUNGE')");
    clsDataAccess access(settings);
    const auto theme = access.getActiveOptions();
    ASSERT_TRUE(theme && theme->RecordCount() == 1);
    EXPECT_EQ(vb::CStr(theme->rows()[0][static_cast<std::size_t>(theme->columnIndex("PGroupID"))]), "c");
    // Gives the active lines of SYSTEM together with those of the location asked for; inactive
    // lines and those of LOUNGE stay out.
    const auto marquee = access.getMarquee("HOLE");
    ASSERT_TRUE(marquee);
    std::vector<std::string> lines;
    for (const auto &row : marquee->rows())
        lines.push_back(vb::CStr(row[static_cast<std::size_t>(marquee->columnIndex("Value"))]));
    // Sorted here because the test does not fix the order in which the rows come.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Bar line", "Welcome"}));

    db.exec("DROP TABLE Ball_BoardProperties");
    // When the query itself fails, the result is null and a box is shown, so callers must test the
    // pointer before using it.
    EXPECT_FALSE(access.getActiveOptions());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0][0], '-');
}

} // namespace
