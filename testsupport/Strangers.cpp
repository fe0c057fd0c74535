/*
 * Keeps silent TCP connections open to a local port, one for each source address, and opens each
 * again some time after the other end closes it. The constructor opens them all and then starts a
 * thread; from there on that thread alone uses the slots, without a lock, until stop has joined
 * it. Only the stop flag and the counters are shared while it runs, and they are atomic.
 */
#include <testsupport/Strangers.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

std::vector<std::string> loopbackSources(int addresses, int each, bool stationsOwn)
{
    std::vector<std::string> sources;
    for (int a = 0; a < addresses; ++a) {
        const int n = stationsOwn ? 1 : 2 + a;
        const std::string address = "127.0." + std::to_string(n / 256) + "." + std::to_string(n % 256);
        sources.insert(sources.end(), static_cast<std::size_t>(each), address);
    }
    return sources;
}

bool roomForStrangers()
{
    constexpr rlim_t kFiles = 2048;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return false;
    if (files.rlim_cur < kFiles) {
        // A process may raise its soft limit as far as the hard one. If that is below 2048, the
        // limit still goes up but the answer is false.
        files.rlim_cur = std::min(kFiles, files.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0)
            return false;
    }
    return files.rlim_cur >= kFiles;
}

Strangers::Strangers(int port, const std::vector<std::string> &sources, std::chrono::milliseconds reopenAfter)
    : m_port(port), m_reopenAfter(reopenAfter)
{
    for (const auto &source : sources)
        m_slots.push_back({source, -1, {}});
    for (auto &slot : m_slots)
        open(slot);
    m_thread = std::thread([this] { run(); });
}

void Strangers::stop()
{
    // The thread sees the flag after at most one poll timeout, about 20 ms. It is joined before
    // the sockets are closed, and a second call finds nothing left to do.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (auto &slot : m_slots)
        if (slot.fd >= 0)
            ::close(slot.fd);
    m_slots.clear();
}

void Strangers::open(Slot &slot)
{
    slot.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The port is chosen at the connection, so thousands of them from one address do not run out
    // of ports that are still waiting out their last close.
    const int noPortYet = 1;
    ::setsockopt(slot.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &noPortYet, sizeof noPortYet);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, slot.source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    remote.sin_port = htons(static_cast<std::uint16_t>(m_port));
    // EINPROGRESS is the usual answer of a non-blocking connect; how it turned out shows later, in
    // run.
    if (::bind(slot.fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        (::connect(slot.fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        ::close(slot.fd);
        slot.fd = -1;
        slot.reopen = std::chrono::steady_clock::now() + m_reopenAfter;
    }
}

void Strangers::run()
{
    std::vector<pollfd> entries;
    std::vector<Slot *> polled;
    while (!m_stop) {
        entries.clear();
        polled.clear();
        const auto now = std::chrono::steady_clock::now();
        for (auto &slot : m_slots) {
            if (slot.fd < 0 && now >= slot.reopen)
                open(slot);
            if (slot.fd >= 0) {
                entries.push_back({slot.fd, POLLIN, 0});
                // entries[i] belongs to polled[i]; slots without a socket are in neither, so an
                // index into m_slots would not match.
                polled.push_back(&slot);
            }
        }
        // The timeout also paces reopening and the look at m_stop when no socket has news.
        if (::poll(entries.data(), entries.size(), 20) <= 0)
            continue;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].revents == 0)
                continue;
            Slot &slot = *polled[i];
            char buffer[512];
            const ssize_t n = ::recv(slot.fd, buffer, sizeof buffer, 0);
            if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR)))
                continue; // a refusal's answer: its close follows
            ::close(slot.fd);
            slot.fd = -1;
            slot.reopen = std::chrono::steady_clock::now() + m_reopenAfter;
            ++m_ended;
            // Counts a slot once at most: three slots closed twice each give m_ended 6 and
            // m_firstEnded 3.
            if (slot.first)
                ++m_firstEnded;
            slot.first = false;
        }
    }
}

} // namespace testsupport
