#include <component/ComponentHost.h>

#include <component/CallJournal.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/ComponentWire.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/PeerIdentity.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The number a failure that is not a component error travels as ("Unspecified error").
constexpr long kUnspecifiedError = -2147467259L; // 0x80004005

// What is read of a request before its head is parsed.
constexpr std::size_t kFirstRead = 4096;

// A call's head is a few short lines; anything much longer is not a station speaking.
constexpr std::uint32_t kMaxHeadBytes = 16 * 1024;

// How long a connection answered with its request left unread stays open before it is let go.
constexpr std::chrono::milliseconds kLingerAfterAnswer{500};

// The answer to a connection given up before its request was read (with wire::kNotReadHeader).
constexpr const char *kNotRead = "not read, try again";

// Compares every character whatever the first difference, so the time an answer takes tells a
// caller nothing about how much of a guessed key was right.
bool sameKey(beast::string_view given, const std::string &expected)
{
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char other = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(expected[i] ^ other);
    }
    return difference == 0;
}

// The digest kept with an identity: of the call as it travelled, identity left out, so that the same
// member with the same arguments sent again matches it and anything else does not.
std::string argumentsDigest(const wire::Call &call)
{
    const std::string text = wire::encodeCall({call.progId, call.method, call.args, {}});
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw ComError(kUnspecifiedError, call.progId + "." + call.method, "the call's digest could not be made");
    return wire::hexText(digest, length);
}

// A call whose identity the journal holds already is answered from it, its member not run: the same
// call sent again (its station's resend, from whatever address it has now) gets the answer it had; a
// row an older host kept without the call's member and digest is the station's own call, and is
// answered by what it holds; anything else under the identity is refused.
std::string answerFromJournal(const JournalledCall &call, const JournalEntry &held, const std::string &source)
{
    if (!held.answer)
        throw ComError(kCallIdentityUsed, source,
                       "The call's identity was settled as not kept before the call came, so nothing of it was done: "
                       "do the call again.");
    const JournalledCall &earlier = held.call;
    if (earlier.member.empty() && earlier.argsDigest.empty())
        return *held.answer;
    if (earlier.member == call.member && earlier.argsDigest == call.argsDigest)
        return *held.answer;
    throw ComError(kCallIdentityUsed, source,
                   "The call's identity was used by another call, so nothing of it was done: each call needs an "
                   "identity of its own.");
}

// What the host answers to a call. Empty: the call's commit lost its link and whether its work stands
// could not be found out; nothing is answered, so that the caller asks what became of the call (its
// journal row tells once the database does) rather than hear of an error for work that may stand.
//
// A call that carries an identity claims it in its own transaction, once it holds its location's lock
// and before it prints or takes a number (the data layer claims it there; a member that takes no such
// lock claims it when it returns), and keeps its answer under it before the commit, so the answer
// stands exactly when the work does (see CallJournal.h), and a call settled "not kept" while it waited
// for the lock does nothing. A lost commit of such a call is settled by that row, whatever its member.
std::optional<std::string> answerCall(const wire::Call &call, const ComponentHostOptions &options,
                                      const std::string &peer)
{
    const std::string source = call.progId + "." + call.method;
    try {
        const auto registered = findClass(call.progId);
        const auto instance = registered->create();
        const auto prepared = registered->prepare(instance, call.method, call.args);
        const auto journal = call.callId.empty() ? nullptr : callJournal();
        if (journal && registered->attribute() == TransactionAttribute::NotSupported)
            throw ComError(5, source,
                           "Invalid procedure call or argument: a class that runs outside transactions cannot keep "
                           "its answer with its work");
        const auto stage = [&](CallStage reached) {
            if (options.callReached)
                options.callReached(call.method, reached);
        };
        JournalledCall identified;
        if (journal) {
            identified = {call.callId, source, argumentsDigest(call), peer};
            journal->ready();
        }
        std::string answer;
        std::optional<JournalEntry> found; // what the journal held under the identity
        try {
            answer = wire::encodeResult(runInContext(registered->attribute(), [&] {
                // Each run of the member (one run again after RunCallAgain too) claims in its own
                // transaction.
                std::optional<IdentityClaim> claim;
                if (journal)
                    claim.emplace(journal, identified, &found);
                Variant result = prepared();
                if (journal) {
                    claim->claim();
                    std::string kept = wire::encodeResult(result);
                    journal->keep(identified, kept, true);
                    ObjectContext::current()->setOutcomeCheck(
                        {[journal, identified, kept = std::move(kept)] { return journal->kept(identified, kept); },
                         journal->commitCheckTime(), {}});
                }
                stage(CallStage::WorkDone);
                return result;
            }));
        } catch (const ComError &) {
            // Whatever error the member made of it on its way out: the call did nothing.
            if (found)
                return answerFromJournal(identified, *found, source);
            throw;
        }
        stage(CallStage::Committed);
        return answer;
    } catch (const CommitOutcomeUnsettled &error) {
        if (!call.callId.empty() && callJournal())
            return std::nullopt;
        return wire::encodeError(error);
    } catch (const CommitOutcomeUnknown &lost) {
        // Raised past the commit only once the journal's check found the call's transaction ended and
        // its row absent: the host knows the call was not made, and says so in its own words. The lost
        // link's error as it came would read to the station as "it may have been made".
        if (!call.callId.empty() && callJournal())
            return wire::encodeError(ComError(kCallNotKept, source,
                                              "The link to the site database was lost as the call was being "
                                              "committed, and the database kept nothing of it: the call was not "
                                              "made; do it again. (" + lost.description() + ")"));
        return wire::encodeError(lost);
    } catch (const ComError &error) {
        return wire::encodeError(error);
    } catch (const std::exception &error) {
        return wire::encodeError(ComError(kUnspecifiedError, source, error.what()));
    } catch (...) {
        return wire::encodeError(ComError(kUnspecifiedError, source, "Unspecified error"));
    }
}

