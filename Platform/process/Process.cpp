#include <process/Process.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <poll.h>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Called directly: Debian 12's C library declares these without C linkage for C++.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSendSignal(int fd, int signalNumber) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signalNumber, nullptr, 0)); }

} // namespace

ProcessHandle ProcessHandle::open(long long pid)
{
    ProcessHandle handle;
    if (pid <= 0)
        return handle;
    const int fd = pidfdOpen(static_cast<pid_t>(pid));
    if (fd < 0)
        return handle;
    handle.m_fd = std::shared_ptr<const int>(new int(fd), [](const int *owned) {
        ::close(*owned);
        delete owned;
    });
    handle.m_pid = pid;
    return handle;
}

bool ProcessHandle::isRunning() const
{
    if (!m_fd)
        return false;
    // The handle becomes readable when its process ends (whether or not its parent has collected it).
    pollfd entry{*m_fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready == 0;
}

bool ProcessHandle::signal(int signalNumber) const
{
    if (!isRunning())
        return false;
    return pidfdSendSignal(*m_fd, signalNumber) == 0;
}

std::vector<std::string> splitCommandLine(const std::string &commandLine)
{
    std::vector<std::string> words;
    for (const QString &word : QProcess::splitCommand(QString::fromStdString(commandLine)))
        words.push_back(word.toStdString());
    return words;
}

ProcessHandle startDetached(const std::string &program, const std::vector<std::string> &arguments)
{
    if (program.empty())
        return {};
    QStringList list;
    for (const auto &argument : arguments)
        list << QString::fromStdString(argument);
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(program), list, QString(), &pid) || pid <= 0)
        return {};
    // Taken at once, before the system can have handed the id to another process (ids are given out
    // in turn). A program that has already ended and been collected keeps its id here but runs no more.
    ProcessHandle handle = ProcessHandle::open(pid);
    if (handle.empty())
        handle.m_pid = pid;
    return handle;
}

ProcessHandle startCommandLine(const std::string &commandLine)
{
    std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.empty())
        return {};
    const std::string program = words.front();
    words.erase(words.begin());
    return startDetached(program, words);
}

} // namespace platform
