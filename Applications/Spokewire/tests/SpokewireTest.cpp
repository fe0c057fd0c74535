#include <Spokewire/Spokewire.h>

#include <Spokewire/BoardLink.h>
#include <Spokewire/RefusalLog.h>
#include <Spokewire/tests/TestReceiver.h>

#include <core/security/CryptAll.h>

#include <testsupport/Patience.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Recordset;
using platform::Variant;
using testsupport::TestReceiver;

Recordset receivers(const std::vector<Variant> &addresses)
{
    std::vector<std::vector<Variant>> rows;
    for (const auto &address : addresses)
        rows.push_back({address});
    return Recordset({"IPADDRESS"}, rows);
}

std::string escaped(const std::string &text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

std::string loopback(int n)
{
    return "127.0.0." + std::to_string(n);
}

class SpokewireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(m_db.homeFolder() / "BallBoard.ini") << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\n";
        m_port = testsupport::freeTcpPort();
        spokewire::RelaySettings settings;
        settings.remotePort = m_port;
        settings.connectWaitMs = 2000;
        spokewire::setRelaySettings(settings);
    }
    void TearDown() override { spokewire::closePool(); }

    testsupport::TestDatabase m_db;
    int m_port = 0;
};

TEST_F(SpokewireTest, WritesEachTextEncipheredAndSealedWithALineFeedToEveryReceiver)
{
    TestReceiver a(loopback(2), m_port), b(loopback(3), m_port), c(loopback(4), m_port);
    spokewire::Spokewire relay;
    relay.ConnectAll(receivers({" 127.0.0.2 ", "127.0.0.3", "127.0.0.4"}));
    relay.SendData("GS;2;~;~!");
    relay.SendData("BD;7;1;7,!");

    core::CryptAll cipher("CryptAll");
    // The proof line, then each text as the cipher gives it, a blank and its seal.
    const std::regex expectedBytes("[0-9a-f]{64} [0-9a-f]{64}\n" + escaped(cipher.Encrypt("GS;2;~;~!", "47")) +
                                   " [0-9a-f]{64}\n" + escaped(cipher.Encrypt("BD;7;1;7,!", "47")) + " [0-9a-f]{64}\n");
    for (TestReceiver *receiver : {&a, &b, &c}) {
        EXPECT_EQ(receiver->texts(2), (std::vector<std::string>{"GS;2;~;~!", "BD;7;1;7,!"}));
        EXPECT_TRUE(std::regex_match(receiver->raw(), expectedBytes)) << receiver->raw();
    }
}

TEST_F(SpokewireTest, ServesTheFirstThirtyReceiversOnly)
{
    std::vector<std::unique_ptr<TestReceiver>> boards;
    std::vector<Variant> addresses;
    for (int n = 2; n <= 32; ++n) {
        boards.push_back(std::make_unique<TestReceiver>(loopback(n), m_port));
        addresses.emplace_back(loopback(n));
    }
    spokewire::Spokewire relay;
    relay.ConnectAll(receivers(addresses));
    relay.SendData("CL;~;~;~!");
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(boards[i]->texts(1), std::vector<std::string>{"CL;~;~;~!"}) << loopback(i + 2);
    EXPECT_TRUE(boards[30]->texts(1, std::chrono::milliseconds(200)).empty());
    EXPECT_EQ(boards[30]->connections(), 0);
}

TEST_F(SpokewireTest, SetUpEndsAtTheFirstRowWithoutAnAddress)
{
    TestReceiver a(loopback(2), m_port), b(loopback(3), m_port), d(loopback(5), m_port);
    spokewire::Spokewire relay;
    relay.ConnectAll(receivers({"127.0.0.2", "127.0.0.3", Variant(), "127.0.0.5"}));
    relay.SendData("TM;01:00;~;~!");
    EXPECT_EQ(a.texts(1).size(), 1u);
    EXPECT_EQ(b.texts(1).size(), 1u);
    EXPECT_TRUE(d.texts(1, std::chrono::milliseconds(200)).empty());
}