// The answer to a call the host's admission refuses, before anything of it runs; nothing when it
// is let through.
std::optional<std::string> refusalOf(const wire::Call &call, const ComponentHostOptions &options,
                                     const PeerIdentity &caller)
{
    if (!options.admitCall)
        return std::nullopt;
    try {
        options.admitCall(caller, call.progId, call.method, call.args);
        return std::nullopt;
    } catch (const ComError &error) {
        return wire::encodeError(error);
    } catch (const std::exception &error) {
        return wire::encodeError(ComError(kUnspecifiedError, call.progId + "." + call.method, error.what()));
    }
}

// What became of an identified call, asked by a caller that lost its answer.
std::string answerOutcomeQuestion(const wire::OutcomeQuestion &question, const std::string &peer)
{
    const auto journal = callJournal();
    if (!journal)
        return wire::encodeSettled({wire::Outcome::NotKnown, "this host keeps no answers"});
    try {
        return wire::encodeSettled(journal->settle(question, peer));
    } catch (const std::exception &error) {
        return wire::encodeSettled({wire::Outcome::NotKnown, error.what()});
    }
}

// A path a caller sent, fit for a log line: short, and without characters that would forge one.
std::string printable(beast::string_view text)
{
    std::string out;
    for (const char c : text.substr(0, 200))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

// The workers and the complete calls waiting for them. A call is taken only while a worker is
// free or the queue has room, so a flood of callers gets refusals instead of an ever longer wait.
class WorkQueue {
public:
    WorkQueue(int workers, std::size_t capacity) : m_capacity(capacity)
    {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~WorkQueue() { stop(); }

    bool push(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || m_jobs.size() >= m_idle + m_capacity)
                return false;
            m_jobs.push_back(std::move(job));
        }
        m_ready.notify_one();
        return true;
    }

    std::size_t capacity() const { return m_capacity; }

    std::size_t waiting()
    {
        std::lock_guard lock(m_mutex);
        return m_jobs.size();
    }

    // Waits for the calls being run; calls still waiting are dropped unanswered.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (auto &thread : m_threads)
            thread.join();
        m_threads.clear();
        std::deque<std::function<void()>> dropped;
        std::lock_guard lock(m_mutex);
        dropped.swap(m_jobs);
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            --m_idle;
            if (m_stopping)
                return;
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr; // what the call held is let go outside the lock
            lock.lock();
        }
    }

    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

class Session;

// Where a connection is counted.
enum class Place {
    Keyless,  // served, and has not shown the key yet
    Keyed,    // served, and has shown the key
    Refusing, // being told that it is not served, or that it was given up unread
    None,     // counted nowhere
};

// What the event loop, the sessions and the workers share.
struct HostState {
    ComponentHostOptions options;
    std::optional<asio::ssl::context> tls;
    std::unique_ptr<asio::io_context> io;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    std::unique_ptr<WorkQueue> workers;
    std::thread ioThread;
    int port = 0;

    std::mutex countMutex;
    // Connections that showed the key, in all and by address. What strangers hold is counted
    // apart, so that a stranger on a station's own address takes nothing of the station's.
    std::size_t keyed = 0;
    std::map<std::string, std::size_t> keyedByPeer;
    // The served connections that have not shown the key, oldest first, in all and by address.
    // Such a connection is only ever handled on the event loop's thread (none of its work reaches
    // a worker), which is where one is given up for a newer one.
    std::list<Session *> keylessInOrder;
    struct Waiting {
        std::list<Session *> sessions;
        std::chrono::steady_clock::duration admittedSum{0}; // of their admissions, since the clock's epoch
    };
    std::map<std::string, Waiting> keylessByPeer;
    // Connections being told that they are not served, oldest first. They are nobody's places,
    // but they take descriptors: at most as many as the host serves, and when a newer one needs
    // room, the one told longest ago is closed (its answer has long been out).
    std::list<Session *> refusing;

    // Lines of each kind in the interval that runs: those on connections without the key are one
    // kind, and each refusal of callers that showed it (its status and reason) another.
    struct LineShare {
        std::size_t logged = 0;
        std::size_t leftOut = 0; // counted only
        std::size_t most = 0;
        std::string like; // the first line left out, for the line that counts them
    };
    std::mutex strangerMutex;
    std::optional<asio::steady_timer> strangerInterval;
    bool strangerIntervalRuns = false;
    std::map<std::string, LineShare> shares; // by kind

    void log(const std::string &line) const
    {
        if (options.logRefusal)
            options.logRefusal(line);
    }
    void logStranger(const std::string &line) { logShared(kStrangersKind, options.strangerLogLines, line); }
    // A line that may come again and again (a refusal for every call of a busy room): at most most
    // lines of its kind in an interval, the rest counted in one line when it ends or the host stops.
    void logShared(const std::string &kind, std::size_t most, const std::string &line);
    void endStrangerInterval();
    static constexpr const char *kStrangersKind = "";
    void accept();
    void admit(tcp::socket socket);
    bool keyShown(Session &session);
    void refused(Session &session);
    void release(Session &session);
    Session *toGiveUp() const;
    static Session *toGiveUp(const std::list<Session *> &waiting);
    void unlistKeyless(Session &session);
    Session *startRefusing(Session &session); // with countMutex held; the connection to cut short
};

