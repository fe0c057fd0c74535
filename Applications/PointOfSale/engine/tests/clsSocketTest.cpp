// The socket client across an end of the relay program under it: the call that finds the relay gone
// fails, and the next one reaches a new relay that carries the messages to the same receivers.
#include "EngineFixture.h"

#include <component/ComError.h>

namespace enginetest {
namespace {

// The relay as its callers see it when its program ends: every object made before the end answers
// each call with 462, as a connection to an ended relay program does; objects made after it serve.
class EndingRelay {
public:
    static inline int programs = 0; // relay programs started so far
    static inline int made = 0;     // objects made

    EndingRelay() : m_program(programs) { ++made; }
    void SendData(const std::string &text)
    {
        serving();
        m_relay.SendData(text);
    }
    void ConnectAll(const platform::Recordset &receivers)
    {
        serving();
        m_relay.ConnectAll(receivers);
    }
    void DisconnectAll()
    {
        serving();
        m_relay.DisconnectAll();
    }

private:
    void serving() const
    {
        if (m_program != programs)
            throw platform::ComError(462, "SpokewireHost.Spokewire",
                                     "The remote server machine does not exist or is unavailable");
    }

    int m_program;
    spokewire::Spokewire m_relay;
};

class RelayEndsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine::g_oSocket.reset(); // the fixture's own client stays out of these counts
        EndingRelay::programs = 0;
        EndingRelay::made = 0;
        platform::registerClass<EndingRelay>("SpokewireHost.Spokewire", platform::TransactionAttribute::NotSupported)
            .member("SendData", &EndingRelay::SendData)
            .member("ConnectAll", &EndingRelay::ConnectAll)
            .member("DisconnectAll", &EndingRelay::DisconnectAll);
    }
    // The relay program ends: its objects are gone; whoever asks next starts a new one.
    static void endRelay() { ++EndingRelay::programs; }

    long sendFails(engine::clsSocket &socket, const std::string &text)
    {
        try {
            socket.SendData(text);
        } catch (const platform::ComError &error) {
            EXPECT_EQ(error.source(), "clsSocket.SendData");
            return error.number();
        }
        return 0;
    }
};

TEST_F(RelayEndsTest, TheCallThatFindsTheRelayGoneFailsAndTheNextReachesTheSameReceivers)
{
    engine::clsSocket socket;
    socket.ConnectSockets(0, "A1");
    socket.SendData("TM;04:59;~;~!");
    EXPECT_EQ(boardTexts(1), std::vector<std::string>{"TM;04:59;~;~!"});

    endRelay();
    EXPECT_EQ(sendFails(socket, "TM;04:58;~;~!"), 462);
    EXPECT_EQ(EndingRelay::made, 1);
    socket.SendData("TM;04:57;~;~!");
    socket.SendData("TM;04:56;~;~!");
    EXPECT_EQ(EndingRelay::made, 2);
    EXPECT_EQ(boardTexts(2), (std::vector<std::string>{"TM;04:57;~;~!", "TM;04:56;~;~!"}));

    // The new relay may end too: the client recovers every time.
    endRelay();
    EXPECT_EQ(sendFails(socket, "CL;~;~;~!"), 462);
    socket.SendData("CL;~;~;~!");
    EXPECT_EQ(boardTexts(1), std::vector<std::string>{"CL;~;~;~!"});
}

// A client that disconnected has no receivers to hand a new relay; one that is let go, or
// disconnects, while its relay is gone starts no relay just to close it.
TEST_F(RelayEndsTest, AClientWithoutReceiversStartsNoRelayToCloseAndConnectsNone)
{
    {
        engine::clsSocket socket;
        socket.ConnectSockets(0, "A1");
        endRelay();
        EXPECT_EQ(sendFails(socket, "TM;04:59;~;~!"), 462);
        socket.Disconnect();
        EXPECT_EQ(EndingRelay::made, 1);
        socket.SendData("TM;04:58;~;~!"); // a new relay, but no receivers
        EXPECT_EQ(EndingRelay::made, 2);
        EXPECT_TRUE(m_board->texts(1, std::chrono::milliseconds(300)).empty());
        endRelay();
    }
    EXPECT_EQ(EndingRelay::made, 2);

    // Its next connection is the one that counts.
    engine::clsSocket socket;
    socket.ConnectSockets(0, "A1");
    endRelay();
    EXPECT_EQ(sendFails(socket, "GS;2;~;~!"), 462);
    socket.ConnectSockets(0, "A1");
    socket.SendData("GS;2;~;~!");
    EXPECT_EQ(boardTexts(1), std::vector<std::string>{"GS;2;~;~!"});
}

} // namespace
} // namespace enginetest
