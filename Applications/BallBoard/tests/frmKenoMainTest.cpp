#include "BoardFormFixture.h"

#include <BallBoard/frmFinalBalls.h>
#include <BallBoard/frmKenoMain.h>
#include <BallBoard/frmNoRead.h>
#include <BallBoard/frmShowBall.h>

#include <BallBoard/BallPictures.h>
#include <BallBoard/BoardBox.h>

#include <clock/Clock.h>
#include <core/security/CryptAll.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>
#include <testsupport/ScreenText.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTcpSocket>

#include <Spokewire/tests/TestSender.h>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using ballboard::frmKenoMain;
using ballboard::frmShowBall;

class frmKenoMainTest : public BoardFormFixture {};

TEST(frmShowBall, TheCircleOpensInTwentyNineSteps)
{
    const struct { int step; int low, high; } cases[] = {{2, 190, 210}, {3, 183, 217}, {30, 3, 397}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        const QRect box = frmShowBall::ellipseBox(c.step);
        EXPECT_EQ(box.left(), c.low);
        EXPECT_EQ(box.top(), c.low);
        EXPECT_EQ(box.right() + 1, c.high);
        EXPECT_EQ(box.bottom() + 1, c.high);
    }
}

// The same picture, whatever form it is kept in.
bool samePicture(const QPixmap &shown, const QImage &expected)
{
    return shown.toImage().convertToFormat(QImage::Format_ARGB32) == expected.convertToFormat(QImage::Format_ARGB32);
}

TEST(frmShowBall, AMissingPictureOfABallIsDrawnAndAnyOtherFailsWithTheWindowHidden)
{
    QLabel viewport;
    viewport.show();
    frmShowBall ball(&viewport);
    EXPECT_FALSE(ball.DisplayImage("/nonexistent/seven.gif"));
    EXPECT_FALSE(ball.isVisible());
    EXPECT_TRUE(viewport.isVisible());
    EXPECT_FALSE(ball.DisplayImage("/nonexistent/81.gif"));
    EXPECT_TRUE(viewport.isVisible());
    EXPECT_TRUE(ball.DisplayImage("/nonexistent/7.gif"));
    EXPECT_TRUE(samePicture(ball.Picture1->pixmap(), ballboard::drawBall(7, ballboard::BallUse::Splash)));
    EXPECT_FALSE(ball.isVisible());
    EXPECT_FALSE(viewport.isVisible());
    viewport.show();
    EXPECT_TRUE(ball.DisplayImage(""));
    EXPECT_FALSE(ball.isVisible());
    EXPECT_FALSE(viewport.isVisible());
}

// The ball is seen: the window is on the screen (exposed) while its circle opens, for about a frame
// a step, in the middle of the board. A circle opened as fast as the machine runs was shown and
// hidden again before the display ever mapped the window.
TEST(frmShowBall, TheBallIsSeenOpeningInTheMiddleOfTheBoard)
{
    // As in the program: the window's events run inside the pauses.
    platform::setEventPump([] { QCoreApplication::processEvents(); });
    QWidget board;
    board.setGeometry(40, 30, 1000, 700);
    auto *viewport = new QLabel(&board);
    board.show();
    frmShowBall ball(viewport);
    int seenOnScreen = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (ball.isVisible() && ball.windowHandle() && ball.windowHandle()->isExposed())
            ++seenOnScreen;
    });
    probe.start();
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(ball.DisplayImage("/nonexistent/7.gif"));
    EXPECT_GE(took.elapsed(), (frmShowBall::kLastStep - frmShowBall::kFirstStep + 1) * frmShowBall::kStepMs);
    EXPECT_GE(seenOnScreen, 10);
    EXPECT_LE((ball.geometry().center() - board.geometry().center()).manhattanLength(), 2);
    EXPECT_FALSE(ball.isVisible());
    platform::setEventPump({});
}

TEST_F(frmKenoMainTest, StartUpShowsTheOpenBoardWithThePrimaryPictures)
{
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    EXPECT_EQ(colourOf(form.imgNumber[1]), QColor(Qt::white).rgb());
    EXPECT_EQ(colourOf(form.imgNumber[80]), QColor(Qt::white).rgb());
    EXPECT_EQ(form.lblGame->text(), "Game ");
    EXPECT_TRUE(form.lblClosed->isHidden());
    EXPECT_FALSE(form.showBall->isVisible());
    EXPECT_EQ(form.settings.g_strGameLocation, "MAIN");
    EXPECT_TRUE(script.texts().empty()) << script.texts().front();

    frmKenoMain second;
    EXPECT_FALSE(second.Form_Load());
    EXPECT_EQ(script.texts(), (std::vector<std::string>{"The program is already running on this machine. This second copy "
                                                        "ends by itself in 10 seconds."}));
}