// One connection. It holds no thread: reads and writes wait in the event loop, and only a whole,
// keyed request goes to a worker. Deadlines: the first byte of each request within the idle time,
// the rest of it within the request time, and the answer taken within the request time.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HostState &host, tcp::socket socket, std::string peer)
        : m_host(host), m_stream(std::move(socket), *host.tls), m_socket(m_stream.next_layer()),
          m_timer(m_stream.get_executor()), m_peer(std::move(peer))
    {
    }
    ~Session() { m_host.release(*this); }

    const std::string &peer() const { return m_peer; }
    // Set by the host under its count lock.
    Place place = Place::None;
    std::list<Session *>::iterator inOrderEntry; // in keylessInOrder, or in refusing
    std::list<Session *>::iterator byPeerEntry;  // in keylessByPeer
    std::chrono::steady_clock::time_point admitted;

    // Whether the caller has spoken: its handshake is under way, its head has begun to arrive, or
    // its bytes wait to be read, unlike a caller that holds its connection idle, before or after
    // its handshake. A station makes its handshake and sends its call at once; one that stalls in
    // either meets the key's deadline.
    bool speaking() const
    {
        if (m_inHandshake || m_heard)
            return true;
        beast::error_code ec;
        return m_socket.is_open() && m_socket.available(ec) > 0 && !ec;
    }

    // With a refusal, the connection is told why it is not served, and nothing more.
    void start(std::string refusal)
    {
        m_refusal = std::move(refusal);
        if (m_refusal.empty()) {
            // A caller must finish its handshake within the key's time, and then send the key within
            // that time again: one that never completes a handshake holds its place no longer than
            // one that never sends its head, and a station whose handshake waited behind a crowd of
            // others is not cut off with its call already sent.
            m_keyDeadline = std::chrono::steady_clock::now() + options().keyTimeout;
            arm(Deadline::Key, m_keyDeadline);
            // Nothing is spent on a connection, not even its handshake, until its caller speaks.
            m_socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
                if (self->m_givenUp)
                    return; // being told so
                if (ec)
                    return self->close();
                self->handshake([self] { self->waitForRequest(); });
            });
            return;
        }
        // Whatever the caller has sent is left unread, as for any refusal before the body.
        m_host.logStranger("refused a connection from " + m_peer + ": " + m_refusal);
        arm(Deadline::Answer, options().requestTimeout);
        handshake([self = shared_from_this()] {
            self->respond(503, "the host refuses this connection: " + self->m_refusal, {}, Then::LingerAndClose);
        });
    }

    // The host has given this connection's place, which it held without the key, to a newer one.
    // Nothing of its request has been taken in as a call, so the caller is told to send it again:
    // a station whose connection this was has its call answered on the next one.
    void giveUp(const std::string &why)
    {
        m_givenUp = true;
        m_host.logStranger("gave up a connection from " + m_peer + " unread: " + why);
        beast::error_code ec;
        m_socket.cancel(ec); // the wait, the handshake or the read of the head ends, and does nothing more
        // A caller whose handshake is not through has sent nothing, the key least of all: its
        // client tries again on a new connection.
        if (!m_secured)
            return close();
        static const std::string answer = [] {
            http::response<http::string_body> response;
            response.version(11);
            response.result(503);
            response.set(http::field::content_type, "text/plain");
            response.set(wire::kNotReadHeader, "try again");
            response.keep_alive(false);
            response.body() = kNotRead;
            response.prepare_payload();
            std::ostringstream bytes;
            bytes << response;
            return bytes.str();
        }();
        // A few bytes on a connection that has had nothing sent on it fit its buffer at once: the
        // write goes out as it is started, not when the loop, which a flood of strangers keeps
        // busy, comes round to it.
        asio::async_write(m_stream, asio::buffer(answer), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->close();
            self->lingerAndClose();
        });
    }

    // Ends the wait after a refusal early, to make room for a newer one.
    void cutShort() { close(); }

