#include "BoardFixture.h"

#include <BallBoard/frmFinalBalls.h>
#include <BallBoard/frmKenoMain.h>
#include <BallBoard/frmNoRead.h>
#include <BallBoard/frmShowBall.h>

#include <core/CryptAll.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <filesystem>

namespace {

using ballboard::frmKenoMain;
using ballboard::frmShowBall;

bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Pictures as a theme holds them: PNG data under ".gif" names, each a distinct colour per folder.
void writePictures(const std::filesystem::path &folder, QColor colour)
{
    std::filesystem::create_directories(folder);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    for (int n = 1; n <= 80; ++n)
        image.save(QString::fromStdString((folder / (std::to_string(n) + ".gif")).string()), "PNG");
}

class frmKenoMainTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        // The single-copy lock and the local link live in the runtime folder: one of its own per test.
        if (const char *saved = std::getenv("XDG_RUNTIME_DIR"))
            m_savedRuntime = saved;
        setenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit().constData(), 1);
        const std::filesystem::path root = m_pictures.path().toStdString();
        writePictures(root / "Primary", Qt::white);
        writePictures(root / "Secondary", Qt::red);
        writePictures(root / "X", Qt::gray);
        writePictures(root / "Last", Qt::blue);
        writePictures(root / "Splash", Qt::yellow);
        writePictures(root / "Final", Qt::green);
        port = testsupport::freeTcpPort();
        std::string folders = "[File Location]\n";
        for (const char *key : {"Primary", "Secondary", "X", "Last", "Splash", "Final"})
            folders += std::string(key) + "Path=" + (root / key).string() + "/\n";
        writeIni("BoardMessagePort=" + std::to_string(port) + "\n" + folders);
        addStation(kAddress, "MAIN");
        db.exec("INSERT INTO keno_game_config (GameLocation, BallsDrawnPerGame, BallDrawDelaySecs) VALUES ('MAIN', 20, 0)");
        platform::setEventPump([] { QCoreApplication::processEvents(); });
    }
    void TearDown() override
    {
        platform::setEventPump({});
        if (m_savedRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        BoardFixture::TearDown();
    }
    static QRgb colourOf(const QLabel *label) { return label->pixmap().toImage().pixel(0, 0); }

    platform::ScriptedUi script;
    int port = 0;

private:
    QTemporaryDir m_pictures;
    QTemporaryDir m_runtime;
    std::string m_savedRuntime;
};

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

TEST(frmShowBall, AMissingPictureFailsWithTheWindowHidden)
{
    QLabel viewport;
    viewport.show();
    frmShowBall ball(&viewport);
    EXPECT_FALSE(ball.DisplayImage("/nonexistent/7.gif"));
    EXPECT_FALSE(ball.isVisible());
    EXPECT_TRUE(viewport.isVisible());
    EXPECT_TRUE(ball.DisplayImage(""));
    EXPECT_FALSE(ball.isVisible());
    EXPECT_FALSE(viewport.isVisible());
}

TEST_F(frmKenoMainTest, StartUpShowsTheOpenBoardWithThePrimaryPictures)
{
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    EXPECT_EQ(colourOf(form.imgNumber[1]), QColor(Qt::white).rgb());
    EXPECT_EQ(colourOf(form.imgNumber[80]), QColor(Qt::white).rgb());
    EXPECT_EQ(form.lblGame->text(), "Game ");
    EXPECT_TRUE(form.lblClosed->isHidden());
    EXPECT_EQ(form.settings.g_strGameLocation, "MAIN");
    EXPECT_TRUE(script.texts().empty()) << script.texts().front();

    frmKenoMain second;
    EXPECT_FALSE(second.Form_Load());
    EXPECT_EQ(script.texts(), (std::vector<std::string>{"The program is already running on this machine."}));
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

TEST_F(frmKenoMainTest, TheBoardFollowsTextsFromTheRelayAndShutsDownInOrder)
{
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    QTcpSocket relay;
    relay.connectToHost("127.0.0.1", static_cast<quint16>(port));
    ASSERT_TRUE(relay.waitForConnected(2000));
    core::CryptAll cipher("CryptAll");
    for (const char *text : {"GM;17;~;~!", "GS;2;~;~!", "BD;35;1;35!", "NR;44;2;35,44!"})
        relay.write(QByteArray::fromStdString(cipher.Encrypt(text, "47") + "\n"));
    relay.flush();
    ASSERT_TRUE(waitFor([&] { return form.noRead->isVisible(); }));
    EXPECT_EQ(form.lblGame->text(), "Game 17");
    EXPECT_EQ(form.lblClosed->text(), "Closed");
    EXPECT_EQ(form.lblClock->text(), "Balls Drawn: 2");
    EXPECT_EQ(colourOf(form.imgNumber[35]), QColor(Qt::red).rgb());
    EXPECT_EQ(colourOf(form.finalBalls->Picture1[1]), QColor(Qt::green).rgb());
    EXPECT_EQ(form.noRead->lblMessage4->text(), "Second");
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA")), 4);

    form.finalBalls->show();
    form.Form_Unload();
    EXPECT_FALSE(form.noRead->isVisible());
    EXPECT_FALSE(form.finalBalls->isVisible());
    EXPECT_FALSE(form.oDataAccess);
    QTcpSocket late;
    late.connectToHost("127.0.0.1", static_cast<quint16>(port));
    EXPECT_FALSE(late.waitForConnected(500));
}

} // namespace