// The refusal of a second copy is told where someone can read it later, since nobody is at a
// players' screen to read its box: in the system log and in the board's log, under the board's name.
TEST_F(frmKenoMainTest, ASecondCopyTellsItsRefusalInBothLogs)
{
    std::vector<std::string> logged;
    ballboard::setLogHandler([&](const std::string &line) { logged.push_back(line); });
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    frmKenoMain second;
    EXPECT_FALSE(second.Form_Load());
    ballboard::setLogHandler({});
    const std::string told =
        "The program is already running on this machine. This second copy ends by itself in 10 seconds.";
    EXPECT_NE(std::find(logged.begin(), logged.end(), told), logged.end());
    EXPECT_EQ(vb::CStr(db.scalar("SELECT Data FROM KENO_SENT_DATA WHERE Action = 'REFUSED' AND TerminalLocation = ?",
                                 {form.settings.strTerminalLocation})),
              told);
}

// A station whose picture of a ball is missing or unreadable still shows that ball, drawn as a new
// site's picture of it looks, wherever the board shows it, and names the file once in its log.
TEST_F(frmKenoMainTest, AMissingPictureIsDrawnInItsPlaceAndNamedOnce)
{
    std::vector<std::string> logged;
    ballboard::setLogHandler([&](const std::string &line) { logged.push_back(line); });
    for (const char *use : {"Secondary", "Splash", "Final"})
        std::filesystem::remove(pictureFolder(use) / "35.gif");
    std::filesystem::remove(pictureFolder("Primary") / "12.gif");
    std::ofstream(pictureFolder("Last") / "35.gif") << "no picture";
    using ballboard::BallUse;
    using ballboard::drawBall;

    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    EXPECT_TRUE(samePicture(form.imgNumber[12]->pixmap(), drawBall(12, BallUse::Primary)));
    EXPECT_EQ(colourOf(form.imgNumber[35]), QColor(Qt::white).rgb());
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        form.interpreter->receive("CL;~;~;~!", ballboard::Road::LocalLink);
        form.interpreter->receive("GS;2;~;~!BD;35;1;35!", ballboard::Road::LocalLink);
        EXPECT_TRUE(samePicture(form.imgNumber[35]->pixmap(), drawBall(35, BallUse::Secondary)));
        EXPECT_TRUE(samePicture(form.finalBalls->Picture1[0]->pixmap(), drawBall(35, BallUse::Final)));
        EXPECT_TRUE(samePicture(form.showBall->Picture1->pixmap(), drawBall(35, BallUse::Splash)));
        EXPECT_EQ(form.lblClock->text(), "Balls Drawn: 1");
        form.interpreter->receive("LT;35;~;~!", ballboard::Road::LocalLink);
        EXPECT_TRUE(samePicture(form.imgNumber[35]->pixmap(), drawBall(35, BallUse::Last)));
    }
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Action = 'SHOWN'")), 2);
    std::vector<std::string> named;
    for (const char *file : {"Primary/12.gif", "Secondary/35.gif", "Splash/35.gif", "Final/35.gif", "Last/35.gif"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                [&](const std::string &line) { return line.find(file) != std::string::npos; }),
                  1);
    }
    EXPECT_EQ(logged.size(), 5u) << (logged.empty() ? std::string() : logged.front());
    EXPECT_TRUE(script.texts().empty());
    ballboard::setLogHandler({});
}