private:
    const ComponentHostOptions &options() const { return m_host.options; }

    // What the deadline armed last stands for.
    enum class Deadline { Key, Idle, Request, Answer, Linger };

    void arm(Deadline what, std::chrono::steady_clock::time_point at)
    {
        m_deadline = what;
        m_timer.expires_at(at);
        m_timer.async_wait([self = shared_from_this(), generation = ++m_generation](beast::error_code ec) {
            if (ec || generation != self->m_generation)
                return;
            // A caller through its handshake that has sent nothing of a head may be a station held
            // up on its side: nothing of its call was read, so it is told to send it again, as one
            // given up for a newer connection is, not cut off as if the call might have run.
            if (self->m_deadline == Deadline::Key && self->m_secured && !self->m_heard) {
                self->m_host.refused(*self);
                return self->giveUp("no key within " + std::to_string(self->options().keyTimeout.count()) + " ms");
            }
            self->m_timedOut = true;
            if (self->m_deadline == Deadline::Key)
                self->m_host.logStranger("closed a connection from " + self->m_peer + ": no key within " +
                                         std::to_string(self->options().keyTimeout.count()) + " ms");
            beast::error_code ignored;
            self->m_socket.close(ignored);
        });
    }
    void arm(Deadline what, std::chrono::milliseconds timeout)
    {
        arm(what, std::chrono::steady_clock::now() + timeout);
    }
    void disarm()
    {
        ++m_generation;
        m_timer.cancel();
    }

    // Only a caller that verified this host's certificate gets this far, and only then may it send
    // the key. A caller that speaks plain HTTP, or does not finish, is closed without a word.
    void handshake(std::function<void()> then)
    {
        m_inHandshake = true;
        m_stream.async_handshake(asio::ssl::stream_base::server,
                                 [self = shared_from_this(), then = std::move(then)](beast::error_code ec) {
                                     self->m_inHandshake = false;
                                     if (self->m_givenUp)
                                         return; // being told so
                                     if (ec) {
                                         // A caller that just let its connection go is no news.
                                         const bool left = ec == asio::ssl::error::stream_truncated ||
                                                           ec == asio::error::eof ||
                                                           ec == asio::error::connection_reset;
                                         if (!self->m_timedOut && !left)
                                             self->m_host.logStranger("closed a connection from " + self->m_peer +
                                                                      ": no TLS handshake (" + ec.message() + ")");
                                         return self->close();
                                     }
                                     self->m_secured = true;
                                     // Verified by now against the authority, when the host asks for one.
                                     X509 *shown = SSL_get1_peer_certificate(self->m_stream.native_handle());
                                     self->m_identity = identityOf(shown, self->m_peer);
                                     X509_free(shown);
                                     self->m_keyDeadline = std::chrono::steady_clock::now() + self->options().keyTimeout;
                                     then();
                                 });
    }

    void waitForRequest()
    {
        m_head.reset();
        m_request.reset();
        if (m_buffer.size() > 0) { // the next request came with the last one
            readHead();
            return;
        }
        if (m_keyShown)
            arm(Deadline::Idle, options().idleTimeout);
        else
            arm(Deadline::Key, m_keyDeadline);
        // The first bytes are read on their own (they may have come with the handshake, and so be
        // in the stream already), so that the request's own deadline starts when they are in.
        m_stream.async_read_some(m_buffer.prepare(kFirstRead),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                                     if (self->m_givenUp)
                                         return; // being told so
                                     if (ec)
                                         return self->close(); // idle too long, or the station let it go
                                     self->m_buffer.commit(bytes);
                                     self->m_heard = true;
                                     self->readHead();
                                 });
    }

    void readHead()
    {
        m_requestDeadline = std::chrono::steady_clock::now() + options().requestTimeout;
        if (!m_keyShown && m_keyDeadline < m_requestDeadline)
            arm(Deadline::Key, m_keyDeadline);
        else
            arm(Deadline::Request, m_requestDeadline);
        m_head.emplace();
        m_head->header_limit(kMaxHeadBytes);
        // The declared length is judged after the key, in onHead: a keyless caller learns nothing
        // but 401, whatever it announces.
        m_head->body_limit(std::numeric_limits<std::uint64_t>::max());
        http::async_read_header(m_stream, m_buffer, *m_head,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec)
    {
        if (m_givenUp)
            return; // being told so
        if (ec)
            return failed(ec);
        const auto &request = m_head->get();
        // The key is checked before anything else, and a caller without it is answered and cut off
        // with its body unread: it can make the host take in nothing more than a head.
        if (!sameKey(request["X-Keno-Key"], options().siteKey))
            return refuse(401, "site key missing or wrong");
        if (!m_keyShown) {
            m_keyShown = true;
            if (!m_host.keyShown(*this))
                return respond(503, "the host refuses this connection: too many connections from this address",
                               "too many connections from this address", Then::LingerAndClose);
            arm(Deadline::Request, m_requestDeadline); // the key's deadline is met; the request's still runs
        }
        if (request.method() != http::verb::post || (request.target() != "/invoke" && request.target() != "/outcome"))
            return refuse(404, "no such path", "no such path " + printable(request.target()));
        m_asksOutcome = request.target() == "/outcome";
        if (const auto length = m_head->content_length(); length && *length > options().maxRequestBytes)
            return refuse(413, "request too large", tooLarge());
        m_request.emplace(std::move(*m_head));
        // Counted whatever the framing: a chunked body has no length to check up front.
        m_request->body_limit(options().maxRequestBytes);
        http::async_read(m_stream, m_buffer, *m_request,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
    }

    void onBody(beast::error_code ec)
    {
        if (ec == http::error::body_limit)
            return refuse(413, "request too large", tooLarge());
        if (ec)
            return failed(ec);
        disarm(); // the request is in; the call may take as long as its member takes
        const bool keepAlive = m_request->get().keep_alive();
        std::string body = std::move(m_request->get().body());
        m_request.reset();
        const bool queued = m_host.workers->push([self = shared_from_this(), keepAlive, body = std::move(body),
                                                  asksOutcome = m_asksOutcome] {
            std::string reason;
            std::string answer;
            bool decoded = false;
            std::optional<std::string> answered;
            if (asksOutcome) {
                const auto question = wire::decodeOutcomeQuestion(body);
                decoded = question.has_value();
                if (decoded)
                    answer = answerOutcomeQuestion(*question, self->m_peer);
                else
                    reason = "the question is not {\"call\": <32 hexadecimal digits>}";
            } else {
                const auto call = wire::decodeCall(body, reason);
                decoded = call.has_value();
                if (decoded && (answered = refusalOf(*call, self->options(), self->m_identity))) {
                    answer = std::move(*answered);
                } else if (decoded) {
                    const PeerScope caller(self->m_identity);
                    answered = answerCall(*call, self->options(), self->m_peer);
                    if (answered)
                        answer = std::move(*answered);
                    else
                        self->m_host.log("left a call from " + self->m_peer + " (" + call->progId + "." +
                                         call->method + ") unanswered: its commit lost its link to the database "
                                         "and whether it stands could not be found out; its station asks");
                }
            }
            const bool unanswered = decoded && !asksOutcome && !answered;
            asio::post(self->m_stream.get_executor(), [self, keepAlive, reason = std::move(reason),
                                                       answer = std::move(answer), decoded, unanswered] {
                if (!decoded)
                    self->respond(400, reason, reason, afterWholeRequest(keepAlive));
                else if (unanswered)
                    self->close(); // the caller's read fails, so it asks what became of the call
                else
                    self->respond(200, answer, {}, afterWholeRequest(keepAlive), "application/json");
            });
        });
        if (!queued)
            respond(503, "the host is busy: every worker has a call and " +
                             std::to_string(m_host.workers->capacity()) + " calls wait",
                    "every worker busy and the queue full", afterWholeRequest(keepAlive), "text/plain",
                    wire::kNotRunHeader);
    }

    // A request that could not be read: the caller left, ran out of time, or sent no HTTP.
    void failed(beast::error_code ec)
    {
        if (m_timedOut) {
            if (m_deadline == Deadline::Request)
                note("refused a call from " + m_peer + ": 408 request not complete within " +
                         std::to_string(options().requestTimeout.count()) + " ms",
                     "408");
            return close(); // the key's deadline said so itself
        }
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
            ec == asio::error::operation_aborted || ec == asio::ssl::error::stream_truncated)
            return close();
        refuse(400, "bad request", "bad request: " + ec.message());
    }

    // What follows an answer. A connection whose request was read in full is closed at once when
    // the caller asked for that: it holds nothing, and a caller that opens a connection for each
    // call must not find its earlier ones still counted against it.
    enum class Then { NextRequest, Close, LingerAndClose };
    static Then afterWholeRequest(bool keepAlive) { return keepAlive ? Then::NextRequest : Then::Close; }

    // Answers and closes: what is left of the request is never read.
    void refuse(unsigned status, const std::string &body, const std::string &logReason = {})
    {
        m_host.refused(*this); // a connection without the key that is told so waits for it no longer
        respond(status, body, logReason.empty() ? body : logReason, Then::LingerAndClose);
    }

    std::string tooLarge() const
    {
        return "request larger than " + std::to_string(options().maxRequestBytes) + " bytes";
    }

    void respond(unsigned status, std::string body, const std::string &logReason, Then then,
                 const char *contentType = "text/plain", const char *flagHeader = nullptr)
    {
        if (status >= 400 && m_refusal.empty())
            note("refused a call from " + m_peer + ": " + std::to_string(status) +
                     (logReason.empty() ? "" : " " + logReason),
                 std::to_string(status) + " " + logReason);
        m_response = {};
        m_response.version(11);
        m_response.result(status);
        m_response.set(http::field::content_type, contentType);
        if (flagHeader)
            m_response.set(flagHeader, "try again");
        m_response.body() = std::move(body);
        m_response.keep_alive(then == Then::NextRequest);
        m_response.prepare_payload();
        arm(Deadline::Answer, options().requestTimeout); // a caller that does not take its answer is let go
        http::async_write(m_stream, m_response, [self = shared_from_this(), then](beast::error_code ec, std::size_t) {
            if (ec || then == Then::Close)
                return self->close();
            if (then == Then::LingerAndClose)
                return self->lingerAndClose();
            self->waitForRequest();
        });
    }

    // For an answer that leaves the request unread: the answer is followed by the end of the
    // stream at once, and nothing more is read. Closing the socket itself at once would answer
    // what the caller still sends with a reset, and its system would then drop the answer before
    // the caller has read it: the socket is closed a moment later, when the answer has long been
    // read. Until then the connection still counts against the caller.
    void lingerAndClose()
    {
        beast::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        arm(Deadline::Linger, kLingerAfterAnswer);
    }

    // A line on a caller that has not shown the key counts against the strangers' share of the log.
    // A caller's refusal of one kind (its status and reason, whoever the caller) is shared out too:
    // a busy host refuses a room's calls by the thousand.
    void note(const std::string &line, const std::string &kind)
    {
        if (m_keyShown)
            m_host.logShared(kind, options().repeatedLogLines, line);
        else
            m_host.logStranger(line);
    }

    void close()
    {
        disarm();
        beast::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        m_socket.close(ignored);
    }

    HostState &m_host;
    asio::ssl::stream<tcp::socket> m_stream;
    tcp::socket &m_socket; // under the stream: waits, deadlines and closing
    asio::steady_timer m_timer;
    std::uint64_t m_generation = 0; // of the deadline armed last; an earlier one that fires is void
    Deadline m_deadline = Deadline::Key;
    bool m_timedOut = false;
    std::chrono::steady_clock::time_point m_keyDeadline;     // for the head of the first request
    std::chrono::steady_clock::time_point m_requestDeadline; // for the request being read
    bool m_keyShown = false;
    bool m_givenUp = false;
    bool m_heard = false; // the first bytes of a request have come
    bool m_inHandshake = false;
    bool m_secured = false; // the handshake is through
    std::string m_peer;
    PeerIdentity m_identity; // from the certificate the caller showed in the handshake
    std::string m_refusal;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::empty_body>> m_head;
    std::optional<http::request_parser<http::string_body>> m_request;
    bool m_asksOutcome = false; // the request is on /outcome, not /invoke
    http::response<http::string_body> m_response;
};

} // namespace

