// The socket relay program: serves SpokewireHost.Spokewire to the callers of its site on this
// machine. The component layer starts it when the first caller finds none running; a second start
// leaves at once. It ends on SIGTERM, SIGINT or SIGHUP within two seconds whatever its callers are
// doing, by itself once no caller has held it for the idle time of its settings, and, started with
// --starter PID, when the process that started it ends (a component host stopped by hand, where no
// service manager ends the relay with it).
#include <Spokewire/Spokewire.h>

#include <core/KenoHome.h>

#include <component/LocalServer.h>
#include <runtime/RuntimeFolder.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// How long the relay's own ending may take once a signal came: its calls stop waiting for their
// receivers at once, but a host name being looked up cannot be cut short, so past this the process
// leaves without waiting for them (the operating system closes its sockets).
constexpr int kEndingGraceMs = 1500;
// How often the settings file is looked at while no call comes.
constexpr int kSettingsCheckMs = 1000;

// The signals are taken from a signalfd by a thread of their own, never by a handler: what ending
// involves (stopping the server, waking its loop) is not safe in a signal handler.
class EndingWatch {
public:
    // starterFd: a process descriptor that turns readable when the starter ends; -1: none.
    EndingWatch(platform::LocalServer &server, const sigset_t &signals, std::filesystem::path pidFile, int starterFd)
        : m_server(&server), m_pidFile(std::move(pidFile)), m_starterFd(starterFd)
    {
        m_signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
        // Without one the signals keep their default action, which ends the relay at once, rather
        // than being blocked for ever.
        if (m_signalFd < 0)
            pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        m_doneFd = ::eventfd(0, EFD_CLOEXEC);
        m_thread = std::thread([this] { watch(); });
    }
    ~EndingWatch()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_doneFd, &one, sizeof one);
        m_thread.join();
        ::close(m_signalFd);
        ::close(m_doneFd);
    }
    EndingWatch(const EndingWatch &) = delete;
    EndingWatch &operator=(const EndingWatch &) = delete;

    // The server's loop has ended and the server is about to go: from now on the watch leaves it
    // alone (a signal that comes now still has the process end within the grace time).
    void releaseServer()
    {
        std::lock_guard lock(m_serverMutex);
        m_server = nullptr;
    }

private:
    void watch()
    {
        for (;;) {
            pollfd fds[] = {{m_doneFd, POLLIN, 0}, {m_signalFd, POLLIN, 0}, {m_starterFd, POLLIN, 0}};
            const int ready = ::poll(fds, 3, kSettingsCheckMs);
            if (ready < 0 && errno != EINTR)
                return;
            if (fds[0].revents & POLLIN)
                return;
            if ((fds[1].revents & POLLIN) || (fds[2].revents & POLLIN)) {
                end();
                return;
            }
            spokewire::refreshSettings();
            std::lock_guard lock(m_serverMutex);
            if (m_server)
                m_server->setIdleTimeout(spokewire::idleTimeout());
        }
    }

    void end()
    {
        {
            std::lock_guard lock(m_serverMutex);
            if (m_server)
                m_server->stop();
        }
        spokewire::abandonWaits();
        pollfd done{m_doneFd, POLLIN, 0};
        int ready;
        do
            ready = ::poll(&done, 1, kEndingGraceMs);
        while (ready < 0 && errno == EINTR);
        if (ready > 0)
            return;
        // The server's loop has taken its sockets away already; the next relay writes its own file.
        ::unlink(m_pidFile.c_str());
        ::_exit(0);
    }

    std::mutex m_serverMutex;
    platform::LocalServer *m_server; // null once released
    std::filesystem::path m_pidFile;
    int m_starterFd = -1;
    int m_signalFd = -1;
    int m_doneFd = -1;
    std::thread m_thread;
};

// The process id, for the operator and the scripts that end the relay: only this account's to read.
bool writePidFile(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = std::to_string(::getpid()) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// A descriptor of the starter's process, which turns readable when it ends; -1 without --starter.
// Exits when the arguments are wrong, and when the starter has already ended.
int starterDescriptor(int argc, char **argv)
{
    if (argc == 1)
        return -1;
    char *end = nullptr;
    const long pid = argc == 3 && std::string(argv[1]) == "--starter" ? std::strtol(argv[2], &end, 10) : 0;
    if (pid <= 0 || !end || *end != '\0') {
        std::fprintf(stderr, "usage: Spokewire [--starter PID]\n");
        std::exit(2);
    }
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0 && errno == ESRCH)
        std::exit(0); // its starter is gone: nobody is left to serve
    if (fd < 0) {
        std::fprintf(stderr, "Spokewire: cannot watch process %ld: %s\n", pid, std::strerror(errno));
        std::exit(1);
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

} // namespace

int main(int argc, char **argv)
{
    const int starterFd = starterDescriptor(argc, argv);
    platform::prepareRuntimeFolder();
    // Blocked before any thread starts, so every thread inherits the mask and only the watch
    // takes them.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    spokewire::followSettingsFile(core::iniFile());
    spokewire::registerSpokewire();
    // The site's own socket folder: a caller of another site (another KENO_HOME) never reaches it.
    std::filesystem::path folder;
    try {
        folder = spokewire::relayFolder();
    } catch (const core::NoRuntimeFolder &error) {
        std::fprintf(stderr, "Spokewire: %s\n", error.what());
        return 1;
    }
    platform::setLocalServerDirectory(folder.string());

    auto server = std::make_unique<platform::LocalServer>(std::vector<std::string>{"SpokewireHost.Spokewire"});
    if (!server->listen())
        return 0; // another relay serves this site: nothing to do
    const std::filesystem::path pidFile = spokewire::relayPidFile();
    if (!writePidFile(pidFile)) {
        std::fprintf(stderr, "Spokewire: cannot write %s\n", pidFile.c_str());
        return 1;
    }
    server->setIdleTimeout(spokewire::idleTimeout());
    {
        EndingWatch watch(*server, ending, pidFile, starterFd);
        server->run();
        watch.releaseServer();
        spokewire::abandonWaits();
        // The file goes while the lock is held: a relay started next writes its own.
        ::unlink(pidFile.c_str());
        server.reset();
        spokewire::closePool();
    }
    return 0;
}
