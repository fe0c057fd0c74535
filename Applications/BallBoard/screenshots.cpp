// Renders the display board's screens to PNG files, on the site in $KENO_HOME:
//   board_screenshots [--check] OUTPUT_FOLDER
// The board fills its screen: its screens are drawn for a players' monitor of 800 x 600 and again,
// in a folder named after the size, for 1024 x 768, 1280 x 1024 and 1920 x 1080. Each carries the
// longest texts the board shows (a four-digit game, "Editing Game", "Balls Drawn: 20"). A caption
// a reader cannot read whole, a board screen that does not fill its monitor, and a state screen
// that shows another state are each printed as a line, and --check makes any such line a failure.
// The board is shown as a new site's is, in the pictures and theme kenosetup gave the site, with
// three marquee lines written, as a site's managers write them.

#include "BoardSettings.h"
#include "frmFinalBalls.h"
#include "frmKenoMain.h"
#include "frmNoRead.h"
#include "frmShowBall.h"

#include <core/data/ADOUtility.h>
#include <ui/MsgBox.h>
#include <testsupport/ScreenText.h>
#include <ui/ScreenFonts.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <iostream>

namespace {

using ballboard::frmKenoMain;

QString g_folder;
bool g_saved = true;

void save(const QPixmap &picture, const char *name)
{
    const QString file = QDir(g_folder).filePath(QString::fromLatin1(name) + ".png");
    if (!picture.save(file)) {
        std::cerr << "board_screenshots: cannot write " << file.toStdString() << "\n";
        g_saved = false;
        return;
    }
    std::cout << file.toStdString() << "\n";
}

int g_faults = 0;

// A screen the players would not read as it should be: a line, and a fault for --check.
void fault(const char *kind, const QString &text)
{
    std::cout << kind << ": " << text.toStdString() << "\n";
    ++g_faults;
}

// The board's windows are placed as designed, in twips, and do not grow with their captions: a
// display whose glyphs run a tenth wider than here must still show each one whole.
constexpr double kRoom = 1.1;

QString shownName(const char *name) { return QDir(g_folder).dirName() + QLatin1Char('/') + QString::fromLatin1(name); }

void save(QWidget &form, const char *name)
{
    form.show();
    QApplication::processEvents();
    for (const std::string &line : testsupport::screenTextFaults(form, shownName(name), kRoom))
        fault("unreadable", QString::fromStdString(line));
    save(form.grab(), name);
}

// The board's main window and the post-game screen fill the players' monitor: no more (what lies
// beyond it is not seen) and no less.
void saveFilling(QWidget &form, const char *name, QSize screen)
{
    save(form, name);
    if (form.size() != screen)
        fault("unreadable", shownName(name) + QStringLiteral(" is %1 x %2, not the %3 x %4 of the board's screen")
                                                  .arg(form.width()).arg(form.height()).arg(screen.width()).arg(screen.height()));
}

// A board screen drawn for one of the board's states, which it must show.
void saveState(frmKenoMain &board, const char *name, QSize screen, const QString &state)
{
    saveFilling(board, name, screen);
    const QString shown = board.lblClosed->isVisible() ? board.lblClosed->text() : QStringLiteral("Open");
    if (shown != state)
        fault("wrong", shownName(name) + QStringLiteral(" shows \"") + shown + QStringLiteral("\", not \"") + state +
                           QLatin1Char('"'));
}

void writeMarquee()
{
    core::ADOUtility database(core::Deliverable::BALL_BOARD);
    const char *lines[] = {"Welcome to keno", "Good luck!", "Winners are paid at any writer station"};
    for (int i = 0; i < 3; ++i)
        database.ExecuteSQL("UPDATE keno_Marquee SET Value = ?, Active = 'TRUE' WHERE Location = 'SYSTEM' AND MarqueeID = ?",
                            {lines[i], i + 1});
}

// The round window at one step of its opening, as the screen shows it through the clipping circle.
QPixmap roundWindow(ballboard::frmShowBall &window, int step)
{
    const QPixmap full = window.grab();
    QPixmap clipped(full.size());
    clipped.fill(Qt::black);
    QPainter painter(&clipped);
    QPainterPath circle;
    circle.addEllipse(QRectF(ballboard::frmShowBall::ellipseBox(step)));
    painter.setClipPath(circle);
    painter.drawPixmap(0, 0, full);
    return clipped;
}

// The board's screens in the order of a game, on a window of the given size, into the current
// output folder: open, closed with the draw, its results, then an edit of that draw.
void drawBoard(frmKenoMain &board, QSize screen)
{
    board.resize(screen);
    ballboard::BoardInterpreter &interpreter = *board.interpreter;
    const auto say = [&](const char *text) { interpreter.receive(text, ballboard::Road::LocalLink); };
    say("GM;1234;~;~!TM;03:25;~;~!");
    board.ShowBoardState(); // the game number shows from the next redraw on
    saveState(board, "board-open", screen, QStringLiteral("Open"));

    say("GS;2;~;~!");
    const int drawn[] = {7, 12, 23, 31, 38, 44, 52, 59, 66, 71, 77, 80, 3, 15, 27, 33, 48, 61, 69};
    for (int number : drawn)
        board.setNumberPicture(number, board.pictures.strSecondaryPictures[static_cast<std::size_t>(number)]);
    board.setNumberPicture(74, board.pictures.strLastPictures[74]);
    board.setClockCaption("Balls Drawn: 20");
    saveState(board, "board-closed", screen, QStringLiteral("Closed"));

    // The verified game's results; an edit holds the board until the next game opens, so the
    // results come before it.
    say("GS;4;~;~!");
    saveState(board, "board-results", screen, QStringLiteral("Results"));
    say("GS;3;~;~!");
    board.setClockCaption("Balls Drawn: 20");
    saveState(board, "board-editing", screen, QStringLiteral("Editing Game"));
    say("GS;1;~;~!");

    const int draw[] = {7, 12, 23, 31, 38, 44, 52, 59, 66, 71, 77, 80, 3, 15, 27, 33, 48, 61, 69, 74};
    for (int slot = 0; slot < 20; ++slot)
        board.setStripPicture(slot, board.settings.strFinalPath + std::to_string(draw[slot]) + ".gif");
    ballboard::frmFinalBalls &results = board.finalBallsForm();
    results.Timer1->stop();
    results.DoMessages();
    for (int step = 0; step < 12; ++step)
        results.Timer1_Timer();
    board.showFinalBalls();
    saveFilling(results, "post-game", screen);
    board.hideFinalBalls();

    // After the day end: the last game's number, and the day's end where the clock was.
    say("CL;~;~;~!TM;Day Ended;~;~!");
    saveState(board, "board-day-ended", screen, QStringLiteral("Open"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("BALL_BOARD");
    platform::useScreenFonts();
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::cerr << "usage: board_screenshots [--check] OUTPUT_FOLDER\n";
        return 2;
    }
    const QString top = QDir(QString::fromLocal8Bit(argv[argc - 1])).absolutePath();
    g_folder = top;
    QDir().mkpath(g_folder);
    platform::ScriptedUi boxes;
    writeMarquee();

    frmKenoMain board;
    if (!board.Form_Load())
        return 1;
    drawBoard(board, QSize(800, 600));

    ballboard::frmShowBall &ball = *board.showBall;
    ball.Picture1->setPixmap(QPixmap(QString::fromStdString(board.settings.strSplashPath + "44.gif")));
    save(roundWindow(ball, 16), "round-ball-half");
    save(roundWindow(ball, ballboard::frmShowBall::kLastStep), "round-ball-full");

    // The longest ordinal word the no-read screen names.
    board.showNoRead("44", "Seventeenth");
    save(*board.noRead, "no-read");
    board.hideNoRead();
    save(*board.options, "options");

    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024), QSize(1920, 1080)}) {
        g_folder = QDir(top).filePath(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
        QDir().mkpath(g_folder);
        drawBoard(board, screen);
    }
    return g_saved && !(check && g_faults > 0) ? 0 : 1;
}
