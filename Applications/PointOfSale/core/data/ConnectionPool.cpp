#include <core/data/ConnectionPool.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace core {

namespace {

// A connection idle longer than this is asked whether the server still answers before it is lent:
// a restarted server or a dropped link leaves dead connections in the list.
constexpr auto kCheckAfterIdle = std::chrono::seconds(10);
std::atomic<std::size_t> g_idleLimit{16};
std::atomic<std::uint64_t> g_linksLost{0};
std::atomic<long long> g_restartWaitSeconds{0};

using IdleConnections = std::map<std::string, std::vector<std::unique_ptr<DatabaseConnection>>>;

// Made once and never destroyed: closing a connection calls into a database's client library, and a
// destructor run at the end of the process could run after the library's own. A program closes its pooled
// connections before main returns (closePooledConnections); one it left is dropped with the process.
struct Pool {
    std::mutex mutex;
    IdleConnections idle;
};
Pool &pool()
{
    static Pool *const instance = new Pool;
    return *instance;
}

} // namespace

std::unique_ptr<DatabaseConnection> ConnectionPool::acquire(const DataSource &source)
{
    for (;;) {
        std::unique_ptr<DatabaseConnection> connection;
        {
            std::lock_guard lock(pool().mutex);
            auto it = pool().idle.find(source.key);
            if (it == pool().idle.end() || it->second.empty())
                break;
            connection = std::move(it->second.back());
            it->second.pop_back();
        }
        // A connection the server closed while it sat here would fail the call's first statement:
        // it is dropped, with its siblings, and the call goes on with a new one.
        if (connection->closedByServer()) {
            release(std::move(connection));
            continue;
        }
        if (std::chrono::steady_clock::now() - connection->lastUsed() < kCheckAfterIdle || connection->alive())
            return connection;
        ++g_linksLost;
    }
    return DatabaseConnection::open(source);
}

void ConnectionPool::release(std::unique_ptr<DatabaseConnection> connection)
{
    if (!connection)
        return;
    std::lock_guard lock(pool().mutex);
    auto &idle = pool().idle[connection->key()];
    if (connection->broken()) {
        // A lost link usually means the server went away: its idle siblings are dead as well.
        ++g_linksLost;
        idle.clear();
        return;
    }
    if (idle.size() < g_idleLimit.load())
        idle.push_back(std::move(connection));
}

void ConnectionPool::closeAll()
{
    IdleConnections closing;
    {
        std::lock_guard lock(pool().mutex);
        closing.swap(pool().idle);
    }
}

void ConnectionPool::setIdleLimit(std::size_t connections)
{
    g_idleLimit = connections;
}

std::size_t ConnectionPool::idleLimit()
{
    return g_idleLimit;
}

void ConnectionPool::setRestartWait(std::chrono::seconds wait)
{
    g_restartWaitSeconds = wait.count();
}

std::chrono::seconds ConnectionPool::restartWait()
{
    return std::chrono::seconds(g_restartWaitSeconds.load());
}

std::uint64_t ConnectionPool::linksLost()
{
    return g_linksLost;
}

void closePooledConnections()
{
    ConnectionPool::closeAll();
}

} // namespace core
