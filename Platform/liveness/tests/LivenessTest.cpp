/*
 * Checks the liveness calls against a real child program and against hand-made sockets. The
 * fixture points the runtime and station folders at temporary ones, starts the program there and
 * steers it by rewriting a control file that the program polls. A word takes effect only at the
 * program's next poll, so the tests wait for its effect before they go on. The last test starts no
 * program: it plays the endpoints itself, a stale one, a silent one and one with a wrong answer.
 */
#include <liveness/Liveness.h>

#include <runtime/RuntimeFolder.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDeadlineMs = 300;

class LivenessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *saved = std::getenv("XDG_RUNTIME_DIR"))
            m_savedRuntime = saved;
        if (const char *saved = std::getenv("KENO_HOME"))
            m_savedHome = saved;
        // Set before any program starts: the child inherits both variables, so it and the test
        // work out the same endpoint path.
        setenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit().constData(), 1);
        setenv("KENO_HOME", m_site.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        // Some tests end with the program still running; it has to be gone before the fixture
        // destroys its QProcess and folders.
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
        if (m_savedRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        if (m_savedHome.empty())
            unsetenv("KENO_HOME");
        else
            setenv("KENO_HOME", m_savedHome.c_str(), 1);
    }

    // The temporary stream closes at the end of the statement, so the whole word is in the file on
    // return.
    void control(const char *word) { std::ofstream(m_runtime.filePath("control").toStdString()) << word; }

    long long startProgram(const char *delayMs = "0")
    {
        control("run");
        m_program.start(LIVENESS_TEST_PROGRAM, {m_runtime.filePath("control"), delayMs});
        EXPECT_TRUE(m_program.waitForStarted());
        return m_program.processId();
    }

    static bool eventually(const std::function<bool()> &condition)
    {
        // The result comes from one more call after the loop, so a condition that was met must
        // still hold on that call.
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!condition() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    }

    // Runs the check and measures how long it took.
    static std::pair<bool, long long> timedCheck(long long pid)
    {
        const auto start = Clock::now();
        const bool answer = platform::isResponding(pid, kDeadlineMs);
        return {answer, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()};
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_site;   // the station folder the program runs for (KENO_HOME)
    QProcess m_program;
    std::string m_savedRuntime, m_savedHome;
};

TEST_F(LivenessTest, AProgramAnswersWhileItsLoopRunsAndNotWhileItHangs)
{
    const long long pid = startProgram();
    ASSERT_TRUE(eventually([&] { return platform::livenessEndpointListening(pid); }));
    const auto own = platform::runtimeFolderFor(m_site.path().toStdString());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->parent_path(), m_runtime.path().toStdString());
    EXPECT_EQ(platform::livenessEndpointPath(pid), (*own / ("keno-live-" + std::to_string(pid))).string());
    EXPECT_TRUE(eventually([&] { return platform::isResponding(pid, kDeadlineMs); })); // a loaded machine may be slow to run it

    control("hang");
    // Short 50 ms pings repeat until one goes unanswered, the sign that the program has read the
    // word; only then is the full deadline timed.
    ASSERT_TRUE(eventually([&] { return !platform::isResponding(pid, 50); }));
    const auto [answer, tookMs] = timedCheck(pid);
    EXPECT_FALSE(answer);
    // The time is in whole milliseconds, rounded down, and the 5 ms of slack lets 295 pass.
    EXPECT_GE(tookMs, kDeadlineMs - 5); // it gave the program its whole deadline
    EXPECT_LT(tookMs, kDeadlineMs + 500);
    // The kernel completes a connection from the socket's backlog, so this needs no running event
    // loop in the program.
    EXPECT_TRUE(platform::livenessEndpointListening(pid)); // hung, not gone

    control("run");
    EXPECT_TRUE(eventually([&] { return platform::isResponding(pid, kDeadlineMs); }));

    control("exit");
    ASSERT_TRUE(m_program.waitForFinished());
    EXPECT_FALSE(platform::livenessEndpointListening(pid));
    EXPECT_FALSE(platform::isResponding(pid, kDeadlineMs));
}

