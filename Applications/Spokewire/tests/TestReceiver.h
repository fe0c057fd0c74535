#pragma once

// A display board as the tests see one: listens on an address of 127/8, accepts board-message
// connections from site senders only, challenges each (under the site key of the test's
// BallBoard.ini, read when the connection comes), and deciphers each text of good seal.

#include <Spokewire/BoardLink.h>
#include <Spokewire/LinkReceiver.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TestReceiver {
public:
    TestReceiver(const std::string &address, int port, std::set<std::string> acceptedSenders = {})
        : m_accepted(std::move(acceptedSenders))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0 || ::listen(m_listener, SOMAXCONN) != 0)
            throw std::runtime_error("cannot listen on " + address);
        // Port 0 takes a free port at the bind itself, so no other process can take it first.
        socklen_t length = sizeof where;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&where), &length);
        m_port = ntohs(where.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    int port() const { return m_port; }

    ~TestReceiver()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    // The deciphered texts received so far, once at least count have come (or the wait ran out).
    std::vector<std::string> texts(std::size_t count = 0, std::chrono::milliseconds wait = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, wait, [&] { return m_texts.size() >= count; });
        return m_texts;
    }
    std::string raw() // every byte read, as read
    {
        std::lock_guard lock(m_mutex);
        return m_raw;
    }
    // Challenges each connection this long after accepting it, as a board whose event loop is busy
    // when the connection comes; set before the connection comes.
    void challengeLate(std::chrono::milliseconds by) { m_challengeDelayMs = static_cast<int>(by.count()); }
    int refusedConnections() const { return m_refused; }
    int connections() const { return m_connections; }
    int refusedTexts() const { return m_refusedTexts; }

private:
    int m_port = 0;
    struct Peer {
        int fd;
        std::optional<spokewire::LinkReceiver> link;
        std::chrono::steady_clock::time_point challengeAt;
        bool challenged = false;
    };

    void run()
    {
        std::vector<Peer> peers;
        while (!m_stop) {
            for (Peer &peer : peers) {
                if (!peer.challenged && std::chrono::steady_clock::now() >= peer.challengeAt) {
                    const std::string challenge = peer.link->challenge();
                    [[maybe_unused]] const ssize_t written = ::write(peer.fd, challenge.data(), challenge.size());
                    peer.challenged = true;
                }
            }
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const auto &peer : peers)
                fds.push_back({peer.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t size = sizeof from;
                const int fd = ::accept4(m_listener, reinterpret_cast<sockaddr *>(&from), &size, SOCK_CLOEXEC);
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                const auto key = spokewire::siteLinkKey();
                if (fd >= 0 && key && (m_accepted.empty() || spokewire::isSiteSender(text, m_accepted))) {
                    peers.push_back({fd, spokewire::LinkReceiver(*key),
                                     std::chrono::steady_clock::now() + std::chrono::milliseconds(m_challengeDelayMs)});
                    ++m_connections;
                    continue; // challenged at the top of the loop, its time come; the reads poll again
                } else if (fd >= 0) {
                    ::close(fd);
                    ++m_refused;
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                Peer &peer = peers[i - 1];
                char buffer[4096];
                const ssize_t n = ::read(peer.fd, buffer, sizeof buffer);
                if (n <= 0) {
                    ::close(peer.fd);
                    peer.fd = -1;
                    continue;
                }
                std::lock_guard lock(m_mutex);
                m_raw.append(buffer, static_cast<std::size_t>(n));
                const auto intake = peer.link->take(std::string_view(buffer, static_cast<std::size_t>(n)));
                for (const auto &text : intake.texts)
                    m_texts.push_back(spokewire::decipherBoardText(text));
                m_refusedTexts += static_cast<int>(intake.refused.size());
                if (peer.link->state() == spokewire::LinkReceiver::State::Failed) {
                    ::close(peer.fd);
                    peer.fd = -1;
                }
                m_changed.notify_all();
            }
            std::erase_if(peers, [](const Peer &peer) { return peer.fd < 0; });
        }
        for (const auto &peer : peers)
            ::close(peer.fd);
    }

    int m_listener = -1;
    std::set<std::string> m_accepted;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_challengeDelayMs{0};
    std::atomic<int> m_refused{0};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_refusedTexts{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
    std::string m_raw;
};

} // namespace testsupport