TEST_F(SpokewireTest, AnEntryBeginningWithALetterIsAHostName)
{
    TestReceiver board(loopback(1), m_port);
    spokewire::Spokewire relay;
    relay.ConnectAll(receivers({" localhost "}));
    relay.SendData("GS;1;~;~!");
    relay.SendData("BD;12;1;12!");
    EXPECT_EQ(board.texts(2), (std::vector<std::string>{"GS;1;~;~!", "BD;12;1;12!"}));
}

TEST_F(SpokewireTest, PassesOverAReceiverThatIsNotRunning)
{
    TestReceiver running(loopback(3), m_port);
    spokewire::Spokewire relay;
    relay.ConnectAll(receivers({"127.0.0.2", "127.0.0.3"}));
    relay.SendData("GS;1;~;~!");
    relay.SendData("CL;~;~;~!");
    EXPECT_EQ(running.texts(2), (std::vector<std::string>{"GS;1;~;~!", "CL;~;~;~!"}));
}

// A switched-off station neither takes nor refuses a connection. Here a listener whose queue is
// full drops the relay's connection attempt the same way.
class SwitchedOffStation {
public:
    SwitchedOffStation(const std::string &address, int port)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(m_listener, 0) != 0)
            throw std::runtime_error("cannot listen at " + address);
        for (int i = 0; i < 4; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&at), sizeof at);
            m_fillers.push_back(filler);
        }
    }
    ~SwitchedOffStation()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    SwitchedOffStation(const SwitchedOffStation &) = delete;
    SwitchedOffStation &operator=(const SwitchedOffStation &) = delete;

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
};

// The relay waits for the new connections of its receivers together, once after each ConnectAll:
// switched-off stations cost the draw one wait however many there are, and the boards that are on
// get every text.
TEST_F(SpokewireTest, SwitchedOffReceiversCostOneWaitTogetherNotOnePerMessageOrStation)
{
    SwitchedOffStation off4(loopback(4), m_port), off5(loopback(5), m_port);
    spokewire::RelaySettings settings = spokewire::relaySettings();
    settings.connectWaitMs = 1000;
    spokewire::setRelaySettings(settings);

    TestReceiver running(loopback(3), m_port);
    spokewire::Spokewire relay;
    for (int round = 0; round < 2; ++round) {
        relay.ConnectAll(receivers({"127.0.0.4", "127.0.0.5", "127.0.0.3"}));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i)
            relay.SendData("TM;" + std::to_string(i) + ";~;~!");
        const auto spent = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(running.texts(5 * (round + 1)).size(), 5u * (round + 1));
        EXPECT_GE(spent, std::chrono::milliseconds(1000)); // the wait for the switched-off stations
        EXPECT_LT(spent, std::chrono::milliseconds(1800)); // one wait, not one per station or message
    }
}

TEST_F(SpokewireTest, AnObjectSendsOnlyToItsOwnReceiversAndDisconnectsQuietly)
{
    TestReceiver board(loopback(2), m_port);
    spokewire::Spokewire connected;
    connected.ConnectAll(receivers({"127.0.0.2"}));
    {
        spokewire::Spokewire other; // shares the pool but never connected
        other.SendData("GS;4;~;~!");
        other.DisconnectAll();
    }
    connected.SendData("GS;2;~;~!");
    EXPECT_EQ(board.texts(1), std::vector<std::string>{"GS;2;~;~!"});
    connected.DisconnectAll();
    connected.DisconnectAll();
    connected.SendData("GS;3;~;~!"); // its socket is closed: nothing arrives, nothing raised
    EXPECT_EQ(board.texts(2, std::chrono::milliseconds(200)).size(), 1u);
}