struct ComponentHost::Impl : HostState {
};

namespace {

// TLS 1.3, or 1.2 for a caller without it; never anything older.
asio::ssl::context serverContext(const ComponentHostOptions &options)
{
    asio::ssl::context context(asio::ssl::context::tls_server);
    SSL_CTX *native = context.native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression |
                        asio::ssl::context::single_dh_use);
    // The stations' client never resumes a session: tickets would only cost each handshake.
    SSL_CTX_set_num_tickets(native, 0);
    SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_OFF);
    beast::error_code ec;
    context.use_certificate_chain_file(options.certificateFile, ec);
    if (ec)
        throw std::runtime_error("cannot read the host's certificate " + options.certificateFile + ": " + ec.message());
    context.use_private_key_file(options.keyFile, asio::ssl::context::pem, ec);
    if (ec)
        throw std::runtime_error("cannot read the host's key " + options.keyFile + ": " + ec.message());
    if (SSL_CTX_check_private_key(native) != 1)
        throw std::runtime_error("the host's key " + options.keyFile + " is not the key of its certificate " +
                                 options.certificateFile);
    if (!options.clientAuthorityFile.empty()) {
        // Only the authority's own certificate is trusted for callers, never the system's list.
        if (SSL_CTX_load_verify_locations(native, options.clientAuthorityFile.c_str(), nullptr) != 1)
            throw std::runtime_error("cannot read the site's certificate authority " + options.clientAuthorityFile +
                                     " to verify the callers by");
        if (STACK_OF(X509_NAME) *names = SSL_load_client_CA_file(options.clientAuthorityFile.c_str()))
            SSL_CTX_set_client_CA_list(native, names);
        SSL_CTX_set_verify(native, SSL_VERIFY_PEER, nullptr);
    }
    return context;
}

} // namespace

