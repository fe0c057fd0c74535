#pragma once

#include <component/PeerIdentity.h>
#include <component/Variant.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Where a call stands: its member has returned (and the answer of an identified call is kept, see
// CallJournal.h), but nothing is committed; or its work is committed and its answer not yet sent.
enum class CallStage { WorkDone, Committed };

struct ComponentHostOptions {
    std::string address = "127.0.0.1";
    int port = 0; // 0: any free port (see ComponentHost::port)
    std::string siteKey; // required: a host without one would serve anybody
    // Required: PEM files of the host's certificate (with any intermediate certificates after it)
    // and of its key. The host speaks TLS only, so that the key and the calls never cross the
    // network in clear.
    std::string certificateFile;
    std::string keyFile;
    // A PEM file of the authority whose certificates callers may show in the handshake: a caller that
    // shows one it did not sign is refused the handshake, and one that shows none is known by its
    // address alone (admitCall decides what such a caller may do). Empty: callers are not asked.
    std::string clientAuthorityFile;
    // Runs on the worker before anything of a call over the network (its class is not even looked
    // up), with who made it as its certificate says and the call as it came: a ComError it raises is
    // the call's answer, and nothing of the call runs. Unset: every call is let through. The member
    // itself may ask currentPeer() for the same identity. callId: the call's identity (empty: it
    // carries none), by which a call sent again after its answer was lost is known.
    std::function<void(const PeerIdentity &caller, const std::string &progId, const std::string &member,
                       const VariantList &args, const std::string &callId)>
        admitCall;
    std::size_t maxRequestBytes = 4u << 20;
    int threads = 32;             // workers: each runs one complete, authenticated call at a time
    // The event loop's threads: connections' handshakes, reads and writes, each connection's one
    // at a time. A TLS handshake costs the host's processor a millisecond or more, far more on a
    // loaded machine: with one thread, a station's waited behind every other caller's.
    int ioThreads = 4;
    std::size_t queueLength = 64; // complete calls waiting for a worker; one more gets 503
    // A request, head and body, must be in within this time of its first byte; a connection that
    // waits this long for the first byte of its next request is closed.
    std::chrono::milliseconds requestTimeout{5000};
    std::chrono::milliseconds idleTimeout{5000};
    // Open connections in all. A new connection is served whatever strangers hold (see
    // maxKeylessConnections); only when every place holds a connection that showed the key is it
    // answered 503 with the cap it met. As many again may be being answered so (or told that they
    // were given up); when a newer one needs room, the one told longest ago is closed.
    std::size_t maxConnections = 512;
    // Open connections from one address, counted apart for those that showed the key and those
    // that have not: a connection that shows the key over the cap is answered 503 with the cap;
    // one that has not yet, over the cap, takes the place of its address's oldest such connection.
    std::size_t maxConnectionsPerPeer = 64;
    // A new connection must finish its TLS handshake within this time of its opening, and have the
    // head of its first request, and with it the key, in within this time of the handshake's end,
    // or it is closed.
    std::chrono::milliseconds keyTimeout{1000};
    // Connections that have not shown the key yet, together. The rest of maxConnections is kept for
    // connections that carried it, whatever strangers open: when these places are all taken, a new
    // connection takes the place of the one that has waited longest for its key, passing over any
    // whose caller's bytes wait to be read. A connection given up so is answered 503 with the
    // header X-Keno-Not-Read ("not read, try again"): nothing of it ran, and the caller may send its
    // call again.
    std::size_t maxKeylessConnections = 128;
    // One line per refused call or connection and per connection given up (status, peer, reason);
    // the key never appears in it.
    std::function<void(const std::string &line)> logRefusal;
    // Of the lines on connections that have not shown the key (refused, closed, given up, 401), at
    // most this many in an interval; the rest are counted in one line when the interval ends or the
    // host stops, so that a flood of strangers cannot fill the log.
    std::size_t strangerLogLines = 20;
    std::chrono::seconds strangerLogInterval{60};
    // Of the lines on callers that showed the key, at most this many of one kind (a refusal's status
    // and reason: every worker busy, a request too large) in the same interval; the rest are counted
    // in one line, as the strangers' are, so that a busy room's refusals cannot fill the log.
    std::size_t repeatedLogLines = 20;
    // For fault tests: runs on the worker as a call of this member reaches each stage, so that a
    // test host can end there as a host that dies does.
    std::function<void(const std::string &member, CallStage reached)> callReached;
    // Calls this process makes to this very host (CreateObject naming an address and port it serves
    // on) run in this process as the host would run them, without the round trip over TLS to
    // itself: a server that calls another of its own classes by the name its stations gave it
    // (where to print) pays no handshake and no copy of the arguments through the network. Off,
    // they go over the network as any caller's do.
    bool ownCallsInProcess = false;
};

// Serves the registered classes to other machines over TLS (1.3, 1.2 at the least): one POST
// /invoke per call, answered as the in-process path would answer it, each call on a fresh instance
// in the transaction its class asks for. A call with an identity keeps its answer in that
// transaction through the call journal, and POST /outcome tells a caller that lost the answer what
// became of the call (CallJournal.h). A caller that does not complete a handshake gets nothing. Connections are served by an event loop on a few threads; a call reaches a worker only once its whole
// request is in and carries the site key. Calls without the key get 401 and their connection is
// closed with the body unread; malformed calls get 400, oversized ones 413, calls beyond the
// workers and their queue 503, and none of them runs anything; a connection given up for a newer
// one before its request was read gets 503 "not read, try again" (header X-Keno-Not-Read). A
// connection whose caller asked for it to close is closed as soon as its answer is out.
// Connections that have not shown the key are held briefly and in a few places only, so that
// strangers cannot crowd out the site's stations. Lines on callers that showed the key are capped
// kind by kind, those on the others together.
class ComponentHost {
public:
    // Throws std::invalid_argument without a site key, a certificate or a key.
    explicit ComponentHost(ComponentHostOptions options);
    ~ComponentHost();                                     // stops serving
    ComponentHost(const ComponentHost &) = delete;
    ComponentHost &operator=(const ComponentHost &) = delete;

    // Binds and serves on threads of its own; returns the bound port. Throws std::runtime_error
    // when the address cannot be bound, or the certificate or key cannot be read or do not match.
    int start();
    void stop(); // waits for the calls the workers run
    int port() const;
    // Complete calls waiting for a worker now.
    std::size_t callsWaiting() const;
    // Handshakes that resumed a caller's earlier TLS session instead of making a new one.
    std::uint64_t resumedHandshakes() const;
    // How far the host has got with what callers opened: the connections it has taken in (given a
    // place, or refused), and the handshakes it has seen through (each connection in its place in
    // the order by then).
    std::uint64_t connectionsTakenIn() const;
    std::uint64_t handshakesThrough() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Whether a call to host:port reaches a ComponentHost of this process that serves its own calls in
// it (ownCallsInProcess): one started and not stopped, listening on that port at that address, or
// on every address with host one of this machine's names or addresses.
bool servedInThisProcess(const std::string &host, int port);

} // namespace platform
