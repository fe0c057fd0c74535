#pragma once

#include "BoardInterpreter.h"

#include <Spokewire/BoardLink.h>
#include <Spokewire/BoardListener.h>

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class QLocalSocket;

namespace ballboard {

// The board's two roads in: the listener (dsSocket1) and its one connection slot (dsSocket2) for
// the relay's enciphered texts, taken only over a connection proven to hold the site's key
// (spokewire::BoardListener), and the local link to the writer of the same user on the same PC for
// plain ones.
// Texts come out one by one through textArrived, each with its road. They are handed out from a
// queue outside the socket's read notice, so a text that arrives while an earlier one is still
// being shown (the handlers let events run) is handed out at once, inside it.
class BoardLink : public QObject {
    Q_OBJECT

public:
    // Whether a peer's dotted address may send board texts.
    using SenderCheck = std::function<bool(const std::string &address)>;

    // key: the site's link key (none refuses every connection); logRow: where refusals are written.
    BoardLink(SenderCheck acceptSender, std::optional<spokewire::LinkKey> key, spokewire::RefusalLog::Sink logRow,
              QObject *parent = nullptr);
    ~BoardLink() override;

    // Starts listening on the port (all addresses unless one is given); false when it cannot.
    bool listen(quint16 port, const QString &address = {});
    quint16 port() const;
    // Connects once to the writer's local server; a server of another user is refused.
    // False when there is none (the link is not tried again).
    bool connectLocalLink(const QString &serverName);
    // Shutdown: stops listening; the held connection goes with the object.
    void closeListener();

    bool holdsConnection() const { return m_listener->holdsConnection(); }
    int waitingConnections() const { return m_listener->waitingConnections(); }
    long long refused() const { return m_listener->refused(); }
    bool localLinkConnected() const;

signals:
    void textArrived(const std::string &text, ballboard::Road road);
    // A connection took the slot: the board redraws its state labels.
    void connectionAccepted();

private:
    void readLocalLink();
    void queue(std::vector<std::string> texts, Road road);
    void handOut();

    std::unique_ptr<spokewire::BoardListener> m_listener;
    std::unique_ptr<QLocalSocket> m_localLink;
    spokewire::BoardTextSplitter m_localSplitter;
    std::deque<std::pair<std::string, Road>> m_waiting;
};

} // namespace ballboard
