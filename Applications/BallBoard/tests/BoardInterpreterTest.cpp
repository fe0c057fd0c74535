#include "BoardFixture.h"

#include <BallBoard/BoardInterpreter.h>
#include <BallBoard/BoardScreen.h>
#include <BallBoard/BoardSettings.h>
#include <BallBoard/clsDataAccess.h>

#include <core/security/CryptAll.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace {

using ballboard::BoardInterpreter;
using ballboard::ClockAlignment;
using ballboard::Road;

// The screen as the interpreter leaves it, and what it was asked to do in order.
class RecordingScreen : public ballboard::BoardScreen {
public:
    bool setNumberPicture(int number, const std::string &file) override
    {
        if (missing.contains(file))
            return false;
        numbers[number] = file;
        return true;
    }
    bool setStripPicture(int slot, const std::string &file) override
    {
        if (missing.contains(file))
            return false;
        strip[slot] = file;
        return true;
    }
    void showBoardState() override { ++stateRedraws; }
    void setClockCaption(const std::string &caption) override { clock = caption; }
    void setClockAlignment(ClockAlignment a) override { alignment = a; }
    void setFinalClockCaption(const std::string &caption) override { finalClock = caption; }
    void showNoRead(const std::string &ball, const std::string &ordinal) override
    {
        noRead = ball + " " + ordinal;
    }
    void hideNoRead() override { noRead.clear(); }
    void showFinalBalls() override { finalShown = true; }
    void hideFinalBalls() override { finalShown = false; }
    bool loadFinalBallPictures() override { return ++finalLoads, true; }
    bool displayBall(const std::string &picture) override
    {
        shownBalls.push_back(picture);
        if (duringBall)
            duringBall();
        return ballWindowWorks;
    }
    void hideBall() override {}
    void animateBall(const std::string &picture) override { shownBalls.push_back("animated " + picture); }
    void sendKeyboardFrame(const std::string &frame) override { frames.push_back(frame); }
    void letEventsRun() override
    {
        if (duringEvents)
            std::exchange(duringEvents, nullptr)();
    }

    std::map<int, std::string> numbers;
    std::map<int, std::string> strip;
    std::set<std::string> missing;
    int stateRedraws = 0;
    std::string clock, finalClock, noRead;
    ClockAlignment alignment = ClockAlignment::Centre;
    bool finalShown = false;
    int finalLoads = 0;
    std::vector<std::string> shownBalls;
    std::vector<std::string> frames;
    bool ballWindowWorks = true;
    std::function<void()> duringBall;
    std::function<void()> duringEvents; // once, at the next letEventsRun
};

std::string themeList()
{
    std::string list;
    for (const char *folder : {"P/", "S/", "X/", "L/"})
        for (int n = 1; n <= 80; ++n)
            list += folder + std::to_string(n) + ".gif,";
    return list;
}

class BoardInterpreterTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        settings.strTerminalLocation = "HOLE";
        settings.g_strGameLocation = "MAIN";
        settings.strSplashPath = "splash/";
        settings.strFileType = " .gif ";
        settings.strFinalPath = "final/";
        settings.intBallsDrawnPerGame = 20;
    }

    void send(const std::string &text) { board.receive(text, Road::LocalLink); }
    std::string flags() const
    {
        const auto &s = board.state;
        return std::string(s.fOpen ? "O" : "-") + (s.fClosed ? "C" : "-") + (s.fEditing ? "E" : "-") +
               (s.fResults ? "R" : "-");
    }
    long loggedTexts() { return vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Action = 'RECEIVE'")); }
    // The board's record of the balls it showed, in the order of their count.
    std::vector<std::string> shownLog()
    {
        std::vector<std::string> data;
        const auto rs = db.query("SELECT TerminalLocation, Data FROM KENO_SENT_DATA WHERE Action = 'SHOWN'");
        for (const auto &row : rs.rows()) {
            EXPECT_EQ(vb::CStr(row[0]), "HOLE");
            data.push_back(vb::CStr(row[1]));
        }
        std::sort(data.begin(), data.end(), [](const std::string &a, const std::string &b) {
            const int placeA = std::stoi(a.substr(a.find(" ball ") + 6));
            const int placeB = std::stoi(b.substr(b.find(" ball ") + 6));
            return placeA != placeB ? placeA < placeB : a < b;
        });
        return data;
    }
    // The last completed game, absolute number 7; gameNumber is the number the boards show for it
    // (0 leaves it unrecorded).
    void storeLastDraw(const std::string &draw, int gameNumber = 0)
    {
        db.exec("INSERT INTO keno_bDrawParam2 (gamelocation, intGameNumber) VALUES ('MAIN', 8)");
        db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString, GameNumber) "
                "VALUES (7, 'MAIN', ?, ?)",
                {draw, gameNumber ? platform::Variant(gameNumber) : platform::Variant()});
    }
    static std::string draw(int first, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + std::to_string(first + i);
        return text;
    }

    ballboard::BoardSettings settings;
    ballboard::PictureTables pictures = ballboard::PictureTables::fromThemeList(themeList());
    RecordingScreen screen;
    ballboard::clsDataAccess access{settings};
    BoardInterpreter board{settings, pictures, screen, access};
};