// Whatever ground a site's theme gives the board, dark as most boards have or light, every caption
// the board and its post-game screen write stands out from it as the screen check asks.
TEST_F(frmKenoMainTest, EveryCaptionStandsOutFromTheThemesGround)
{
    const struct { const char *name; long ground; } themes[] = {
        {"the default", ballboard::kDefaultTheme.background},
        {"black", 0},
        {"dark red", 0x000080},
        {"middle grey", 0x777777},
        {"white", 0xFFFFFF},
    };
    const auto contrastFaults = [](const QWidget &window, const QString &name) {
        std::vector<std::string> faults;
        for (const std::string &line : testsupport::screenTextFaults(window, name))
            if (line.find("stands out") != std::string::npos)
                faults.push_back(line);
        return faults;
    };
    for (const auto &theme : themes) {
        SCOPED_TRACE(theme.name);
        db.exec("DELETE FROM Ball_BoardProperties");
        db.exec("INSERT INTO Ball_BoardProperties (ScrollBk, ScrollFont, ScrollFontSize, ScrollFontBold, "
                "ScrollFontItalic, Active) VALUES (?, 'DejaVu Sans', 26, 'True', 'False', 'ACTIVE')",
                {theme.ground});
        frmKenoMain form;
        ASSERT_TRUE(form.Form_Load());
        form.show();
        for (const char *text : {"GM;1234;~;~!TM;01:30;~;~!", "GS;2;~;~!", "GS;3;~;~!", "GS;1;~;~!GS;4;~;~!"}) {
            form.interpreter->receive(text, ballboard::Road::LocalLink);
            QCoreApplication::processEvents();
            EXPECT_EQ(contrastFaults(form, QString::fromLatin1(text)), std::vector<std::string>{});
        }
        ballboard::frmFinalBalls &results = form.finalBallsForm();
        results.Timer1->stop();
        for (int step = 0; step < 8; ++step)
            results.Timer1_Timer();
        results.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(contrastFaults(results, QStringLiteral("post-game")), std::vector<std::string>{});
        results.hide();
    }
}

TEST_F(frmKenoMainTest, KeysDigitsAreDiscardedAndLowerCaseCCloses)
{
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    form.show();
    const struct { int key; int after; bool closes; } cases[] = {{'5', 0, false}, {'C', 'C', false}, {'p', 'p', false}, {'c', 'c', true}};
    for (const auto &c : cases) {
        int key = c.key;
        form.Form_KeyPress(key);
        EXPECT_EQ(key, c.after);
        EXPECT_EQ(form.isVisible(), !c.closes);
    }
}

// The board's road out is the "c" key. Made, started, sent a text and closed again and again in one
// process: each close must end the board whole (its listener, its lock on the machine, its
// windows, its data access), or the next start finds the board still running, or the sanitizer
// build reports the leak or the stale access at the latest when the process ends.
TEST_F(frmKenoMainTest, TheCKeyEndsTheBoardWholeEveryTime)
{
    core::CryptAll cipher("CryptAll");
    for (int run = 1; run <= 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        auto form = std::make_unique<frmKenoMain>();
        ASSERT_TRUE(form->Form_Load());
        form->show();
        testsupport::TestSender relay(static_cast<quint16>(port), "test-site-key");
        ASSERT_TRUE(relay.prove());
        relay.send(cipher.Encrypt("GM;" + std::to_string(run) + ";~;~!", "47"));
        ASSERT_TRUE(waitFor([&] {
            return vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Action = 'RECEIVE'")) == run;
        }));
        int key = 'c';
        form->Form_KeyPress(key);
        ASSERT_FALSE(form->isVisible());
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(script.texts().empty()) << script.texts().front();
}

TEST_F(frmKenoMainTest, TheBoardFollowsTextsFromTheRelayAndShutsDownInOrder)
{
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    testsupport::TestSender relay(static_cast<quint16>(port), "test-site-key");
    ASSERT_TRUE(relay.prove());
    core::CryptAll cipher("CryptAll");
    for (const char *text : {"GM;17;~;~!", "GS;2;~;~!", "BD;35;1;35!", "NR;44;2;35,44!"})
        relay.send(cipher.Encrypt(text, "47"));
    ASSERT_TRUE(waitFor([&] { return form.noRead->isVisible(); }));
    EXPECT_EQ(form.lblGame->text(), "Game 17");
    EXPECT_EQ(form.lblClosed->text(), "Closed");
    EXPECT_EQ(form.lblClock->text(), "Balls Drawn: 2");
    EXPECT_EQ(colourOf(form.imgNumber[35]), QColor(Qt::red).rgb());
    EXPECT_EQ(colourOf(form.finalBalls->Picture1[1]), QColor(Qt::green).rgb());
    EXPECT_EQ(form.noRead->lblMessage4->text(), "Second");
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Action = 'RECEIVE'")), 4);
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Action = 'SHOWN'")), 2);

    // The relay connects again (the console's reconnect after a draw): the state redraw that a new
    // connection brings writes the count as it stands, not 0 under the balls shown.
    relay.socket().disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return !form.link->holdsConnection(); }));
    form.lblClock->setText("before the redraw");
    testsupport::TestSender again(static_cast<quint16>(port), "test-site-key");
    ASSERT_TRUE(again.prove());
    ASSERT_TRUE(waitFor([&] { return form.lblClock->text() != "before the redraw"; }));
    EXPECT_EQ(form.lblClosed->text(), "Closed");
    EXPECT_EQ(form.lblClock->text(), "Balls Drawn: 2");

    form.finalBalls->show();
    form.Form_Unload();
    EXPECT_FALSE(form.noRead->isVisible());
    EXPECT_FALSE(form.finalBalls->isVisible());
    EXPECT_FALSE(form.oDataAccess);
    QTcpSocket late;
    late.connectToHost("127.0.0.1", static_cast<quint16>(port));
    EXPECT_FALSE(late.waitForConnected(500));
}