namespace {

// Boost.Asio opens its sockets without close-on-exec: the listening socket and a caller's
// connection would live on in every program a server starts (a day end's PDF converter), so that
// a host started again could not listen on its port and the caller waited for the program to end.
void closeOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

} // namespace

void HostState::accept()
{
    acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted)
            return;
        if (ec) {
            // Out of descriptors, most likely: try again shortly instead of spinning.
            acceptRetry->expires_after(std::chrono::milliseconds(20));
            acceptRetry->async_wait([this](beast::error_code waitError) {
                if (!waitError)
                    accept();
            });
            return;
        }
        admit(std::move(socket));
        accept();
    });
}

void HostState::admit(tcp::socket socket)
{
    beast::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec)
        return;
    const std::string peer = endpoint.address().to_string();
    closeOnExec(socket.native_handle());
    socket.set_option(tcp::no_delay(true), ec);
    std::string refusal;
    Session *givenUp = nullptr;
    std::string givenUpWhy;
    std::vector<Session *> cutShort;
    auto session = std::make_shared<Session>(*this, std::move(socket), peer);
    {
        std::lock_guard lock(countMutex);
        // Every new connection is served: nobody can tell a station's from a stranger's before its
        // head is read. When the places for connections without the key are taken, in all or by
        // this address, one of them is given up for it, so that what strangers open turns over
        // and never shuts a station out. Connections that showed the key are never given up.
        const auto fromPeer = keylessByPeer.find(peer);
        if (fromPeer != keylessByPeer.end() &&
            fromPeer->second.sessions.size() >= std::max<std::size_t>(options.maxConnectionsPerPeer, 1)) {
            givenUp = toGiveUp(fromPeer->second.sessions);
            givenUpWhy = "a newer connection from its address took its place (" +
                         std::to_string(options.maxConnectionsPerPeer) +
                         " places for connections without the key from one address)";
        } else if (keylessInOrder.size() >= std::max<std::size_t>(options.maxKeylessConnections, 1) ||
                   keylessInOrder.size() + keyed >= options.maxConnections) {
            if (!keylessInOrder.empty()) {
                givenUp = toGiveUp();
                givenUpWhy = "a newer connection took its place (" + std::to_string(options.maxKeylessConnections) +
                             " places for connections without the key)";
            } else {
                refusal = "too many connections"; // every place holds a connection that showed the key
            }
        }
        if (givenUp) {
            unlistKeyless(*givenUp);
            if (auto *oldest = startRefusing(*givenUp))
                cutShort.push_back(oldest);
        }
        if (refusal.empty()) {
            session->place = Place::Keyless;
            session->admitted = std::chrono::steady_clock::now();
            session->inOrderEntry = keylessInOrder.insert(keylessInOrder.end(), session.get());
            auto &waiting = keylessByPeer[peer];
            session->byPeerEntry = waiting.sessions.insert(waiting.sessions.end(), session.get());
            waiting.admittedSum += session->admitted.time_since_epoch();
        } else if (auto *oldest = startRefusing(*session)) {
            cutShort.push_back(oldest);
        }
    }
    for (auto *oldest : cutShort)
        oldest->cutShort();
    if (givenUp)
        givenUp->giveUp(givenUpWhy);
    session->start(refusal);
}

// The connection without the key that gives up its place: the oldest of the address whose
// connections without the key have waited longest together. Strangers from a few addresses thus
// turn over their own connections, and strangers from many, each of whose idle connections has
// waited longer than a station's new one (which is read as soon as it is in), go before it.
Session *HostState::toGiveUp() const
{
    const auto now = std::chrono::steady_clock::now();
    const std::list<Session *> *chosen = nullptr;
    std::chrono::steady_clock::duration longest{-1};
    for (const auto &[peer, waiting] : keylessByPeer) {
        const auto together = static_cast<std::chrono::steady_clock::rep>(waiting.sessions.size()) *
                                  now.time_since_epoch() - waiting.admittedSum;
        if (together > longest) {
            longest = together;
            chosen = &waiting.sessions;
        }
    }
    Session *oldest = toGiveUp(*chosen);
    return oldest->speaking() ? toGiveUp(keylessInOrder) : oldest;
}