TEST_F(BoardInterpreterTest, ATextHoldsAtMostTwoMessagesAndAFailureEndsIt)
{
    const struct { const char *text; const char *gameNumber; } cases[] = {
        {"GM;5;~;~!", "5"},
        {"GM;5;~;~!GM;6;~;~!", "6"},
        {"GM;5;~;~!GM;6;~;~!GM;7;~;~!", "6"},
        {"GM;5;~;~", "5"},
        {"GM;5;~;~!!", "5"},
        {"XY;1;2;3!GM;6;~;~!", "6"},
        {"EG;~;~;~!GM;6;~;~!", "6"},
        {"GS!GM;6;~;~!", ""},
        {"GM;99999;~;~!GM;6;~;~!", ""},
        {"GM;~;~;~!", "0"},
        {"GM;0012;~;~!", "12"},
        {"GM;2.5;~;~!", "2"},
        {"SM;40000;~;~!GM;6;~;~!", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        board.state.strGameNumber.clear();
        send(c.text);
        EXPECT_EQ(board.state.strGameNumber, c.gameNumber);
    }
    EXPECT_EQ(loggedTexts(), static_cast<long>(std::size(cases)));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BoardInterpreterTest, ALongTextIsLoggedAndDropped)
{
    send("GM;5;~;~!" + std::string(BoardInterpreter::kLongestText, ' '));
    EXPECT_EQ(board.state.strGameNumber, "");
    EXPECT_EQ(loggedTexts(), 1);
}

TEST_F(BoardInterpreterTest, SocketTextsAreDecipheredAndLoggedPlain)
{
    core::CryptAll cipher("CryptAll");
    board.receive(cipher.Encrypt("GM;41;~;~!", "47"), Road::Socket);
    EXPECT_EQ(board.state.strGameNumber, "41");
    send("GM;42;~;~!");
    EXPECT_EQ(board.state.strGameNumber, "42");
    // Beside the texts, only what the board showed of the game's state.
    const auto rs = db.query("SELECT TerminalLocation, Action, Data FROM KENO_SENT_DATA WHERE Action <> 'STATE'");
    ASSERT_EQ(rs.RecordCount(), 2);
    for (const auto &row : rs.rows()) {
        EXPECT_EQ(vb::CStr(row[0]), "HOLE");
        EXPECT_EQ(vb::CStr(row[1]), "RECEIVE");
    }
    EXPECT_EQ(vb::CStr(rs.rows()[0][2]), "GM;41;~;~!");

    // Without the link key nothing deciphers: the socket text is dropped before it is logged.
    writeIni("");
    std::ofstream(core::iniFile()) << "[General]\n";
    board.receive(cipher.Encrypt("GM;43;~;~!", "47"), Road::Socket);
    EXPECT_EQ(board.state.strGameNumber, "42");
    EXPECT_EQ(loggedTexts(), 2);
}

TEST_F(BoardInterpreterTest, FlagTransitions)
{
    const struct { const char *before; const char *message; const char *flags; } cases[] = {
        {"", "CL!", "O---"},
        {"GS;3;~;~!", "CL!", "--E-"},
        {"GS;4;~;~!", "CL!", "O---"},
        {"GS;2;~;~!", "GS;1;~;~!", "O---"},
        {"GS;4;~;~!", "GS;1;~;~!", "---R"},
        {"", "GS;2;~;~!", "-C--"},
        {"GS;3;~;~!", "GS;2;~;~!", "--E-"},
        {"GS;4;~;~!", "GS;2;~;~!", "-C--"},
        {"GS;4;~;~!", "GS;3;~;~!", "--E-"},
        {"GS;2;~;~!", "GS;4;~;~!", "---R"},
        {"GS;3;~;~!", "GS;4;~;~!", "--E-"},
        {"GS;2;~;~!", "TM;01:30;~;~!", "O---"},
        {"GS;3;~;~!", "TM;01:30;~;~!", "O---"},
        {"GS;4;~;~!", "TM;01:30;~;~!", "---R"},
        {"GS;4;~;~!", "BD;7;1;7!", "-C--"},
        {"GS;3;~;~!", "BD;7;1;7!", "--E-"},
        {"", "NR;7;1;7!", "-C--"},
        {"GS;4;~;~!", "UD;7;0;~!", "-C--"},
        {"", "XX;7;0;~!", "O---"},
        {"", "LT;7;~;~!", "O---"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then " + c.message);
        board.state = {};
        board.state.intFinalBallSlot = 5;
        send(c.before);
        send(c.message);
        EXPECT_EQ(flags(), c.flags);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BoardInterpreterTest, AGameStateOutsideOneToFourShowsErrorAndChangesNothing)
{
    for (const char *text : {"GS;0;~;~!", "GS;~;~;~!", "GS;5;~;~!"}) {
        send(text);
        EXPECT_EQ(flags(), "O---");
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error", "Error", "Error"}));
}

TEST_F(BoardInterpreterTest, ClearResetsNumbersCountAndSlotAndHidesTheNoReadWindow)
{
    send("NR;44;5;44!");
    EXPECT_EQ(screen.noRead, "44 Fifth");
    send("CL;~;~;~!");
    EXPECT_EQ(screen.noRead, "");
    EXPECT_EQ(screen.numbers.at(44), "P/44.gif");
    EXPECT_EQ(screen.numbers.size(), 80u);
    EXPECT_EQ(board.state.g_intBallsDrawn, 0);
    EXPECT_EQ(board.state.intFinalBallSlot, 0);
}

TEST_F(BoardInterpreterTest, ClockPostGameAndKenoBoardFrames)
{
    send("TM;01:30;~;~!");
    EXPECT_EQ(screen.clock, "01:30");
    EXPECT_EQ(screen.finalClock, "01:30");
    EXPECT_EQ(screen.alignment, ClockAlignment::Centre);
    send("TM;~;~;~!");
    EXPECT_EQ(screen.clock, "");

    send("PG;1;~;~!");
    EXPECT_FALSE(screen.finalShown);
    board.state.fPostGameScreen = true;
    send("PG;1;~;~!");
    EXPECT_TRUE(screen.finalShown);
    EXPECT_EQ(screen.finalLoads, 1);
    send("PG;~;~;~!");
    EXPECT_FALSE(screen.finalShown);

    send("KB;1,2,3;~;~!");
    EXPECT_TRUE(screen.frames.empty());
    board.state.fVexaBoard = true;
    send("KB;1,2,3;~;~!");
    EXPECT_EQ(screen.frames, (std::vector<std::string>{"1,2,3"}));
}

TEST_F(BoardInterpreterTest, TheFirstBallOfAGame)
{
    send("BD;35;1;35!");
    EXPECT_EQ(flags(), "-C--");
    EXPECT_EQ(screen.shownBalls, (std::vector<std::string>{"splash/35.gif"}));
    EXPECT_EQ(board.state.g_intBallsDrawn, 1);
    EXPECT_EQ(screen.clock, "Balls Drawn: 1");
    EXPECT_EQ(screen.alignment, ClockAlignment::Left);
    EXPECT_EQ(screen.numbers.at(35), "S/35.gif");
    EXPECT_EQ(screen.strip.at(0), "final/35.gif");
    EXPECT_EQ(board.state.intFinalBallSlot, 1);
    EXPECT_FALSE(board.state.fBallShown);
    EXPECT_EQ(pauses, (std::vector<std::int64_t>{250}));
}

// A board behind the draw (started again during it: the relay's catch-up brings the last ball's
// text, whose list holds the whole draw so far) marks the balls it missed at once and opens the
// round window on the newest ball only; each later ball comes as it is drawn. A text it has shown
// already (the catch-up again, after the relay's connection came back) changes nothing.
TEST_F(BoardInterpreterTest, ABoardBehindTheDrawCatchesUpAtOnceAndShowsEachNewBall)
{
    send("GS;2;~;~!");
    send("BD;18;10;35,12,7,80,1,44,23,9,60,18!");
    EXPECT_EQ(screen.shownBalls, (std::vector<std::string>{"splash/18.gif"}));
    EXPECT_EQ(board.state.g_intBallsDrawn, 10);
    EXPECT_EQ(screen.clock, "Balls Drawn: 10");
    for (int n : {35, 12, 7, 80, 1, 44, 23, 9, 60, 18})
        EXPECT_EQ(screen.numbers.at(n), "S/" + std::to_string(n) + ".gif") << n;
    EXPECT_EQ(screen.strip.at(0), "final/35.gif");
    EXPECT_EQ(screen.strip.at(9), "final/18.gif");
    EXPECT_EQ(board.state.intFinalBallSlot, 10);
    EXPECT_EQ(shownLog().size(), 10u);

    send("BD;50;11;35,12,7,80,1,44,23,9,60,18,50!");
    EXPECT_EQ(screen.shownBalls.back(), "splash/50.gif");
    EXPECT_EQ(board.state.g_intBallsDrawn, 11);
    EXPECT_EQ(screen.clock, "Balls Drawn: 11");

    // The same text again, and an older one: nothing moves back and nothing shows twice.
    const auto shown = screen.shownBalls.size();
    send("BD;50;11;35,12,7,80,1,44,23,9,60,18,50!");
    send("BD;18;10;35,12,7,80,1,44,23,9,60,18!");
    EXPECT_EQ(screen.shownBalls.size(), shown);
    EXPECT_EQ(board.state.g_intBallsDrawn, 11);
    EXPECT_EQ(screen.clock, "Balls Drawn: 11");
    EXPECT_EQ(board.state.intFinalBallSlot, 11);

    // A text without a count takes the next ball of the list by the board's own count.
    send("BD;3;~;35,12,7,80,1,44,23,9,60,18,50,3!");
    EXPECT_EQ(screen.shownBalls.back(), "splash/3.gif");
    EXPECT_EQ(board.state.g_intBallsDrawn, 12);

    // While editing the ball shown is the message's own.
    send("GS;3;~;~!");
    send("BD;70;13;35,12,7,80,1,44,23,9,60,18,50,3,70!");
    EXPECT_EQ(screen.shownBalls.back(), "splash/70.gif");
    EXPECT_EQ(screen.numbers.at(70), "S/70.gif");
}

// A game closed (the console's 00:00) starts its draw from no ball, also on a board that missed
// the clear of the last draw; its redraws write the count as it stands.
TEST_F(BoardInterpreterTest, AClosedGameStartsItsCountAndStripAfresh)
{
    board.state.g_intBallsDrawn = 20;
    board.state.intFinalBallSlot = 20;
    send("GS;2;~;~!");
    EXPECT_EQ(board.state.g_intBallsDrawn, 0);
    send("BD;35;1;35!");
    EXPECT_EQ(board.state.g_intBallsDrawn, 1);
    EXPECT_EQ(screen.strip.at(0), "final/35.gif");
}

TEST_F(BoardInterpreterTest, BallFailuresEndTheTextSilently)
{
    const struct { const char *what; std::function<void()> arrange; const char *text; int counted; } cases[] = {
        {"no list", [] {}, "BD;~;1;~!GM;9;~;~!", 0},
        {"count beyond the list", [] {}, "BD;35;2;35!GM;9;~;~!", 0},
        {"a ball outside the board", [] {}, "BD;81;1;81!GM;9;~;~!", 1},
        {"a missing picture", [this] { screen.missing.insert("S/35.gif"); }, "BD;35;1;35!GM;9;~;~!", 1},
        {"the window did not show it", [this] { screen.ballWindowWorks = false; }, "BD;35;1;35!GM;9;~;~!", 0},
        {"a 21st strip box", [this] { board.state.intFinalBallSlot = 20; }, "BD;35;1;35!GM;9;~;~!", 1},
        {"no field 2", [] {}, "LT;35!GM;9;~;~!", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        board.state = {};
        screen = RecordingScreen();
        c.arrange();
        const int before = board.state.g_intBallsDrawn;
        send(c.text);
        EXPECT_EQ(board.state.strGameNumber, "");
        EXPECT_EQ(board.state.g_intBallsDrawn, before + (c.counted && before == 0 ? 1 : 0));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BoardInterpreterTest, ANextGamesTextsComingDuringTheLastBallKeepTheirOrder)
{
    // The next game's clear and first ball come while the last ball of a game is on show; its
    // second ball comes while the waiting close lets events run. It waits behind the clear and the
    // first ball instead of being counted against the finished game: every ball of it is shown.
    screen.duringBall = [this] {
        screen.duringBall = nullptr;
        for (const char *text : {"GS;1;~;~!", "CL;~;~;~!", "GS;2;~;~!", "BD;12;1;12!"})
            send(text);
        screen.duringEvents = [this] { send("BD;40;2;12,40!"); };
    };
    send("BD;35;1;35!");
    EXPECT_EQ(screen.shownBalls, (std::vector<std::string>{"splash/35.gif", "splash/12.gif", "splash/40.gif"}));
    EXPECT_EQ(board.state.g_intBallsDrawn, 2);
    EXPECT_EQ(screen.numbers.at(40), "S/40.gif");
    EXPECT_EQ(flags(), "-C--");
}

TEST_F(BoardInterpreterTest, EachBallShownIsLoggedWithItsGameAndCount)
{
    // What the players saw, not what the texts said: a ball the window did not show is not in it,
    // and a ball replayed from the last draw is.
    const struct {
        const char *what;
        std::function<void()> arrange;
        std::vector<std::string> texts;
        std::vector<std::string> shown;
    } cases[] = {
        {"balls by the board's own count", [] {}, {"GM;7;~;~!", "BD;35;1;35!", "BD;12;2;35,12!"},
         {"Game 7 ball 1: 35", "Game 7 ball 2: 12"}},
        {"a lost ball caught up on", [] {}, {"GM;7;~;~!", "BD;12;2;35,12!", "BD;12;2;35,12!"},
         {"Game 7 ball 1: 35", "Game 7 ball 2: 12"}},
        {"a no-read typed for an earlier place", [] {}, {"GM;7;~;~!", "BD;35;1;35!", "NR;44;1;44,35!"},
         {"Game 7 ball 1: 35", "Game 7 ball 1: 44"}},
        {"a no-read at the next place", [] {}, {"GM;7;~;~!", "BD;35;1;35!", "NR;44;2;35,44!"},
         {"Game 7 ball 1: 35", "Game 7 ball 2: 44"}},
        {"the window did not show it", [this] { screen.ballWindowWorks = false; }, {"GM;7;~;~!", "BD;35;1;35!"}, {}},
        {"animated", [this] { settings.intAnimeCount = 2; }, {"GM;8;~;~!", "BD;35;1;35!"}, {"Game 8 ball 1: 35"}},
        {"without a game number yet", [] {}, {"BD;35;1;35!"}, {"Game  ball 1: 35"}},
        {"replayed from the last draw", [this] { storeLastDraw(draw(1, 20)); board.state.g_intBallsDrawn = 18; },
         {"GM;7;~;~!", "LB;~;~;~!"}, {"Game 7 ball 19: 19", "Game 7 ball 20: 20"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("DELETE FROM KENO_SENT_DATA");
        db.exec("DELETE FROM keno_ball_draw");
        db.exec("DELETE FROM keno_bDrawParam2");
        board.state = {};
        screen = RecordingScreen();
        settings.intAnimeCount = 0;
        c.arrange();
        for (const auto &text : c.texts)
            send(text);
        EXPECT_EQ(shownLog(), c.shown);
        EXPECT_EQ(loggedTexts(), static_cast<long>(c.texts.size()));
    }
}

TEST_F(BoardInterpreterTest, NoReadOrdinals)
{
    const struct { int position; const char *word; } cases[] = {
        {1, "First"}, {5, "Fifth"}, {9, "Nineth"}, {12, "Twelveth"}, {20, "Twentieth"}, {0, ""}, {21, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        board.state = {};
        send("NR;44;" + std::to_string(c.position) + ";35,44!");
        EXPECT_EQ(screen.noRead, std::string("44 ") + c.word);
        EXPECT_EQ(screen.numbers.at(44), "S/44.gif");
        EXPECT_EQ(screen.strip.at(0), "final/44.gif");
        EXPECT_EQ(board.state.g_intBallsDrawn, 1);
    }
    send("RN;~;~;~!");
    EXPECT_EQ(screen.noRead, "");
}

// The blower could not read position 15: the balls of 16 to 20 came first, and the ball typed for
// 15 comes last. It takes its own place in the strip and the board's record, and the balls read
// after it move along one box each, as the draw holds them.
TEST_F(BoardInterpreterTest, ABallTypedForAnEarlierPositionTakesItsOwnPlace)
{
    send("GM;7;~;~!");
    std::string read;
    int count = 0;
    for (int position = 1; position <= 20; ++position) {
        if (position == 15)
            continue;
        const std::string ball = std::to_string(40 + position);
        read += (read.empty() ? "" : ",") + ball;
        send("BD;" + ball + ";" + std::to_string(++count) + ";" + read + "!");
    }
    send("NR;70;15;" + draw(41, 14) + ",70," + draw(56, 5) + "!");

    EXPECT_EQ(screen.noRead, "70 Fifteenth");
    EXPECT_EQ(board.state.g_intBallsDrawn, 20);
    EXPECT_EQ(screen.clock, "Balls Drawn: 20");
    std::vector<std::string> strip, expected;
    for (int slot = 0; slot < 20; ++slot)
        strip.push_back(screen.strip.at(slot));
    for (int ball : {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 70, 56, 57, 58, 59, 60})
        expected.push_back("final/" + std::to_string(ball) + ".gif");
    EXPECT_EQ(strip, expected);
    const auto log = shownLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Game 7 ball 15: 70"), 1);
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string &row) { return row.find(" ball 20:") != std::string::npos; }));

    // The next game's draw starts from the first box again.
    send("CL;~;~;~!");
    send("GS;2;~;~!");
    send("BD;9;1;9!");
    EXPECT_EQ(screen.strip.at(0), "final/9.gif");
    EXPECT_EQ(board.state.intFinalBallSlot, 1);
}

TEST_F(BoardInterpreterTest, AWithdrawalFreesTheStripBoxAndMarksTheBall)
{
    send("BD;35;1;35!");
    send("BD;12;2;35,12!");
    send("BD;17;3;35,12,17!");
    send("UD;17;2;35,12!XX;17;2;35,12!");
    EXPECT_EQ(screen.clock, "Drawn: 2");
    EXPECT_EQ(board.state.intFinalBallSlot, 2);
    EXPECT_EQ(screen.numbers.at(17), "X/17.gif");
    EXPECT_EQ(board.state.g_intBallsDrawn, 2);
    send("BD;50;3;35,12,50!");
    EXPECT_EQ(screen.strip.at(2), "final/50.gif");

    send("LT;62;~;~!");
    EXPECT_EQ(screen.numbers.at(62), "L/62.gif");
}

TEST_F(BoardInterpreterTest, LastBallsReplayWhatTheBoardHasNotShown)
{
    storeLastDraw(draw(1, 20));
    board.state.g_intBallsDrawn = 15;
    board.state.intFinalBallSlot = 15;
    send("LB;~;~;~!");
    EXPECT_EQ(screen.numbers.size(), 20u);
    EXPECT_EQ(screen.numbers.at(19), "S/19.gif");
    EXPECT_EQ(screen.numbers.at(20), "L/20.gif");
    EXPECT_EQ(screen.shownBalls, (std::vector<std::string>{"splash/16.gif", "splash/17.gif", "splash/18.gif",
                                                           "splash/19.gif", "splash/20.gif"}));
    EXPECT_EQ(screen.strip.at(15), "final/16.gif");
    EXPECT_EQ(screen.strip.at(19), "final/20.gif");
    EXPECT_EQ(screen.clock, "Balls Drawn 20");
    EXPECT_EQ(flags(), "---R");
    EXPECT_EQ(board.state.intFinalBallSlot, 0);
    EXPECT_EQ(pauses, std::vector<std::int64_t>(10, 500));
}

// On a site the console repeats the last game's draw (LB) for half a minute after its verification,
// while the board is cleared for the next game as soon as the clock says. A board already showing
// the next game passes those texts over: the last game's balls are not drawn again one by one in
// the round window, nor its results shown under the next game's number. The console naming the
// last game again (its reconnects after a verification, its "last game") does not take the board
// back from the game on sale either.
TEST_F(BoardInterpreterTest, TheLastGamesDrawIsNotShownAgainOnceTheBoardShowsTheNextGame)
{
    storeLastDraw(draw(1, 20), 7);
    send("GM;7;~;~!");
    for (int ball = 1; ball <= 20; ++ball)
        send("BD;" + std::to_string(ball) + ";" + std::to_string(ball) + ";" + draw(1, ball) + "!");
    send("LB;~;~;~!");
    EXPECT_EQ(screen.shownBalls.size(), 20u);
    EXPECT_EQ(flags(), "---R");

    // The clear for the next game, then the rest of the last game's repeats and the new clock.
    send("GM;8;~;~!");
    send("GS;1;~;~!");
    send("CL;~;~;~!");
    for (int repeat = 0; repeat < 5; ++repeat) {
        send("LB;~;20;" + draw(1, 20) + "!");
        send("TM;04:5" + std::to_string(repeat) + ";~;~!");
    }
    EXPECT_EQ(screen.shownBalls.size(), 20u);
    EXPECT_EQ(flags(), "O---");
    EXPECT_EQ(board.state.strGameNumber, "8");
    EXPECT_EQ(screen.numbers.at(20), "P/20.gif");
    EXPECT_EQ(board.state.g_intBallsDrawn, 0);
    const auto shown = shownLog();
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](const std::string &row) { return row.rfind("Game 7 ", 0) == 0; }))
        << shown.back();

    // The console names game 7 again and repeats its draw: the board goes on selling game 8.
    send("GM;7;~;~!");
    send("LB;~;20;~!");
    EXPECT_EQ(flags(), "O---");
    EXPECT_EQ(board.state.strGameNumber, "8");
    EXPECT_EQ(screen.numbers.at(20), "P/20.gif");
    EXPECT_EQ(screen.shownBalls.size(), 20u);

    // A board started after the draw knows no game yet: it shows the draw under the draw's own
    // number, as results, not ball by ball as if it were being drawn.
    board.state = {};
    send("LB;~;~;~!");
    EXPECT_EQ(board.state.strGameNumber, "7");
    EXPECT_EQ(flags(), "---R");
    EXPECT_EQ(screen.numbers.at(20), "L/20.gif");
    EXPECT_EQ(screen.shownBalls.size(), 20u);
    EXPECT_EQ(screen.clock, "Balls Drawn 20");
}

// The console's texts around a verification, in the order a site sends them when the board is
// still showing the last balls of a quick draw: the verified game's number and its draw, the clear
// for the next game, then the verified game named again and its draw repeated under the next
// game's clock. Every ball is shown under the game it was drawn for, the clock does not open the
// board while balls of the closed game are still to be shown, and the board ends selling the next
// game with nothing drawn on it; that game's own close and balls then show under its number.
TEST_F(BoardInterpreterTest, TheConsolesTextsAroundAVerificationShowEachBallUnderItsGame)
{
    storeLastDraw(draw(1, 20), 7);
    send("GM;7;~;~!");
    screen.duringBall = [this] {
        screen.duringBall = nullptr;
        for (int ball = 2; ball <= 20; ++ball)
            send("BD;" + std::to_string(ball) + ";" + std::to_string(ball) + ";" + draw(1, ball) + "!");
        for (const char *text : {"GM;7;~;~!", "LB;~;~;~!", "LB;~;20;~!", "GM;8;~;~!", "GS;1;~;~!", "CL;~;~;~!",
                                 "SM;1;~;~!", "TM;04:59;~;~!", "GM;7;~;~!"})
            send(text);
        EXPECT_EQ(flags(), "-C--");
        EXPECT_EQ(board.state.strGameNumber, "7");
        EXPECT_EQ(screen.clock, "04:59");
    };
    send("BD;1;1;1!");
    for (int repeat = 0; repeat < 5; ++repeat) {
        send("LB;~;20;" + draw(1, 20) + "!");
        send("TM;04:5" + std::to_string(8 - repeat) + ";~;~!");
    }
    const auto shown = shownLog();
    ASSERT_EQ(shown.size(), 20u);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], "Game 7 ball " + std::to_string(i + 1) + ": " + std::to_string(i + 1));
    EXPECT_EQ(flags(), "O---");
    EXPECT_EQ(board.state.strGameNumber, "8");
    EXPECT_EQ(board.state.g_intBallsDrawn, 0);
    for (int n = 1; n <= 80; ++n)
        EXPECT_EQ(screen.numbers.at(n), "P/" + std::to_string(n) + ".gif") << n;
    EXPECT_EQ(screen.clock, "04:54");

    send("TM;00:00;~;~!");
    send("GS;2;~;~!");
    send("BD;33;1;33!");
    EXPECT_EQ(flags(), "-C--");
    const auto all = shownLog();
    EXPECT_EQ(all.size(), 21u);
    EXPECT_NE(std::find(all.begin(), all.end(), "Game 8 ball 1: 33"), all.end());
}

// A board a game behind under load runs the console's texts long after they were sent: by then
// the database has verified the game whose clear it is reading. The texts of two games in the order
// a site sends them, each clear's texts twice (the clear's resends and the relay's catch-up), run
// while the database already holds the game after them: the board shows each game's states and
// balls under that game's own number, in order, and never a game it has left again.
TEST_F(BoardInterpreterTest, ABoardAGameBehindShowsEachGameUnderItsOwnNumber)
{
    db.exec("INSERT INTO keno_bDrawParam2 (gamelocation, intGameNumber) VALUES ('MAIN', 4)");
    for (int game : {2, 3})
        db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString, GameNumber) "
                "VALUES (?, 'MAIN', ?, ?)",
                {game, draw(game * 20 - 19, 20), game});
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString, GameNumber) "
            "VALUES (4, 'MAIN', '', 4)");
    const auto game = [this](int number) {
        const std::string n = std::to_string(number);
        const std::string next = std::to_string(number + 1);
        const std::string balls = draw(number * 20 - 19, 20);
        for (const char *text : {"TM;00:01;~;~!", "TM;00:00;~;~!", "GS;2;~;~!", "GS;2;~;~!"})
            send(text);
        send("GC;" + n + ";" + next + ";~!");
        for (int ball = 1; ball <= 20; ++ball)
            send("BD;" + std::to_string(number * 20 - 20 + ball) + ";" + std::to_string(ball) + ";" +
                 draw(number * 20 - 19, ball) + "!");
        send("LT;" + std::to_string(number * 20) + ";~;~!");
        send("GS;4;~;~!");
        // The clock starts again inside the verification: the next game's clear goes before the
        // console names the verified game again and repeats its draw.
        for (int twice = 0; twice < 2; ++twice)
            for (const std::string &text : {"GM;" + next + ";~;~!", std::string("GS;1;~;~!"), std::string("CL;~;~;~!"),
                                            std::string("SM;1;~;~!"), std::string("TM;04:59;~;~!")})
                send(text);
        send("VG;1;" + n + ";!");
        send("GM;" + n + ";~;~!");
        for (int repeat = 0; repeat < 3; ++repeat) {
            send("LB;~;20;" + balls + "!");
            send("TM;04:5" + std::to_string(8 - repeat) + ";~;~!");
        }
    };
    send("GM;2;~;~!");
    game(2);
    game(3);

    std::vector<std::string> states;
    const auto logged = db.query("SELECT Data FROM KENO_SENT_DATA WHERE Action = 'STATE'");
    for (const auto &row : logged.rows())
        states.push_back(vb::CStr(row[0]));
    EXPECT_EQ(states, (std::vector<std::string>{"Game 2 Open", "Game 2 Closed", "Game 2 Results", "Game 3 Open",
                                                "Game 3 Closed", "Game 3 Results", "Game 4 Open"}));
    std::vector<std::string> balls;
    for (int place = 1; place <= 20; ++place)
        for (int number : {2, 3})
            balls.push_back("Game " + std::to_string(number) + " ball " + std::to_string(place) + ": " +
                            std::to_string(number * 20 - 20 + place));
    EXPECT_EQ(shownLog(), balls);
    EXPECT_EQ(flags(), "O---");
    EXPECT_EQ(board.state.strGameNumber, "4");
    EXPECT_EQ(board.state.g_intBallsDrawn, 0);
}

