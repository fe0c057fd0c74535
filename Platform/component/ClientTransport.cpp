// The client's transport: the connections kept to each host, the calls in flight that a program's
// end cuts short, and the sending again of a call the host let go unread or refused unrun.

#include <component/ClientTransport_p.h>

#include <component/ComObjects_p.h>
#include <component/ComponentWire.h>
#include <component/RefusedHosts.h>
#include <component/ResumedSessions_p.h>
#include <component/SiteCertificates.h>
#include <component/StationTexts_p.h>

#include <fcntl.h>
#include <httplib.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace platform::client {

namespace {

// The library opens its sockets without close-on-exec; a program started while a call was out
// would keep the connection to the host.
void closeSocketOnExec(socket_t socket)
{
    const int flags = ::fcntl(socket, F_GETFD);
    if (flags >= 0)
        ::fcntl(socket, F_SETFD, flags | FD_CLOEXEC);
}

// The remote calls waiting for their host, each by the socket it waits on, so that another thread
// can cut them short: a shut-down socket ends the library's wait (a connection being made, a
// handshake, an answer) at once, where the library offers no other way in.
class CallsInFlight {
public:
    struct Call {
        socket_t socket = INVALID_SOCKET;
    };

    void begin(Call &call, socket_t socket)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(&call);
        use(call, socket);
    }
    // The library made a new connection for the call.
    void useSocket(Call &call, socket_t socket)
    {
        std::lock_guard lock(m_mutex);
        use(call, socket);
    }
    void end(Call &call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.erase(std::find(m_calls.begin(), m_calls.end(), &call));
    }
    void abandon(bool abandon)
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = abandon;
        if (abandon)
            for (Call *call : m_calls)
                cut(*call);
    }
    bool abandoned() const { return m_abandoned; }

private:
    void use(Call &call, socket_t socket)
    {
        call.socket = socket;
        if (m_abandoned)
            cut(call);
    }
    static void cut(const Call &call)
    {
        if (call.socket != INVALID_SOCKET)
            ::shutdown(call.socket, SHUT_RDWR);
    }

    std::mutex m_mutex;
    std::vector<Call *> m_calls;
    std::atomic<bool> m_abandoned{false};
};

CallsInFlight &callsInFlight()
{
    static CallsInFlight instance;
    return instance;
}

// One call's time on a connection of the pool: what it waits on can be cut from another thread.
class InFlight {
public:
    explicit InFlight(httplib::SSLClient &client) : m_client(client)
    {
        callsInFlight().begin(m_call, client.is_socket_open() ? client.socket() : INVALID_SOCKET);
        m_client.set_socket_options([call = &m_call](socket_t socket) {
            closeSocketOnExec(socket);
            callsInFlight().useSocket(*call, socket);
        });
    }
    ~InFlight()
    {
        m_client.set_socket_options(closeSocketOnExec);
        callsInFlight().end(m_call);
    }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;

private:
    httplib::SSLClient &m_client;
    CallsInFlight::Call m_call;
};

// Idle connections to each host, so that a station's calls do not each pay for a new one.
class ConnectionPool {
public:
    std::unique_ptr<httplib::SSLClient> take(const std::string &host, int port, const ComponentSettings &settings)
    {
        std::vector<Idle> stale; // closed outside the lock
        {
            std::lock_guard lock(m_mutex);
            auto &idle = m_idle[key(host, port)];
            const auto now = std::chrono::steady_clock::now();
            while (!idle.empty()) {
                Idle newest = std::move(idle.back());
                idle.pop_back();
                if (now - newest.since < settings.reuseIdle)
                    return std::move(newest.client);
                // The newest is too old, so every older one is too.
                stale.push_back(std::move(newest));
                for (auto &old : idle)
                    stale.push_back(std::move(old));
                idle.clear();
            }
        }
        // OpenSSL writes to the socket itself, without MSG_NOSIGNAL: a host that has closed the
        // connection would end the whole program with SIGPIPE instead of failing the write.
        static std::once_flag noBrokenPipeSignal;
        std::call_once(noBrokenPipeSignal, [] { std::signal(SIGPIPE, SIG_IGN); });
        auto client = settings.clientCertificateFile.empty()
                          ? std::make_unique<httplib::SSLClient>(host, port)
                          : std::make_unique<httplib::SSLClient>(host, port, settings.clientCertificateFile,
                                                                 settings.clientKeyFile);
        // The host is trusted by the site's own authority alone, never by the system's list, and
        // the client sends nothing of a call, the key least of all, before it has verified it.
        // OpenSSL verifies it during the handshake, the address or name reached included, and a
        // host it refuses fails the handshake; the library's own check of the name, which does not
        // compare IP addresses reliably, is left off.
        client->enable_server_certificate_verification(false);
        verifyServerInHandshake(client->ssl_context(), settings.certificateAuthorityFile, host);
        SSL_CTX_set_min_proto_version(client->ssl_context(), TLS1_2_VERSION);
        resumeSessions(client->ssl_context(), host, port);
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        client->set_socket_options(closeSocketOnExec);
        client->set_connection_timeout(settings.connectTimeout);
        client->set_read_timeout(settings.callTimeout);
        client->set_write_timeout(settings.callTimeout);
        return client;
    }

