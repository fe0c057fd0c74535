#include <process/Process.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <algorithm>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/keno-process.XXXXXX";
        m_folder = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A program that writes its process id and each argument on a line of its own, then sleeps.
    fs::path recorder()
    {
        const fs::path script = m_folder / "record args";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "out='" << (m_folder / "args").string() << "'\n"
                              << "echo $$ > \"$out.tmp\"\n"
                              << "for a in \"$@\"; do echo \"$a\" >> \"$out.tmp\"; done\n"
                              << "mv \"$out.tmp\" \"$out\"\n"
                              << "exec sleep 30\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    std::vector<std::string> recorded()
    {
        const fs::path file = m_folder / "args";
        for (int i = 0; i < 400 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static bool endsWithin(const platform::ProcessHandle &handle, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (handle.isRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !handle.isRunning();
    }

    fs::path m_folder;
};

TEST(SplitCommandLine, SplitsAtBlanksAndGroupsQuotedWordsOnly)
{
    const struct { const char *line; std::vector<std::string> words; } cases[] = {
        {"kill 4711", {"kill", "4711"}},
        {"  /opt/keno/drawhall   -x ", {"/opt/keno/drawhall", "-x"}},
        {"\"/opt/my keno/Tapedeck\" one", {"/opt/my keno/Tapedeck", "one"}},
        {"echo \"\"\"quoted\"\"\"", {"echo", "\"quoted\""}},
        {"rm -rf $HOME; reboot | cat > x", {"rm", "-rf", "$HOME;", "reboot", "|", "cat", ">", "x"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(platform::splitCommandLine(c.line), c.words);
    }
}

TEST_F(ProcessTest, StartsTheProgramItselfWithItsArgumentsAsGiven)
{
    const std::string line = "\"" + recorder().string() + "\" one \"two words\" '$HOME' ;reboot";
    const platform::ProcessHandle started = platform::startCommandLine(line);
    ASSERT_FALSE(started.empty());
    const auto lines = recorded();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::to_string(started.pid())); // its own id: no shell stands between
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"one", "two words", "'$HOME'", ";reboot"}));
    EXPECT_TRUE(started.isRunning());
    EXPECT_TRUE(started.signal(SIGKILL));
}

TEST_F(ProcessTest, AHandleSignalsItsProcessOnlyWhileItRuns)
{
    const platform::ProcessHandle started = platform::startDetached("sleep", {"30"});
    ASSERT_FALSE(started.empty());
    const platform::ProcessHandle copy = started;
    const platform::ProcessHandle opened = platform::ProcessHandle::open(started.pid());
    EXPECT_TRUE(opened.isRunning());
    EXPECT_TRUE(started.signal(0));
    EXPECT_TRUE(copy.signal(SIGKILL));
    EXPECT_TRUE(endsWithin(started, std::chrono::seconds(5)));
    EXPECT_FALSE(opened.isRunning());
    EXPECT_FALSE(started.signal(SIGKILL));
    EXPECT_FALSE(opened.signal(0));
}

TEST_F(ProcessTest, NothingStartsOrIsSignalledWithoutAProgram)
{
    const fs::path notExecutable = m_folder / "plain";
    std::ofstream(notExecutable) << "not a program\n";
    for (const std::string &line : {std::string(), std::string("   "), std::string("/no/such/keno/program -x"),
                                    notExecutable.string(), m_folder.string()}) {
        SCOPED_TRACE(line);
        const platform::ProcessHandle handle = platform::startCommandLine(line);
        EXPECT_TRUE(handle.empty());
        EXPECT_EQ(handle.pid(), 0);
        EXPECT_FALSE(handle.isRunning());
        EXPECT_FALSE(handle.signal(SIGKILL));
    }
    // Ids of 0 and below name process groups: a handle never takes them.
    for (const long long pid : {0LL, -1LL, -static_cast<long long>(::getpgrp())}) {
        SCOPED_TRACE(pid);
        EXPECT_TRUE(platform::ProcessHandle::open(pid).empty());
        EXPECT_FALSE(platform::ProcessHandle::open(pid).signal(SIGKILL));
    }
}


// The descriptors a process holds, by number.
std::vector<int> descriptorsOf(long long pid)
{
    std::vector<int> numbers;
    for (const auto &entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        numbers.push_back(std::stoi(entry.path().filename().string()));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A started program holds the standard three descriptors and nothing else of its starter's: not a
// listening socket (the starter, killed and started again, could not listen on its port while the
// program ran) and not a file or connection opened without close-on-exec, as libraries do. The
// program is the recorder, looked at once it has become sleep, which opens nothing of its own.
TEST_F(ProcessTest, AStartedProgramHoldsTheStandardThreeDescriptorsOnly)
{
    const int inheritable = ::open("/dev/null", O_RDONLY); // no O_CLOEXEC, as a C stream opens
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(inheritable, 3);
    ASSERT_GE(listening, 3);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 1), 0);

    const auto descriptorsOfTheRecorder = [this] {
        const long long pid = std::stoll(recorded().at(0));
        const auto command = [pid] {
            std::string name;
            std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
            return name;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (command() != "sleep" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // sleep opens and closes files of its own as it starts (the locale): what it holds for a
        // second is what it inherited.
        std::vector<int> held = descriptorsOf(pid);
        for (const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(1);
             held.size() > 3 && std::chrono::steady_clock::now() < settled; held = descriptorsOf(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        fs::remove(m_folder / "args");
        return held;
    };
    const std::vector<int> standardThree{0, 1, 2};
    for (const auto channels : {platform::Channels::Inherited, platform::Channels::Discarded}) {
        SCOPED_TRACE(channels == platform::Channels::Inherited ? "inherited channels" : "discarded channels");
        ASSERT_FALSE(platform::startDetached(recorder().string(), {"x"}, channels).empty());
        EXPECT_EQ(descriptorsOfTheRecorder(), standardThree);
    }
    // A program run to its end the same.
    std::thread run([this] { platform::runToEnd(recorder().string(), {"x"}); });
    EXPECT_EQ(descriptorsOfTheRecorder(), standardThree);
    run.join();
    ::close(inheritable);
    ::close(listening);
}

} // namespace
