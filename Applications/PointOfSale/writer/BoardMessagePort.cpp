#include "BoardMessagePort.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

namespace writer {
namespace {

// The dotted IPv4 form of a peer, also when the listener gave it as an IPv4-mapped IPv6 address.
std::string dotted(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString().toStdString() : address.toString().toStdString();
}

bool ofThisUser(const QLocalSocket &socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

} // namespace

BoardMessagePort::BoardMessagePort(SenderCheck acceptSender, QObject *parent)
    : QObject(parent)
    , m_acceptSender(std::move(acceptSender))
    , m_listener(std::make_unique<QTcpServer>())
{
    connect(m_listener.get(), &QTcpServer::newConnection, this, &BoardMessagePort::acceptPending);
}

BoardMessagePort::~BoardMessagePort() = default;

bool BoardMessagePort::listen(quint16 port, const QHostAddress &address) { return m_listener->listen(address, port); }

quint16 BoardMessagePort::port() const { return m_listener->serverPort(); }

QString BoardMessagePort::errorString() const { return m_listener->errorString(); }

void BoardMessagePort::acceptPending()
{
    while (QTcpSocket *peer = m_listener->nextPendingConnection()) {
        const std::string address = dotted(peer->peerAddress());
        if (!m_acceptSender(address)) {
            syslog(LOG_WARNING, "writer board messages: connection from %s refused, not a sender of this site",
                   address.c_str());
            peer->abort();
            peer->deleteLater();
            continue;
        }
        // The relay reconnects for a new game or a restarted console: the newest connection is
        // served, and the one it replaces is closed so its sender notices.
        if (m_connection) {
            m_connection->disconnect(this);
            m_connection->abort();
            m_connection->deleteLater();
        }
        m_connection = peer;
        m_splitter = {};
        connect(peer, &QTcpSocket::readyRead, this, &BoardMessagePort::readConnection);
        connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
    }
}

void BoardMessagePort::readConnection()
{
    if (!m_connection)
        return;
    const QByteArray bytes = m_connection->readAll();
    auto texts = m_splitter.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (texts.empty())
        return;
    for (auto &text : texts)
        m_waiting.push_back(std::move(text));
    QMetaObject::invokeMethod(this, &BoardMessagePort::handOut, Qt::QueuedConnection);
}

void BoardMessagePort::handOut()
{
    // A handler that waits lets the next texts out from a nested call; this loop then finds fewer.
    while (!m_waiting.empty()) {
        const std::string text = std::move(m_waiting.front());
        m_waiting.pop_front();
        emit textArrived(text);
    }
}

LocalLinkSource::LocalLinkSource(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<QLocalServer>())
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &LocalLinkSource::acceptPending);
}

LocalLinkSource::~LocalLinkSource() = default;

bool LocalLinkSource::listen(const std::string &name)
{
    QLocalServer::removeServer(QString::fromStdString(name));
    return m_server->listen(QString::fromStdString(name));
}

void LocalLinkSource::acceptPending()
{
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        if (!ofThisUser(*client)) {
            syslog(LOG_WARNING, "writer local link: a program of another user was turned away");
            client->abort();
            client->deleteLater();
            continue;
        }
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        m_clients.emplace_back(client);
    }
}

void LocalLinkSource::publish(const std::string &text)
{
    const QByteArray line = QByteArray::fromStdString(text + "\n");
    std::erase_if(m_clients, [](const QPointer<QLocalSocket> &client) { return client.isNull(); });
    for (const auto &client : m_clients) {
        client->write(line);
        client->flush();
    }
}

int LocalLinkSource::clients() const
{
    return static_cast<int>(std::count_if(m_clients.begin(), m_clients.end(),
                                          [](const QPointer<QLocalSocket> &client) { return !client.isNull(); }));
}

} // namespace writer