// A board a game behind, as a site's board was seen once: the relay's close of a game lets events
// run before it acts, and the game's draw, its results and the next game's clear arrive meanwhile.
// They wait behind the close instead of running inside it, so the close no longer acts after them
// and shuts the next game while it sells: the board shows the closed game's draw and results, then
// sells the next game, and never says that game is closed.
TEST_F(BoardInterpreterTest, TextsComingWhileTheRelaysCloseLetsEventsRunWaitForTheClose)
{
    core::CryptAll cipher("CryptAll");
    const auto relay = [&](const std::string &text) { board.receive(cipher.Encrypt(text, "47"), Road::Socket); };
    storeLastDraw(draw(1, 20), 3);
    relay("GM;3;~;~!");
    relay("CL;~;~;~!");
    screen.duringEvents = [&] {
        relay("GS;2;~;~!");
        for (int ball = 1; ball <= 20; ++ball)
            relay("BD;" + std::to_string(ball) + ";" + std::to_string(ball) + ";" + draw(1, ball) + "!");
        for (const char *text : {"LB;~;20;~!", "GM;4;~;~!", "GS;1;~;~!", "CL;~;~;~!"})
            relay(text);
    };
    relay("GS;2;~;~!");
    EXPECT_EQ(flags(), "O---");
    relay("TM;04:59;~;~!");
    EXPECT_EQ(flags(), "O---");
    EXPECT_EQ(board.state.strGameNumber, "4");
    EXPECT_EQ(board.state.g_intBallsDrawn, 0);
    EXPECT_EQ(screen.clock, "04:59");
    std::vector<std::string> states;
    const auto logged = db.query("SELECT Data FROM KENO_SENT_DATA WHERE Action = 'STATE'");
    for (const auto &row : logged.rows())
        states.push_back(vb::CStr(row[0]));
    EXPECT_EQ(states, (std::vector<std::string>{"Game 3 Open", "Game 3 Closed", "Game 3 Results", "Game 4 Open"}));
    const auto shown = shownLog();
    ASSERT_EQ(shown.size(), 20u);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], "Game 3 ball " + std::to_string(i + 1) + ": " + std::to_string(i + 1));
}