    void giveBack(const std::string &host, int port, std::unique_ptr<httplib::SSLClient> client)
    {
        std::lock_guard lock(m_mutex);
        auto &idle = m_idle[key(host, port)];
        if (idle.size() < kMaxIdlePerHost)
            idle.push_back({std::move(client), std::chrono::steady_clock::now()});
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_idle.clear();
    }

private:
    struct Idle {
        std::unique_ptr<httplib::SSLClient> client;
        std::chrono::steady_clock::time_point since;
    };
    static constexpr std::size_t kMaxIdlePerHost = 8;
    static std::string key(const std::string &host, int port) { return host + ":" + std::to_string(port); }

    std::mutex m_mutex;
    std::map<std::string, std::vector<Idle>> m_idle;
};

ConnectionPool &pool()
{
    static ConnectionPool instance;
    return instance;
}

// A call the host let go before reading it is sent again (for the settings' unreadResendFor) each
// time on a new connection, after a wait that grows up to this, so that a host whose places
// strangers crowd for a while still answers a station that shows the key.
constexpr std::chrono::milliseconds kLongestResendWait{50};

std::chrono::milliseconds resendWait(int attempt)
{
    return std::min(kLongestResendWait, std::chrono::milliseconds(1LL << std::min(attempt, 6)));
}

// A call the host read whole and ran nowhere, every worker busy and its queue full, is sent again
// for up to the settings' busyResendFor before the caller sees the host's refusal: the busy moment
// of a big room passes within it. The waits grow to kLongestBusyWait, each a random part of its
// step, so that the stations refused together do not all come back together.
constexpr std::chrono::milliseconds kLongestBusyWait{200};

class BusyResend {
public:
    explicit BusyResend(std::chrono::milliseconds resendFor) : m_resendFor(resendFor) {}
    static bool refusedUnrun(const httplib::Response &answer)
    {
        return answer.status == 503 && answer.has_header(wire::kNotRunHeader);
    }
    // Waits before the next sending; false, without waiting, once the bound has passed.
    bool waitForNext()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_begun >= m_resendFor || callsInFlight().abandoned())
            return false;
        const auto step = std::min<long long>(kLongestBusyWait.count(), 5LL << std::min(m_attempts++, 6));
        std::uniform_int_distribution<long long> part(step / 2, step);
        const auto wait = std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(part(random())), m_begun + m_resendFor - now);
        std::this_thread::sleep_for(wait);
        return true;
    }

private:
    static std::minstd_rand &random()
    {
        thread_local std::minstd_rand generator(std::random_device{}());
        return generator;
    }
    const std::chrono::milliseconds m_resendFor;
    const std::chrono::steady_clock::time_point m_begun = std::chrono::steady_clock::now();
    int m_attempts = 0;
};

} // namespace

bool callsAbandoned()
{
    return callsInFlight().abandoned();
}

void clearConnectionPool()
{
    pool().clear();
}

RemoteObject::RemoteObject(std::string progId, std::string host, int port)
    : ComObject(std::move(progId)), m_host(std::move(host)), m_port(port)
{
}

Variant RemoteObject::call(const std::string &member, const VariantList &args)
{
    return wire::decodeAnswer(invoke(wire::encodeCall({progId(), member, args, {}})), progId());
}

std::string RemoteObject::invoke(const std::string &body)
{
    return invoke(body, callTimeout().value_or(componentSettings().callTimeout));
}

