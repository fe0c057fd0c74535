#include <liveness/Liveness.h>

#include <runtime/RuntimeFolder.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char *kPing = "ping\n";
constexpr const char *kPong = "pong\n";
constexpr qint64 kLongestLine = 64; // nothing a watchdog sends is longer

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A connected socket to the endpoint, or -1. A program whose connection queue is full (it has not
// taken a connection for a long time) refuses at once rather than making the caller wait.
int connectTo(long long pid)
{
    const std::string path = livenessEndpointPath(pid);
    sockaddr_un address{};
    if (pid <= 0 || path.empty() || path.size() >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string livenessEndpointPath(long long pid)
{
    // Beside the station folder's locks and other sockets: the site folder is KENO_HOME, as every
    // program of the station reads it, and /var/lib/keno when that is not set.
    const char *home = std::getenv("KENO_HOME");
    const std::filesystem::path site = home && *home ? home : "/var/lib/keno";
    // Without a private folder there is no endpoint: one in a shared folder could be planted.
    const auto own = runtimeFolderFor(site);
    if (!own)
        return {};
    return (*own / ("keno-live-" + std::to_string(pid))).string();
}

LivenessEndpoint::LivenessEndpoint(QObject *parent) : QObject(parent), m_server(std::make_unique<QLocalServer>())
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, peer, [peer] {
                while (peer->canReadLine()) {
                    if (peer->readLine(kLongestLine + 1) == kPing)
                        peer->write(kPong);
                }
                if (peer->bytesAvailable() > kLongestLine)
                    peer->abort(); // not a watchdog
            });
        }
    });
}

LivenessEndpoint::~LivenessEndpoint()
{
    markWaitingForServer(false);
}

bool LivenessEndpoint::listen()
{
    const QString path = QString::fromStdString(livenessEndpointPath(::getpid()));
    if (path.isEmpty())
        return false;
    // A file of that name was left by an ended program that had this id before us.
    QLocalServer::removeServer(path);
    markWaitingForServer(false);
    return m_server->listen(path);
}

namespace {

std::string waitingMarkPath(long long pid)
{
    const std::string endpoint = livenessEndpointPath(pid);
    return endpoint.empty() ? std::string() : endpoint + "-waiting";
}

} // namespace

void markWaitingForServer(bool waiting)
{
    const std::string path = waitingMarkPath(::getpid());
    if (path.empty())
        return;
    std::error_code ignored;
    if (!waiting) {
        std::filesystem::remove(path, ignored);
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

bool isWaitingForServer(long long pid)
{
    const std::string path = waitingMarkPath(pid);
    std::error_code ignored;
    return !path.empty() && std::filesystem::exists(path, ignored) && livenessEndpointListening(pid);
}

bool livenessEndpointListening(long long pid)
{
    return Descriptor(connectTo(pid)).get() >= 0;
}

std::vector<long long> livenessEndpointProcesses()
{
    std::vector<long long> running;
    const std::string any = livenessEndpointPath(1);
    if (any.empty())
        return running;
    const std::filesystem::path folder = std::filesystem::path(any).parent_path();
    const std::string prefix = "keno-live-";
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 18 ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        const long long pid = std::stoll(name.substr(prefix.size()));
        // A file left by a program that ended takes no connection.
        if (livenessEndpointListening(pid))
            running.push_back(pid);
    }
    return running;
}

bool isResponding(long long pid, int deadlineMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    const Descriptor socket(connectTo(pid));
    if (socket.get() < 0)
        return false;
    const std::size_t pingSize = std::strlen(kPing);
    if (::send(socket.get(), kPing, pingSize, MSG_NOSIGNAL) != static_cast<ssize_t>(pingSize))
        return false;
    std::string answer;
    const std::size_t pongSize = std::strlen(kPong);
    while (answer.size() < pongSize) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd entry{socket.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[16];
        const ssize_t n = ::recv(socket.get(), buffer, std::min(sizeof buffer, pongSize - answer.size()), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false; // closed without an answer
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer == kPong;
}

} // namespace platform