// A board started again while a game sells: it knows the game from the database before any text
// comes, and the relay's catch-up (the last text of each kind, in the order they went) leaves it
// on that game with the clock, whatever game the console named last. A board that learns the game
// only from a text shows its number at once.
TEST_F(BoardInterpreterTest, ABoardStartedAgainDuringASaleShowsTheGameOnSaleAndItsClock)
{
    storeLastDraw(draw(1, 20), 7);
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString, GameNumber) "
            "VALUES (8, 'MAIN', '', 8)");
    EXPECT_EQ(access.currentGameNumber(), "8");
    board.startAtGame(access.currentGameNumber(), access.lastCompletedGameNumber());
    for (const char *text : {"GS;1;~;~!", "SM;1;~;~!", "GM;7;~;~!", "CL;~;~;~!", "LB;~;20;~!", "TM;03:12;~;~!"})
        send(text);
    EXPECT_EQ(flags(), "O---");
    EXPECT_EQ(board.state.strGameNumber, "8");
    EXPECT_TRUE(screen.shownBalls.empty());
    EXPECT_EQ(screen.numbers.at(20), "P/20.gif");
    EXPECT_EQ(screen.clock, "03:12");

    board.state = {};
    const int redraws = screen.stateRedraws;
    send("GM;8;~;~!");
    EXPECT_EQ(board.state.strGameNumber, "8");
    EXPECT_EQ(screen.stateRedraws, redraws + 1);
    db.exec("DELETE FROM keno_bDrawParam2");
    EXPECT_EQ(access.currentGameNumber(), "");
}

