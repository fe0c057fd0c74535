#include <BallBoard/BoardLink.h>

#include <Spokewire/LinkSender.h>
#include <Spokewire/tests/TestSender.h>

#include <core/LocalLink.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using ballboard::BoardLink;
using ballboard::Road;
using testsupport::TestSender;

bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

constexpr const char *kSiteKey = "board-link-site-key";

class BoardLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&link, &BoardLink::textArrived, [this](const std::string &text, Road road) {
            received.push_back((road == Road::Socket ? "tcp " : "local ") + text);
            if (onText)
                onText(text);
        });
        QObject::connect(&link, &BoardLink::connectionAccepted, [this] { ++accepted; });
        ASSERT_TRUE(link.listen(0, "127.0.0.1"));
    }

    // A relay of the site, proven.
    std::unique_ptr<TestSender> connectRelay()
    {
        auto relay = std::make_unique<TestSender>(link.port(), kSiteKey);
        EXPECT_TRUE(relay->prove());
        return relay;
    }
    static void write(TestSender &peer, const std::string &bytes) { peer.write(bytes); }
    static bool closed(TestSender &peer) { return peer.socket().state() == QAbstractSocket::UnconnectedState; }

    bool refuse = false;
    std::vector<std::string> rows;
    BoardLink link{[this](const std::string &address) { return !refuse && address == "127.0.0.1"; },
                   spokewire::linkKeyOf(kSiteKey), [this](const std::string &row) { rows.push_back(row); }};
    std::vector<std::string> received;
    std::function<void(const std::string &)> onText;
    int accepted = 0;
};

TEST_F(BoardLinkTest, TextsComeOutWholeWhateverTheReadsCut)
{
    auto relay = connectRelay();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    std::string lines;
    for (const char *text : {"GS;2;~;~!", "TM;00:30;~;~!", "CL!"})
        lines += relay->seal(text);
    write(*relay, lines.substr(0, 5));
    QCoreApplication::processEvents();
    write(*relay, lines.substr(5, lines.size() - 6));
    write(*relay, "\n");
    ASSERT_TRUE(waitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<std::string>{"tcp GS;2;~;~!", "tcp TM;00:30;~;~!", "tcp CL!"}));
}

TEST_F(BoardLinkTest, ARefusedPeerIsClosedWithoutTakingTheSlot)
{
    auto first = connectRelay();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    refuse = true;
    TestSender stranger(link.port(), kSiteKey);
    EXPECT_FALSE(stranger.prove());
    ASSERT_TRUE(waitFor([&] { return closed(stranger); }));
    first->send("GM;1;~;~!");
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received, (std::vector<std::string>{"tcp GM;1;~;~!"}));
    EXPECT_EQ(accepted, 1);
}

TEST_F(BoardLinkTest, ANewProvenConnectionReplacesAndClosesTheHeldOne)
{
    auto first = connectRelay();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    auto second = connectRelay();
    ASSERT_TRUE(waitFor([&] { return accepted == 2; }));
    ASSERT_TRUE(waitFor([&] { return closed(*first); }));
    second->send("GM;2;~;~!");
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "tcp GM;2;~;~!");
}

TEST_F(BoardLinkTest, APartialTextIsDroppedWhenThePeerCloses)
{
    auto first = connectRelay();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    write(*first, first->seal("GM;1;~;~!") + "GM;");
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    first->socket().disconnectFromHost();
    first.reset();
    auto second = connectRelay();
    ASSERT_TRUE(waitFor([&] { return accepted == 2; }));
    std::string lines = second->seal("5;~;~!");
    lines += second->seal("GM;6;~;~!");
    write(*second, lines);
    ASSERT_TRUE(waitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<std::string>{"tcp GM;1;~;~!", "tcp 5;~;~!", "tcp GM;6;~;~!"}));
}

TEST_F(BoardLinkTest, ATextArrivingWhileOneIsShownIsHandedOutInsideIt)
{
    auto peer = connectRelay();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    std::vector<std::string> order;
    onText = [&](const std::string &text) {
        order.push_back("start " + text);
        if (text == "BD") {
            peer->send("TM");
            waitFor([&] { return received.size() == 2; });
        }
        order.push_back("end " + text);
    };
    peer->send("BD");
    ASSERT_TRUE(waitFor([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"start BD", "start TM", "end TM", "end BD"}));
}