// Of those listed (oldest first), the one that has had the longest chance to show its head. One
// whose caller's bytes wait to be read has spoken already, and is passed over while another is idle.
Session *HostState::toGiveUp(const std::list<Session *> &waiting)
{
    for (auto *session : waiting)
        if (!session->speaking())
            return session;
    return waiting.front();
}

void HostState::unlistKeyless(Session &session)
{
    keylessInOrder.erase(session.inOrderEntry);
    const auto waiting = keylessByPeer.find(session.peer());
    waiting->second.sessions.erase(session.byPeerEntry);
    waiting->second.admittedSum -= session.admitted.time_since_epoch();
    if (waiting->second.sessions.empty())
        keylessByPeer.erase(waiting);
    session.place = Place::None;
}

Session *HostState::startRefusing(Session &session)
{
    session.place = Place::Refusing;
    session.inOrderEntry = refusing.insert(refusing.end(), &session);
    if (refusing.size() <= std::max<std::size_t>(options.maxConnections, 1))
        return nullptr;
    Session *oldest = refusing.front();
    refusing.pop_front();
    oldest->place = Place::None;
    return oldest;
}

bool HostState::keyShown(Session &session)
{
    Session *oldest = nullptr;
    {
        std::lock_guard lock(countMutex);
        if (session.place != Place::Keyless)
            return session.place == Place::Keyed;
        unlistKeyless(session);
        // A station has at most this many connections: more from one address are refused even
        // with the key, so that no one caller takes every place.
        if (auto &fromPeer = keyedByPeer[session.peer()]; fromPeer < options.maxConnectionsPerPeer) {
            ++fromPeer;
            ++keyed;
            session.place = Place::Keyed;
            return true;
        }
        if (const auto found = keyedByPeer.find(session.peer()); found->second == 0)
            keyedByPeer.erase(found);
        oldest = startRefusing(session);
    }
    if (oldest)
        oldest->cutShort();
    return false;
}

void HostState::refused(Session &session)
{
    Session *oldest = nullptr;
    {
        std::lock_guard lock(countMutex);
        if (session.place != Place::Keyless)
            return;
        unlistKeyless(session);
        oldest = startRefusing(session);
    }
    if (oldest)
        oldest->cutShort();
}

void HostState::release(Session &session)
{
    std::lock_guard lock(countMutex);
    switch (session.place) {
    case Place::Refusing:
        refusing.erase(session.inOrderEntry);
        break;
    case Place::Keyless:
        unlistKeyless(session);
        break;
    case Place::Keyed:
        --keyed;
        if (const auto found = keyedByPeer.find(session.peer()); found != keyedByPeer.end() && --found->second == 0)
            keyedByPeer.erase(found);
        break;
    case Place::None:
        break;
    }
    session.place = Place::None;
}

void HostState::logShared(const std::string &kind, std::size_t most, const std::string &line)
{
    {
        std::lock_guard lock(strangerMutex);
        if (!strangerIntervalRuns && strangerInterval) {
            strangerIntervalRuns = true;
            strangerInterval->expires_after(options.strangerLogInterval);
            strangerInterval->async_wait([this](beast::error_code ec) {
                if (!ec)
                    endStrangerInterval();
            });
        }
        LineShare &share = shares[kind];
        share.most = most;
        if (share.logged >= most) {
            if (share.leftOut++ == 0)
                share.like = line;
            return;
        }
        ++share.logged;
    }
    log(line);
}

void HostState::endStrangerInterval()
{
    std::map<std::string, LineShare> ended;
    {
        std::lock_guard lock(strangerMutex);
        ended.swap(shares);
        strangerIntervalRuns = false;
    }
    const std::string within = " in " + std::to_string(options.strangerLogInterval.count()) + " s)";
    for (const auto &[kind, share] : ended) {
        if (share.leftOut == 0)
            continue;
        if (kind == kStrangersKind)
            log("left out " + std::to_string(share.leftOut) +
                " more lines on connections without the site key (at most " + std::to_string(share.most) + within);
        else
            log("left out " + std::to_string(share.leftOut) + " more lines like \"" + share.like + "\" (at most " +
                std::to_string(share.most) + within);
    }
}

ComponentHost::ComponentHost(ComponentHostOptions options) : m_impl(std::make_unique<Impl>())
{
    if (options.siteKey.empty())
        throw std::invalid_argument("the component host needs a site key");
    if (options.certificateFile.empty() || options.keyFile.empty())
        throw std::invalid_argument("the component host needs its certificate and key");
    m_impl->options = std::move(options);
}

namespace {

// The hosts of this process that serve their own calls in it, by the address and port they listen on.
struct OwnEndpoint {
    const ComponentHost *host = nullptr;
    std::string address;
    int port = 0;
};
std::mutex g_ownEndpointsMutex;
std::vector<OwnEndpoint> g_ownEndpoints;

bool listensOnEveryAddress(const std::string &address)
{
    return address.empty() || address == "0.0.0.0" || address == "::";
}

// An address written as digits, in binary with its family; nothing for a name.
std::optional<std::pair<int, std::string>> numericAddress(const std::string &text)
{
    unsigned char bytes[sizeof(in6_addr)] = {};
    if (::inet_pton(AF_INET, text.c_str(), bytes) == 1)
        return std::pair<int, std::string>{AF_INET, std::string(reinterpret_cast<char *>(bytes), sizeof(in_addr))};
    if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1)
        return std::pair<int, std::string>{AF_INET6, std::string(reinterpret_cast<char *>(bytes), sizeof(in6_addr))};
    return std::nullopt;
}