TEST_F(BoardInterpreterTest, LastBallsShortOrWhileEditingStopBeforeResults)
{
    storeLastDraw(draw(1, 12));
    send("LB;~;~;~!");
    EXPECT_EQ(screen.clock, "Balls Drawn 12");
    EXPECT_EQ(flags(), "O---");

    db.exec("UPDATE keno_ball_draw SET BallDrawString = ?", {draw(41, 20)});
    board.state = {};
    send("GS;3;~;~!");
    send("LB;~;~;~!");
    EXPECT_EQ(flags(), "--E-");
    EXPECT_EQ(board.state.g_intBallsDrawn, 20);
    EXPECT_EQ(board.state.intFinalBallSlot, 20);
}

TEST_F(BoardInterpreterTest, AStandaloneTwoMonitorStationWaitsBeforeEveryBall)
{
    storeLastDraw(draw(1, 20));
    settings.g_strStandalone = "Y";
    settings.g_intNumOfMonitors = 2;
    settings.dblBallDrawDelaySecs = 1.5;
    board.state.g_intBallsDrawn = 19;
    board.state.intFinalBallSlot = 19;
    send("LB;~;~;~!");
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 2000), 20);
    EXPECT_EQ(flags(), "---R");
}

TEST_F(BoardInterpreterTest, AnimationCountsTheBallAndMarksIt)
{
    settings.intAnimeCount = 2;
    send("BD;35;1;35!");
    EXPECT_EQ(screen.shownBalls, (std::vector<std::string>{"animated splash/35.gif"}));
    EXPECT_EQ(board.state.g_intBallsDrawn, 1);
    EXPECT_EQ(screen.numbers.at(35), "S/35.gif");
}

