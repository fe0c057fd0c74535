#include <component/CreateObject.h>

#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/ComponentWire.h>
#include <component/LocalServer.h>
#include <component/ObjectContext.h>
#include <component/RefusedHosts.h>
#include <component/SiteCertificates.h>
#include <component/UnsettledCalls.h>

#include <fcntl.h>
#include <httplib.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace platform {

namespace {

std::mutex g_settingsMutex;
ComponentSettings g_settings;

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

// How long a call is sent again for when the host let its connection go before reading it: each
// time on a new connection, after a wait that grows up to the longest below, so that a host whose
// places strangers crowd for a while still answers a station that shows the key.
constexpr std::chrono::milliseconds kResendFor{3000};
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

ComError unavailable(const std::string &progId)
{
    return ComError(462, progId, "The remote server machine does not exist or is unavailable");
}

// The command that renews the host's certificate, run on the host's machine in the site folder it
// serves: as the service's account with sudo, and as a root shell without sudo runs it; or, where
// the host runs as the station's own user (an embedded site), as that user.
std::string renewOnServer(const ComponentSettings &settings, const std::string &arguments = {})
{
    std::string folder = settings.hostSiteFolder;
    if (folder.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-") != std::string::npos)
        folder = "'" + folder + "'";
    const std::string command = "kenosetup renew-certificate --home " + folder + arguments;
    if (settings.hostAccount.empty())
        return command + " (as the user that runs kenohost)";
    const std::string &account = settings.hostAccount;
    return "sudo -u " + account + " " + command + " (in a root shell: runuser -u " + account + " -- " + command + ")";
}

// Why a host was refused: the text the call fails with, and the case it tells, which is the text
// without the station's clock reading (a case is told once however long it lasts).
struct RefusalText {
    std::string text;
    std::string caseKey;
};

// A host that is there but that this station refuses: which case it is, and what mends it, so that
// the technician neither renews a good certificate for a station whose clock is wrong nor takes
// the site's own host for an impostor. The certificate is read again over a handshake that
// verifies nothing, for its dates and issuer.
RefusalText notVerifiedText(const std::string &host, int port, long result, const ComponentSettings &settings)
{
    const std::string &authority = settings.certificateAuthorityFile;
    const std::chrono::milliseconds timeout = settings.connectTimeout;
    const std::string where = "The component host " + host + ":" + std::to_string(port);
    const auto sameForEveryCall = [](const std::string &text) { return RefusalText{text, text}; };
    std::error_code ignored;
    if (result == kAuthorityNotRead)
        return sameForEveryCall(
            where + " cannot be verified: the site's certificate authority " + authority +
            (std::filesystem::exists(authority, ignored) ? " cannot be read" : " is not on this station") +
            ": copy site-ca.pem from the server's site folder (/var/lib/keno/site-ca.pem) to " + authority + ".");
    const std::string why = X509_verify_cert_error_string(result);
    std::string authorityPem;
    {
        std::ifstream file(authority, std::ios::binary);
        authorityPem.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const auto presented = describeCertificate(presentedCertificatePem(host, port, timeout), authorityPem, host);
    const auto now = std::chrono::system_clock::now();
    const std::string clockReads = "; this station's clock reads " + utcMinute(now);
    if (presented && presented->issuedByAuthority) {
        if (presented->notAfter <= now) {
            const std::string ended = where + "'s certificate ended on " + utcMinute(presented->notAfter);
            const std::string mend = ".  If this station's clock is right, renew the certificate on the server with " +
                                     renewOnServer(settings) + " and restart kenohost; if not, set this station's clock.";
            return {ended + clockReads + mend, ended + mend};
        }
        // A station whose clock is right meets this when the certificate was made on a machine
        // whose clock ran ahead: setting the station's clock would be the wrong mend.
        if (presented->notBefore > now) {
            const std::string begins = where + "'s certificate begins on " + utcMinute(presented->notBefore);
            const std::string mend = ".  If this station's clock is right, the certificate was made on a machine whose "
                                     "clock was ahead: set the server's clock, renew the certificate on the server with " +
                                     renewOnServer(settings) + " and restart kenohost; if not, set this station's clock.";
            return {begins + clockReads + mend, begins + mend};
        }
        if (!presented->namesHost)
            return sameForEveryCall(where + "'s certificate, made by the site's own authority, does not name " + host +
                                    ": renew it on the server with " + renewOnServer(settings, " --component-host " + host) +
                                    " and restart kenohost.");
    }
    if (presented && !presented->issuedByAuthority)
        return sameForEveryCall(
            where + " is not the site's own: its certificate was not made by the site's certificate authority " +
            authority + " (" + why + ").  If this station's site-ca.pem is not a copy of the server's, copy "
            "site-ca.pem from the server's site folder (/var/lib/keno/site-ca.pem); if it is, the machine at " +
            host + " is not the site's host.");
    return sameForEveryCall(where + " cannot be verified: " + why +
                            " (verified against the site's certificate authority " + authority + ")");
}

std::string hostPort(const std::string &host, int port) { return host + ":" + std::to_string(port); }

// The call's error, with its explanation told once (see tellHostRefused).
// The certificate or key of this program's own, named in its settings and not there.
std::optional<std::string> missingOwnCertificate(const ComponentSettings &settings)
{
    if (settings.clientCertificateFile.empty())
        return std::nullopt;
    std::error_code ignored;
    for (const std::string *file : {&settings.clientCertificateFile, &settings.clientKeyFile})
        if (!std::filesystem::exists(*file, ignored))
            return *file;
    return std::nullopt;
}

ComError refused(const std::string &progId, const std::string &host, int port, const RefusalText &why)
{
    tellHostRefused(hostPort(host, port), why.caseKey, why.text);
    return ComError(462, progId, why.text);
}

// The site's servers as the program was told them, asked for again when a name is not among them.
class SiteServerList {
public:
    void set(std::function<std::vector<std::string>()> list)
    {
        std::lock_guard lock(m_mutex);
        m_list = std::move(list);
        m_known.clear();
        m_read = false;
    }

    bool allows(const std::string &host, int port)
    {
        const std::string wanted = lowerCase(host) + ":" + std::to_string(port);
        std::function<std::vector<std::string>()> list;
        {
            std::lock_guard lock(m_mutex);
            if (!m_list)
                return true;
            if (m_read && std::find(m_known.begin(), m_known.end(), wanted) != m_known.end())
                return true;
            list = m_list;
        }
        std::vector<std::string> names;
        try {
            names = list();
        } catch (const std::exception &) {
            return false; // a list that cannot be read admits no one
        }
        std::vector<std::string> known;
        for (const auto &name : names) {
            const auto colon = name.rfind(':');
            known.push_back(lowerCase(colon == std::string::npos ? name + ":" + std::to_string(componentSettings().port)
                                                              : name));
        }
        const bool found = std::find(known.begin(), known.end(), wanted) != known.end();
        std::lock_guard lock(m_mutex);
        m_known = std::move(known);
        m_read = true;
        return found;
    }

private:
    std::mutex m_mutex;
    std::function<std::vector<std::string>()> m_list;
    std::vector<std::string> m_known; // "host:port", lower case
    bool m_read = false;
};

SiteServerList &siteServers()
{
    static SiteServerList instance;
    return instance;
}

// An object named by the address and port of a component host of this process that serves its own
// calls in it (ComponentHostOptions::ownCallsInProcess): each call runs here as that host would run
// it, on a fresh instance in the transaction its class asks for, apart from the caller's, and raises
// what the host would answer; only the round trip over TLS to itself is left out.
class OwnHostObject : public ComObject {
public:
    explicit OwnHostObject(const std::string &progId) : ComObject(progId) {}

    Variant call(const std::string &member, const VariantList &args) override
    {
        const std::string source = progId() + "." + member;
        try {
            const auto registered = findClass(progId());
            const auto instance = registered->create();
            const auto prepared = registered->prepare(instance, member, args);
            return runInContextApart(registered->attribute(), prepared);
        } catch (const ComError &error) {
            // As the answer brings it: the number, source and text, not the kind of error.
            throw ComError(error.number(), error.source(), error.description());
        } catch (const std::exception &error) {
            throw ComError(kHostUnspecifiedError, source, error.what());
        } catch (...) {
            throw ComError(kHostUnspecifiedError, source, "Unspecified error");
        }
    }

private:
    static constexpr long kHostUnspecifiedError = -2147467259L; // 0x80004005, as the host answers it
};

class LocalObject : public ComObject {
public:
    LocalObject(std::shared_ptr<const RegisteredClass> registered)
        : ComObject(registered->progId()), m_class(std::move(registered)), m_instance(m_class->create())
    {
    }

    Variant call(const std::string &member, const VariantList &args) override
    {
        // A wrong member or argument is the caller's fault and must not doom a transaction the
        // caller runs in, so it is refused before the call's context exists.
        auto prepared = m_class->prepare(m_instance, member, args);
        return runInContext(m_class->attribute(), prepared);
    }

private:
    std::shared_ptr<const RegisteredClass> m_class;
    std::shared_ptr<void> m_instance; // lives as long as the caller holds the object, as in-process state must
};

// A call sent whose answer never came: the host may have run it.
class AnswerLost : public ComError {
public:
    explicit AnswerLost(const std::string &progId)
        : ComError(462, progId, "The remote server machine does not exist or is unavailable")
    {
    }
};

// A fresh identity for a call: 128 random bits.
std::string newCallId()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw ComError(462, "CreateObject", "no random identity for the call could be made");
    return wire::hexText(bytes, sizeof bytes);
}

std::mutex g_noticeMutex;
std::function<void(const std::string &)> g_answerWaitNotice;
std::function<void(const LateOutcome &)> g_lateOutcomeNotice;

void noticeAnswerWait(const std::string &text)
{
    std::function<void(const std::string &)> notice;
    {
        std::lock_guard lock(g_noticeMutex);
        notice = g_answerWaitNotice;
    }
    if (notice)
        notice(text);
}

bool answerWaitNoticeSet()
{
    std::lock_guard lock(g_noticeMutex);
    return static_cast<bool>(g_answerWaitNotice);
}

void tellLateOutcome(const LateOutcome &outcome)
{
    std::function<void(const LateOutcome &)> notice;
    {
        std::lock_guard lock(g_noticeMutex);
        notice = g_lateOutcomeNotice;
    }
    if (notice)
        notice(outcome);
    else
        std::fprintf(stderr, "The call %s.%s whose outcome was not known was %s.\n", outcome.progId.c_str(),
                     outcome.member.c_str(), outcome.kept ? "kept" : "not kept");
}

} // namespace

std::string answerWaitText(std::chrono::seconds waited, std::chrono::seconds atMost)
{
    return "Waiting for the server: " + std::to_string(waited.count()) + " s of at most " +
           std::to_string(atMost.count()) + " s";
}

std::string lostAnswerText(std::chrono::seconds left)
{
    return "Answer lost: asking the server what it kept (" + std::to_string(left.count()) + " s)";
}

namespace {

std::string utcStamp(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string clockTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// Each call is complete in itself on the host, which creates a fresh instance for it; a transaction
// of the caller does not reach across machines, the host runs the call in one of its own.
class RemoteObject : public ComObject {
public:
    RemoteObject(std::string progId, std::string host, int port)
        : ComObject(std::move(progId)), m_host(std::move(host)), m_port(port)
    {
    }

    Variant call(const std::string &member, const VariantList &args) override
    {
        return wire::decodeAnswer(invoke(wire::encodeCall({progId(), member, args, {}})), progId());
    }

    Variant callOnce(const std::string &member, const VariantList &args) override
    {
        const std::string signature = wire::encodeCall({progId(), member, args, {}});
        const auto settings = componentSettings();
        for (const UnsettledCall &earlier : unsettledCalls().of(hostPort(m_host, m_port))) {
            const Asked asked = awaitOutcome(earlier, settings.answerWait);
            const wire::SettledCall &settled = asked.settled;
            if (settled.outcome == wire::Outcome::NotKnown) {
                // A host that cannot be reached cannot take the new call either.
                if (!asked.hostAnswered)
                    throw notKnown(earlier.sent, settled.answer);
                // The host answers and cannot tell: the writer learns how to settle the call, and the
                // station sells on rather than wait on it for good.
                unsettledCalls().forget(earlier.callId);
                if (earlier.signature == signature)
                    throw cannotTell(earlier, settled);
                tellLateOutcome(lateOutcome(earlier, settled));
                continue;
            }
            unsettledCalls().forget(earlier.callId);
            const bool kept = settled.outcome == wire::Outcome::Kept;
            if (earlier.signature == signature) {
                if (kept)
                    return wire::decodeAnswer(settled.answer, progId());
                continue; // not done then: it is done now, once the others are settled
            }
            tellLateOutcome(lateOutcome(earlier, settled));
        }
        UnsettledCall call{hostPort(m_host, m_port), newCallId(), progId(), member, args, signature,
                           std::chrono::system_clock::now()};
        unsettledCalls().sending(call);
        // A money call waits for its answer about as long as for the host's word on a lost one:
        // a host held after the call's commit is asked what it kept instead of holding the writer
        // for the program's whole call timeout.
        const auto answerTimeout = callTimeout().value_or(std::min(settings.callTimeout, settings.answerWait));
        try {
            Variant answer = wire::decodeAnswer(
                invokeWaiting(wire::encodeCall({progId(), member, args, call.callId}), answerTimeout), progId());
            unsettledCalls().forget(call.callId);
            return answer;
        } catch (const AnswerLost &) {
            const wire::SettledCall settled = awaitOutcome(call, settings.answerWait).settled;
            switch (settled.outcome) {
            case wire::Outcome::Kept:
                unsettledCalls().forget(call.callId);
                return wire::decodeAnswer(settled.answer, progId());
            case wire::Outcome::NotKept:
                unsettledCalls().forget(call.callId);
                throw unavailable(progId());
            case wire::Outcome::NotKnown:
                break;
            }
            if (settled.final) {
                unsettledCalls().forget(call.callId);
                throw cannotTell(call, settled);
            }
            unsettledCalls().notKnown(call);
            throw notKnown(call.sent, settled.answer);
        } catch (const ComError &) {
            // Cut short by the program's end after it may have gone: its identity stays kept for
            // the next start. Any other failure is an answer, or a call that never went.
            if (!callsInFlight().abandoned())
                unsettledCalls().forget(call.callId);
            throw;
        }
    }

    // Asks once more, for at most wait, what became of a call kept unsettled; tells a settled one
    // (or one the host can never tell) as a late outcome and forgets it. The not-known text when it
    // is still not known.
    std::optional<std::string> settle(const UnsettledCall &earlier, std::chrono::milliseconds wait)
    {
        const wire::SettledCall settled = awaitOutcome(earlier, wait).settled;
        if (settled.outcome == wire::Outcome::NotKnown && !settled.final)
            return notKnown(earlier.sent, settled.answer).description();
        unsettledCalls().forget(earlier.callId);
        tellLateOutcome(lateOutcome(earlier, settled));
        return std::nullopt;
    }

private:
    LateOutcome lateOutcome(const UnsettledCall &earlier, const wire::SettledCall &settled) const
    {
        const bool kept = settled.outcome == wire::Outcome::Kept;
        LateOutcome late{earlier.progId, earlier.member, earlier.args, clockTime(earlier.sent), kept, {}, {}};
        if (kept)
            late.answer = wire::decodeAnswer(settled.answer, earlier.progId);
        if (settled.outcome == wire::Outcome::NotKnown)
            late.notKnown = settled.answer;
        return late;
    }

    // The same call sent again while the host cannot tell what became of the first: refused once,
    // saying so, the first forgotten, so that the writer settles it before doing it again.
    ComError cannotTell(const UnsettledCall &earlier, const wire::SettledCall &settled) const
    {
        return ComError(462, progId(),
                        "The server at " + m_host + " cannot tell whether it kept the call sent at " +
                            clockTime(earlier.sent) + " (" + settled.answer +
                            "). Settle it first; the station no longer asks about it, so doing the same again "
                            "does it anew.");
    }

    // The answer's body to a call; raises ComError, AnswerLost when the call went and no answer came.
    std::string invoke(const std::string &body)
    {
        return invoke(body, callTimeout().value_or(componentSettings().callTimeout));
    }
    std::string invoke(const std::string &body, std::chrono::milliseconds timeout)
    {
        const auto [status, answer] = exchange("/invoke", body, timeout);
        if (status == 401)
            throw ComError(70, progId(), "Permission denied");
        if (status != 200)
            throw ComError(440, progId(), "Automation error");
        return answer;
    }

    // invoke, while the writer is shown, from the first second on, that the station waits for the
    // server and for how long at most. The call goes from a thread of its own so that the calling
    // (screen's) thread can say so; it waits for it all the same.
    std::string invokeWaiting(const std::string &body, std::chrono::milliseconds timeout)
    {
        if (!answerWaitNoticeSet())
            return invoke(body, timeout);
        auto answer = std::async(std::launch::async, [this, &body, timeout] { return invoke(body, timeout); });
        const auto begun = std::chrono::steady_clock::now();
        bool told = false;
        while (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - begun);
            noticeAnswerWait(answerWaitText(waited, std::chrono::duration_cast<std::chrono::seconds>(timeout)));
            told = true;
        }
        if (told)
            noticeAnswerWait({});
        return answer.get();
    }

    // What the host told about a call, and whether it answered at all (a host that answers "not
    // known" is there, and can take a new call).
    struct Asked {
        wire::SettledCall settled;
        bool hostAnswered = false;
    };

    // Asks the host what became of an identified call, again and again for the settings' answerWait
    // while the host cannot tell (it is down, restarting, or the call's transaction is still ending).
    // A host that can never tell says so at once.
    Asked awaitOutcome(const UnsettledCall &call, std::chrono::milliseconds wait)
    {
        const ComponentSettings settings = componentSettings();
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::string question = wire::encodeOutcomeQuestion({call.callId, utcStamp(call.sent)});
        std::string why = "the server did not answer";
        bool answered = false;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A program ended from outside waits for nobody: the call stays not known.
            if (left.count() <= 0 || callsInFlight().abandoned())
                break;
            noticeAnswerWait(lostAnswerText(std::chrono::duration_cast<std::chrono::seconds>(
                                                        left + std::chrono::milliseconds(999))));
            try {
                const auto [status, body] = exchange("/outcome", question, std::min<std::chrono::milliseconds>(
                                                                                 settings.callTimeout, left));
                if (status == 200) {
                    answered = true;
                    wire::SettledCall settled = wire::decodeSettled(body, progId());
                    if (settled.outcome != wire::Outcome::NotKnown || settled.final) {
                        noticeAnswerWait({});
                        return {std::move(settled), true};
                    }
                    why = "the server could not tell yet: " + settled.answer;
                } else if (status == 400 && question.find("\"sent\"") != std::string::npos) {
                    // A host of an older release takes the question with the identity alone.
                    question = wire::encodeOutcomeQuestion({call.callId, {}});
                    continue;
                } else {
                    why = "the server answered " + std::to_string(status);
                }
            } catch (const ComError &error) {
                why = error.description();
            }
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
                std::chrono::milliseconds(500),
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())));
        }
        noticeAnswerWait({});
        return {{wire::Outcome::NotKnown, why, false}, answered};
    }

    ComError notKnown(std::chrono::system_clock::time_point sent, const std::string &why) const
    {
        return ComError(462, progId(),
                        "Not known whether the server at " + m_host + " kept the call sent at " + clockTime(sent) +
                            ": its answer was lost and the server has not told what became of it (" + why +
                            "). Do not do it another way: once the server is back, do the same again; the station "
                            "then shows what the server kept and nothing is done twice.");
    }

    // One request to the host, sent again on a new connection while the host let it go before
    // reading it; the status and body of its answer.
    std::pair<int, std::string> exchange(const char *path, const std::string &body, std::chrono::milliseconds timeout)
    {
        const ComponentSettings settings = componentSettings();
        const httplib::Headers headers{{"X-Keno-Key", settings.siteKey}};
        if (settings.certificateAuthorityFile.empty()) {
            const std::string why = "The component host " + hostPort(m_host, m_port) +
                                    " cannot be verified: no certificate authority of the site is set";
            throw refused(progId(), m_host, m_port, {why, why});
        }
        if (const auto missing = missingOwnCertificate(settings)) {
            const std::string why = "This station cannot call the component host " + hostPort(m_host, m_port) +
                                    ": it holds no certificate of its own (" + *missing +
                                    " is missing). On the server, make one with kenosetup station-certificate "
                                    "--home /var/lib/keno --station <this station's number>, and copy the "
                                    "station.pem and station.key it names into this station's folder.";
            throw refused(progId(), m_host, m_port, {why, why});
        }
        // The time for sending a call again runs from the first time the host let it go unread,
        // not from the first sending: a first attempt that a loaded host held up for as long (a
        // handshake waiting its turn) must not leave no time at all for the next.
        std::optional<std::chrono::steady_clock::time_point> resendUntil;
        const auto mayResend = [&resendUntil] {
            const auto now = std::chrono::steady_clock::now();
            if (!resendUntil)
                resendUntil = now + kResendFor;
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

    std::string m_host;
    int m_port;
};

} // namespace

