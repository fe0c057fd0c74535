// Runs the kenohost program itself: it serves with the key from BallBoard.ini, logs refusals
// without the key, and ends cleanly on SIGTERM.
#include <component/ComError.h>
#include <component/CreateObject.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program under test with its stderr on a pipe.
class Kenohost {
public:
    explicit Kenohost(const std::string &ini)
    {
        m_home = std::filesystem::path(testing::TempDir()) / ("kenohost-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_home);
        std::ofstream(m_home / "BallBoard.ini", std::ios::trunc) << ini;
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeEnds[1], STDERR_FILENO);
            ::close(pipeEnds[0]);
            ::setenv("KENO_HOME", m_home.c_str(), 1);
            ::execl(KENOHOST_PATH, "kenohost", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        m_stderr = pipeEnds[0];
    }
    ~Kenohost()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_stderr);
        std::filesystem::remove_all(m_home);
    }

    // Reads stderr until a line matches or the program ends; the first group of the match.
    std::string waitForLine(const std::regex &pattern)
    {
        std::smatch match;
        for (;;) {
            const auto newline = m_output.find('\n', m_scanned);
            if (newline != std::string::npos) {
                const std::string line = m_output.substr(m_scanned, newline - m_scanned);
                m_scanned = newline + 1;
                if (std::regex_search(line, match, pattern))
                    return match.size() > 1 ? match[1].str() : line;
                continue;
            }
            pollfd readable{m_stderr, POLLIN, 0};
            if (::poll(&readable, 1, 10000) <= 0)
                return {};
            char buffer[512];
            const ssize_t n = ::read(m_stderr, buffer, sizeof buffer);
            if (n <= 0)
                return {};
            m_output.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int terminate()
    {
        ::kill(m_pid, SIGTERM);
        return waitForExit();
    }
    int waitForExit()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output()
    {
        char buffer[512];
        ssize_t n;
        while ((n = ::read(m_stderr, buffer, sizeof buffer)) > 0)
            m_output.append(buffer, static_cast<std::size_t>(n));
        return m_output;
    }

private:
    std::filesystem::path m_home;
    pid_t m_pid = -1;
    int m_stderr = -1;
    bool m_ended = false;
    std::string m_output;
    std::size_t m_scanned = 0;
};

int callWithKey(const std::string &server, const std::string &key)
{
    platform::ComponentSettings settings;
    settings.siteKey = key;
    platform::setComponentSettings(settings);
    try {
        platform::CreateObject("NoSuch.Component", server)->call("Anything", {"A1"});
        return 0;
    } catch (const platform::ComError &e) {
        return static_cast<int>(e.number());
    }
}

} // namespace

TEST(Kenohost, ServesWithTheSiteKeyAndEndsCleanlyOnSigterm)
{
    Kenohost host("[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=ini-key-77\n");
    const std::string port = host.waitForLine(std::regex("serving components on 127\\.0\\.0\\.1 port ([0-9]+)"));
    ASSERT_FALSE(port.empty()) << host.output();
    const std::string server = "127.0.0.1:" + port;

    EXPECT_EQ(callWithKey(server, "ini-key-77"), 429); // the host answered: no server of that name here
    EXPECT_EQ(callWithKey(server, "wrong-key-12"), 70);
    EXPECT_FALSE(host.waitForLine(std::regex("refused a call from 127\\.0\\.0\\.1: 401")).empty());

    EXPECT_EQ(host.terminate(), 0);
    const std::string output = host.output();
    EXPECT_EQ(output.find("ini-key-77"), std::string::npos) << output;
    EXPECT_EQ(output.find("wrong-key-12"), std::string::npos) << output;
    platform::setComponentSettings({});
}

TEST(Kenohost, RefusesToStartWithoutASiteKey)
{
    Kenohost host("[Components]\nPort=0\n");
    EXPECT_EQ(host.waitForExit(), 1);
    EXPECT_NE(host.output().find("SiteKey"), std::string::npos);
}
