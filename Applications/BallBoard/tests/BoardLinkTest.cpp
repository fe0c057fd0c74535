#include <BallBoard/BoardLink.h>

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

bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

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

    std::unique_ptr<QTcpSocket> connectPeer()
    {
        auto peer = std::make_unique<QTcpSocket>();
        peer->connectToHost("127.0.0.1", link.port());
        EXPECT_TRUE(peer->waitForConnected(2000));
        return peer;
    }
    static void write(QTcpSocket &peer, const QByteArray &bytes)
    {
        peer.write(bytes);
        peer.flush();
    }

    bool refuse = false;
    BoardLink link{[this](const std::string &address) { return !refuse && address == "127.0.0.1"; }};
    std::vector<std::string> received;
    std::function<void(const std::string &)> onText;
    int accepted = 0;
};

TEST_F(BoardLinkTest, TextsComeOutWholeWhateverTheReadsCut)
{
    auto peer = connectPeer();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    write(*peer, "GS;2;~");
    QCoreApplication::processEvents();
    write(*peer, ";~!\nTM;00:30;~;~!\nCL!");
    write(*peer, "\n");
    ASSERT_TRUE(waitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<std::string>{"tcp GS;2;~;~!", "tcp TM;00:30;~;~!", "tcp CL!"}));
}

TEST_F(BoardLinkTest, ARefusedPeerIsClosedWithoutTakingTheSlot)
{
    auto first = connectPeer();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    refuse = true;
    auto stranger = connectPeer();
    write(*stranger, "GM;66;~;~!\n");
    ASSERT_TRUE(waitFor([&] { return stranger->state() == QAbstractSocket::UnconnectedState; }));
    write(*first, "GM;1;~;~!\n");
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received, (std::vector<std::string>{"tcp GM;1;~;~!"}));
    EXPECT_EQ(accepted, 1);
}

TEST_F(BoardLinkTest, ANewConnectionReplacesAndClosesTheHeldOne)
{
    auto first = connectPeer();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    auto second = connectPeer();
    ASSERT_TRUE(waitFor([&] { return accepted == 2; }));
    ASSERT_TRUE(waitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    write(*second, "GM;2;~;~!\n");
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "tcp GM;2;~;~!");
}

TEST_F(BoardLinkTest, APartialTextIsDroppedWhenThePeerCloses)
{
    auto first = connectPeer();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    write(*first, "GM;1;~;~!\nGM;");
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    first->disconnectFromHost();
    first.reset();
    auto second = connectPeer();
    ASSERT_TRUE(waitFor([&] { return accepted == 2; }));
    write(*second, "5;~;~!\nGM;6;~;~!\n");
    ASSERT_TRUE(waitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<std::string>{"tcp GM;1;~;~!", "tcp 5;~;~!", "tcp GM;6;~;~!"}));
}

TEST_F(BoardLinkTest, ATextArrivingWhileOneIsShownIsHandedOutInsideIt)
{
    auto peer = connectPeer();
    ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
    std::vector<std::string> order;
    onText = [&](const std::string &text) {
        order.push_back("start " + text);
        if (text == "BD") {
            write(*peer, "TM\n");
            waitFor([&] { return received.size() == 2; });
        }
        order.push_back("end " + text);
    };
    write(*peer, "BD\n");
    ASSERT_TRUE(waitFor([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"start BD", "start TM", "end TM", "end BD"}));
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
