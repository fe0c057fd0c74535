#include <Spokewire/Spokewire.h>

#include <Spokewire/tests/TestReceiver.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/LocalServer.h>

#include <testsupport/DetachedProgramReports.h>
#include <testsupport/Patience.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

namespace {

// The relay program is started by the first CreateObject of the machine, keeps its objects across
// calls, serves a second caller from the same process, and releases an object its caller lets go.
TEST(SpokewireProgram, IsStartedOnDemandAndRelaysForEveryCallerOfTheMachine)
{
    testsupport::TestDatabase db;
    testsupport::TestReceiver board("127.0.0.2", 0);
    const int port = board.port();
    std::ofstream(db.homeFolder() / "BallBoard.ini")
        << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\nBoardMessagePort=" << port << "\r\n";
    const std::filesystem::path runtime = db.homeFolder() / "run";
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    platform::setLocalServerDirectory("");
    spokewire::useSpokewireProgram(SPOKEWIRE_PROGRAM);

    {
        auto relay = platform::CreateObject("SpokewireHost.Spokewire");
        relay->call("ConnectAll", {platform::Recordset({"IPADDRESS"}, {{platform::Variant("127.0.0.2")}})});
        relay->call("SendData", {"GS;1;~;~!"});
        auto second = platform::CreateObject("spokewirehost.spokewire");
        second->call("SendData", {"GS;9;~;~!"}); // never connected: reaches nobody
        relay->call("SendData", {"CL;~;~;~!"});
        EXPECT_EQ(board.texts(2), (std::vector<std::string>{"GS;1;~;~!", "CL;~;~;~!"}));
        EXPECT_THROW(relay->call("NoSuchMember"), platform::ComError);
    }
    std::ifstream pidFile(platform::localServerSocketPath("SpokewireHost.Spokewire") + ".pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    platform::unregisterLocalServer("SpokewireHost.Spokewire");
    unsetenv("XDG_RUNTIME_DIR");
}

// A released object's DisconnectAll runs on the sockets every object shares: it must be over
// before its caller goes on, or it closes the connection the next object has just made.
TEST(SpokewireProgram, ReleasesAnObjectBeforeItsCallerGoesOn)
{
    testsupport::TestDatabase db;
    testsupport::TestReceiver board("127.0.0.2", 0);
    const int port = board.port();
    std::ofstream(db.homeFolder() / "BallBoard.ini")
        << "[Components]\r\nSiteKey=test-site-key\r\n[General]\r\nLinkCipherKey=47\r\nBoardMessagePort=" << port << "\r\n";
    const std::filesystem::path runtime = db.homeFolder() / "run";
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    platform::setLocalServerDirectory("");
    spokewire::useSpokewireProgram(SPOKEWIRE_PROGRAM);

    const platform::Recordset receivers({"IPADDRESS"}, {{platform::Variant("127.0.0.2")}});
    constexpr int kRounds = 1000;
    std::vector<std::string> sent;
    for (int round = 0; round < kRounds; ++round) {
        platform::CreateObject("SpokewireHost.Spokewire")->call("ConnectAll", {receivers}); // released at once
        auto next = platform::CreateObject("SpokewireHost.Spokewire");
        next->call("ConnectAll", {receivers});
        sent.push_back("GS;" + std::to_string(round) + ";~;~!");
        next->call("SendData", {sent.back()});
    }
    EXPECT_EQ(board.texts(kRounds, std::chrono::seconds(30)), sent);

    std::ifstream pidFile(platform::localServerSocketPath("SpokewireHost.Spokewire") + ".pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    platform::unregisterLocalServer("SpokewireHost.Spokewire");
    unsetenv("XDG_RUNTIME_DIR");
}

// ---- One relay per site ------------------------------------------------------------------------

// Sites of this machine, each a KENO_HOME folder with its own BallBoard.ini, sharing one user
// runtime folder as the programs of one user do. Every relay a test started is ended at its end.
class RelaySites : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/keno-relay-sites.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directory(m_root / "run");
        std::filesystem::permissions(m_root / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        for (const char *name : {"KENO_HOME", "XDG_RUNTIME_DIR"})
            m_saved.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
        m_reports.emplace(m_root / "sanitizer-reports");
    }
    void TearDown() override
    {
        for (const pid_t pid : m_started) {
            ::kill(pid, SIGTERM);
            if (!waitGone(pid, std::chrono::seconds(5)))
                ::kill(pid, SIGKILL);
        }
        if (m_reports) {
            const std::string reports = m_reports->take();
            EXPECT_TRUE(reports.empty()) << reports;
            m_reports.reset();
        }
        platform::unregisterLocalServer("SpokewireHost.Spokewire");
        platform::setLocalServerDirectory("");
        for (const auto &[name, value] : m_saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        std::filesystem::remove_all(m_root);
    }

    // Writes the site's settings: its receivers' port, and whatever more is given for [Components].
    void writeSite(const std::string &name, int boardPort, const std::string &moreComponents = "")
    {
        std::filesystem::create_directories(m_root / name);
        std::ofstream(m_root / name / "BallBoard.ini")
            << "[General]\r\nLinkCipherKey=47\r\nBoardMessagePort=" << boardPort
            << "\r\n[Components]\r\nSiteKey=test-site-key\r\n" << moreComponents;
    }
    // Makes this process a caller of the site, as a program started with its KENO_HOME is.
    void useSite(const std::string &name)
    {
        setenv("KENO_HOME", (m_root / name).c_str(), 1);
        spokewire::useSpokewireProgram(SPOKEWIRE_PROGRAM);
    }
    std::shared_ptr<platform::ComObject> relayObject()
    {
        auto relay = platform::CreateObject("SpokewireHost.Spokewire");
        const pid_t pid = relayPid();
        if (pid > 0 && std::find(m_started.begin(), m_started.end(), pid) == m_started.end())
            m_started.push_back(pid);
        return relay;
    }
    // The relay of the site this process is a caller of, as its process-id file names it.
    static pid_t relayPid()
    {
        std::ifstream file(spokewire::relayPidFile());
        pid_t pid = 0;
        return file >> pid ? pid : 0;
    }
    // Whether the process has ended (a child of nobody here, it may linger as a zombie until its
    // new parent reaps it: that counts as ended).
    static bool gone(pid_t pid)
    {
        if (::kill(pid, 0) != 0)
            return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
    }
    static bool waitGone(pid_t pid, std::chrono::milliseconds wait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!gone(pid)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    static platform::Recordset receivers(const std::string &address)
    {
        return platform::Recordset({"IPADDRESS"}, {{platform::Variant(address)}});
    }

    std::filesystem::path m_root;
    std::vector<pid_t> m_started;
    std::vector<std::pair<const char *, std::optional<std::string>>> m_saved;
    std::optional<testsupport::DetachedProgramReports> m_reports; // the relays' own, in a sanitizer build
};

// Two sites on one machine: each caller reaches its own site's relay, which sends with its own
// site's settings; a relay serving one site never carries another's messages.
TEST_F(RelaySites, TwoSitesOnOneMachineEachGetTheirOwnRelay)
{
    testsupport::TestReceiver eastBoard("127.0.0.2", 0);
    testsupport::TestReceiver westBoard("127.0.0.3", 0);
    writeSite("east", eastBoard.port());
    writeSite("west", westBoard.port());

    useSite("east");
    auto east = relayObject();
    const pid_t eastRelay = relayPid();
    east->call("ConnectAll", {receivers("127.0.0.2")});
    useSite("west");
    auto west = relayObject();
    const pid_t westRelay = relayPid();
    west->call("ConnectAll", {receivers("127.0.0.3")});
    west->call("SendData", {"GS;2;~;~!"});
    east->call("SendData", {"GS;1;~;~!"});

    EXPECT_GT(eastRelay, 0);
    EXPECT_GT(westRelay, 0);
    EXPECT_NE(eastRelay, westRelay);
    EXPECT_EQ(eastBoard.texts(1), std::vector<std::string>{"GS;1;~;~!"});
    EXPECT_EQ(westBoard.texts(1), std::vector<std::string>{"GS;2;~;~!"});
}

// The relay reads BallBoard.ini again once it has changed: a receivers' port changed while it runs
// is the one its next connections use.
TEST_F(RelaySites, ReadsItsSettingsAgainWhenTheFileChanges)
{
    testsupport::TestReceiver before("127.0.0.2", 0);
    testsupport::TestReceiver after("127.0.0.3", 0);
    writeSite("east", before.port());
    useSite("east");
    auto relay = relayObject();
    relay->call("ConnectAll", {receivers("127.0.0.2")});
    relay->call("SendData", {"GS;1;~;~!"});
    EXPECT_EQ(before.texts(1), std::vector<std::string>{"GS;1;~;~!"});

    writeSite("east", after.port());
    relay->call("ConnectAll", {receivers("127.0.0.3")});
    relay->call("SendData", {"GS;2;~;~!"});
    EXPECT_EQ(after.texts(1), std::vector<std::string>{"GS;2;~;~!"});
}

// SIGTERM ends the relay within two seconds whatever its callers are doing: one holds an object
// without calling, another keeps sending to a receiver that reads nothing, so that a write of the
// relay waits. Their next calls fail rather than hang.
TEST_F(RelaySites, EndsWithinTwoSecondsOfSigtermWithCallersConnected)
{
    const auto ending = testsupport::paced(std::chrono::seconds(2));
    // A receiver that takes the connection and never reads: the relay's writes fill its buffers.
    const int deaf = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &where.sin_addr);
    ASSERT_EQ(::bind(deaf, reinterpret_cast<sockaddr *>(&where), sizeof where), 0);
    ASSERT_EQ(::listen(deaf, 4), 0);
    socklen_t length = sizeof where;
    ::getsockname(deaf, reinterpret_cast<sockaddr *>(&where), &length);
    writeSite("east", ntohs(where.sin_port));
    useSite("east");

    auto idle = relayObject();
    auto busy = relayObject();
    const pid_t relay = relayPid();
    ASSERT_GT(relay, 0);
    busy->call("ConnectAll", {receivers("127.0.0.2")});
    const std::string text(1 << 20, 'A');
    std::atomic<int> sent{0};
    std::thread caller([&] {
        try {
            for (;;) {
                busy->call("SendData", {text});
                ++sent;
            }
        } catch (const platform::ComError &) {
            // the relay ended under the call
        }
    });
    while (sent < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(relay, SIGTERM), 0);
    const bool ended = waitGone(relay, ending);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    caller.join();
    ::close(deaf);
    EXPECT_TRUE(ended) << "still running " << took.count() << " ms after SIGTERM";
    EXPECT_THROW(idle->call("SendData", {"GS;1;~;~!"}), platform::ComError);
    EXPECT_FALSE(std::filesystem::exists(spokewire::relayPidFile()));
}

// With no caller holding it for its idle time the relay ends by itself, and the next caller starts
// a new one; a caller that holds an object keeps it running however long it is quiet.
TEST_F(RelaySites, EndsWhenNoCallerHeldItForItsIdleTimeAndStartsAgainOnDemand)
{
    testsupport::TestReceiver board("127.0.0.2", 0);
    writeSite("east", board.port(), "RelayIdleSeconds=1\r\n");
    useSite("east");
    auto held = relayObject();
    const pid_t first = relayPid();
    ASSERT_GT(first, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(gone(first));
    held->call("ConnectAll", {receivers("127.0.0.2")});
    held.reset();
    EXPECT_TRUE(waitGone(first, std::chrono::seconds(5)));

    auto again = relayObject();
    EXPECT_NE(relayPid(), first);
    again->call("ConnectAll", {receivers("127.0.0.2")});
    again->call("SendData", {"GS;3;~;~!"});
    EXPECT_EQ(board.texts(1), std::vector<std::string>{"GS;3;~;~!"});
}

// Without a service manager (an embedded site, kenohost run by hand) nothing else ends the relay
// with the program that started it: the relay watches its starter and ends with it, however it
// ends, and one started for a starter already gone does not stay. (Every caller that starts the
// relay through CreateObject names itself as the starter.)
TEST_F(RelaySites, EndsWithTheProgramThatStartedIt)
{
    writeSite("east", 1);
    useSite("east");
    const auto spawn = [](std::vector<std::string> words) {
        std::vector<char *> argv;
        for (auto &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << words[0];
        return pid;
    };
    const pid_t starter = spawn({"/bin/sleep", "60"});
    const pid_t relay = spawn({SPOKEWIRE_PROGRAM, "--starter", std::to_string(starter)});
    m_started.push_back(relay);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (relayPid() != relay && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(relayPid(), relay);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(gone(relay));

    ::kill(starter, SIGKILL);
    ::waitpid(starter, nullptr, 0);
    EXPECT_TRUE(waitGone(relay, std::chrono::seconds(2)));
    int status = -1;
    ::waitpid(relay, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(spokewire::relayPidFile()));

    const pid_t late = spawn({SPOKEWIRE_PROGRAM, "--starter", std::to_string(starter)});
    EXPECT_TRUE(waitGone(late, std::chrono::seconds(10))); // its start alone may take a while on a busy machine
    ::waitpid(late, nullptr, 0);
    EXPECT_EQ(relayPid(), 0);
}

} // namespace
