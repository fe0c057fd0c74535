#pragma once

// One connection to the host, from its handshake to its last answer. Helpers of this folder only.

#include <component/ComponentWire.h>
#include <component/HostAdmission_p.h>
#include <component/HostAnswers_p.h>
#include <component/ObjectContext.h>
#include <component/PeerIdentity.h>

#include <sys/ioctl.h>

#include <atomic>
#include <cstdint>
#include <sstream>

namespace platform::host {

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
inline bool sameKey(beast::string_view given, const std::string &expected)
{
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char other = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(expected[i] ^ other);
    }
    return difference == 0;
}

// A path a caller sent, fit for a log line: short, and without characters that would forge one.
inline std::string printable(beast::string_view text)
{
    std::string out;
    for (const char c : text.substr(0, 200))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

// One connection. It holds no thread: reads and writes wait in the event loop, and only a whole,
// keyed request goes to a worker. Deadlines: the first byte of each request within the idle time,
// the rest of it within the request time, and the answer taken within the request time. Its
// handlers run on its strand (its socket's executor), one at a time; what other threads do to it
// (the host admitting another connection, a worker's answer) is posted there, and what they ask
// of it (speaking) is read from atomics and under its descriptor's lock.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HostState &host, tcp::socket socket, std::string peer)
        : m_host(host), m_stream(std::move(socket), *host.tls), m_socket(m_stream.next_layer()),
          m_timer(m_stream.get_executor()), m_fd(m_socket.native_handle()), m_peer(std::move(peer))
    {
    }
    ~Session() { m_host.release(*this); }

    const std::string &peer() const { return m_peer; }
    // Set by the host under its count lock.
    Place place = Place::None;
    std::list<Session *>::iterator inOrderEntry; // in keylessInOrder, or in refusing
    std::list<Session *>::iterator byPeerEntry;  // in keylessByPeer
    std::chrono::steady_clock::time_point admitted; // its opening, then its handshake's end

    // Whether the caller has spoken: its handshake is under way, its head has begun to arrive, or
    // its bytes wait to be read, on the socket or in the TLS layer (a head that came with the
    // handshake's last bytes is taken off the socket with them), unlike a caller that holds its
    // connection idle, before or after its handshake. A station makes its handshake and sends its
    // call at once; one that stalls in either meets the key's deadline.
    // Any thread may ask.
    bool speaking()
    {
        return m_inHandshake || m_heard || onSocket();
    }

    // From the thread that admitted it.
    void startInTurn(std::string refusal)
    {
        asio::post(m_stream.get_executor(),
                   [self = shared_from_this(), refusal = std::move(refusal)]() mutable { self->start(std::move(refusal)); });
    }

    // By the host, under its count lock, when it gives this connection's place to a newer one:
    // from now on nothing of it is taken in, and giveUpInTurn tells the caller.
    void markGivenUp() { m_givenUp = true; }
    void giveUpInTurn(std::string why)
    {
        asio::post(m_stream.get_executor(),
                   [self = shared_from_this(), why = std::move(why)] { self->giveUp(why); });
    }

    // Ends the wait after a refusal early, to make room for a newer one. Any thread may ask.
    void cutShort()
    {
        asio::post(m_stream.get_executor(), [self = shared_from_this()] { self->close(); });
    }

private:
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
        // Told once; and one that answered on its own meanwhile (a 401) or was closed is told nothing.
        if (m_toldGivenUp || m_answering)
            return;
        m_toldGivenUp = true;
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

    const ComponentHostOptions &options() const { return m_host.options; }

    // Whether bytes of the caller's wait on the socket. Any thread may ask.
    bool onSocket()
    {
        std::lock_guard lock(m_fdMutex);
        int waiting = 0;
        return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0;
    }
    // Whether bytes of the caller's wait unread, on the socket or in the TLS layer. On the strand.
    bool unreadBytes()
    {
        SSL *tls = m_stream.native_handle();
        return onSocket() || SSL_has_pending(tls) == 1 || BIO_ctrl_pending(SSL_get_rbio(tls)) > 0;
    }

    // What the deadline armed last stands for.
    enum class Deadline { Key, Idle, Request, Answer, Linger };

    void arm(Deadline what, std::chrono::steady_clock::time_point at)
    {
        m_deadline = what;
        m_timer.expires_at(at);
        m_timer.async_wait([self = shared_from_this(), generation = ++m_generation](beast::error_code ec) {
            if (ec || generation != self->m_generation)
                return;
            // A caller whose bytes came in time but wait unread, because the event loop of a loaded
            // machine came round to them late, kept the key's time: they are read, within that time
            // again. Once only, so that a caller cannot hold its place longer by trickling bytes.
            if (self->m_deadline == Deadline::Key && !self->m_keyDeadlineMoved && self->unreadBytes()) {
                self->m_keyDeadlineMoved = true;
                self->m_keyDeadline = std::chrono::steady_clock::now() + self->options().keyTimeout;
                return self->arm(Deadline::Key, self->m_keyDeadline);
            }
            // A caller through its handshake that has sent nothing of a head may be a station held
            // up on its side: nothing of its call was read, so it is told to send it again, as one
            // given up for a newer connection is, not cut off as if the call might have run. The
            // event loop may have taken its first bytes off the socket already and not yet handed
            // them to the read (a loaded machine runs the two a moment apart, in either order):
            // the read is ended, and whether it brings bytes decides (readFirstBytes).
            if (self->m_deadline == Deadline::Key && self->m_secured && !self->m_heard) {
                self->m_keyPassed = true;
                beast::error_code ignored;
                self->m_socket.cancel(ignored);
                return;
            }
            self->m_timedOut = true;
            if (self->m_deadline == Deadline::Key)
                self->m_host.logStranger("closed a connection from " + self->m_peer + ": no key within " +
                                         std::to_string(self->options().keyTimeout.count()) + " ms");
            self->closeSocket();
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
                                     if (self->m_givenUp) {
                                         // Being told so: through its handshake, the caller reads why.
                                         self->m_secured = !ec;
                                         self->m_inHandshake = false;
                                         return;
                                     }
                                     if (ec) {
                                         self->m_inHandshake = false;
                                         // A caller that just let its connection go is no news.
                                         const bool left = ec == asio::ssl::error::stream_truncated ||
                                                           ec == asio::error::eof ||
                                                           ec == asio::error::connection_reset;
                                         if (!self->m_timedOut && !left)
                                             self->m_host.logStranger("closed a connection from " + self->m_peer +
                                                                      ": no TLS handshake (" + ec.message() + ")");
                                         return self->close();
                                     }
                                     // A head that came with the handshake's last bytes is in the
                                     // TLS layer now, off the socket: it has come all the same.
                                     SSL *tls = self->m_stream.native_handle();
                                     if (SSL_has_pending(tls) == 1 || BIO_ctrl_pending(SSL_get_rbio(tls)) > 0)
                                         self->m_heard = true;
                                     self->m_secured = true;
                                     if (SSL_session_reused(tls) == 1)
                                         ++self->m_host.resumedHandshakes;
                                     self->m_host.secured(*self);
                                     self->m_inHandshake = false; // and only now, at the back of the order
                                     ++self->m_host.handshakesThrough;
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
                                     self->readFirstBytes(ec, bytes);
                                 });
    }

    void readFirstBytes(beast::error_code ec, std::size_t bytes)
    {
        if (m_givenUp)
            return; // being told so
        if (ec == asio::error::operation_aborted && m_keyPassed) {
            m_host.refused(*this);
            return giveUp("no key within " + std::to_string(options().keyTimeout.count()) + " ms");
        }
        if (ec)
            return close(); // idle too long, or the station let it go
        // Taken off the socket before the key's deadline was handled, so they came in time: the
        // rest of the head has the key's time once more.
        if (m_keyPassed)
            m_keyDeadline = std::chrono::steady_clock::now() + options().keyTimeout;
        m_buffer.commit(bytes);
        m_heard = true;
        readHead();
    }

    void readHead()
    {
        const auto now = std::chrono::steady_clock::now();
        m_requestDeadline = now + options().requestTimeout;
        // First bytes read past the key's deadline came before the loop read them, maybe in time:
        // the rest of the head is given the time once more, as bytes found waiting are.
        if (!m_keyShown && !m_keyDeadlineMoved && m_keyDeadline <= now) {
            m_keyDeadlineMoved = true;
            m_keyDeadline = now + options().keyTimeout;
        }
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
            if (!m_host.keyShown(*this)) {
                if (m_givenUp)
                    return; // given up for a newer connection just before: it is told so in its turn
                return respond(503, "the host refuses this connection: too many connections from this address",
                               "too many connections from this address", Then::LingerAndClose);
            }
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
                    answer = answerOutcomeQuestion(*question, self->options(), self->m_identity);
                else
                    reason = "the question is not {\"call\": <32 hexadecimal digits>}";
            } else {
                const auto call = wire::decodeCall(body, reason);
                decoded = call.has_value();
                std::string why;
                // Every refusal is on record, the admission's and a member's own alike, with who the
                // caller's certificate says it is; of one caller's refusals a few lines an interval,
                // the rest counted, so that a flood cannot fill the disk.
                const auto logRefusal = [&] {
                    const std::string who = self->m_identity.station
                                                ? "station " + std::to_string(*self->m_identity.station)
                                                : self->m_identity.siteServer ? "a site server" : "no certificate";
                    self->m_host.logShared("refused call by " + who, self->options().repeatedLogLines,
                                           "refused a call from " + self->m_peer + " (" + who + "): " + call->progId +
                                               "." + call->method + ": " + why);
                };
                if (decoded && (answered = refusalOf(*call, self->options(), self->m_identity, why))) {
                    answer = std::move(*answered);
                    logRefusal();
                } else if (decoded) {
                    const PeerScope caller(self->m_identity);
                    answered = answerCall(*call, self->options(), self->m_identity, &why);
                    if (!why.empty())
                        logRefusal();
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
        m_answering = true;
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
        m_answering = true; // nothing more is said on it
        disarm();
        beast::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        closeSocket();
    }

    // Under the descriptor's lock, so that speaking never asks a descriptor that another
    // connection has been given since.
    void closeSocket()
    {
        std::lock_guard lock(m_fdMutex);
        m_fd = -1;
        beast::error_code ignored;
        m_socket.close(ignored);
    }

    HostState &m_host;
    asio::ssl::stream<tcp::socket> m_stream;
    tcp::socket &m_socket; // under the stream: waits, deadlines and closing
    asio::steady_timer m_timer;
    std::mutex m_fdMutex;
    int m_fd; // the socket's descriptor while it is open, -1 once closed
    std::uint64_t m_generation = 0; // of the deadline armed last; an earlier one that fires is void
    Deadline m_deadline = Deadline::Key;
    bool m_timedOut = false;
    std::chrono::steady_clock::time_point m_keyDeadline;     // for the head of the first request
    std::chrono::steady_clock::time_point m_requestDeadline; // for the request being read
    bool m_keyShown = false;
    bool m_keyDeadlineMoved = false; // once, for bytes that came in time and waited unread
    bool m_keyPassed = false;        // the key's deadline passed, the caller through its handshake and silent
    std::atomic<bool> m_givenUp{false};
    bool m_toldGivenUp = false;
    bool m_answering = false;            // an answer has been begun, or the connection closed
    std::atomic<bool> m_heard{false};       // the first bytes of a request have come
    std::atomic<bool> m_inHandshake{false};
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

} // namespace platform::host