TEST(BoardTextSplitter, GivesWholeTextsWhateverTheReadsCut)
{
    const struct {
        std::vector<std::string> reads;
        std::vector<std::string> texts;
    } cases[] = {
        {{"ab\n"}, {"ab"}},
        {{"ab\ncd\n"}, {"ab", "cd"}},
        {{"a", "b\nc", "d\n"}, {"ab", "cd"}},
        {{"ab"}, {}},
        {{"\n"}, {""}},
        {{std::string(70000, 'x'), "y\nab\n"}, {"ab"}},
        {{std::string(40000, 'x'), std::string(40000, 'x') + "\n", "ab\n"}, {"ab"}},
        {{std::string(65536, 'x') + "\n"}, {std::string(65536, 'x')}},
    };
    for (const auto &c : cases) {
        spokewire::BoardTextSplitter splitter;
        std::vector<std::string> texts;
        for (const auto &read : c.reads)
            for (auto &text : splitter.feed(read))
                texts.push_back(text);
        EXPECT_EQ(texts, c.texts);
    }
}

// A board ended and started again while the console's clock runs: the relay connects to it again
// by itself within a few seconds, with no call of its caller, and the board gets at once the last
// text of each kind that went out since ConnectAll (the game, the last balls, the clock), in the
// order they went, and then what follows. After DisconnectAll nothing is connected again.
TEST_F(SpokewireTest, ABoardThatComesBackIsConnectedAgainAndCaughtUpAtOnce)
{
    const auto atOnce = testsupport::paced(std::chrono::seconds(3));
    auto board = std::make_unique<TestReceiver>(loopback(2), m_port);
    spokewire::Spokewire relay;
    relay.ConnectAll(receivers({"127.0.0.2"}));
    const std::vector<std::string> sent{"GM;7;~;~!", "LB;~;20;5,9,1!", "TM;04:59;~;~!", "PG;1;~;~!", "TM;04:58;~;~!"};
    for (const auto &text : sent)
        relay.SendData(text);
    ASSERT_EQ(board->texts(sent.size()), sent);

    board.reset(); // ended
    relay.SendData("TM;04:57;~;~!"); // missed while it is away
    const auto back = std::chrono::steady_clock::now();
    board = std::make_unique<TestReceiver>(loopback(2), m_port);
    const std::vector<std::string> caughtUp{"GM;7;~;~!", "LB;~;20;5,9,1!", "PG;1;~;~!", "TM;04:57;~;~!"};
    EXPECT_EQ(board->texts(caughtUp.size(), std::chrono::seconds(5)), caughtUp);
    EXPECT_LT(std::chrono::steady_clock::now() - back, atOnce);
    relay.SendData("TM;04:56;~;~!");
    EXPECT_EQ(board->texts(caughtUp.size() + 1).back(), "TM;04:56;~;~!");
    EXPECT_EQ(board->connections(), 1);

    relay.DisconnectAll();
    board.reset();
    board = std::make_unique<TestReceiver>(loopback(2), m_port);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(board->connections(), 0);
}

// A board whose event loop is busy when the relay connects (showing a draw) challenges the new
// connection after the relay's connect wait: the texts sent meanwhile are missed on it, and go out
// with the catch-up as soon as the connection is ready, before what follows, without waiting for
// another text. The game's number above all: without it the board shows the next draw under the
// last game's number.
TEST_F(SpokewireTest, TextsMissedOnAConnectionStillBeingMadeGoOutOnceItIsReady)
{
    spokewire::RelaySettings settings = spokewire::relaySettings();
    settings.connectWaitMs = 100;
    spokewire::setRelaySettings(settings);
    TestReceiver board(loopback(2), m_port);
    board.challengeLate(std::chrono::milliseconds(600));
    spokewire::Spokewire relay;
    relay.ConnectAll(receivers({"127.0.0.2"}));
    relay.SendData("GM;3;~;~!");
    relay.SendData("CL;~;~;~!");
    const std::vector<std::string> missed{"GM;3;~;~!", "CL;~;~;~!"};
    EXPECT_EQ(board.texts(missed.size(), std::chrono::seconds(5)), missed);
    relay.SendData("TM;01:59;~;~!");
    EXPECT_EQ(board.texts(missed.size() + 1).back(), "TM;01:59;~;~!");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(board.texts().size(), missed.size() + 1);
    EXPECT_EQ(board.connections(), 1);
    relay.DisconnectAll();
}

