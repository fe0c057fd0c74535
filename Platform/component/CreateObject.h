#pragma once

#include <component/ThisMachine.h>
#include <component/Variant.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// An object created by its ProgID, in this process or on a server host; members are called by
// name (any case) with the arguments in order. Optional arguments may be left off the end.
class ComObject {
public:
    virtual ~ComObject() = default;
    virtual Variant call(const std::string &member, const VariantList &args = {}) = 0;
    // A call that moves money, whose caller must show what the database holds even when the answer
    // is lost. In this process it is call. On another host it carries an identity of its own, which
    // the host keeps with the call's work in its transaction; when the answer is lost after the call
    // was sent (the host died, the link broke) or did not come within the settings' answerWait
    // (a host held after the commit), the host is asked what became of it, again and
    // again for the settings' answerWait, and the call then answers as it would have (kept), raises
    // 462 as a host that is not there does (not kept: nothing of it stands), or raises 462 saying
    // that it is not known. Such a call is remembered, and every later callOnce to that host first
    // settles it: the same call (member and arguments) is then answered by what was kept, never
    // done twice; another call goes on once it is settled, and the remembered one is told through
    // setLateOutcomeNotice. While it stays unknown, each such call raises "not known" again. With
    // keepUnsettledCallsIn, the identity is kept on the disk too, so a program's next start knows it.
    // Only for classes that run in transactions.
    virtual Variant callOnce(const std::string &member, const VariantList &args = {}) { return call(member, args); }
    const std::string &progId() const { return m_progId; }

    // How long each call of this object may take on another machine, instead of the program's
    // callTimeout: an object whose calls run long by design (a day end) waits for them. No effect
    // on an object in this process.
    void setCallTimeout(std::chrono::milliseconds timeout) { m_callTimeout = timeout; }
    std::optional<std::chrono::milliseconds> callTimeout() const { return m_callTimeout; }

protected:
    explicit ComObject(std::string progId) : m_progId(std::move(progId)) {}

private:
    std::string m_progId;
    std::optional<std::chrono::milliseconds> m_callTimeout;
};

// How this program reaches the component hosts of the site; set once at start from the program's
// own settings.
struct ComponentSettings {
    int port = 7470;
    std::string siteKey; // sent with every remote call
    // The site's certificate authority (a PEM file): the hosts are reached over TLS and must show
    // a certificate it signed that names them as the caller does. Without it no remote call is made.
    std::string certificateAuthorityFile;
    // The certificate and key (PEM files) this program proves itself with to the hosts, issued by the
    // site's authority for this station (or, for a server, its own). Named but missing, no remote
    // call is made, and the refusal says how a station gets them; empty, none is shown.
    std::string clientCertificateFile;
    std::string clientKeyFile;
    std::chrono::milliseconds connectTimeout{3000};
    // How long a call may take (a callOnce: at most answerWait). A station's call may hold for minutes (a ball draw); a server's
    // call to another server is given a few seconds, so that a silent server cannot hold the
    // caller's transaction, and with it the site database, for long.
    std::chrono::milliseconds callTimeout{600000};
    // A connection left idle this long is closed rather than used again: the host closes idle
    // connections after its own idle time, and a call sent on one it has just closed would be lost.
    // reuseWithin gives it for a host's idle time.
    std::chrono::milliseconds reuseIdle{2500};
    // How long a callOnce waits for its answer, and then, when the answer was lost or did not come
    // in that time, keeps asking its host what became of it (the host restarting after it died
    // takes a few seconds).
    std::chrono::milliseconds answerWait{30000};
    // How long a call the host refused unrun (every worker busy, its queue full) is sent again
    // before the caller is told the host's refusal.
    std::chrono::milliseconds busyResendFor{10000};
    // How long a call the host let go before reading it (strangers crowding its door) is sent
    // again, from the first time it was let go; unset, answerWait. Nothing of such a call ran, so
    // it is sent again as long as its caller waits for an answer anyway: each sending may take the
    // connect wait and the host's time for the key before it is let go again, which on a loaded
    // host a few seconds do not cover.
    std::optional<std::chrono::milliseconds> unreadResendFor;
    // Where the hosts' certificate is renewed, for the texts that say how: the site folder the host
    // serves and the account that runs it there (empty: the user that runs it, as on an embedded
    // site, whose host runs as the station's own user on its folder).
    std::string hostSiteFolder = "/var/lib/keno";
    std::string hostAccount = "keno";
};
void setComponentSettings(ComponentSettings settings);

// How long a connection to a host that closes idle connections after hostIdle may stay idle and
// still be used again: as long as the host keeps it, less the time a call may take to reach the
// host (a quarter of that time, at most a second), so that a station that calls now and then keeps
// its connection, and its TLS handshake, instead of making a new one for every call.
std::chrono::milliseconds reuseWithin(std::chrono::milliseconds hostIdle);
ComponentSettings componentSettings();

// While set, a call to a component host on another machine waits for nothing: one waiting for its
// connection or its answer is cut short, and every later one fails at once, both with 462 as if the
// host were unreachable. A program asked to end from outside sets it (any thread may): no answer
// can be of use to it any more. A call within this process, or to a local server, is not touched.
void abandonRemoteCalls(bool abandon);