void setAnswerWaitNotice(std::function<void(const std::string &text)> notice)
{
    std::lock_guard lock(g_noticeMutex);
    g_answerWaitNotice = std::move(notice);
}

void setLateOutcomeNotice(std::function<void(const LateOutcome &outcome)> notice)
{
    std::lock_guard lock(g_noticeMutex);
    g_lateOutcomeNotice = std::move(notice);
}

void abandonRemoteCalls(bool abandon)
{
    callsInFlight().abandon(abandon);
}

void setSiteServers(std::function<std::vector<std::string>()> list)
{
    siteServers().set(std::move(list));
}

void setComponentSettings(ComponentSettings settings)
{
    {
        std::lock_guard lock(g_settingsMutex);
        g_settings = std::move(settings);
    }
    pool().clear(); // connections made with the old timeouts
}

ComponentSettings componentSettings()
{
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

bool isThisMachine(const std::string &serverName)
{
    if (serverName.empty() || strcasecmp(serverName.c_str(), "localhost") == 0 || serverName == "127.0.0.1")
        return true;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return false;
    if (strcasecmp(serverName.c_str(), name) == 0)
        return true;
    // Stations name the host by its short name; the machine may know itself by its full one.
    const std::string full(name);
    const auto dot = full.find('.');
    return dot != std::string::npos && strcasecmp(serverName.c_str(), full.substr(0, dot).c_str()) == 0;
}

std::shared_ptr<ComObject> CreateObject(const std::string &progId, const std::string &serverName)
{
    const auto colon = serverName.rfind(':');
    if (colon != std::string::npos) {
        const std::string portText = serverName.substr(colon + 1);
        int port = 0;
        for (const char c : portText) {
            if (c < '0' || c > '9' || port > 65535)
                throw unavailable(progId);
            port = port * 10 + (c - '0');
        }
        if (portText.empty() || port == 0 || port > 65535)
            throw unavailable(progId);
        const std::string host = serverName.substr(0, colon);
        if (!siteServers().allows(host, port))
            throw unavailable(progId);
        if (servedInThisProcess(host, port))
            return std::make_shared<OwnHostObject>(progId);
        return std::make_shared<RemoteObject>(progId, host, port);
    }
    if (isThisMachine(serverName)) {
        // A class its own program serves for the whole machine is reached there, not made here.
        if (auto served = createLocalServerObject(progId))
            return served;
        return std::make_shared<LocalObject>(findClass(progId));
    }
    const int port = componentSettings().port;
    if (!siteServers().allows(serverName, port))
        throw unavailable(progId);
    if (servedInThisProcess(serverName, port))
        return std::make_shared<OwnHostObject>(progId);
    return std::make_shared<RemoteObject>(progId, serverName, port);
}

void keepUnsettledCallsIn(const std::string &folder)
{
    unsettledCalls().keepIn(folder);
}

std::vector<std::string> settleUnsettledCalls(std::chrono::milliseconds wait)
{
    std::vector<std::string> notKnown;
    for (const UnsettledCall &earlier : unsettledCalls().all()) {
        const auto colon = earlier.hostPort.rfind(':');
        int port = 0;
        try {
            port = std::stoi(earlier.hostPort.substr(colon + 1));
        } catch (const std::exception &) {
            continue; // kept by this program, so never so
        }
        RemoteObject object(earlier.progId, earlier.hostPort.substr(0, colon), port);
        try {
            if (auto text = object.settle(earlier, wait))
                notKnown.push_back(*text);
        } catch (const ComError &error) {
            notKnown.push_back(error.description()); // a kept answer that cannot be read
        }
    }
    return notKnown;
}

std::shared_ptr<ComObject> CreateObjectChecked(const std::string &progId, const std::string &serverName)
{
    auto object = CreateObject(progId, serverName);
    if (dynamic_cast<OwnHostObject *>(object.get())) {
        findClass(progId); // 429, as the host would answer, for a class it does not serve
        return object;
    }
    if (!dynamic_cast<RemoteObject *>(object.get()))
        return object;
    // No member has an empty name: a host that serves the class answers 438 without running
    // anything; one that does not answers 429 and one that is down cannot answer at all (462).
    try {
        object->call("", {});
    } catch (const ComError &error) {
        if (error.number() != 438)
            throw;
    }
    return object;
}

} // namespace platform
