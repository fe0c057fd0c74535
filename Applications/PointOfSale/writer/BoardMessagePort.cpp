/*
 * Brings board texts in from the network and passes board texts on to programs on the same PC. The
 * receiving class queues each batch from its listener and emits the texts one by one, oldest
 * first, from the Qt event loop. The sending class keeps the local sockets it has accepted and
 * writes each published text to those still connected. The two share no state and don't call each
 * other here.
 */
#include "BoardMessagePort.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

namespace writer {
namespace {

// Asks the kernel for the user id of the process at the other end. If it can't be had, the socket
// counts as another user's.
bool ofThisUser(const QLocalSocket &socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

} // namespace

BoardMessagePort::BoardMessagePort(SenderCheck acceptSender, std::optional<spokewire::LinkKey> key, QObject *parent)
    : QObject(parent)
    , m_listener(std::make_unique<spokewire::BoardListener>(std::move(acceptSender), key, [](const std::string &row) {
        syslog(LOG_WARNING, "writer board messages: %s", row.c_str());
    }))
{
    connect(m_listener.get(), &spokewire::BoardListener::textsArrived, this, [this](const std::vector<std::string> &texts) {
        for (const auto &text : texts)
            m_waiting.push_back(text);
        // Queued, so handlers run after the listener's signal has returned. Two batches queue two
        // calls; if the first empties the queue, the second finds nothing to do.
        QMetaObject::invokeMethod(this, &BoardMessagePort::handOut, Qt::QueuedConnection);
    });
}

BoardMessagePort::~BoardMessagePort() = default;

bool BoardMessagePort::listen(quint16 port, const QHostAddress &address) { return m_listener->listen(address, port); }

quint16 BoardMessagePort::port() const { return m_listener->port(); }

QString BoardMessagePort::errorString() const { return m_listener->errorString(); }

void BoardMessagePort::handOut()
{
    // A handler that waits lets the next texts out from a nested call; this loop then finds fewer.
    while (!m_waiting.empty()) {
        // The text leaves the queue before it is emitted. A nested call then starts at the next
        // one, and none is handed out twice.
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
        // The socket deletes itself once disconnected, and the QPointer kept in the list then
        // turns null.
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        m_clients.emplace_back(client);
    }
}

void LocalLinkSource::publish(const std::string &text)
{
    const QByteArray line = QByteArray::fromStdString(text + "\n");
    // Drops the null entries first, so the loop below can use each pointer unchecked.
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