TEST_F(frmKenoMainTest, TheListenerTakesTheAddressItsSettingsName)
{
    // A named address is the only one listened on, so another receiver of the site's board
    // messages on this PC can listen on the same port at an address of its own; a mistyped one
    // listens nowhere rather than everywhere.
    const struct { const char *setting; const char *reached; const char *passedOver; } cases[] = {
        {"127.0.0.2", "127.0.0.2", "127.0.0.1"},
        {" 127.0.0.3 ", "127.0.0.3", "127.0.0.1"},
        {"", "127.0.0.1", nullptr},
        {"127.0.0.300", nullptr, "127.0.0.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        core::WriteIniValue(core::iniFile().string(), "General", "BoardMessageAddress", c.setting);
        frmKenoMain form;
        ASSERT_TRUE(form.Form_Load());
        for (const char *address : {c.reached, c.passedOver}) {
            if (!address)
                continue;
            QTcpSocket relay;
            relay.connectToHost(QString::fromLatin1(address), static_cast<quint16>(port));
            EXPECT_EQ(relay.waitForConnected(2000), address == c.reached) << address;
        }
        form.Form_Unload();
    }
}

TEST_F(frmKenoMainTest, ThePostGameScreenTakesTheThemeAndTypesItsLocationsLines)
{
    db.exec("INSERT INTO Ball_BoardProperties (ScrollBk, ScrollFont, ScrollFontSize, ScrollFontBold, "
            "ScrollFontItalic, Active) VALUES (255, 'DejaVu Serif', 20, 'False', 'True', 'ACTIVE')");
    db.exec("INSERT INTO Ball_BoardProperties (ScrollBk, Active) VALUES (65280, 'NO')");
    const struct { int id; const char *value, *active, *location; } rows[] = {
        {2, "B", "TRUE", "SYSTEM"}, {1, "A", "TRUE", "SYSTEM"}, {3, "off", "FALSE", "SYSTEM"},
        {1, "C", "TRUE", "HOLE"},   {1, "elsewhere", "TRUE", "BAR"}};
    for (const auto &r : rows)
        db.exec("INSERT INTO keno_Marquee (MarqueeID, Value, Active, Location) VALUES (?, ?, ?, ?)",
                {r.id, r.value, r.active, r.location});
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    ballboard::frmFinalBalls &screen = *form.finalBalls;
    ASSERT_TRUE(screen.isLoaded());
    EXPECT_EQ(screen.marquee.strMarqueeLines, (std::vector<std::u32string>{U"", U"01A   ", U"02B   ", U"03C   "}));
    for (const QWidget *widget : {static_cast<const QWidget *>(&screen), static_cast<const QWidget *>(screen.lblScroll),
                                  static_cast<const QWidget *>(screen.lblNxtGm), static_cast<const QWidget *>(screen.lblClock)})
        EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(Qt::red));
    const QFont font = screen.lblScroll->font();
    EXPECT_EQ(font.family(), "DejaVu Serif");
    EXPECT_EQ(font.pointSizeF(), 20);
    EXPECT_FALSE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(screen.Timer1->interval(), 150);
    EXPECT_TRUE(screen.Timer1->isActive());

    // The game number is taken when a line starts, not on every step.
    screen.Timer1->stop();
    form.lblGame->setText("Game 18");
    for (int step = 1; step < 7; ++step)
        screen.Timer1_Timer();
    EXPECT_EQ(screen.lblScroll->text(), " A   ");
    EXPECT_EQ(screen.lblScroll->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(screen.lblGame->text(), "Game ");
    screen.Timer1_Timer();
    EXPECT_EQ(screen.lblGame->text(), "Game 18");
    EXPECT_EQ(screen.lblScroll->text(), " ");
    EXPECT_TRUE(script.texts().empty());
}

// A board started while game 8 sells shows game 8 before any text comes; its post-game screen
// holds the last game's balls and names that game, whatever the main window shows.
TEST_F(frmKenoMainTest, ABoardStartsOnItsLocationsGameAndThePostGameScreenNamesItsBallsGame)
{
    db.exec("INSERT INTO keno_bDrawParam2 (gamelocation, intGameNumber) VALUES ('MAIN', 8)");
    std::string draw;
    for (int ball = 1; ball <= 20; ++ball)
        draw += (ball > 1 ? "," : "") + std::to_string(ball);
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString, GameNumber) "
            "VALUES (7, 'MAIN', ?, 7)",
            {draw});
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString, GameNumber) "
            "VALUES (8, 'MAIN', '', 8)");
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    EXPECT_EQ(form.lblGame->text(), "Game 8");
    EXPECT_EQ(vb::CStr(db.scalar("SELECT Data FROM KENO_SENT_DATA WHERE Action = 'STATE'")), "Game 8 Open");
    form.LoadFinalBallPictures();
    ballboard::frmFinalBalls &screen = *form.finalBalls;
    EXPECT_EQ(screen.lblGame->text(), "Game 7");
    screen.DoMessages();
    EXPECT_EQ(screen.lblGame->text(), "Game 7");
    EXPECT_TRUE(script.texts().empty()) << script.texts().front();
}

