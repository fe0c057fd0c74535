// A TCP proxy that holds the bytes of each direction for a set time before passing them on, as a
// LAN between kenohost and its database server does (the development machine's kernel has no netem
// to delay loopback). Each chunk read is stamped with the time the kernel received it and sent when
// its time is up, so a stream keeps its rate and gains only the delay; the order of the bytes never
// changes.
//
// One thread serves every connection from one epoll set, waking when a socket has bytes or when the
// earliest chunk is due (a timer on the steady clock): the LAN it stands for costs the machines on
// either side nothing, so the proxy keeps its own share of the CPU it runs on small. (A thread for
// each direction of each connection, handing chunks over under a lock, cost a core at a big room's
// rate in thread switches.)
//
//   delay_proxy <target host> <target port> <microseconds each way>
//       listens on a free port of 127.0.0.1, prints "port <n>" once it does, and serves until killed
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, as the timer's

struct Chunk {
    Clock::time_point due;
    std::string bytes;
    std::size_t sent = 0;
};

struct Link;

// One direction of a connection: what was read from `from` and waits to be written to `to`.
struct Direction {
    Link *link = nullptr;
    int from = -1;
    int to = -1;
    std::deque<Chunk> chunks;
    bool readEnded = false;    // `from` said it sends no more
    bool writeEnded = false;   // `to` was told so
    bool waitsToWrite = false; // `to` was full: written again when it can take more
};

// What an epoll event names: one socket of a link.
struct Endpoint {
    Link *link = nullptr;
    int fd = -1;
};

struct Link {
    Direction up;   // client to server
    Direction down; // server to client
    Endpoint clientEnd;
    Endpoint serverEnd;
    bool closed = false;

    Direction &readingFrom(int fd) { return fd == up.from ? up : down; }
    Direction &writingTo(int fd) { return fd == up.to ? up : down; }
};

// Every chunk of every connection in the order it is due.
struct Due {
    Clock::time_point due;
    std::shared_ptr<Link> link;
    Direction *direction;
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

// The kernel stamps each packet as it arrives, and a read hands over the stamp of its last one.
void stampArrivals(int fd)
{
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

void nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

class Proxy {
public:
    Proxy(int listener, std::string host, std::string port, std::chrono::microseconds delay)
        : m_listener(listener), m_host(std::move(host)), m_port(std::move(port)), m_delay(delay),
          m_epoll(::epoll_create1(EPOLL_CLOEXEC)), m_timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK))
    {
        nonBlocking(m_listener);
        watch(m_listener, EPOLLIN, &m_listenerEnd);
        watch(m_timer, EPOLLIN, &m_timerEnd);
    }

    [[noreturn]] void serve()
    {
        epoll_event events[256];
        for (;;) {
            armTimer();
            const int n = ::epoll_wait(m_epoll, events, 256, -1);
            for (int i = 0; i < n; ++i) {
                auto *end = static_cast<Endpoint *>(events[i].data.ptr);
                if (end == &m_listenerEnd) {
                    acceptAll();
                } else if (end == &m_timerEnd) {
                    std::uint64_t expirations = 0;
                    [[maybe_unused]] const ssize_t read = ::read(m_timer, &expirations, sizeof expirations);
                } else if (!end->link->closed) {
                    if (events[i].events & EPOLLERR) {
                        closeLink(*end->link); // reset: both directions are gone
                        continue;
                    }
                    if (events[i].events & EPOLLOUT)
                        write(end->link->writingTo(end->fd));
                    if (events[i].events & (EPOLLIN | EPOLLHUP))
                        read(end->link->readingFrom(end->fd));
                }
            }
            sendWhatIsDue();
            m_closed.clear(); // links ended in this turn, freed once no event of the turn names them
        }
    }

private:
    void watch(int fd, std::uint32_t events, Endpoint *end, int op = EPOLL_CTL_ADD)
    {
        epoll_event event{};
        event.events = events;
        event.data.ptr = end;
        ::epoll_ctl(m_epoll, op, fd, &event);
    }

    // A socket is read while its direction still reads, and written to when full before.
    void rewatch(Link &link, Endpoint &end)
    {
        const Direction &reading = link.readingFrom(end.fd);
        const Direction &writing = link.writingTo(end.fd);
        watch(end.fd, (reading.readEnded ? 0u : EPOLLIN) | (writing.waitsToWrite ? EPOLLOUT : 0u), &end, EPOLL_CTL_MOD);
    }

