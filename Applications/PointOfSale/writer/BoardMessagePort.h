#pragma once

#include <Spokewire/BoardListener.h>

#include <QHostAddress>
#include <QObject>
#include <QLocalSocket>
#include <QPointer>
#include <QTcpSocket>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLocalServer;

namespace writer {

// The writer's listener for relayed board messages (dsSocket1) and its one connection slot
// (dsSocket2): only a site sender that proves it holds the site's key is served
// (spokewire::BoardListener), and each good text comes out through textArrived as received
// (enciphered). Refusals go to the system log, a bounded number a minute. Texts are handed out
// from a queue outside the socket's read notice, so one that arrives while a handler waits (a
// message box, a pause) is handed out inside it, in order.
class BoardMessagePort : public QObject {
    Q_OBJECT
public:
    using SenderCheck = spokewire::BoardListener::SenderCheck;

    // key: the site's link key (none refuses every connection).
    BoardMessagePort(SenderCheck acceptSender, std::optional<spokewire::LinkKey> key, QObject *parent = nullptr);
    ~BoardMessagePort() override;

    bool listen(quint16 port, const QHostAddress &address = QHostAddress::Any);
    quint16 port() const;
    QString errorString() const;
    bool holdsConnection() const { return m_listener->holdsConnection(); }
    long long refused() const { return m_listener->refused(); }

signals:
    void textArrived(const std::string &text);

private:
    void handOut();

    std::unique_ptr<spokewire::BoardListener> m_listener;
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