// What a local user without the site's key can do on the board's port: connect and send nothing,
// send every short text, play back a proof taken off the wire, or prove under another key. None
// of it shows anything or touches the relay's connection, the stranger's connection is closed
// within a second, and the log gets a bounded number of rows however much the stranger sends.
TEST_F(BoardLinkTest, AStrangerWithoutTheSiteKeyShowsNothingAndCutsNothing)
{
    auto relay = connectRelay();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    // A proof the relay wrote on a connection of its own, seen on the wire.
    spokewire::LinkSender seen(spokewire::linkKeyOf(kSiteKey));
    const std::string capturedProof = *seen.take(spokewire::hexOf(spokewire::freshNonce().data(), 32) + "\n");
    std::string everyShortText;
    for (char a = '!'; a <= '~'; ++a)
        for (char b = '!'; b <= '~'; ++b)
            everyShortText += std::string{a, b, '\n'};

    const struct {
        const char *name;
        std::string bytes;
        const char *key;
    } cases[] = {
        {"sends nothing", "", kSiteKey},
        {"sends every two-character text", everyShortText, kSiteKey},
        {"plays back a proof", capturedProof, kSiteKey},
        {"proves under another key", "", "another-site"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        TestSender stranger(link.port(), c.key);
        ASSERT_TRUE(stranger.connected());
        if (c.bytes.empty() && std::string(c.key) != kSiteKey)
            stranger.prove();
        else if (!c.bytes.empty())
            stranger.write(c.bytes);
        ASSERT_TRUE(waitFor([&] { return closed(stranger); }, 3000));
        EXPECT_LT(timer.elapsed(), 1500);
        EXPECT_TRUE(received.empty()) << received.front();
        EXPECT_EQ(accepted, 1);
        EXPECT_TRUE(link.holdsConnection());
    }
    relay->send("TM;04:59;~;~!");
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "tcp TM;04:59;~;~!");
    EXPECT_EQ(link.refused(), 4);
    EXPECT_EQ(rows.size(), 4u);
}

// A text taken off the wire lets nobody make another: the seal of "TM;04:59" is no seal for a
// ball, and a text played again, on its own connection or another, is refused. Each refusal is
// counted; the relay's own texts go on arriving.
TEST_F(BoardLinkTest, ACapturedTextForgesAndReplaysNothing)
{
    auto relay = connectRelay();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    const std::string captured = relay->seal("TM;04:59;~;~!");
    relay->write(captured);
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    const std::string seal = captured.substr(captured.rfind(' '));

    relay->write("BD;42;1;42" + seal);       // the captured seal on a forged ball
    relay->write(captured);                  // the captured text again
    relay->write("BD;42;1;42\n");            // no seal at all
    relay->send("TM;04:58;~;~!");
    ASSERT_TRUE(waitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<std::string>{"tcp TM;04:59;~;~!", "tcp TM;04:58;~;~!"}));

    auto next = connectRelay(); // the relay's next connection: what was good on the last is not
    ASSERT_TRUE(waitFor([&] { return accepted == 2; }));
    next->write(captured);
    next->send("TM;04:57;~;~!");
    ASSERT_TRUE(waitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received.back(), "tcp TM;04:57;~;~!");
    EXPECT_EQ(link.refused(), 4);
}

TEST_F(BoardLinkTest, TheLocalLinkCarriesPlainLinesFromAServerOfTheSameUser)
{
    EXPECT_FALSE(link.connectLocalLink(QString::fromStdString(core::LocalLinkName("nobody|LinkTopic", "txtDDE"))));

    QLocalServer writer;
    const QString name = QString::fromStdString(core::LocalLinkName("drawhall|LinkTopic", "txtDDE"));
    EXPECT_TRUE(name.endsWith("/keno-link-drawhall_LinkTopic-txtDDE"));
    QLocalServer::removeServer(name);
    ASSERT_TRUE(writer.listen(name));
    ASSERT_TRUE(link.connectLocalLink(name));
    ASSERT_TRUE(waitFor([&] { return writer.hasPendingConnections(); }));
    QLocalSocket *box = writer.nextPendingConnection();
    box->write("GS;1;~;~!\n\nGM;3;~;~!\n");
    box->flush();
    ASSERT_TRUE(waitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<std::string>{"local GS;1;~;~!", "local ", "local GM;3;~;~!"}));
    EXPECT_TRUE(link.localLinkConnected());
}

} // namespace