// A board started after the day end says the day has ended, as the running boards were told,
// until the next day's first close, whichever answer the manager gave to emptying the log (the
// day end switches wagering off after the day's last close); before the day end it starts on the
// game's clock.
TEST_F(frmKenoMainTest, ABoardStartedAfterTheDayEndShowsDayEnded)
{
    const struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> rows; // the location's log in order: type, notes
        const char *wageringOff;                                // keno_game_config.ShutdownGame
        const char *clock;
    } cases[] = {
        {"after the day end", {{"VG", "End Day"}}, "Y", "Day Ended"},
        {"during the day", {{"VG", "Start Day"}, {"CG", ""}}, "N", "00:00"},
        {"the next day's first close", {{"VG", "End Day"}, {"CG", ""}}, "N", "00:00"},
        {"after the day end, its log kept", {{"VG", "Start Day"}, {"CG", ""}, {"VG", ""}, {"WD", "Wagering Disabled"}},
         "Y", "Day Ended"},
        {"wagering switched on again", {{"CG", ""}, {"WD", "Wagering Disabled"}, {"EW", "Wagering Enabled"}}, "N",
         "00:00"},
        {"a close after wagering was switched off", {{"CG", ""}, {"WD", "Wagering Disabled"}, {"CG", ""}}, "Y", "00:00"},
    };
    db.exec("INSERT INTO keno_bDrawParam2 (gamelocation, intGameNumber) VALUES ('MAIN', 6)");
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString, GameNumber, GameStatus) "
            "VALUES (6, 'MAIN', '', 6, 'O')");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("DELETE FROM keno_trans_log");
        db.exec("UPDATE keno_game_config SET ShutdownGame = ?", {std::string(c.wageringOff)});
        int second = 10;
        for (const auto &[type, notes] : c.rows)
            db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, notes, T_stamp_date, t_stamp_time) "
                    "VALUES ('MAIN', ?, ?, '2026-12-17', ?)",
                    {type, notes, "23:10:" + std::to_string(second++)});
        frmKenoMain form;
        ASSERT_TRUE(form.Form_Load());
        EXPECT_EQ(form.lblGame->text(), "Game 6");
        EXPECT_EQ(form.lblClock->text().toStdString(), c.clock);
    }
}