    void acceptAll()
    {
        for (;;) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return; // EAGAIN: no more waiting; anything else: the next connection will tell
            const int server = connectTo(m_host, m_port);
            if (server < 0) {
                ::close(client);
                continue;
            }
            noDelay(client);
            noDelay(server);
            stampArrivals(client);
            stampArrivals(server);
            nonBlocking(client);
            nonBlocking(server);
            auto link = std::make_shared<Link>();
            link->up.link = link->down.link = link.get();
            link->up.from = link->down.to = client;
            link->up.to = link->down.from = server;
            link->clientEnd = {link.get(), client};
            link->serverEnd = {link.get(), server};
            watch(client, EPOLLIN, &link->clientEnd);
            watch(server, EPOLLIN, &link->serverEnd);
            m_links.emplace(link.get(), link);
        }
    }

    void read(Direction &direction)
    {
        Link &link = owner(direction);
        while (!direction.readEnded) {
            iovec buffer{m_buffer, sizeof m_buffer};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr message{};
            message.msg_iov = &buffer;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(direction.from, &message, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                direction.readEnded = true;
                rewatch(link, endOf(link, direction.from));
                endIfDone(direction);
                return;
            }
            const Clock::time_point due = arrivedAt(message) + m_delay;
            direction.chunks.push_back({due, std::string(m_buffer, static_cast<std::size_t>(n))});
            // In the order they fall due: a socket read after another may hold bytes that arrived
            // before the other's (a direction's own chunks come in order).
            auto at = m_due.end();
            while (at != m_due.begin() && std::prev(at)->due > due)
                --at;
            m_due.insert(at, {due, m_links.at(&link), &direction});
        }
    }

    // When the chunk reached the socket, by the kernel's stamp of its last packet: the time this
    // thread took to wake and read it is not a delay of the LAN's, nor is it added to it. A stamp
    // that is missing or from ahead (the wall clock stepped) counts as now.
    static Clock::time_point arrivedAt(msghdr &message)
    {
        const auto now = Clock::now();
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
                continue;
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            timespec wall{};
            ::clock_gettime(CLOCK_REALTIME, &wall);
            const auto age = std::chrono::seconds(wall.tv_sec - stamp.tv_sec) +
                             std::chrono::nanoseconds(wall.tv_nsec - stamp.tv_nsec);
            if (age > Clock::duration::zero() && age < std::chrono::seconds(1))
                return now - std::chrono::duration_cast<Clock::duration>(age);
        }
        return now;
    }

    // Sends the direction's chunks that are due, as far as its socket takes them.
    void write(Direction &direction)
    {
        Link &link = owner(direction);
        const auto now = Clock::now();
        while (!direction.writeEnded && !direction.chunks.empty() && direction.chunks.front().due <= now) {
            Chunk &chunk = direction.chunks.front();
            const ssize_t n = ::send(direction.to, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent,
                                     MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!direction.waitsToWrite) {
                    direction.waitsToWrite = true;
                    rewatch(link, endOf(link, direction.to));
                }
                return;
            }
            if (n <= 0) {
                // The other side is gone: so is this direction's source.
                closeLink(link);
                return;
            }
            chunk.sent += static_cast<std::size_t>(n);
            if (chunk.sent == chunk.bytes.size())
                direction.chunks.pop_front();
        }
        if (direction.waitsToWrite) {
            direction.waitsToWrite = false;
            rewatch(link, endOf(link, direction.to));
        }
        endIfDone(direction);
    }

    void sendWhatIsDue()
    {
        const auto now = Clock::now();
        while (!m_due.empty() && m_due.front().due <= now) {
            const Due due = std::move(m_due.front());
            m_due.pop_front();
            if (!due.link->closed)
                write(*due.direction);
        }
    }

    // A direction whose source ended and whose bytes are all sent tells the other side so; a link
    // closes when both directions have.
    void endIfDone(Direction &direction)
    {
        Link &link = owner(direction);
        if (link.closed || !direction.readEnded || !direction.chunks.empty() || direction.writeEnded)
            return;
        direction.writeEnded = true;
        ::shutdown(direction.to, SHUT_WR);
        if (link.up.writeEnded && link.down.writeEnded)
            closeLink(link);
    }

    void closeLink(Link &link)
    {
        if (link.closed)
            return;
        link.closed = true;
        ::close(link.clientEnd.fd); // closing takes a socket out of the epoll set
        ::close(link.serverEnd.fd);
        const auto found = m_links.find(&link);
        m_closed.push_back(found->second);
        m_links.erase(found);
    }

    void armTimer()
    {
        itimerspec at{};
        if (!m_due.empty()) {
            const auto since = m_due.front().due.time_since_epoch();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
            at.it_value.tv_sec = static_cast<time_t>(seconds.count());
            at.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(since - seconds).count());
            if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0)
                at.it_value.tv_nsec = 1; // zero would disarm it
        }
        ::timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &at, nullptr);
    }

    static Link &owner(const Direction &direction) { return *direction.link; }

    static Endpoint &endOf(Link &link, int fd) { return fd == link.clientEnd.fd ? link.clientEnd : link.serverEnd; }

    int m_listener;
    std::string m_host;
    std::string m_port;
    std::chrono::microseconds m_delay;
    int m_epoll;
    int m_timer;
    Endpoint m_listenerEnd;
    Endpoint m_timerEnd;
    std::unordered_map<Link *, std::shared_ptr<Link>> m_links;
    std::vector<std::shared_ptr<Link>> m_closed;
    std::deque<Due> m_due;
    char m_buffer[64 * 1024];
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: delay_proxy <target host> <target port> <microseconds each way>\n");
        return 2;
    }
    const std::string host = argv[1], port = argv[2];
    const std::chrono::microseconds delay(std::atol(argv[3]));
    // The kernel's default slack of 50 us on a sleeping thread's wake-up would be a fifth of a LAN's
    // delay.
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

    Proxy proxy(listener, host, port, delay);
    proxy.serve();
}
