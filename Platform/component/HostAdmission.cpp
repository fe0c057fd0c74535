// The host's admission: which connections it serves, gives up or refuses (places for callers that
// showed the key and for strangers, by address and in all), and the shares of its log.

#include <component/HostAdmission_p.h>

#include <component/HostSession_p.h>

#include <fcntl.h>

#include <algorithm>

namespace platform::host {

void closeOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

void HostState::accept()
{
    // Each connection on a strand of its own: its handshake and reads run beside the others' on the
    // event loop's threads, and its own handlers never run at once.
    acceptor->async_accept(asio::make_strand(*io), [this](beast::error_code ec, tcp::socket socket) {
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
    std::shared_ptr<Session> givenUpHeld; // null when it is ending on its own
    std::string givenUpWhy;
    std::vector<std::shared_ptr<Session>> cutShort; // let go after the lock: its end takes the lock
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
            givenUp->markGivenUp();
            givenUpHeld = givenUp->weak_from_this().lock();
            if (auto oldest = startRefusing(*givenUp))
                cutShort.push_back(std::move(oldest));
        }
        if (refusal.empty()) {
            session->place = Place::Keyless;
            session->admitted = std::chrono::steady_clock::now();
            session->inOrderEntry = keylessInOrder.insert(keylessInOrder.end(), session.get());
            auto &waiting = keylessByPeer[peer];
            session->byPeerEntry = waiting.sessions.insert(waiting.sessions.end(), session.get());
            waiting.admittedSum += session->admitted.time_since_epoch();
        } else if (auto oldest = startRefusing(*session)) {
            cutShort.push_back(std::move(oldest));
        }
    }
    for (const auto &oldest : cutShort)
        oldest->cutShort();
    if (givenUpHeld)
        givenUpHeld->giveUpInTurn(givenUpWhy);
    session->startInTurn(std::move(refusal));
    ++takenIn;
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

std::shared_ptr<Session> HostState::startRefusing(Session &session)
{
    session.place = Place::Refusing;
    session.inOrderEntry = refusing.insert(refusing.end(), &session);
    if (refusing.size() <= std::max<std::size_t>(options.maxConnections, 1))
        return nullptr;
    Session *oldest = refusing.front();
    refusing.pop_front();
    oldest->place = Place::None;
    return oldest->weak_from_this().lock();
}

bool HostState::keyShown(Session &session)
{
    std::shared_ptr<Session> oldest;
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

// A connection's place in the order counts from the end of its handshake, not from its opening:
// a station whose handshake waited its turn behind others has had no chance yet to send its head,
// and would otherwise be the oldest of its address and given up the moment it could speak.
void HostState::secured(Session &session)
{
    std::lock_guard lock(countMutex);
    if (session.place != Place::Keyless)
        return;
    keylessInOrder.splice(keylessInOrder.end(), keylessInOrder, session.inOrderEntry);
    auto &waiting = keylessByPeer[session.peer()];
    waiting.sessions.splice(waiting.sessions.end(), waiting.sessions, session.byPeerEntry);
    waiting.admittedSum -= session.admitted.time_since_epoch();
    session.admitted = std::chrono::steady_clock::now();
    waiting.admittedSum += session.admitted.time_since_epoch();
}

void HostState::refused(Session &session)
{
    std::shared_ptr<Session> oldest;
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

} // namespace platform::host
