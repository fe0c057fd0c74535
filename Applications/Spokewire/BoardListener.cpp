/*
 * Accepts board connections, makes each prove the site key and passes on the texts of the one that
 * holds the slot. A new connection goes from acceptPending into m_waiting; readFrom feeds its
 * bytes to its LinkReceiver and moves it to m_served once that reports Proven. take is the step by
 * which a connection leaves either place, and discard or forget then disposes of its socket. The
 * work runs in socket and timer callbacks, so the thread that owns the listener needs a running Qt
 * event loop.
 */
#include <Spokewire/BoardListener.h>

#include <QTcpServer>
#include <QTimer>

#include <algorithm>

namespace spokewire {

namespace {

// The dotted IPv4 form of a peer, also when the listener gave it as an IPv4-mapped IPv6 address.
std::string dotted(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString().toStdString() : address.toString().toStdString();
}

} // namespace

BoardListener::BoardListener(SenderCheck acceptSender, std::optional<LinkKey> key, RefusalLog::Sink logRow,
                             QObject *parent)
    : QObject(parent)
    , m_acceptSender(std::move(acceptSender))
    , m_key(key)
    , m_log(std::move(logRow))
    , m_listener(std::make_unique<QTcpServer>())
{
    connect(m_listener.get(), &QTcpServer::newConnection, this, &BoardListener::acceptPending);
}

// Qt would cut the connections to this object only in ~QObject, after the members are gone, while
// m_listener deletes its sockets before that.
BoardListener::~BoardListener()
{
    // The sockets are the listener's children: no notice of theirs may reach a half-gone listener.
    if (m_served && m_served->socket)
        m_served->socket->disconnect(this);
    for (const auto &waiting : m_waiting)
        if (waiting->socket)
            waiting->socket->disconnect(this);
}

bool BoardListener::listen(const QHostAddress &address, quint16 port) { return m_listener->listen(address, port); }

// After a listen on port 0 this gives the port the system chose.
quint16 BoardListener::port() const { return m_listener->serverPort(); }

QString BoardListener::errorString() const { return m_listener->errorString(); }

// Stops new connections only; those waiting or served go on.
void BoardListener::close() { m_listener->close(); }

void BoardListener::acceptPending()
{
    // One notice may stand for several pending connections, so the queue is emptied.
    while (QTcpSocket *peer = m_listener->nextPendingConnection()) {
        const std::string address = dotted(peer->peerAddress());
        const bool fromSite = m_acceptSender(address);
        if (!fromSite || !m_key) {
            m_log.refuse(fromSite ? "a connection from " + address + ": BallBoard.ini names no SiteKey"
                                  : "a connection from " + address + ", not a sender of this site");
            peer->abort();
            peer->deleteLater();
            continue;
        }
        auto connection = std::unique_ptr<Connection>(new Connection{peer, address, LinkReceiver(*m_key)});
        // Fetched before the move on the next line, which leaves connection empty.
        const std::string challenge = connection->receiver.challenge();
        m_waiting.push_back(std::move(connection));
        connect(peer, &QTcpSocket::readyRead, this, [this, peer] { readFrom(peer); });
        connect(peer, &QTcpSocket::disconnected, this, [this, peer] { forget(peer); });
        // The timer is not cancelled when the proof arrives or the socket goes. The QPointer turns
        // null with a deleted socket, and proofTimeUp ignores one that is no longer waiting.
        QTimer::singleShot(kProofWaitMs, this, [this, socket = QPointer<QTcpSocket>(peer)] {
            if (socket)
                proofTimeUp(socket);
        });
        peer->write(challenge.data(), static_cast<qint64>(challenge.size()));
    }
}

// Hands over ownership and empties the place it came from; null when the socket is in neither,
// which discard accepts.
std::unique_ptr<BoardListener::Connection> BoardListener::take(QTcpSocket *socket)
{
    if (m_served && m_served->socket == socket)
        return std::move(m_served);
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [socket](const auto &waiting) { return waiting->socket == socket; });
    if (found == m_waiting.end())
        return nullptr;
    auto connection = std::move(*found);
    m_waiting.erase(found);
    return connection;
}

void BoardListener::discard(std::unique_ptr<Connection> connection)
{
    if (!connection || !connection->socket)
        return;
    // Disconnected first, since abort can emit disconnected and would lead back into forget. The
    // deletion is deferred because readFrom may be running inside a signal of this very socket.
    connection->socket->disconnect(this);
    connection->socket->abort();
    connection->socket->deleteLater();
}

void BoardListener::forget(QTcpSocket *socket)
{
    // The sender closed: a served connection leaves the slot empty until the next one proves itself.
    take(socket);
    socket->deleteLater();
}

void BoardListener::proofTimeUp(QTcpSocket *socket)
{
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [socket](const auto &waiting) { return waiting->socket == socket; });
    if (found == m_waiting.end())
        return; // proven meanwhile, or gone
    m_log.refuse("a connection from " + (*found)->address + " that sent no proof in time");
    discard(take(socket));
}

void BoardListener::readFrom(QTcpSocket *socket)
{
    const bool served = m_served && m_served->socket == socket;
    Connection *connection = served ? m_served.get() : nullptr;
    if (!connection) {
        for (const auto &waiting : m_waiting)
            if (waiting->socket == socket)
                connection = waiting.get();
    }
    if (!connection)
        return;
    const QByteArray bytes = socket->readAll();
    // Read before the receiver takes the bytes, as only the change to Proven moves a connection
    // into the slot; later reads find it there already.
    const bool wasProven = connection->receiver.state() == LinkReceiver::State::Proven;
    auto intake = connection->receiver.take(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (const auto &what : intake.refused)
        m_log.refuse(what + " from " + connection->address);
    switch (connection->receiver.state()) {
    case LinkReceiver::State::Failed:
        // Texts from the same read are dropped with the connection. If it was the served one, the
        // slot is left empty.
        discard(take(socket));
        return;
    case LinkReceiver::State::Proven:
        if (!wasProven) {
            // The newcomer leaves m_waiting before the old connection is closed, and
            // connectionAccepted goes out before any texts that came in the same read as the
            // proof.
            auto proven = take(socket);
            discard(std::move(m_served));
            m_served = std::move(proven);
            emit connectionAccepted();
        }
        break;
    case LinkReceiver::State::Waiting:
        break;
    }
    if (!intake.texts.empty())
        emit textsArrived(intake.texts);
}

} // namespace spokewire
