#include <testsupport/ServerProcess.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace testsupport {

namespace {

std::system_error lastError(const std::string &what)
{
    return std::system_error(errno, std::generic_category(), what);
}

// This process's environment with the given variables set over it, as "NAME=value" strings.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>> &added)
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto &variable : added)
            replaced = replaced || variable.first == name;
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto &[name, value] : added)
        entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char *> pointersTo(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (auto &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ServerProcess::ServerProcess(const std::string &program) : ServerProcess(program, Options()) {}

ServerProcess::ServerProcess(const std::string &program, Options options) : m_program(program)
{
    // Everything the child needs is made before the fork: between fork and exec a child of a
    // threaded process may only make calls that are safe after a fork.
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment = environmentWith(options.environment);
    std::vector<char *> argv = pointersTo(arguments);
    std::vector<char *> envp = pointersTo(environment);
    const int stream = options.output == Output::Stdout ? STDOUT_FILENO : STDERR_FILENO;

    // Both pipes close on exec, so no other program this test starts holds them open; dup2 gives the
    // child its own copy without that flag.
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        throw lastError("a pipe for " + program);
    if (::pipe2(m_stop, O_CLOEXEC) != 0) {
        const auto error = lastError("a pipe for " + program);
        ::close(output[0]);
        ::close(output[1]);
        throw error;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(output[1], stream);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(output[1]);
    m_pipe = output[0];
    if (m_pid < 0) {
        const auto error = lastError("starting " + program);
        ::close(m_pipe);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
        throw error;
    }
    m_reader = std::thread([this] { readOutput(); });
}

ServerProcess::~ServerProcess()
{
    kill();
    // A program it started may outlive it and hold its output open: the reader is told to finish.
    const char stop = 1;
    [[maybe_unused]] const ssize_t told = ::write(m_stop[1], &stop, 1);
    m_reader.join();
    ::close(m_pipe);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
    // A sanitizer's report in what it said is the cause of whatever the test saw fail: it reaches the
    // test's output even when the test never showed what the program said.
    if (m_output.find("Sanitizer") != std::string::npos || m_output.find("runtime error:") != std::string::npos)
        std::fprintf(stderr, "%s said:\n%s\n", m_program.c_str(), m_output.c_str());
}

void ServerProcess::readOutput()
{
    for (;;) {
        pollfd ready[2] = {{m_pipe, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready[1].revents != 0)
            return;
        char buffer[4096];
        const ssize_t n = ::read(m_pipe, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        std::lock_guard lock(m_mutex);
        if (n <= 0)
            break;
        m_output.append(buffer, static_cast<std::size_t>(n));
        m_said.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_outputClosed = true;
    m_said.notify_all();
}

std::string ServerProcess::waitForLine(const std::regex &pattern, std::chrono::milliseconds quiet)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto newline = m_output.find('\n', m_scanned);
        if (newline != std::string::npos) {
            const std::string line = m_output.substr(m_scanned, newline - m_scanned);
            m_scanned = newline + 1;
            std::smatch match;
            if (std::regex_search(line, match, pattern))
                return match.size() > 1 ? match[1].str() : line;
            continue;
        }
        if (m_outputClosed)
            return {};
        const std::size_t said = m_output.size();
        if (!m_said.wait_for(lock, quiet, [&] { return m_output.size() != said || m_outputClosed; }))
            return {};
    }
}

std::string ServerProcess::output() const
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

void ServerProcess::freeze()
{
    ::kill(m_pid, SIGSTOP);
    const std::filesystem::path tasks = "/proc/" + std::to_string(m_pid) + "/task";
    for (int attempt = 0; attempt < 2000; ++attempt) {
        bool allStopped = true;
        std::error_code ec;
        for (const auto &task : std::filesystem::directory_iterator(tasks, ec)) {
            std::ifstream in(task.path() / "stat");
            const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The state follows the program's name, which is in brackets and may hold anything.
            const auto close = stat.rfind(')');
            if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T')
                allStopped = false;
        }
        if (allStopped && !ec)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    throw std::runtime_error("process " + std::to_string(m_pid) + " did not stop");
}

void ServerProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    reap(false);
}

int ServerProcess::terminate()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
    return reap(true);
}

int ServerProcess::waitForExit() { return reap(true); }

int ServerProcess::reap(bool waitForOutput)
{
    if (m_pid > 0) {
        int status = 0;
        pid_t reaped;
        do
            reaped = ::waitpid(m_pid, &status, 0);
        while (reaped < 0 && errno == EINTR);
        m_exitCode = reaped == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
    }
    if (waitForOutput) {
        // What it wrote last may still be in the pipe; a program it started may hold the pipe open
        // past its end, so this waits a while, not for ever.
        std::unique_lock lock(m_mutex);
        m_said.wait_for(lock, std::chrono::seconds(10), [this] { return m_outputClosed; });
    }
    return m_exitCode;
}

} // namespace testsupport
