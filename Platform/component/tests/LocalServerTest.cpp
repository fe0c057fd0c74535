#include <component/LocalServer.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using platform::CreateObject;
using platform::TransactionAttribute;
using platform::Variant;

namespace {

class Counter {
public:
    long Add(long step) { return m_total += step; }

private:
    long m_total = 0;
};

// Its release takes a while, as a relay's DisconnectAll may; the caller must not go on before it ends.
std::atomic<bool> g_released{false};
class Lingering {
public:
    ~Lingering()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_released = true;
    }
    long Touch() { return 1; }
};

// Virtual memory of this process in kB: a connection thread that is never joined keeps its stack.
long virtualMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::atol(line.c_str() + 7);
    return 0;
}

// Serves Test.Counter from a thread of this process on sockets in a folder of its own.
class LocalServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/keno-local-server-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        platform::setLocalServerDirectory(m_folder);
        platform::registerClass<Counter>("Test.Counter", TransactionAttribute::NotSupported)
            .member("Add", &Counter::Add);
        platform::registerClass<Lingering>("Test.Lingering", TransactionAttribute::NotSupported)
            .member("Touch", &Lingering::Touch);
        platform::registerLocalServer("Test.Counter", "/bin/false");
        platform::registerLocalServer("Test.Lingering", "/bin/false");
        m_server = std::make_unique<platform::LocalServer>(std::vector<std::string>{"Test.Counter", "Test.Lingering"});
        m_thread = std::thread([this] { m_served = m_server->run(); });
        // The socket's file appears at bind, a moment before the server listens: wait until a
        // connection is taken, or a test that connects by hand may be refused.
        const std::string path = platform::localServerSocketPath("Test.Counter");
        for (int waited = 0; waited < 2000 && !accepts(path); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    static bool accepts(const std::string &path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    void TearDown() override
    {
        m_server->stop();
        m_thread.join();
        m_server.reset();
        platform::unregisterLocalServer("Test.Counter");
        platform::unregisterLocalServer("Test.Lingering");
        platform::unregisterClass("Test.Counter");
        platform::unregisterClass("Test.Lingering");
        platform::setLocalServerDirectory("");
        std::filesystem::remove_all(m_folder);
        EXPECT_TRUE(m_served);
    }

    std::string m_folder;
    std::unique_ptr<platform::LocalServer> m_server;
    std::thread m_thread;
    bool m_served = false;
};

} // namespace

TEST_F(LocalServerTest, EachObjectKeepsItsStateAndCallersComeAndGoWithoutCost)
{
    auto first = CreateObject("test.counter");
    auto second = CreateObject("TEST.COUNTER");
    EXPECT_EQ(first->call("add", {2}), Variant(2));
    EXPECT_EQ(first->call("Add", {3}), Variant(5));
    EXPECT_EQ(second->call("ADD", {1}), Variant(1));

    // A machine's callers create and let go of objects all day; what each one cost must go with it.
    // A first round lets the allocator settle, so the second shows only what is kept per object.
    const auto round = [](int objects) {
        for (int i = 0; i < objects; ++i) {
            auto object = CreateObject("Test.Counter");
            EXPECT_EQ(object->call("Add", {i}), Variant(i));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the server's loop reaps
    };
    round(16);
    const long before = virtualMemoryKb();
    round(64);
    // Each thread stack kept would be 8 MiB: 64 of them far more than the allocator's own growth.
    EXPECT_LT(virtualMemoryKb() - before, 256 * 1024L) << "kB kept after 64 objects were let go";
}

TEST_F(LocalServerTest, ReleasesAnObjectBeforeItsCallerGoesOn)
{
    for (int round = 0; round < 3; ++round) {
        g_released = false;
        EXPECT_EQ(CreateObject("Test.Lingering")->call("Touch"), Variant(1));
        EXPECT_TRUE(g_released) << "round " << round;
    }
}

TEST_F(LocalServerTest, CutsOffARequestLineWithoutEnd)
{
    const std::string path = platform::localServerSocketPath("Test.Counter");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    // More than the server takes for one line, never ended: the server must hang up.
    const std::string block(1 << 20, 'x');
    bool cutOff = false;
    for (int i = 0; i < 64 && !cutOff; ++i)
        cutOff = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL) < 0;
    if (!cutOff) {
        char byte = 0;
        cutOff = ::recv(fd, &byte, 1, 0) == 0;
    }
    ::close(fd);
    EXPECT_TRUE(cutOff);
}

// The lock and the sockets of a server go only into a folder of this user's alone: in one that
// others may write to, theirs could stand in for the server's.
TEST(LocalServerFolder, ServesOnlyFromAFolderOfThisUsersAlone)
{
    char folder[] = "/tmp/keno-local-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    platform::setLocalServerDirectory(folder);
    for (const mode_t mode : {0777, 01777, 0770, 0700}) {
        ::chmod(folder, mode);
        platform::LocalServer server(std::vector<std::string>{"Test.Folder"});
        EXPECT_EQ(server.listen(), mode == 0700) << std::oct << mode;
    }
    platform::setLocalServerDirectory("");
    std::filesystem::remove_all(folder);
}

// A caller speaks only to a server of its own user: a socket that another user put where the
// server's would be is passed over, and nothing of the call reaches it.
TEST(LocalServerFolder, ACallerDoesNotSpeakToASocketOfAnotherUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to play another user";
    char folder[] = "/tmp/keno-local-planted-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ::chmod(folder, 01777); // the other user may put a socket in it, as in a shared temporary folder
    platform::setLocalServerDirectory(folder);
    platform::registerLocalServer("Test.Planted", "/bin/false");
    const std::string path = platform::localServerSocketPath("Test.Planted");

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t planter = ::fork();
    if (planter == 0) {
        ::close(report[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0)
            ::_exit(3);
        char ready = 'r';
        (void)!::write(report[1], &ready, 1);
        long heard = 0;
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer < 0)
                ::_exit(4);
            char buffer[256];
            for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;)
                heard += n;
            ::close(peer);
            const std::string line = std::to_string(heard) + "\n";
            (void)!::write(report[1], line.data(), line.size());
        }
    }
    ::close(report[1]);
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1);

    EXPECT_THROW(CreateObject("Test.Planted"), platform::ComError);
    ::kill(planter, SIGKILL);
    ::waitpid(planter, nullptr, 0);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    EXPECT_FALSE(said.empty()); // the caller did knock
    EXPECT_EQ(said.find_first_not_of("0\n"), std::string::npos) << said;

    platform::unregisterLocalServer("Test.Planted");
    platform::setLocalServerDirectory("");
    std::filesystem::remove_all(folder);
}