// A board started while its location's game 8 is closed and seven of its balls drawn shows that
// draw from its first frame: Closed, the count, the balls marked and in the strip, and one state
// row. The relay's catch-up that follows (the last game named again, the close, the last ball)
// changes nothing of it.
TEST_F(frmKenoMainTest, ABoardStartedDuringADrawShowsItAsItStandsAndSaysSoOnce)
{
    db.exec("INSERT INTO keno_bDrawParam2 (gamelocation, intGameNumber) VALUES ('MAIN', 8)");
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString, GameNumber, GameStatus) "
            "VALUES (7, 'MAIN', '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20', 7, 'C')");
    db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, notes) VALUES ('MAIN', 'VG', 7, '')");
    db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, BallDrawString, GameNumber, GameStatus) "
            "VALUES (8, 'MAIN', '35,12,8,17,44,61,70', 8, 'C')");
    frmKenoMain form;
    const auto states = [this] {
        std::vector<std::string> rows;
        const auto logged = db.query("SELECT Data FROM KENO_SENT_DATA WHERE Action = 'STATE'");
        for (const auto &row : logged.rows())
            rows.push_back(vb::CStr(row[0]));
        return rows;
    };
    const auto expectTheDraw = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(form.lblGame->text(), "Game 8");
        EXPECT_EQ(form.lblClosed->text(), "Closed");
        EXPECT_FALSE(form.lblClosed->isHidden());
        EXPECT_EQ(form.lblClock->text(), "Balls Drawn: 7");
        for (int ball : {35, 12, 8, 17, 44, 61, 70})
            EXPECT_EQ(colourOf(form.imgNumber[ball]), QColor(Qt::red).rgb()) << ball;
        EXPECT_EQ(colourOf(form.imgNumber[1]), QColor(Qt::white).rgb());
        EXPECT_EQ(colourOf(form.finalBalls->Picture1[6]), QColor(Qt::green).rgb());
        EXPECT_EQ(form.interpreter->state.g_intBallsDrawn, 7);
        EXPECT_EQ(form.interpreter->state.intFinalBallSlot, 7);
        EXPECT_EQ(states(), std::vector<std::string>{"Game 8 Closed"});
        EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Action = 'SHOWN'")), 7);
    };

    ASSERT_TRUE(form.Form_Load());
    expectTheDraw("at start, before any event");

    testsupport::TestSender relay(static_cast<quint16>(port), "test-site-key");
    ASSERT_TRUE(relay.prove());
    core::CryptAll cipher("CryptAll");
    const char *catchUp[] = {"GM;7;~;~!", "GS;2;~;~!", "PG;~;~;~!", "BD;70;7;35,12,8,17,44,61,70!"};
    for (const char *text : catchUp)
        relay.send(cipher.Encrypt(text, "47"));
    ASSERT_TRUE(waitFor([&] {
        return vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Action = 'RECEIVE'")) == 4;
    }));
    QCoreApplication::processEvents();
    expectTheDraw("after the relay's catch-up");
    EXPECT_TRUE(script.texts().empty()) << script.texts().front();
}

TEST_F(frmKenoMainTest, TheScreenMateIsStoppedByItsOwnIdOnly)
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/";
    const auto writeProgram = [&](const char *name, const std::string &body) {
        const std::string file = path + name;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    };
    // The screen-mate records nothing and ends at once; the killer records its argument.
    writeProgram("dinosm", "exit 0");
    writeProgram("kill", "echo \"$@\" >> " + path + "killed");
    std::ofstream(core::iniFile(), std::ios::app) << "ScreenMatePath=" << path << "\n";
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    ASSERT_EQ(form.settings.strScreenMatePath, path);

    form.StopScreenMate(); // none started: the killer is not asked, so no id of 0 reaches it
    form.StartScreenMate();
    const long long first = form.screenMate().pid();
    form.StartScreenMate();
    const long long second = form.screenMate().pid();
    EXPECT_GT(first, 0);
    EXPECT_NE(second, first);
    form.StopScreenMate();
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(path + "killed"); }));
    std::string killed;
    ASSERT_TRUE(waitFor([&] {
        std::getline(std::ifstream(path + "killed"), killed);
        return !killed.empty();
    }));
    EXPECT_EQ(killed, std::to_string(second));
    EXPECT_TRUE(boxes.empty());

    std::filesystem::remove(path + "dinosm");
    form.StartScreenMate();
    EXPECT_EQ(form.screenMate().pid(), second);
    EXPECT_EQ(boxes, (std::vector<std::string>{" 53 File not found: " + path + "dinosm"}));
}

TEST_F(frmKenoMainTest, ThePostGameTimersShowTheScreenUntilItIsHidden)
{
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    EXPECT_FALSE(form.tmrPostGameScreenStart->isActive());
    EXPECT_FALSE(form.tmrPostGameScreenShow->isActive());
    form.tmrPostGameScreenShow->setInterval(20);
    form.tmrPostGameScreenStart->start(10);
    bool shownWhileWaiting = false;
    QTimer::singleShot(100, &form, [&] {
        shownWhileWaiting = form.finalBalls->isVisible();
        form.hideFinalBalls();
    });
    ASSERT_TRUE(waitFor([&] { return shownWhileWaiting; }));
    EXPECT_FALSE(form.tmrPostGameScreenStart->isActive());
    form.showFinalBalls();
    ASSERT_TRUE(waitFor([&] { return !form.finalBalls->isVisible(); }));
    EXPECT_FALSE(form.tmrPostGameScreenShow->isActive());
}

} // namespace
