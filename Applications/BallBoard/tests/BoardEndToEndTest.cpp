// A game driven by the game engine, its texts carried by the relay (SpokewireHost.Spokewire), and
// the board following it: straight from the relay over TCP, and through a writer station that
// hands the texts on over the local link.

#include "BoardFormFixture.h"

#include <BallBoard/frmFinalBalls.h>
#include <BallBoard/frmKenoMain.h>

#include <Spokewire/Spokewire.h>
#include <Spokewire/tests/TestReceiver.h>
#include <engine/EngineSettings.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <component/ComponentRegistry.h>
#include <testsupport/FakeCalculation.h>
#include <vb/Conversions.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <core/LocalLink.h>

namespace {

using ballboard::frmKenoMain;

// Registered as Inkroll.clsPrint in SetUp, so a PrintTrans call that goes through the component
// registry gets an empty answer and nothing is printed.
struct NoPrint {
    std::string PrintTrans(std::string, std::string, std::string, std::string, std::string, std::string,
                           std::string, std::string, std::string, std::string, std::string, std::string)
    {
        return "";
    }
};

// The road a text takes to the board: from the relay straight to the board's own port, or to a
// receiver at the writer's address that passes it on over the local link.
enum class Way { Relay, WritersLocalLink };

// Runs the same game once for each Way. Only SetUp tells the two apart, by where it points the
// relay; the test body and its expectations are shared.
class BoardEndToEndTest : public BoardFormFixture, public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override
    {
        // Comes first, because the lines below already use the fixture's database and, for the
        // relay, its port.
        BoardFormFixture::SetUp();
        // The board's station at the engine's location; the master station is the relay's receiver.
        db.exec("UPDATE keno_terminal_config SET GameLocation = 'A1'");
        db.exec("DELETE FROM keno_game_config");
        db.exec("INSERT INTO keno_game_config (GameLocation, GameRange, BallsDrawnPerGame, NumberOfBalls, "
                "MinGameTimeOpen, AutoStart, AutoClose, AutoBoardClear, BallDrawDelaySecs, GameStartTime, "
                "GameFinishTime, ShutdownGame, AutoGame, GamesNotArchived) "
                "VALUES ('A1', 999, 20, 80, 5, 1, 0, 1, 0, '00:00', '00:00', 'N', 2, 10)");
        db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('A1', 1)");
        // The relay's receiver is at 127.0.0.2. The board's port is open on every address, so it
        // is reached there too, and the local link's TestReceiver binds that same address.
        db.exec("INSERT INTO keno_terminal_config (TerminalNum, IPAddress, TerminalType, Active, GameLocation, rng) "
                "VALUES (5, '127.0.0.2', 'M', 'A', 'A1', '0')");
        // Terminal 5 and log id 7 are the values the test passes to CloseGame and VerifyGame. Game
        // number 1 only fills the row until the test writes the engine's own number over it.
        db.exec("INSERT INTO KENO_BDRAWPARAM2 (gamelocation, strGameLocation, fEdit, fReset, fGameExists, "
                "fOpenGame, intBallCount, strBallDrawString, intSelected, intBallFound, intGameNumber, "
                "intTerminalNum, strLogId, intMinGameTime, intAutoStart, intAutoClose, intAutoBoardClear, "
                "intGameRange, intNumGames, MaxBallsDrawn, StartTime, gamestatus) "
                "VALUES ('A1', 'A1', 0, 0, 0, 0, 0, '', 0, 0, 1, 5, '7', 0, 0, 0, 0, 999, 0, 20, NULL, 0)");
        platform::registerClass<NoPrint>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
            .member("PrintTrans", &NoPrint::PrintTrans, platform::optionalArguments(5));
        testsupport::FakeCalculation::reset();
        testsupport::registerFakeCalculation();
        spokewire::registerSpokewire();
        engine::stationSettings() = engine::StationSettings{};

        spokewire::RelaySettings relay;
        relay.connectWaitMs = 2000;
        if (GetParam() == Way::Relay) {
            relay.remotePort = port; // the board's own port, on every address of the machine
        } else {
            // The writer station reads the relay and hands each text on, plain, to its local link;
            // the board's own port hears nothing.
            m_writer = std::make_unique<testsupport::TestReceiver>("127.0.0.2", 0);
            // The receiver was opened on port 0, which lets the system pick a free one, so the
            // real number has to be asked for.
            relay.remotePort = m_writer->port();
            const QString name = QString::fromStdString(core::LocalLinkName("drawhall|LinkTopic", "txtDDE"));
            // A socket file left behind by a run that crashed would make listen fail on Unix.
            QLocalServer::removeServer(name);
            EXPECT_TRUE(m_localLink.listen(name));
            QObject::connect(&m_handOn, &QTimer::timeout, [this] { handOn(); });
            m_handOn.start(5);
        }
        // Has to be in place before startBoardAndRelay, where the relay connects.
        spokewire::setRelaySettings(relay);
    }

