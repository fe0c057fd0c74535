#include <testsupport/TlsBridge.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

namespace {

bool sendWhole(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Relays until both ends are done, or either is gone. The server's end of stream is the test's,
// which may still send (and find the server no longer reading, as on a plain connection).
//
// The server's socket is non-blocking: a server that has stopped reading (to answer and close a
// call it refuses) must still have its answer read and passed on while the test's bytes wait. A
// bridge that blocked in a write would never read the answer, and the server's close would then
// reset the connection with the answer unread.
void relay(SSL *ssl, int tcp, int plain)
{
    ::fcntl(tcp, F_SETFL, ::fcntl(tcp, F_GETFL) | O_NONBLOCK);
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    bool testDone = false;
    bool serverDone = false;
    bool shutdownSent = false;
    std::string outgoing; // the test's bytes not yet taken by the server
    while (!(testDone && serverDone && outgoing.empty())) {
        if (testDone && outgoing.empty() && !shutdownSent) {
            // The test's end of stream is the server's: a close_notify, after which the server
            // may still answer. It is written whole: a few bytes the server has room for.
            ::fcntl(tcp, F_SETFL, ::fcntl(tcp, F_GETFL) & ~O_NONBLOCK);
            SSL_shutdown(ssl);
            ::fcntl(tcp, F_SETFL, ::fcntl(tcp, F_GETFL) | O_NONBLOCK);
            shutdownSent = true;
        }
        // A side that is done is left out of the poll altogether: its hang-up would be reported
        // whatever it is asked for, and the bridge would spin until the other side ended. The test
        // is read from only when what it sent before has gone on.
        const short towardServer = static_cast<short>((serverDone ? 0 : POLLIN) | (outgoing.empty() ? 0 : POLLOUT));
        pollfd entries[2] = {{testDone || !outgoing.empty() ? -1 : plain, POLLIN, 0},
                             {towardServer == 0 ? -1 : tcp, towardServer, 0}};
        if (SSL_pending(ssl) == 0 && ::poll(entries, 2, -1) < 0)
            break;
        if (!serverDone && (SSL_pending(ssl) > 0 || (entries[1].revents & (POLLIN | POLLHUP | POLLERR)))) {
            char buffer[16384];
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n > 0) {
                if (!sendWhole(plain, buffer, static_cast<std::size_t>(n)))
                    break;
                continue;
            }
            const int error = SSL_get_error(ssl, n);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                ::shutdown(plain, SHUT_WR);
                serverDone = true;
                continue;
            }
        }
        if (!outgoing.empty() && (entries[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const int n = SSL_write(ssl, outgoing.data(), static_cast<int>(outgoing.size()));
            if (n > 0) {
                outgoing.erase(0, static_cast<std::size_t>(n));
            } else {
                const int error = SSL_get_error(ssl, n);
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                    // The server has let the connection go: what the test still sends goes nowhere,
                    // as on a plain connection, while what the server said is still read.
                    outgoing.clear();
                    if (serverDone)
                        break;
                }
            }
            continue;
        }
        if (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[16384];
            const ssize_t n = ::recv(plain, buffer, sizeof buffer, 0);
            if (n <= 0)
                testDone = true;
            else
                outgoing.assign(buffer, static_cast<std::size_t>(n));
        }
    }
}

// One context for each authority, made once: making one costs more than a handshake.
SSL_CTX *clientContext(const std::string &authorityFile)
{
    static std::mutex mutex;
    // Kept for the life of the program, and still reachable at its end, when the leak check runs
    // after the static objects are gone: bridges on detached threads may use them until then.
    static auto *const contexts = new std::map<std::string, SSL_CTX *>;
    std::lock_guard lock(mutex);
    SSL_CTX *&context = (*contexts)[authorityFile];
    if (!context) {
        context = SSL_CTX_new(TLS_client_method());
        if (!context || SSL_CTX_load_verify_locations(context, authorityFile.c_str(), nullptr) != 1) {
            SSL_CTX_free(context);
            context = nullptr;
            return nullptr;
        }
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    }
    SSL_CTX_up_ref(context);
    return context;
}

} // namespace