// The hosts this program may call besides itself. A server sets it, so that a host name a caller
// hands it (where to print, where to calculate) can only ever be one of the site's servers: any
// other name is refused at CreateObject with 462, before anything, the key included, is sent.
// The list is asked for at the first creation on another host, and again whenever a name is not
// on it (a server named since). Entries are "host" (the site's port) or "host:port", in any case.
// Unset, as in station programs that name their server themselves: any host.
void setSiteServers(std::function<std::vector<std::string>()> list);

// Creates the object. An empty server name, this machine's own name (any case), "localhost" or
// "127.0.0.1" create it in this process, where each call runs in the transaction its class asks
// for. Any other name gives an object whose calls go to the component host on that machine; a
// name "host:port" always does, to that port, except that a name and port reaching a ComponentHost
// of this very process that serves its own calls in it (ComponentHostOptions::ownCallsInProcess)
// give an object whose calls run here as that host would run them. Raises ComError 429 for a ProgID not registered here
// (a remote host answers 429 at the first call). A remote call raises the member's own error
// unchanged, 462 when the host cannot be reached, is not one of the site's servers (see
// setSiteServers) or cannot be verified against the site's certificate authority (the message
// says so), 70 when it refuses the site key. A call the host gave up before reading it (503 with
// the header X-Keno-Not-Read, or a handshake cut short, when strangers crowd its places) ran
// nowhere and is sent again on a new connection, after a short wait, for the settings'
// unreadResendFor; a refusal other than 401 raises 440 with the host's words. A call the
// host read and refused unrun because it is busy (503 with X-Keno-Not-Run) is sent again after
// growing waits for the settings' busyResendFor.
std::shared_ptr<ComObject> CreateObject(const std::string &progId, const std::string &serverName = "");

// Where CreateObject, for this machine, finds a class that a program of this machine serves for the
// whole machine: the object, or null for a class no such program serves. Set by registerLocalServer
// (LocalServer.h), so that this file need not know how such a program is reached.
void setMachineServedObjects(std::function<std::shared_ptr<ComObject>(const std::string &progId)> find);

// CreateObject for a caller that must not start work its object cannot finish: an object on
// another host is asked at once, in one round trip, whether that host serves its ProgID, so a host
// that is down raises 462 (and one that does not serve the class 429) here, before the caller has
// written anything the object was meant to record. In this process CreateObject already knows.
std::shared_ptr<ComObject> CreateObjectChecked(const std::string &progId, const std::string &serverName = "");

// Shown while a callOnce waits: from its first second on, while it waits for its answer
// (answerWaitText), and while its host is asked what became of a call whose answer was lost
// (lostAnswerText); about once a second, on the calling thread; then an empty text when the wait
// ends. While a notice is set, the call itself goes from a thread of its own so that the calling
// thread can tell the wait.
void setAnswerWaitNotice(std::function<void(const std::string &text)> notice);
// The texts of that notice, short enough for one line of a station's message line (the server is
// the one the station sells through; its name is in the box the wait may end in).
std::string answerWaitText(std::chrono::seconds waited, std::chrono::seconds atMost);
std::string lostAnswerText(std::chrono::seconds left);

// Where this program keeps the identity of every callOnce to another host from just before it is
// sent until it is settled, one file each, written and flushed to the disk first: a program ended
// while a call was out, or with a call not known, finds them there at its next start and settles
// them before any other callOnce to their host. Reads what the folder holds already. Without it
// (or with an empty folder) identities live in memory only. Raises ComError 462 when the folder
// cannot be made; a callOnce whose identity cannot be written is not sent and raises 462.
void keepUnsettledCallsIn(const std::string &folder);
// Asks the hosts about every call kept unsettled, each for at most wait: each one settled is told
// through setLateOutcomeNotice and forgotten; the not-known text of each one still not known (the
// next callOnce to its host asks again, first).
std::vector<std::string> settleUnsettledCalls(std::chrono::milliseconds wait);

// Held by a program over a money call and the showing of its answer (a box, a printed label): while
// one is alive on a thread, each callOnce that thread makes to another host keeps its identity (on
// the disk, with keepUnsettledCallsIn) after its answer came, until the outermost one ends. A
// program ended between an answer and its showing so learns at its next start what became of the
// call. An answered call is no longer asked about by the calls that follow it.
class AnswersBeingShown {
public:
    AnswersBeingShown();
    ~AnswersBeingShown();
    AnswersBeingShown(const AnswersBeingShown &) = delete;
    AnswersBeingShown &operator=(const AnswersBeingShown &) = delete;

private:
    bool m_outermost;
    std::vector<std::string> m_answered; // the identities held, outermost only
};

// A callOnce whose outcome was not known, settled since, at another call than its own.
struct LateOutcome {
    std::string progId;
    std::string member;
    VariantList args;
    std::string sentAt; // when it was sent, HH:MM:SS on this machine's clock
    bool kept = false;
    Variant answer; // kept: what the call answered (its member's error raised then is not kept)
    // Not empty: the host cannot tell what became of the call (past what it keeps, or its database
    // was restored; or it went on not knowing for the whole answer wait): why, and how to settle it.
    // The station no longer asks about it.
    std::string notKnown;
};
// Where such an outcome is told; without one it goes to stderr. Runs on the calling thread.
void setLateOutcomeNotice(std::function<void(const LateOutcome &outcome)> notice);

} // namespace platform
