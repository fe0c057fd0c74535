#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace writertest {

// The kenohost program serving this test's site on a port of its choosing.
class Kenohost {
public:
    Kenohost()
    {
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeEnds[1], STDERR_FILENO);
            ::close(pipeEnds[0]);
            ::execl(KENOHOST_PATH, "kenohost", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        m_stderr = pipeEnds[0];
        std::string output;
        const std::regex said("serving components on 127\\.0\\.0\\.1 port ([0-9]+)");
        std::smatch match;
        while (!std::regex_search(output, match, said)) {
            pollfd readable{m_stderr, POLLIN, 0};
            char buffer[512];
            if (::poll(&readable, 1, 10000) <= 0)
                break;
            const ssize_t n = ::read(m_stderr, buffer, sizeof buffer);
            if (n <= 0)
                break;
            output.append(buffer, static_cast<std::size_t>(n));
        }
        serving = match.size() > 1;
    }
    ~Kenohost() { kill(); }
    Kenohost(const Kenohost &) = delete;
    Kenohost &operator=(const Kenohost &) = delete;

    void freeze() { ::kill(m_pid, SIGSTOP); }
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_stderr >= 0)
            ::close(m_stderr);
        m_stderr = -1;
    }

    bool serving = false; // it said so before the test went on

private:
    pid_t m_pid = -1;
    int m_stderr = -1;
};

} // namespace writertest
