/*
 * Two sources of board texts feed one queue here: the listener's batches and the local socket's
 * split bytes. Each text is tagged with its road, and handOut emits them singly in arrival order,
 * whichever road they took. The local link is made in one blocking attempt and dropped again
 * unless the server runs under this process's user.
 */
#include "BoardLink.h"

#include "BoardBox.h"

#include <QHostAddress>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace ballboard {

namespace {

bool sameUser(const QLocalSocket &socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies these credentials, so the peer cannot state a user of its own choosing;
    // a failed query counts as a different user.
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}

} // namespace

BoardLink::BoardLink(SenderCheck acceptSender, std::optional<spokewire::LinkKey> key,
                     spokewire::RefusalLog::Sink logRow, QObject *parent)
    : QObject(parent)
    , m_listener(std::make_unique<spokewire::BoardListener>(std::move(acceptSender), key, std::move(logRow)))
{
    connect(m_listener.get(), &spokewire::BoardListener::textsArrived, this,
            [this](const std::vector<std::string> &texts) { queue(texts, Road::Socket); });
    connect(m_listener.get(), &spokewire::BoardListener::connectionAccepted, this, &BoardLink::connectionAccepted);
}

BoardLink::~BoardLink() = default;

bool BoardLink::listen(quint16 port, const QString &address)
{
    if (address.isEmpty())
        return m_listener->listen(QHostAddress::Any, port);
    // A mistyped address listens nowhere, rather than on every address.
    const QHostAddress given(address);
    return !given.isNull() && m_listener->listen(given, port);
}

quint16 BoardLink::port() const { return m_listener->port(); }

void BoardLink::closeListener() { m_listener->close(); }

bool BoardLink::localLinkConnected() const
{
    return m_localLink && m_localLink->state() == QLocalSocket::ConnectedState;
}

bool BoardLink::connectLocalLink(const QString &serverName)
{
    m_localLink = std::make_unique<QLocalSocket>();
    m_localLink->connectToServer(serverName);
    // Blocks the calling thread for up to one second.
    if (!m_localLink->waitForConnected(1000)) {
        m_localLink.reset();
        return false;
    }
    if (!sameUser(*m_localLink)) {
        logLine("local link: server " + serverName.toStdString() + " belongs to another user, not used");
        m_localLink.reset();
        return false;
    }
    connect(m_localLink.get(), &QLocalSocket::readyRead, this, &BoardLink::readLocalLink);
    return true;
}

void BoardLink::readLocalLink()
{
    const QByteArray bytes = m_localLink->readAll();
    queue(m_localSplitter.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
          Road::LocalLink);
}

void BoardLink::queue(std::vector<std::string> texts, Road road)
{
    if (texts.empty())
        return;
    for (auto &text : texts)
        m_waiting.emplace_back(std::move(text), road);
    // Queued, so handOut starts from the event loop and not inside readyRead: Qt does not emit
    // readyRead again while its slot is still running, and a handler that lets events run would
    // otherwise hold up later local texts.
    QMetaObject::invokeMethod(this, &BoardLink::handOut, Qt::QueuedConnection);
}

void BoardLink::handOut()
{
    // Nested calls (from a wait inside a handler) take the next texts; the outer loop then finds
    // fewer or none left.
    while (!m_waiting.empty()) {
        // Taken out and popped before the emit, because a slot may re-enter handOut; a text still
        // at the front would be handed out twice.
        auto [text, road] = std::move(m_waiting.front());
        m_waiting.pop_front();
        emit textArrived(text, road);
    }
}

} // namespace ballboard
