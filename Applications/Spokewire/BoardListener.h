#pragma once

#include <Spokewire/LinkKey.h>
#include <Spokewire/LinkReceiver.h>
#include <Spokewire/RefusalLog.h>

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTcpServer;

namespace spokewire {

// The board-message listener of a display board or a writer station (dsSocket1) and its one
// connection slot (dsSocket2). A connection from an address of the site is challenged and waits,
// beside the one being served, until it proves that it holds the site's key (LinkReceiver); one
// that has not within kProofWaitMs, or proves wrong, is closed and never touches the served one.
// A proven connection takes the slot, and the one it replaces is closed, so that its sender
// notices. Only texts with a good seal come out; whatever is refused is counted and written to the
// log, a bounded number of rows a minute (RefusalLog).
class BoardListener : public QObject {
    Q_OBJECT
public:
    static constexpr int kProofWaitMs = 1000;
    using SenderCheck = std::function<bool(const std::string &address)>;

    // Without a key (a BallBoard.ini that names no SiteKey) every connection is refused.
    BoardListener(SenderCheck acceptSender, std::optional<LinkKey> key, RefusalLog::Sink logRow,
                  QObject *parent = nullptr);
    ~BoardListener() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const;
    void close();

    bool holdsConnection() const { return m_served != nullptr; }
    int waitingConnections() const { return static_cast<int>(m_waiting.size()); }
    long long refused() const { return m_log.refused(); }

signals:
    // Good texts of the served connection, in order.
    void textsArrived(const std::vector<std::string> &texts);
    // A proven connection took the slot.
    void connectionAccepted();

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        std::string address;
        LinkReceiver receiver;
    };

    void acceptPending();
    void readFrom(QTcpSocket *socket);
    void proofTimeUp(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    // The connection leaves: closed at once, and no notice of its socket reaches this listener.
    void discard(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> take(QTcpSocket *socket);

    SenderCheck m_acceptSender;
    std::optional<LinkKey> m_key;
    RefusalLog m_log;
    std::unique_ptr<QTcpServer> m_listener;
    std::unique_ptr<Connection> m_served;
    std::vector<std::unique_ptr<Connection>> m_waiting;
};

} // namespace spokewire