// A board that comes back during a draw gets the close and the draw's last ball, whose list holds
// the whole draw so far, but not the clear and the clock of the sale before the close, which would
// open it again; one that comes back after the board clear gets nothing of the cleared draw.
TEST_F(SpokewireTest, ABoardThatComesBackAfterTheClearIsNotShownTheClearedDraw)
{
    auto board = std::make_unique<TestReceiver>(loopback(2), m_port);
    spokewire::Spokewire relay;
    relay.ConnectAll(receivers({"127.0.0.2"}));
    const std::vector<std::string> draw{"GM;7;~;~!", "CL;~;~;~!", "TM;00:00;~;~!", "GS;2;~;~!", "BD;5;1;5!",
                                        "BD;9;2;5,9!"};
    for (const auto &text : draw)
        relay.SendData(text);
    ASSERT_EQ(board->texts(draw.size()), draw);
    board.reset();
    board = std::make_unique<TestReceiver>(loopback(2), m_port);
    const std::vector<std::string> duringTheDraw{"GM;7;~;~!", "GS;2;~;~!", "BD;9;2;5,9!"};
    EXPECT_EQ(board->texts(duringTheDraw.size(), std::chrono::seconds(5)), duringTheDraw);

    for (const char *text : {"LT;9;~;~!", "GS;4;~;~!", "LB;~;2;5,9!", "CL;~;~;~!", "GS;1;~;~!", "TM;04:59;~;~!"})
        relay.SendData(text);
    board->texts(duringTheDraw.size() + 6);
    board.reset();
    board = std::make_unique<TestReceiver>(loopback(2), m_port);
    const std::vector<std::string> afterTheClear{"GM;7;~;~!", "CL;~;~;~!", "GS;1;~;~!", "TM;04:59;~;~!"};
    EXPECT_EQ(board->texts(afterTheClear.size(), std::chrono::seconds(5)), afterTheClear);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(board->texts(afterTheClear.size()).size(), afterTheClear.size());
    relay.DisconnectAll();
}

// However much a stranger sends, the log gets at most its rows a minute; the first row of a later
// minute says how many went unwritten.
TEST(RefusalLog, WritesABoundedNumberOfRowsAMinute)
{
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<std::string> rows;
    spokewire::RefusalLog log([&](const std::string &row) { rows.push_back(row); }, [&] { return now; });
    for (int i = 0; i < 2000; ++i)
        log.refuse("a text without a good seal from 127.0.0.9");
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(spokewire::RefusalLog::kRowsPerMinute));
    EXPECT_EQ(log.refused(), 2000);
    now += std::chrono::seconds(59);
    log.refuse("a connection that sent no proof");
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(spokewire::RefusalLog::kRowsPerMinute));
    now += std::chrono::seconds(2);
    log.refuse("a connection that sent no proof");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(spokewire::RefusalLog::kRowsPerMinute) + 1);
    EXPECT_EQ(rows.back(), "refused a connection that sent no proof (2002 refused since start, 1991 of them not written)");
}

TEST_F(SpokewireTest, ReceiversAcceptMasterStationsServerHostsAndThisMachine)
{
    m_db.exec("INSERT INTO keno_terminal_config (IPAddress, TerminalType, GameLocation, prodmtsserver, devmtsserver) "
              "VALUES ('10.1.2.3', 'M', 'A1', '', ''), ('10.9.9.9', 'W', 'A1', '10.7.7.7', ''), "
              "('10.8.8.8', 'V', 'A1', '', '10.6.6.6')");
    const auto accepted = spokewire::siteSenderAddresses();
    const struct {
        const char *peer;
        bool accepted;
    } cases[] = {{"10.1.2.3", true}, {"10.7.7.7", true}, {"10.6.6.6", true}, {"127.0.0.1", true},
                 {"127.0.0.9", true}, {"10.9.9.9", false}, {"10.8.8.8", false}, {"192.0.2.1", false}};
    for (const auto &c : cases)
        EXPECT_EQ(spokewire::isSiteSender(c.peer, accepted), c.accepted) << c.peer;
}

} // namespace