int tlsBridge(int connected, const std::string &authorityFile, const std::string &serverName)
{
    // OpenSSL writes without MSG_NOSIGNAL: a server gone would end the test program.
    static std::once_flag noBrokenPipeSignal;
    std::call_once(noBrokenPipeSignal, [] { std::signal(SIGPIPE, SIG_IGN); });
    SSL_CTX *context = clientContext(authorityFile);
    SSL *ssl = nullptr;
    int pair[2] = {-1, -1};
    const auto fail = [&] {
        SSL_free(ssl);
        SSL_CTX_free(context);
        ::close(connected);
        ERR_clear_error();
        return -1;
    };
    if (!context)
        return fail();
    // The handshake's last flight and the first request go out in writes of their own: without
    // this each connection would wait for a delayed acknowledgement.
    const int noDelay = 1;
    ::setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    ssl = SSL_new(context);
    if (!ssl || SSL_set_fd(ssl, connected) != 1 || SSL_set1_host(ssl, serverName.c_str()) != 1 ||
        SSL_connect(ssl) != 1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return fail();
    std::thread([ssl, context, connected, plain = pair[1]] {
        relay(ssl, connected, plain);
        SSL_free(ssl);
        SSL_CTX_free(context);
        ::shutdown(plain, SHUT_RDWR);
        ::close(plain);
        ::close(connected);
    }).detach();
    return pair[0];
}

RecordingProxy::RecordingProxy(int targetPort) : m_targetPort(targetPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 64) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe(m_stopPipe) != 0)
        throw std::runtime_error("the recording proxy cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

RecordingProxy::~RecordingProxy()
{
    [[maybe_unused]] const ssize_t written = ::write(m_stopPipe[1], "x", 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

std::string RecordingProxy::recorded() const
{
    std::lock_guard lock(m_mutex);
    return m_recorded;
}

void RecordingProxy::record(const char *bytes, std::size_t size)
{
    std::lock_guard lock(m_mutex);
    m_recorded.append(bytes, size);
}

// One thread for all: each pair of sockets is relayed both ways as bytes come.
void RecordingProxy::serve()
{
    struct Pair {
        int inner;
        int outer;
    };
    std::vector<Pair> pairs;
    for (;;) {
        std::vector<pollfd> entries{{m_stopPipe[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const auto &pair : pairs) {
            entries.push_back({pair.inner, POLLIN, 0});
            entries.push_back({pair.outer, POLLIN, 0});
        }
        if (::poll(entries.data(), entries.size(), -1) < 0)
            continue;
        if (entries[0].revents)
            break;
        const std::size_t polled = pairs.size(); // a pair accepted below is polled from the next round
        if (entries[1].revents & POLLIN) {
            const int inner = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int outer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            target.sin_port = htons(static_cast<std::uint16_t>(m_targetPort));
            if (inner >= 0 && outer >= 0 && ::connect(outer, reinterpret_cast<sockaddr *>(&target), sizeof target) == 0) {
                pairs.push_back({inner, outer});
            } else {
                ::close(inner);
                ::close(outer);
            }
        }
        std::vector<Pair> open;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (i >= polled) {
                open.push_back(pairs[i]);
                continue;
            }
            bool ended = false;
            const int ends[2][2] = {{pairs[i].inner, pairs[i].outer}, {pairs[i].outer, pairs[i].inner}};
            for (int side = 0; side < 2 && !ended; ++side) {
                if (!(entries[2 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[16384];
                const ssize_t n = ::recv(ends[side][0], buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ended = true;
                    break;
                }
                record(buffer, static_cast<std::size_t>(n));
                ended = !sendWhole(ends[side][1], buffer, static_cast<std::size_t>(n));
            }
            if (ended) {
                ::close(pairs[i].inner);
                ::close(pairs[i].outer);
            } else {
                open.push_back(pairs[i]);
            }
        }
        pairs = std::move(open);
    }
    for (const auto &pair : pairs) {
        ::close(pair.inner);
        ::close(pair.outer);
    }
}

} // namespace testsupport
