#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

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
        if (serving)
            m_server = "127.0.0.1:" + match[1].str();
    }
    ~Kenohost() { kill(); }
    Kenohost(const Kenohost &) = delete;
    Kenohost &operator=(const Kenohost &) = delete;

    // Stops the host and waits until every thread of it has stopped: a call sent afterwards
    // reaches it and is never answered.
    void freeze()
    {
        ::kill(m_pid, SIGSTOP);
        const std::filesystem::path tasks = "/proc/" + std::to_string(m_pid) + "/task";
        for (int attempt = 0; attempt < 2000; ++attempt) {
            bool allStopped = true;
            std::error_code ec;
            for (const auto &task : std::filesystem::directory_iterator(tasks, ec)) {
                std::ifstream in(task.path() / "stat");
                std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const auto close = stat.rfind(')');
                if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T')
                    allStopped = false;
            }
            if (allStopped && !ec)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "kenohost did not stop";
    }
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
    // "127.0.0.1:port" as it said it serves, for a caller that names the host by its port.
    const std::string &server() const { return m_server; }

private:
    pid_t m_pid = -1;
    int m_stderr = -1;
    std::string m_server;
};

} // namespace writertest