TEST_F(BoardInterpreterTest, AClockArrivingWhileABallOpensShowsAtOnce)
{
    screen.duringBall = [this] {
        screen.duringBall = nullptr;
        send("TM;00:42;~;~!");
        EXPECT_EQ(screen.clock, "00:42");
    };
    send("BD;35;1;35!");
    EXPECT_EQ(board.state.g_intBallsDrawn, 1);
    EXPECT_EQ(screen.numbers.at(35), "S/35.gif");
    EXPECT_EQ(loggedTexts(), 2);
}

TEST_F(BoardInterpreterTest, BallsArrivingWhileABallOpensWaitAndAreEachMarked)
{
    // Two more balls and a clock tick come in while the first ball is on show, as after a relay's
    // reconnection: the tick shows at once, the balls one after the other, each counted and marked.
    screen.duringBall = [this] {
        screen.duringBall = nullptr;
        send("BD;22;2;21,22!");
        send("TM;00:42;~;~!");
        send("BD;23;3;21,22,23!");
        EXPECT_EQ(screen.clock, "00:42");
        EXPECT_EQ(board.state.g_intBallsDrawn, 0);
    };
    send("BD;21;1;21!");
    EXPECT_EQ(screen.shownBalls, (std::vector<std::string>{"splash/21.gif", "splash/22.gif", "splash/23.gif"}));
    EXPECT_EQ(board.state.g_intBallsDrawn, 3);
    for (int n : {21, 22, 23})
        EXPECT_EQ(screen.numbers.at(n), "S/" + std::to_string(n) + ".gif");
    EXPECT_EQ(screen.strip, (std::map<int, std::string>{{0, "final/21.gif"}, {1, "final/22.gif"}, {2, "final/23.gif"}}));
    EXPECT_EQ(loggedTexts(), 4);
}

} // namespace
