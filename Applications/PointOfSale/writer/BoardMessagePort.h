#pragma once

#include <Spokewire/BoardLink.h>

#include <QHostAddress>
#include <QObject>
#include <QLocalSocket>
#include <QPointer>
#include <QTcpSocket>

#include <deque>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QTcpServer;

namespace writer {

// The writer's listener for relayed board messages (dsSocket1) and its one connection slot
// (dsSocket2): only a site sender is accepted, the newest connection replaces the held one, and
// each whole text comes out through textArrived as received (enciphered). Texts are handed out
// from a queue outside the socket's read notice, so one that arrives while a handler waits (a
// message box, a pause) is handed out inside it, in order.
class BoardMessagePort : public QObject {
    Q_OBJECT
public:
    using SenderCheck = std::function<bool(const std::string &address)>;

    explicit BoardMessagePort(SenderCheck acceptSender, QObject *parent = nullptr);
    ~BoardMessagePort() override;

    bool listen(quint16 port, const QHostAddress &address = QHostAddress::Any);
    quint16 port() const;
    QString errorString() const;
    bool holdsConnection() const { return m_connection != nullptr; }

signals:
    void textArrived(const std::string &text);

private:
    void acceptPending();
    void readConnection();
    void handOut();

    SenderCheck m_acceptSender;
    std::unique_ptr<QTcpServer> m_listener;
    QPointer<QTcpSocket> m_connection;
    spokewire::BoardTextSplitter m_splitter;
    std::deque<std::string> m_waiting;
};

// The writer's board-message box (txtDDE) as a local server on this PC: every display board of the
// same user that connects gets each new text as one line. Other users' programs are turned away.
class LocalLinkSource : public QObject {
    Q_OBJECT
public:
    explicit LocalLinkSource(QObject *parent = nullptr);
    ~LocalLinkSource() override;

    // Listens under the name (a stale socket of an earlier run is removed first).
    bool listen(const std::string &name);
    void publish(const std::string &text);
    int clients() const;

private:
    void acceptPending();

    std::unique_ptr<QLocalServer> m_server;
    std::vector<QPointer<QLocalSocket>> m_clients;
};

} // namespace writer