TEST_F(LivenessTest, AProgramWaitingForItsServerIsBusyNotHung)
{
    const long long pid = startProgram();
    ASSERT_TRUE(eventually([&] { return platform::isResponding(pid, kDeadlineMs); }));
    EXPECT_FALSE(platform::isWaitingForServer(pid));

    control("wait");
    ASSERT_TRUE(eventually([&] { return platform::isWaitingForServer(pid); }));
    EXPECT_FALSE(platform::isResponding(pid, 50));

    control("hang"); // the wait ended, and the screen hangs for another reason
    ASSERT_TRUE(eventually([&] { return !platform::isWaitingForServer(pid); }));
    // (between the two its loop may run once and answer a ping)
    EXPECT_TRUE(eventually([&] { return !platform::isResponding(pid, 50); }));
    EXPECT_FALSE(platform::isWaitingForServer(pid));

    control("wait");
    ASSERT_TRUE(eventually([&] { return platform::isWaitingForServer(pid); }));
    // A kill gives the program no chance to clear its mark, so the false below has to come from
    // the missing endpoint.
    m_program.kill(); // a mark left by a program that ended counts as nothing
    ASSERT_TRUE(m_program.waitForFinished());
    EXPECT_FALSE(platform::isWaitingForServer(pid));
}

// A watchdog of another station folder on the same machine, for the same user, does not see it: the
// endpoint lies in the station folder's own runtime folder, with its locks and other sockets.
TEST_F(LivenessTest, AProgramIsFoundFromItsOwnStationFolderOnly)
{
    const long long pid = startProgram();
    ASSERT_TRUE(eventually([&] { return platform::livenessEndpointListening(pid); }));
    QTemporaryDir otherSite;
    // The running program keeps the environment it started with; only this process's lookups move
    // to the other folder.
    setenv("KENO_HOME", otherSite.path().toLocal8Bit().constData(), 1);
    EXPECT_FALSE(platform::livenessEndpointListening(pid));
    EXPECT_FALSE(platform::isResponding(pid, kDeadlineMs));
    setenv("KENO_HOME", m_site.path().toLocal8Bit().constData(), 1);
    EXPECT_TRUE(eventually([&] { return platform::isResponding(pid, kDeadlineMs); }));
}

TEST_F(LivenessTest, AProgramWithoutItsEndpointYetIsNotListening)
{
    // Serving starts 400 ms into the run, so the check right after the start comes before there is
    // an endpoint.
    const long long pid = startProgram("400");
    EXPECT_FALSE(platform::livenessEndpointListening(pid));
    EXPECT_TRUE(eventually([&] { return platform::livenessEndpointListening(pid); }));
}

TEST_F(LivenessTest, EveryOtherEndpointIsNotResponding)
{
    // Makes the socket file at that id's path without listening on it; the caller owns the
    // descriptor. Closing the descriptor leaves the file behind, which is how the stale case is
    // made.
    const auto endpointAt = [](long long pid) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, platform::livenessEndpointPath(pid).c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        return fd;
    };
    // A file left by an ended program: nobody listens.
    const long long stale = 2000000001;
    ::close(endpointAt(stale));
    // A program that takes connections but never reads them.
    const long long silent = 2000000002;
    // Nobody accepts on this socket: a connection still succeeds from the backlog, and the ping
    // then waits out the deadline.
    const int silentFd = endpointAt(silent);
    ::listen(silentFd, 4);
    // A program that answers something else.
    const long long wrong = 2000000003;
    const int wrongFd = endpointAt(wrong);
    ::listen(wrongFd, 4);
    // Serves a single connection, so the table below checks this id once, and the join returns
    // after that one exchange.
    std::thread answerer([wrongFd] {
        const int peer = ::accept(wrongFd, nullptr, nullptr);
        char buffer[16];
        (void)!::read(peer, buffer, sizeof buffer);
        (void)!::write(peer, "pang\n", 5);
        ::close(peer);
    });

    // The made-up ids from 2000000000 on lie far above Linux's largest process id, 4194304, so no
    // real process shares them.
    const struct { const char *what; long long pid; } cases[] = {
        {"no endpoint", 2000000000}, {"stale file", stale}, {"silence", silent},
        {"wrong answer", wrong},     {"id 0", 0},           {"negative id", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto [answer, tookMs] = timedCheck(c.pid);
        EXPECT_FALSE(answer);
        EXPECT_LT(tookMs, kDeadlineMs + 500);
    }
    answerer.join();
    ::close(silentFd);
    ::close(wrongFd);
}

} // namespace
