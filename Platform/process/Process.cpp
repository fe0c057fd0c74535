#include <process/Process.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

// Called directly: Debian 12's C library declares these without C linkage for C++.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSendSignal(int fd, int signalNumber) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signalNumber, nullptr, 0)); }

// A started program gets standard input, output and error and nothing else. Whatever else the
// starter holds (a host's listening socket, a caller's connection, a file being written) would
// otherwise live on in the program: a host killed and started again could not listen on its port
// while a converter it started ran, and a caller would wait for an answer until the converter
// ended. Libraries open descriptors without close-on-exec (Boost.Asio's sockets, C streams), so
// the child closes them all rather than trusting every opener.
void startWithTheStandardThreeOnly(posix_spawn_file_actions_t &files)
{
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
}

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
    std::string word;
    bool inQuotes = false;
    int quotes = 0; // double quotes in a row just read
    for (const char c : commandLine) {
        if (c == '"') {
            // A third quote in a row is a quote of the word; one alone opens or closes a group.
            if (++quotes == 3) {
                quotes = 0;
                word += c;
            }
            continue;
        }
        if (quotes == 1)
            inQuotes = !inQuotes;
        quotes = 0;
        if (!inQuotes && std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

ProcessHandle startDetached(const std::string &program, const std::vector<std::string> &arguments,
                            Channels channels)
{
    if (program.empty())
        return {};
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // A session of its own: a signal or hang-up meant for the caller's terminal or group does not
    // reach it, and it runs on when the caller ends.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (channels == Channels::Discarded)
        for (const int fd : {0, 1, 2})
            posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    startWithTheStandardThreeOnly(files);
    pid_t pid = 0;
    // The C library reports a program that cannot be run (missing, not executable, a folder) here.
    const int error = program.find('/') == std::string::npos
                          ? ::posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ)
                          : ::posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (error != 0 || pid <= 0)
        return {};
    // Taken before anyone collects the child, so the id cannot yet belong to another process.
    ProcessHandle handle = ProcessHandle::open(pid);
    if (handle.empty())
        handle.m_pid = pid;
    // Nobody waits for it, but a long-running caller must not gather its zombies.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return handle;
}

int runToEnd(const std::string &program, const std::vector<std::string> &arguments)
{
    if (program.empty())
        return -1;
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    startWithTheStandardThreeOnly(files);
    pid_t pid = 0;
    const int error = program.find('/') == std::string::npos
                          ? ::posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ)
                          : ::posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0 || pid <= 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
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
