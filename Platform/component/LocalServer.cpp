#include <component/LocalServer.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/ComponentWire.h>
#include <component/ObjectContext.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

namespace {

std::mutex g_mutex;
std::string g_directory;
struct Program {
    std::string path;
    std::vector<std::string> args;
};
std::map<std::string, Program> g_programs; // by lower-case ProgID

std::string directory()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_directory.empty())
            return g_directory;
    }
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/keno";
    return "/tmp/keno-" + std::to_string(getuid());
}

ComError cannotCreate(const std::string &progId)
{
    return ComError(429, progId, "ActiveX component can't create object");
}

bool writeLine(int fd, std::string line)
{
    line += '\n';
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The longest request line the server takes in; a caller that sends more without an end of line
// is cut off rather than being let grow the server without bound.
constexpr std::size_t kMaxRequestLine = 4u << 20;

// One line from the connection; false at its end, or when maxLength bytes came without an end of line.
bool readLine(int fd, std::string &buffer, std::string &line,
              std::size_t maxLength = std::numeric_limits<std::size_t>::max())
{
    while (true) {
        if (const auto at = buffer.find('\n'); at != std::string::npos) {
            line = buffer.substr(0, at);
            buffer.erase(0, at + 1);
            return true;
        }
        if (buffer.size() > maxLength)
            return false;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

int connectTo(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Only a server of this user's own is told anything: a socket someone else put in the way is
    // passed over as if nothing served there.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts the program detached from this process (its own session; reaped by the system).
void startProgram(const Program &program)
{
    std::vector<std::string> words{program.path};
    words.insert(words.end(), program.args.begin(), program.args.end());
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            // The server outlives its starter: it keeps none of the starter's terminals or pipes.
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            // Nor any other descriptor: a pipe it held open would keep whoever reads the starter's
            // output waiting for ever.
            ::close_range(3, ~0U, 0);
            execv(argv[0], argv.data());
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0)
        waitpid(child, nullptr, 0);
}

class LocalServerObject : public ComObject {
public:
    // releaseWait: how long the release waits for the server, fixed when the object is made. The
    // release may run as late as the end of the program, when no setting may be read any more.
    LocalServerObject(std::string progId, int fd, std::chrono::milliseconds releaseWait)
        : ComObject(std::move(progId)), m_fd(fd), m_releaseWait(releaseWait)
    {
    }
    // The object is released there before the caller goes on: the server closes the connection
    // only once the release has run, so what a release does (a relay's DisconnectAll on the sockets
    // all its objects share) cannot land on what the caller does next.
    ~LocalServerObject() override
    {
        ::shutdown(m_fd, SHUT_WR);
        const auto deadline = std::chrono::steady_clock::now() + m_releaseWait;
        char discard[256];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now());
            pollfd readable{m_fd, POLLIN, 0};
            const int ready = ::poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break; // a server that does not finish within a call's time is not waited for longer
            const ssize_t n = ::recv(m_fd, discard, sizeof discard, 0);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        ::close(m_fd);
    }

    Variant call(const std::string &member, const VariantList &args) override
    {
        std::lock_guard lock(m_callMutex);
        std::string answer;
        if (!writeLine(m_fd, wire::encodeCall({progId(), member, args, {}})) || !readLine(m_fd, m_buffer, answer))
            throw ComError(462, progId(), "The remote server machine does not exist or is unavailable");
        return wire::decodeAnswer(answer, progId());
    }

    // The server's answer to the creation; empty when the connection ended without one (a server
    // that was ending as this caller came).
    std::optional<std::string> create()
    {
        std::string answer;
        if (!writeLine(m_fd, nlohmann::json{{"create", progId()}}.dump()) || !readLine(m_fd, m_buffer, answer))
            return std::nullopt;
        return answer;
    }

private:
    int m_fd;
    std::chrono::milliseconds m_releaseWait;
    std::mutex m_callMutex;
    std::string m_buffer;
};

} // namespace

void setLocalServerDirectory(const std::string &dir)
{
    std::lock_guard lock(g_mutex);
    g_directory = dir;
}

std::string localServerSocketPath(const std::string &progId)
{
    return directory() + "/" + lowerCase(progId) + ".sock";
}

void registerLocalServer(const std::string &progId, const std::string &programPath, std::vector<std::string> args)
{
    static std::once_flag reachedByCreateObject;
    std::call_once(reachedByCreateObject, [] { setMachineServedObjects(createLocalServerObject); });
    std::lock_guard lock(g_mutex);
    g_programs[lowerCase(progId)] = Program{programPath, std::move(args)};
}

void unregisterLocalServer(const std::string &progId)
{
    std::lock_guard lock(g_mutex);
    g_programs.erase(lowerCase(progId));
}

std::shared_ptr<ComObject> createLocalServerObject(const std::string &progId)
{
    Program program;
    {
        std::lock_guard lock(g_mutex);
        const auto found = g_programs.find(lowerCase(progId));
        if (found == g_programs.end())
            return nullptr;
        program = found->second;
    }
    const std::string path = localServerSocketPath(progId);
    // A server that ends when idle may do so just as a caller comes: its socket goes, or the
    // connection closes unanswered, and it holds its lock until it is gone, so that a program
    // started meanwhile leaves at once. The program is started again until one serves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto nextStart = std::chrono::steady_clock::now();
    for (;;) {
        const int fd = connectTo(path);
        if (fd >= 0) {
            auto object = std::make_shared<LocalServerObject>(progId, fd, componentSettings().callTimeout);
            if (const auto answer = object->create()) {
                wire::decodeAnswer(*answer, progId); // raises the server's refusal
                return object;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw cannotCreate(progId);
        if (now >= nextStart) {
            startProgram(program);
            nextStart = now + std::chrono::milliseconds(500);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// ---- The serving side -------------------------------------------------------------------------

struct LocalServer::Impl {
    std::vector<std::string> progIds;
    std::vector<int> listeners;
    std::vector<std::string> paths;
    int lockFd = -1;
    int wakeFd = -1; // readable once stop() was called
    bool listening = false;
    std::atomic<bool> stopping{false};
    std::atomic<long long> idleTimeoutMs{0};
    std::chrono::steady_clock::time_point idleSince = std::chrono::steady_clock::now(); // under threadsMutex
    std::mutex callMutex; // one call at a time, as a single-threaded server answered
    std::mutex threadsMutex;
    std::map<int, std::thread> threads; // by connection number
    std::vector<int> finished;          // connections whose threads have ended, to be joined
    std::vector<int> connections;       // open connections, shut down when the server ends
    int nextConnection = 0;

    // Joins the threads of connections that have ended: a thread that is never joined keeps its
    // stack, and the server lives as long as the machine is up while callers come and go.
    void reapFinished()
    {
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(threadsMutex);
            for (const int id : finished) {
                if (auto found = threads.find(id); found != threads.end()) {
                    ended.push_back(std::move(found->second));
                    threads.erase(found);
                }
            }
            finished.clear();
        }
        for (auto &thread : ended)
            thread.join();
    }

    void serveConnection(int id, int fd)
    {
        serve(fd);
        std::lock_guard lock(threadsMutex);
        finished.push_back(id);
    }

    void serve(int fd)
    {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
            forget(fd);
            return;
        }
        std::string buffer;
        std::string line;
        std::shared_ptr<const RegisteredClass> registered;
        std::shared_ptr<void> instance;
        if (readLine(fd, buffer, line, kMaxRequestLine)) {
            try {
                const auto request = nlohmann::json::parse(line);
                const std::string progId = request.at("create").get<std::string>();
                if (std::none_of(progIds.begin(), progIds.end(),
                                 [&](const std::string &served) { return lowerCase(served) == lowerCase(progId); }))
                    throw cannotCreate(progId);
                std::lock_guard lock(callMutex);
                registered = findClass(progId);
                instance = registered->create();
                writeLine(fd, wire::encodeResult(Variant()));
            } catch (const ComError &error) {
                writeLine(fd, wire::encodeError(error));
            } catch (const std::exception &error) {
                writeLine(fd, wire::encodeError(ComError(440, "LocalServer", error.what())));
            }
        }
        while (instance && readLine(fd, buffer, line, kMaxRequestLine)) {
            std::string reason;
            const auto call = wire::decodeCall(line, reason);
            std::string answer;
            try {
                if (!call)
                    throw ComError(440, "LocalServer", reason);
                std::lock_guard lock(callMutex);
                auto prepared = registered->prepare(instance, call->method, call->args);
                answer = wire::encodeResult(runInContext(registered->attribute(), prepared));
            } catch (const ComError &error) {
                answer = wire::encodeError(error);
            } catch (const std::exception &error) {
                answer = wire::encodeError(ComError(440, registered->progId(), error.what()));
            }
            if (!writeLine(fd, answer))
                break;
        }
        {
            std::lock_guard lock(callMutex);
            instance.reset(); // the caller let the object go
        }
        forget(fd);
    }

    // Off the list of open connections before it is closed: the server's end shuts down every
    // listed descriptor, and a closed one's number may by then name another file of the process.
    void forget(int fd)
    {
        {
            std::lock_guard lock(threadsMutex);
            std::erase(connections, fd);
            if (connections.empty())
                idleSince = std::chrono::steady_clock::now();
        }
        ::close(fd);
    }

    // Whether no caller has held a connection for the idle timeout.
    bool idle()
    {
        const long long timeoutMs = idleTimeoutMs;
        if (timeoutMs <= 0)
            return false;
        std::lock_guard lock(threadsMutex);
        return connections.empty()
            && std::chrono::steady_clock::now() - idleSince >= std::chrono::milliseconds(timeoutMs);
    }

    // New callers find no socket from here on; the lock stays until the server is destroyed.
    void closeListeners()
    {
        for (int fd : listeners)
            ::close(fd);
        listeners.clear();
        for (const auto &path : paths)
            ::unlink(path.c_str());
        paths.clear();
    }
};

LocalServer::LocalServer(std::vector<std::string> progIds) : m_impl(std::make_unique<Impl>())
{
    m_impl->progIds = std::move(progIds);
    m_impl->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

LocalServer::~LocalServer()
{
    stop();
    std::map<int, std::thread> threads;
    {
        std::lock_guard lock(m_impl->threadsMutex);
        threads.swap(m_impl->threads);
        for (int fd : m_impl->connections)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (auto &[id, thread] : threads)
        thread.join();
    m_impl->closeListeners();
    if (m_impl->wakeFd >= 0)
        ::close(m_impl->wakeFd);
    if (m_impl->lockFd >= 0)
        ::close(m_impl->lockFd);
}

bool LocalServer::listen()
{
    if (m_impl->listening)
        return true;
    const std::string dir = directory();
    ::mkdir(dir.c_str(), 0700);
    // The lock and the sockets go only into a folder of this user's alone: in one that others may
    // write to, a lock or a socket of theirs could stand in for the server's.
    struct stat folder {};
    if (::lstat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != getuid()
        || (folder.st_mode & 022) != 0)
        return false;
    // One process per machine: the first to hold the lock serves, any later one leaves.
    const std::string lockPath = dir + "/" + lowerCase(m_impl->progIds.front()) + ".lock";
    m_impl->lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_impl->lockFd < 0 || flock(m_impl->lockFd, LOCK_EX | LOCK_NB) != 0)
        return false;
    for (const auto &progId : m_impl->progIds) {
        const std::string path = localServerSocketPath(progId);
        ::unlink(path.c_str()); // left by a server that ended without cleaning up
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::strcpy(address.sun_path, path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        ::chmod(path.c_str(), 0600);
        m_impl->listeners.push_back(fd);
        m_impl->paths.push_back(path);
    }
    m_impl->listening = true;
    std::lock_guard lock(m_impl->threadsMutex);
    m_impl->idleSince = std::chrono::steady_clock::now();
    return true;
}

bool LocalServer::run()
{
    if (!listen())
        return false;
    while (!m_impl->stopping && !m_impl->idle()) {
        m_impl->reapFinished();
        std::vector<pollfd> fds;
        fds.push_back({m_impl->wakeFd, POLLIN, 0});
        for (int fd : m_impl->listeners)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (const auto &entry : fds) {
            if (entry.fd == m_impl->wakeFd || !(entry.revents & POLLIN))
                continue;
            const int fd = ::accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard lock(m_impl->threadsMutex);
            m_impl->connections.push_back(fd);
            const int id = m_impl->nextConnection++;
            m_impl->threads.emplace(id, std::thread([impl = m_impl.get(), id, fd] { impl->serveConnection(id, fd); }));
        }
    }
    m_impl->closeListeners();
    return true;
}

void LocalServer::stop()
{
    m_impl->stopping = true;
    const std::uint64_t one = 1;
    if (m_impl->wakeFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(m_impl->wakeFd, &one, sizeof one);
    }
}

void LocalServer::setIdleTimeout(std::chrono::milliseconds timeout)
{
    m_impl->idleTimeoutMs = timeout.count();
}

} // namespace platform
