// The writer's board-message receiver: the five codes, the relay's enciphered stream over TCP (whole,
// split and merged writes, a relay replaced), the ball-draw ticket of a verification and the frames
// for the outside keno board.
#include "WriterFixture.h"

#include <writer/BoardMessagePort.h>
#include <writer/KenoBoardOutput.h>
#include <writer/WriterKeypadActions.h>
#include <writer/frmWriterMessage.h>

#include <core/security/CryptAll.h>
#include <core/screens/frmCalculator.h>
#include <core/KenoHome.h>
#include <core/LocalLink.h>
#include <core/modINIRdWr.h>
#include <testsupport/PseudoTerminal.h>
#include <testsupport/ScreenText.h>

#include <Spokewire/tests/TestSender.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocalSocket>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace writertest;

class BoardMessagesTest : public WriterFixture {
protected:
    void SetUp() override
    {
        WriterFixture::SetUp();
        // The local link's socket goes into this test's own folder, which goes with the test: the
        // tests after it in the program find the folder they had.
        if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"))
            savedRuntime = runtime;
        ::setenv("XDG_RUNTIME_DIR", db.homeFolder().c_str(), 1);
        // Each pause is recorded and kept short; the waits measure real time, so they still pass.
        platform::setSleeperForTests([this](std::int64_t ms) {
            sleeps.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    void TearDown() override
    {
        platform::setSleeperForTests({});
        if (savedRuntime)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        WriterFixture::TearDown();
    }

    static std::string enciphered(const std::string &text)
    {
        core::CryptAll cipher;
        return cipher.Encrypt(text, core::LinkCipherKey());
    }
    // Runs events until the condition holds or two seconds passed.
    template <class Condition> static bool within(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!condition() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    long pauses(std::int64_t ms) const { return std::count(sleeps.begin(), sleeps.end(), ms); }

    std::vector<std::int64_t> sleeps;
    std::optional<std::string> savedRuntime;
};

// What each code does on the station; a text is acted on by its first message only.
TEST_F(BoardMessagesTest, EachCodeDoesItsPartAndOnlyTheFirstMessageCounts)
{
    struct Case {
        const char *text;
        const char *terminalType;
        const char *clock;       // lblClock afterwards ("-" untouched)
        const char *box;         // the message box, or ""
        const char *writerMessage; // the message window's label ("" untouched)
        bool windowShown;
    };
    const std::vector<Case> cases = {
        {"TM;04:59;~;~!", "W", "04:59", "", "", false},
        {"TM;~;~;~!", "W", "", "", "", false},
        {"TM;04:58;~;~!GC;12;13;~!", "W", "04:58", "", "", false},
        {"GC;12;13;~!", "S", "-", "", "Game 12 is now closed.  You are now writing tickets for game 13.", true},
        {"GC;12;13;~!", "W", "-", "", "Game 12 is now closed.  You are now writing tickets for game 13.", false},
        {"EB;~;~;~!", "W", "-", "Game  is now being edited.", "", false},
        {"EB;7;~;~!", "W", "-", "Game 7 is now being edited.", "", false},
        {"TM", "W", "-", " 9 Subscript out of range", "", false},
        {"GS;1;2;~!", "W", "-", "", "", false},
        {"KB;1,2,3;~;~!", "W", "-", "", "", false}, // no keno board on this station
    };
    core::g_strStandalone = "Y"; // texts as they stand, not enciphered
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        core::g_strTerminalType = c.terminalType;
        writer::frmWriter writer;
        load(writer);
        writer.lblClock->setText("-");
        writer.dsSocket2_Receive(c.text);
        EXPECT_EQ(writer.lblClock->text().toStdString(), c.clock);
        EXPECT_EQ(ui.texts(), c.box[0] ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(writer.writerMessage->lblMessage->text().toStdString(), c.writerMessage);
        EXPECT_EQ(writer.writerMessage->isVisible(), c.windowShown);
        ui.clear();
    }
}

// A satellite writer paying tickets has the keypad up for the next one when the game closes: the
// notice of the close comes up in front of the keypad and takes the input, reads whole on the
// station's screen, and once closed gives the input back to the keypad.
TEST_F(BoardMessagesTest, TheClosedGamesNoticeComesUpInFrontOfTheKeypad)
{
    core::g_strStandalone = "Y";
    core::g_strTerminalType = "S";
    writer::frmWriter writer;
    load(writer);
    writer.setWindowState(Qt::WindowNoState);
    writer.setGeometry(QRect(QPoint(0, 0), testsupport::kStationScreen));
    writer.show();
    writer::WriterKeypadActions actions{writer};
    core::frmCalculator keypad{actions, &writer};
    keypad.show(); // modal: it holds the input, as it does while Pay waits for the next ticket
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &keypad);

    writer.dsSocket2_Receive("GC;12;13;~!");
    QApplication::processEvents();
    writer::frmWriterMessage &notice = *writer.writerMessage;
    ASSERT_TRUE(notice.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &notice) << "the keypad still holds the input";
    EXPECT_EQ(QApplication::activeWindow(), &notice);
    EXPECT_TRUE(QRect(QPoint(0, 0), testsupport::kStationScreen).contains(notice.frameGeometry()))
        << notice.frameGeometry().x() << "," << notice.frameGeometry().y() << " " << notice.frameGeometry().width()
        << "x" << notice.frameGeometry().height();
    EXPECT_EQ(testsupport::screenTextFaults(notice, "frmWriterMessage"), std::vector<std::string>{});

    notice.cmdClose->click();
    QApplication::processEvents();
    EXPECT_FALSE(notice.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &keypad);
    keypad.hide();

    // Without a keypad up the notice is as it always was: shown, and the writer sells on beside it.
    writer.dsSocket2_Receive("GC;13;14;~!");
    QApplication::processEvents();
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
}

// The relay's stream: enciphered texts, each sealed and ending in a line feed, cut and joined anyhow
// by the network, each handled once and in order; a second relay that proves itself takes over.
TEST_F(BoardMessagesTest, RelayedTextsAreHandledWholeAndInOrderFromTheNewestRelay)
{
    core::g_strStandalone = "N";
    core::g_intNumOfMonitors = 2; // the display board of this PC gets each text as plain text
    writer::frmWriter writer;
    load(writer);
    std::vector<std::string> clocks;
    QObject::connect(writer.boardMessagePort(), &writer::BoardMessagePort::textArrived, &writer,
                     [&] { clocks.push_back(writer.lblClock->text().toStdString()); });
    QLocalSocket board;
    board.connectToServer(QString::fromStdString(core::LocalLinkName("drawhall|LinkTopic", "txtDDE")));
    ASSERT_TRUE(board.waitForConnected(2000));
    ASSERT_TRUE(within([&] { return writer.localLink()->clients() == 1; }));

    testsupport::TestSender relay(writer.boardMessagePort()->port(), kSiteKey);
    ASSERT_TRUE(relay.prove());
    const std::string first = relay.seal(enciphered("TM;04:59;~;~!"));
    const std::string second = relay.seal(enciphered("TM;04:58;~;~!"));
    const std::string third = relay.seal(enciphered("TM;04:57;~;~!"));
    relay.write(first.substr(0, 5));
    ASSERT_TRUE(within([&] { return writer.boardMessagePort()->holdsConnection(); }));
    relay.write(first.substr(5) + second + third);
    ASSERT_TRUE(within([&] { return clocks.size() == 3; }));
    EXPECT_EQ(clocks, (std::vector<std::string>{"04:59", "04:58", "04:57"}));
    EXPECT_TRUE(ui.texts().empty());
    QByteArray shown;
    EXPECT_TRUE(within([&] { return (shown += board.readAll()).endsWith("TM;04:57;~;~!\n"); })) << shown.toStdString();
    EXPECT_EQ(shown, "TM;04:59;~;~!\nTM;04:58;~;~!\nTM;04:57;~;~!\n");

    testsupport::TestSender newer(writer.boardMessagePort()->port(), kSiteKey);
    ASSERT_TRUE(newer.prove());
    ASSERT_TRUE(within([&] { return relay.socket().state() == QAbstractSocket::UnconnectedState; }));
    relay.send(enciphered("TM;01:00;~;~!"));
    newer.send(enciphered("TM;02:00;~;~!"));
    ASSERT_TRUE(within([&] { return clocks.size() == 4; }));
    EXPECT_EQ(clocks.back(), "02:00");
}

// A local program without the site's key neither cuts the relay's connection nor sets the clock:
// its connection, silent or sending texts the cipher could have made, is closed within a second,
// and a text taken off the relay's connection is no good on it or played back on the relay's own.
TEST_F(BoardMessagesTest, AStrangerNeitherCutsTheRelayNorSetsTheClock)
{
    core::g_strStandalone = "N";
    writer::frmWriter writer;
    load(writer);
    testsupport::TestSender relay(writer.boardMessagePort()->port(), kSiteKey);
    ASSERT_TRUE(relay.prove());
    const std::string captured = relay.seal(enciphered("TM;04:59;~;~!"));
    relay.write(captured);
    ASSERT_TRUE(within([&] { return writer.lblClock->text() == "04:59"; }));

    testsupport::TestSender silent(writer.boardMessagePort()->port(), kSiteKey);
    testsupport::TestSender talking(writer.boardMessagePort()->port(), kSiteKey);
    talking.write(enciphered("TM;00:01;~;~!") + "\n" + captured);
    relay.write(captured);
    ASSERT_TRUE(within([&] {
        return silent.socket().state() == QAbstractSocket::UnconnectedState &&
               talking.socket().state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(writer.lblClock->text(), "04:59");
    EXPECT_TRUE(writer.boardMessagePort()->holdsConnection());
    relay.send(enciphered("TM;04:58;~;~!"));
    ASSERT_TRUE(within([&] { return writer.lblClock->text() == "04:58"; }));
    EXPECT_EQ(writer.boardMessagePort()->refused(), 3);
}

// The listener takes the address of the station's own row, where the relays connect, so that a
// second station on the same PC listens on an address of its own; the settings may name another.
// A row address that is none of this PC's leaves every address; a mistyped setting listens nowhere
// and says what to set.
TEST_F(BoardMessagesTest, TheListenerTakesTheAddressOfItsRowOrTheOneItsSettingsName)
{
    const struct { const char *row; const char *setting; const char *reached; const char *passedOver; } cases[] = {
        {"", "127.0.0.2", "127.0.0.2", "127.0.0.1"},
        {"", " 127.0.0.3 ", "127.0.0.3", "127.0.0.1"},
        {"", "", "127.0.0.1", nullptr},
        {"127.0.0.4", "", "127.0.0.4", "127.0.0.1"},
        {"127.0.0.4", "127.0.0.5", "127.0.0.5", "127.0.0.4"},
        {"192.0.2.9", "", "127.0.0.1", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.row) + " / " + c.setting);
        core::g_strIPAddress = c.row; // the start-up takes it from the station's row
        core::WriteIniValue(core::iniFile().string(), "General", "BoardMessageAddress", c.setting);
        writer::frmWriter writer;
        writer.Form_Load();
        EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
        for (const char *address : {c.reached, c.passedOver}) {
            if (!address)
                continue;
            QTcpSocket relay;
            relay.connectToHost(QString::fromLatin1(address), writer.boardMessagePort()->port());
            EXPECT_EQ(relay.waitForConnected(2000), address == c.reached) << address;
        }
    }

    core::WriteIniValue(core::iniFile().string(), "General", "BoardMessageAddress", "127.0.0.300");
    writer::frmWriter mistyped;
    mistyped.Form_Load();
    EXPECT_EQ(mistyped.boardMessagePort()->port(), 0);
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts().front(), "The writer station cannot receive board messages on TCP port 0 of 127.0.0.300 "
                                  "(BoardMessageAddress 127.0.0.300 is no address).  The game clock and the game "
                                  "messages will not show.  Where two stations run on one PC, give each an address "
                                  "of its own: StationAddress in its BallBoard.ini, the same as the IPAddress of its "
                                  "station row (127.0.0.2 for the second station of a PC with one network card).");
}

// Two stations on one PC, each on the address of its row, both take the site's board-message port;
// the master station no longer holds it on every address.
TEST_F(BoardMessagesTest, TwoStationsOnOnePcEachListenOnTheSitesPort)
{
    const quint16 port = static_cast<quint16>(testsupport::freeTcpPort());
    core::WriteIniValue(core::iniFile().string(), "General", "BoardMessagePort", std::to_string(port));
    core::g_strIPAddress = "127.0.0.1";
    writer::frmWriter first;
    first.Form_Load();
    core::g_strIPAddress = "127.0.0.2";
    writer::frmWriter second;
    second.Form_Load();
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    EXPECT_EQ(first.boardMessagePort()->port(), port);
    EXPECT_EQ(second.boardMessagePort()->port(), port);
}

// A verification prints the ball draw twice on the terminal it names, a second apart, and nothing
// on another.
TEST_F(BoardMessagesTest, AVerificationPrintsTheBallDrawTwiceOnItsTerminal)
{
    db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, t_stamp_finish, BallDrawString,"
            " GameStatus) VALUES (17, 12017, 'MAIN', '2026-03-14 11:00:00',"
            " '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20', 'C')");
    core::g_strStandalone = "Y";
    writer::frmWriter writer;
    load(writer);
    writer.dsSocket2_Receive("VG;4;12017;~!");
    EXPECT_EQ(printedTickets(), 0u);
    writer.dsSocket2_Receive("VG; 3 ;12017;~!");
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    EXPECT_EQ(printedTickets(), 2u);
    EXPECT_EQ(pauses(1000), 2);
}

// The keno board gets each frame four times, a missing value skipped; a station without the device
// is told at its start.
TEST_F(BoardMessagesTest, KeyFramesGoToTheKenoBoardFourTimes)
{
    testsupport::PseudoTerminal device;
    // The pole display on a path of its own, never the machine's port that the site's defaults name.
    const auto boardAt = [this](const std::string &port) {
        std::ofstream(db.homeFolder() / "BallBoard.ini")
            << "[Components]\nSiteKey=" << kSiteKey << "\n[General]\nBoardMessagePort=0\nLinkCipherKey=7\n"
            << "CustomerDisplayPort=/dev/no-pole-display\nWriterVexaPort=" << port << "\n";
    };
    boardAt(device.device());
    db.exec("UPDATE keno_terminal_config SET vexaBoard = 'Y'");
    core::g_strStandalone = "Y";
    writer::frmWriter writer;
    load(writer);
    ASSERT_NE(writer.kenoBoard(), nullptr);
    std::string frame;
    for (int value = 65; value < 65 + 18; ++value)
        frame += (frame.empty() ? "" : ",") + std::to_string(value);
    writer.dsSocket2_Receive("KB;" + frame + ",x;~;~!");
    std::string run;
    for (int value = 65; value < 65 + 18; ++value)
        run += char(value);
    EXPECT_EQ(device.take(4 * 18), run + run + run + run);
    EXPECT_EQ(pauses(100), 4 * 19);
    EXPECT_EQ(pauses(250), 4);

    boardAt("/dev/no-such-board");
    writer::frmWriter missing;
    missing.Form_Load();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"The station is configured to send messages to a Vexa Keno Board. "
                                                   "  The device is not connected to comm port /dev/no-such-board."});
}

} // namespace