    // The relay connects to its receivers once, as the ball-draw console starts: the board is up by then.
    void startBoardAndRelay()
    {
        m_form = std::make_unique<frmKenoMain>();
        ASSERT_TRUE(m_form->Form_Load());
        engine::g_oSocket = std::make_shared<engine::clsSocket>();
        engine::g_oSocket->ConnectSockets(0, "A1");
    }

    void TearDown() override
    {
        // The engine's socket is let go before the pool closes and the classes are unregistered;
        // the base fixture, set up first, is taken down last.
        engine::g_oSocket.reset();
        spokewire::closePool();
        platform::unregisterClass("Inkroll.clsPrint");
        platform::unregisterClass("Winreckon.clsWinreckon");
        platform::unregisterClass("SpokewireHost.Spokewire");
        BoardFormFixture::TearDown();
    }

    // Runs on the 5 ms timer, so only while events are being processed. Texts that arrive before
    // the board has connected are not lost: m_handedOn stays where it is, and they go out on the
    // first tick that finds a connection.
    void handOn()
    {
        // If the board connects more than once, the newest connection is the one written to.
        while (m_localLink.hasPendingConnections())
            m_box = m_localLink.nextPendingConnection();
        if (!m_box)
            return;
        const auto texts = m_writer->texts(0, std::chrono::milliseconds(0));
        // Goes on from the first text not yet sent: with three received and m_handedOn at 1, texts
        // 1 and 2 are written and the count becomes 3, so none is sent twice.
        for (; m_handedOn < texts.size(); ++m_handedOn)
            m_box->write(QByteArray::fromStdString(texts[m_handedOn] + "\n"));
        m_box->flush();
    }

    // Reads the corner pixel alone, which is enough only while the test pictures are filled with
    // one colour right to the corner.
    QRgb colourOf(int number) const
    {
        return m_form->imgNumber[static_cast<std::size_t>(number)]->pixmap().toImage().pixel(0, 0);
    }

    std::unique_ptr<frmKenoMain> m_form;

private:
    std::unique_ptr<testsupport::TestReceiver> m_writer;
    QLocalServer m_localLink;
    // Owned by m_localLink, as Qt's server is the parent of its connections; null until the board
    // connects.
    QLocalSocket *m_box = nullptr;
    QTimer m_handOn;
    std::size_t m_handedOn = 0;
};

TEST_P(BoardEndToEndTest, TheBoardFollowsAGameTheEngineRuns)
{
    startBoardAndRelay();
    frmKenoMain &form = *m_form;
    ASSERT_EQ(form.settings.g_strGameLocation, "A1");

    engine::clsMain engine;
    const long game = engine.pubInsertBallDrawString(5, "A1");
    db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = ?", {game});
    ASSERT_TRUE(engine.CloseGame("A1", "5", "7", "N", ""));
    ASSERT_TRUE(waitFor([&] { return form.lblClosed->text() == "Closed" && !form.lblClosed->isHidden(); }));

    // DrawBall takes the ball counted from zero: 20 stands for ball 21, and 39 for ball 40, the
    // last drawn.
    for (int ball = 21; ball <= 40; ++ball)
        engine.DrawBall(static_cast<std::int16_t>(ball - 1), "A1");
    ASSERT_TRUE(waitFor([&] { return form.interpreter->state.g_intBallsDrawn == 20; }, 20000))
        << form.interpreter->state.g_intBallsDrawn;
    EXPECT_EQ(form.lblClock->text(), "Balls Drawn: 20");

    ASSERT_TRUE(engine.VerifyGame("A1", "5", "7", "", 999, false, "N"));
    ASSERT_TRUE(waitFor([&] { return form.lblClosed->text() == "Results"; }));
    for (int n = 1; n <= 80; ++n) {
        // Blue marks the last ball, 40; red the other nineteen, 21 to 39; white the sixty that
        // were not drawn.
        const QColor shown = n == 40 ? Qt::blue : n >= 21 && n < 40 ? Qt::red : Qt::white;
        EXPECT_EQ(colourOf(n), shown.rgb()) << n;
    }
    for (std::size_t slot = 0; slot < 20; ++slot)
        EXPECT_EQ(form.finalBalls->Picture1[slot]->pixmap().toImage().pixel(0, 0), QColor(Qt::green).rgb()) << slot;

    engine.Clear("A1", false);
    // Waits for the picture as well as the state, so that the loop below does not start on a board
    // that is open but still shows the old draw.
    ASSERT_TRUE(waitFor([&] { return form.interpreter->state.fOpen && colourOf(40) == QColor(Qt::white).rgb(); }));
    EXPECT_TRUE(form.lblClosed->isHidden());
    for (int n = 1; n <= 80; ++n)
        EXPECT_EQ(colourOf(n), QColor(Qt::white).rgb()) << n;
    // Every text the engine sent was logged once, by the road it came.
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Data LIKE 'BD;%'")), 20);
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, BoardEndToEndTest, ::testing::Values(Way::Relay, Way::WritersLocalLink),
                         [](const ::testing::TestParamInfo<Way> &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names.
                             return info.param == Way::Relay ? std::string("ThroughTheRelay")
                                                             : std::string("ThroughTheWritersLocalLink");
                         });

} // namespace
