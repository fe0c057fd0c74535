#pragma once

// A relay as the receivers' Qt tests see one: a connection to a board-message listener that proves
// itself under a site key the way the relay does (or not, for a stranger's), and the lines that
// carry texts on it. It waits by letting the test's events run, since the listener lives on the
// same thread.

#include <Spokewire/LinkKey.h>
#include <Spokewire/LinkSender.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <memory>
#include <string>

namespace testsupport {

class TestSender {
public:
    TestSender(quint16 port, const std::string &siteKey, const QString &address = QStringLiteral("127.0.0.1"))
        : m_link(spokewire::linkKeyOf(siteKey))
    {
        m_socket.connectToHost(address, port);
        m_socket.waitForConnected(2000);
    }

    QTcpSocket &socket() { return m_socket; }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // Reads the listener's challenge and writes the proof; false when no challenge came.
    bool prove()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            const QByteArray bytes = m_socket.readAll();
            if (const auto answer = m_link.take(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
                write(*answer);
                return true;
            }
            if (m_link.failed() || m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return false;
    }
    // The line that carries the text on this connection (once proven).
    std::string seal(const std::string &text) { return m_link.seal(text); }
    void write(const std::string &bytes)
    {
        m_socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        m_socket.flush();
    }
    void send(const std::string &text) { write(seal(text)); }

private:
    QTcpSocket m_socket;
    spokewire::LinkSender m_link;
};

} // namespace testsupport
