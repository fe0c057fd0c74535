#pragma once

// What the host's event loop, its sessions and its workers share, and how a connection is admitted
// and counted. Helpers of this folder only.

#include <component/ComponentHost.h>

// Before asio: its awaitable.hpp uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The workers and the complete calls waiting for them. A call is taken only while a worker is
// free or the queue has room, so a flood of callers gets refusals instead of an ever longer wait.
class WorkQueue {
public:
    WorkQueue(int workers, std::size_t capacity) : m_capacity(capacity)
    {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~WorkQueue() { stop(); }

    bool push(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || m_jobs.size() >= m_idle + m_capacity)
                return false;
            m_jobs.push_back(std::move(job));
        }
        m_ready.notify_one();
        return true;
    }

    std::size_t capacity() const { return m_capacity; }

    std::size_t waiting()
    {
        std::lock_guard lock(m_mutex);
        return m_jobs.size();
    }

    // Waits for the calls being run; calls still waiting are dropped unanswered.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (auto &thread : m_threads)
            thread.join();
        m_threads.clear();
        std::deque<std::function<void()>> dropped;
        std::lock_guard lock(m_mutex);
        dropped.swap(m_jobs);
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            --m_idle;
            if (m_stopping)
                return;
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr; // what the call held is let go outside the lock
            lock.lock();
        }
    }

    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

class Session;

// Where a connection is counted.
enum class Place {
    Keyless,  // served, and has not shown the key yet
    Keyed,    // served, and has shown the key
    Refusing, // being told that it is not served, or that it was given up unread
    None,     // counted nowhere
};

// What the event loop, the sessions and the workers share.
struct HostState {
    ComponentHostOptions options;
    std::optional<asio::ssl::context> tls;
    std::unique_ptr<asio::io_context> io;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    std::unique_ptr<WorkQueue> workers;
    std::vector<std::thread> ioThreads; // the event loop's; each connection's handlers run one at a time
    int port = 0;
    std::atomic<std::uint64_t> resumedHandshakes{0};
    std::atomic<std::uint64_t> takenIn{0};           // connections admitted or refused
    std::atomic<std::uint64_t> handshakesThrough{0}; // and placed in the order as secured

    std::mutex countMutex;
    // Connections that showed the key, in all and by address. What strangers hold is counted
    // apart, so that a stranger on a station's own address takes nothing of the station's.
    std::size_t keyed = 0;
    std::map<std::string, std::size_t> keyedByPeer;
    // The served connections that have not shown the key, oldest first, in all and by address: a
    // connection's age counts from its opening, and again from the end of its handshake. None of
    // such a connection's work reaches a worker; one is given up for a newer one from the thread
    // that admits the newer, which only marks it and leaves the rest to the connection's own turn.
    std::list<Session *> keylessInOrder;
    struct Waiting {
        std::list<Session *> sessions;
        std::chrono::steady_clock::duration admittedSum{0}; // of their ages' starts, since the clock's epoch
    };
    std::map<std::string, Waiting> keylessByPeer;
    // Connections being told that they are not served, oldest first. They are nobody's places,
    // but they take descriptors: at most as many as the host serves, and when a newer one needs
    // room, the one told longest ago is closed (its answer has long been out).
    std::list<Session *> refusing;

    // Lines of each kind in the interval that runs: those on connections without the key are one
    // kind, and each refusal of callers that showed it (its status and reason) another.
    struct LineShare {
        std::size_t logged = 0;
        std::size_t leftOut = 0; // counted only
        std::size_t most = 0;
        std::string like; // the first line left out, for the line that counts them
    };
    std::mutex strangerMutex;
    std::optional<asio::steady_timer> strangerInterval;
    bool strangerIntervalRuns = false;
    std::map<std::string, LineShare> shares; // by kind

    void log(const std::string &line) const
    {
        if (options.logRefusal)
            options.logRefusal(line);
    }
    void logStranger(const std::string &line) { logShared(kStrangersKind, options.strangerLogLines, line); }
    // A line that may come again and again (a refusal for every call of a busy room): at most most
    // lines of its kind in an interval, the rest counted in one line when it ends or the host stops.
    void logShared(const std::string &kind, std::size_t most, const std::string &line);
    void endStrangerInterval();
    static constexpr const char *kStrangersKind = "";
    void accept();
    void admit(tcp::socket socket);
    bool keyShown(Session &session);
    void secured(Session &session);
    void refused(Session &session);
    void release(Session &session);
    Session *toGiveUp() const;
    static Session *toGiveUp(const std::list<Session *> &waiting);
    void unlistKeyless(Session &session);
    // With countMutex held; the connection to cut short, if it still lives.
    std::shared_ptr<Session> startRefusing(Session &session);
};

// Boost.Asio opens its sockets without close-on-exec: the listening socket and a caller's
// connection would live on in every program a server starts (a day end's PDF converter), so that
// a host started again could not listen on its port and the caller waited for the program to end.
void closeOnExec(int fd);

} // namespace platform::host
