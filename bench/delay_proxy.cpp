// A TCP proxy that holds the bytes of each direction for a set time before passing them on, as a
// LAN between kenohost and its database server does (the development machine's kernel has no netem
// to delay loopback). Each chunk read is stamped as it comes and sent when its time is up, so a
// stream keeps its rate and gains only the delay; the order of the bytes never changes.
//
//   delay_proxy <target host> <target port> <microseconds each way>
//       listens on a free port of 127.0.0.1, prints "port <n>" once it does, and serves until killed
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// One direction of a connection: a reader that stamps what comes and a writer that sends it when due.
class Direction {
public:
    Direction(int from, int to, std::chrono::microseconds delay) : m_from(from), m_to(to), m_delay(delay) {}

    void read()
    {
        std::string buffer(64 * 1024, '\0');
        for (;;) {
            const ssize_t n = ::recv(m_from, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            std::lock_guard lock(m_mutex);
            if (n <= 0) {
                m_ended = true;
                m_ready.notify_one();
                return;
            }
            m_chunks.push_back({Clock::now() + m_delay, buffer.substr(0, static_cast<std::size_t>(n))});
            m_ready.notify_one();
        }
    }

    void write()
    {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_chunks.empty() || m_ended; });
                if (m_chunks.empty()) {
                    ::shutdown(m_to, SHUT_WR);
                    return;
                }
                chunk = std::move(m_chunks.front());
                m_chunks.pop_front();
            }
            sleepUntil(chunk.due);
            for (std::size_t sent = 0; sent < chunk.bytes.size();) {
                const ssize_t n = ::send(m_to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // The other side is gone: so is this direction's source.
                    ::shutdown(m_from, SHUT_RDWR);
                    return;
                }
                sent += static_cast<std::size_t>(n);
            }
        }
    }

private:
    static void sleepUntil(Clock::time_point due)
    {
        const auto since = due.time_since_epoch();
        timespec at{};
        at.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
        at.tv_nsec = static_cast<long>((since - std::chrono::seconds(at.tv_sec)).count() % 1000000000L);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }

    int m_from;
    int m_to;
    std::chrono::microseconds m_delay;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Chunk> m_chunks;
    bool m_ended = false;
};

// A connection and its two directions; its sockets close when the last of its four threads ends.
struct Link {
    Link(int client, int server, std::chrono::microseconds delay)
        : client(client), server(server), up(client, server, delay), down(server, client, delay)
    {
    }
    ~Link()
    {
        ::close(client);
        ::close(server);
    }
    int client;
    int server;
    Direction up;
    Direction down;
};

void noDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int connectTo(const std::string &host, const std::string &port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: delay_proxy <target host> <target port> <microseconds each way>\n");
        return 2;
    }
    const std::string host = argv[1], port = argv[2];
    const std::chrono::microseconds delay(std::atol(argv[3]));
    // The kernel's default slack of 50 us on a sleeping thread's timer would be a fifth of a LAN's
    // delay; every thread started from here inherits the smaller slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 512) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("delay_proxy: listen");
        return 1;
    }
    std::printf("port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE)
                continue;
            std::perror("delay_proxy: accept");
            return 1;
        }
        const int server = connectTo(host, port);
        if (server < 0) {
            ::close(client);
            continue;
        }
        noDelay(client);
        noDelay(server);
        auto link = std::make_shared<Link>(client, server, delay);
        std::thread([link] { link->up.read(); }).detach();
        std::thread([link] { link->up.write(); }).detach();
        std::thread([link] { link->down.read(); }).detach();
        std::thread([link] { link->down.write(); }).detach();
    }
}