// Whether an address written as digits is one of this machine's: a loopback address or one of its
// interfaces'.
bool isAddressOfThisMachine(const std::string &text)
{
    const auto wanted = numericAddress(text);
    if (!wanted)
        return false;
    if (wanted->first == AF_INET && static_cast<unsigned char>(wanted->second[0]) == 127)
        return true;
    ifaddrs *interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return false;
    bool found = false;
    for (const ifaddrs *entry = interfaces; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != wanted->first)
            continue;
        if (wanted->first == AF_INET) {
            const auto &address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr;
            found = std::string(reinterpret_cast<const char *>(&address), sizeof address) == wanted->second;
        } else {
            const auto &address = reinterpret_cast<const sockaddr_in6 *>(entry->ifa_addr)->sin6_addr;
            found = std::string(reinterpret_cast<const char *>(&address), sizeof address) == wanted->second;
        }
    }
    ::freeifaddrs(interfaces);
    return found;
}

// Whether a caller that names host reaches a socket listening on address (on the same port).
bool reachesListeningAddress(const std::string &host, const std::string &address)
{
    if (host.empty())
        return false;
    if (listensOnEveryAddress(address))
        return isThisMachine(host) || isAddressOfThisMachine(host);
    if (strcasecmp(host.c_str(), address.c_str()) == 0)
        return true;
    const auto named = numericAddress(host);
    if (named && named == numericAddress(address))
        return true;
    return address == "127.0.0.1" && strcasecmp(host.c_str(), "localhost") == 0;
}

void addOwnEndpoint(const ComponentHost *host, const std::string &address, int port)
{
    std::lock_guard lock(g_ownEndpointsMutex);
    g_ownEndpoints.push_back({host, address, port});
}

void removeOwnEndpoint(const ComponentHost *host)
{
    std::lock_guard lock(g_ownEndpointsMutex);
    std::erase_if(g_ownEndpoints, [host](const OwnEndpoint &endpoint) { return endpoint.host == host; });
}

} // namespace

bool servedInThisProcess(const std::string &host, int port)
{
    std::vector<std::string> addresses;
    {
        std::lock_guard lock(g_ownEndpointsMutex);
        for (const OwnEndpoint &endpoint : g_ownEndpoints)
            if (endpoint.port == port)
                addresses.push_back(endpoint.address);
    }
    return std::any_of(addresses.begin(), addresses.end(),
                       [&host](const std::string &address) { return reachesListeningAddress(host, address); });
}

ComponentHost::~ComponentHost()
{
    stop();
}

int ComponentHost::start()
{
    Impl &impl = *m_impl;
    if (impl.ioThread.joinable())
        return impl.port;
    impl.tls.emplace(serverContext(impl.options));
    impl.io = std::make_unique<asio::io_context>(1);
    const auto cannotListen = [&impl] {
        return std::runtime_error("cannot listen on " + impl.options.address + " port " +
                                  std::to_string(impl.options.port));
    };
    try {
        tcp::resolver resolver(*impl.io);
        const auto endpoints = resolver.resolve(impl.options.address, std::to_string(impl.options.port),
                                                tcp::resolver::passive | tcp::resolver::numeric_service);
        if (endpoints.empty())
            throw cannotListen();
        const tcp::endpoint endpoint = endpoints.begin()->endpoint();
        impl.acceptor.emplace(*impl.io);
        impl.acceptor->open(endpoint.protocol());
        closeOnExec(impl.acceptor->native_handle());
        impl.acceptor->set_option(asio::socket_base::reuse_address(true));
        impl.acceptor->bind(endpoint);
        impl.acceptor->listen(asio::socket_base::max_listen_connections);
        impl.port = impl.acceptor->local_endpoint().port();
    } catch (const boost::system::system_error &) {
        impl.acceptor.reset();
        impl.io.reset();
        throw cannotListen();
    }
    impl.acceptRetry.emplace(*impl.io);
    impl.strangerInterval.emplace(*impl.io);
    impl.workers = std::make_unique<WorkQueue>(impl.options.threads > 0 ? impl.options.threads : 1,
                                               impl.options.queueLength);
    impl.accept();
    impl.ioThread = std::thread([&impl] { impl.io->run(); });
    if (impl.options.ownCallsInProcess)
        addOwnEndpoint(this, impl.options.address, impl.port);
    return impl.port;
}

void ComponentHost::stop()
{
    Impl &impl = *m_impl;
    if (!impl.ioThread.joinable())
        return;
    removeOwnEndpoint(this);
    impl.io->stop();
    impl.ioThread.join();
    impl.workers->stop(); // the connections of calls still waiting close with them
    impl.workers.reset();
    impl.endStrangerInterval(); // what was left out of the log is counted before the host goes
    // Whatever the loop still held (connections, deadlines, answers not yet written) goes with it.
    impl.strangerInterval.reset();
    impl.acceptRetry.reset();
    impl.acceptor.reset();
    impl.io.reset();
}

int ComponentHost::port() const
{
    return m_impl->port;
}

std::size_t ComponentHost::callsWaiting() const
{
    return m_impl->workers ? m_impl->workers->waiting() : 0;
}

} // namespace platform