std::string RemoteObject::invoke(const std::string &body, std::chrono::milliseconds timeout)
{
    const auto [status, answer] = exchange("/invoke", body, timeout);
    if (status == 401)
        throw ComError(70, progId(), "Permission denied");
    if (status != 200)
        throw hostRefused(progId(), m_host, m_port, status, answer);
    return answer;
}

std::pair<int, std::string> RemoteObject::exchange(const char *path, const std::string &body, std::chrono::milliseconds timeout)
{
    const ComponentSettings settings = componentSettings();
    const httplib::Headers headers{{"X-Keno-Key", settings.siteKey}};
    if (settings.certificateAuthorityFile.empty()) {
        const std::string why = "The component host " + hostPort(m_host, m_port) +
                                " cannot be verified: no certificate authority of the site is set";
        throw refused(progId(), m_host, m_port, {why, why});
    }
    if (const auto missing = missingOwnCertificate(settings)) {
        const std::string why = missingOwnCertificateText(m_host, m_port, *missing, settings);
        throw refused(progId(), m_host, m_port, {why, why});
    }
    // The time for sending a call again runs from the first time the host let it go unread,
    // not from the first sending: a first attempt that a loaded host held up for as long (a
    // handshake waiting its turn) must not leave no time at all for the next.
    std::optional<std::chrono::steady_clock::time_point> resendUntil;
    const auto mayResend = [&resendUntil, &settings] {
        const auto now = std::chrono::steady_clock::now();
        if (!resendUntil)
            resendUntil = now + settings.unreadResendFor.value_or(settings.answerWait);
        return now < *resendUntil;
    };
    BusyResend busyResend(settings.busyResendFor);
    for (int attempt = 1;; ++attempt) {
        if (callsInFlight().abandoned())
            throw unavailable(progId());
        auto client = pool().take(m_host, m_port, settings);
        // Every call sets its own: a pooled connection may have served an object with another.
        client->set_read_timeout(timeout);
        client->set_write_timeout(timeout);
        const auto attemptBegun = std::chrono::steady_clock::now();
        auto answer = [&] {
            const InFlight inFlight(*client);
            return client->Post(path, headers, body, "application/json");
        }();
        if (!answer) {
            // Cut short: what the host did with it is nobody's concern any more.
            if (callsInFlight().abandoned())
                throw unavailable(progId());
            const auto error = answer.error();
            if (const long verification = handshakeVerificationError(client->ssl_context()); verification != X509_V_OK)
                throw refused(progId(), m_host, m_port,
                              notVerifiedText(m_host, m_port, verification, settings));
            // The host let the connection go before its handshake was through, or before the
            // call was written in full (a host runs a call only once the whole of it is in):
            // nothing of the call ran, so it is sent again. A handshake that ran out of time is
            // a host that does not answer, which costs the caller its wait once, not again.
            const bool handshakeTimedOut =
                std::chrono::steady_clock::now() - attemptBegun >= settings.connectTimeout;
            const bool notSent =
                (error == httplib::Error::SSLConnection && !handshakeTimedOut) || error == httplib::Error::Write;
            if (notSent && mayResend()) {
                std::this_thread::sleep_for(resendWait(attempt));
                continue;
            }
            // Written in full, and no answer read: the host may have run it.
            if (error == httplib::Error::Read || error == httplib::Error::Unknown)
                throw AnswerLost(progId());
            throw unavailable(progId());
        }
        // Verified and answered: a refusal met again later is news.
        noteHostAnswered(hostPort(m_host, m_port));
        // The host gave the connection up before it read the call (strangers crowding its
        // places for callers not yet known): nothing ran, so the call is sent again.
        if (answer->status == 503 && answer->has_header(wire::kNotReadHeader) && mayResend()) {
            std::this_thread::sleep_for(resendWait(attempt));
            continue;
        }
        const bool keep = answer->get_header_value("Connection") != "close";
        const bool busy = busyResend.refusedUnrun(*answer);
        if (keep)
            pool().giveBack(m_host, m_port, std::move(client));
        if (busy && busyResend.waitForNext())
            continue;
        return {answer->status, std::move(answer->body)};
    }
}

} // namespace platform::client

namespace platform {

void abandonRemoteCalls(bool abandon)
{
    client::callsInFlight().abandon(abandon);
}

} // namespace platform
