#include <core/ConnectionPool.h>

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace core {

namespace {

// A connection idle longer than this is asked whether the server still answers before it is lent:
// a restarted server or a dropped link leaves dead connections in the list.
constexpr auto kCheckAfterIdle = std::chrono::seconds(10);
constexpr std::size_t kMaxIdlePerSource = 16;

std::mutex g_mutex;
std::map<std::string, std::vector<std::unique_ptr<OdbcConnection>>> g_idle;

} // namespace

std::unique_ptr<OdbcConnection> ConnectionPool::acquire(const DataSource &source)
{
    for (;;) {
        std::unique_ptr<OdbcConnection> connection;
        {
            std::lock_guard lock(g_mutex);
            auto it = g_idle.find(source.key);
            if (it == g_idle.end() || it->second.empty())
                break;
            connection = std::move(it->second.back());
            it->second.pop_back();
        }
        if (std::chrono::steady_clock::now() - connection->lastUsed() < kCheckAfterIdle || connection->alive())
            return connection;
    }
    return std::make_unique<OdbcConnection>(source);
}

void ConnectionPool::release(std::unique_ptr<OdbcConnection> connection)
{
    if (!connection)
        return;
    std::lock_guard lock(g_mutex);
    auto &idle = g_idle[connection->key()];
    if (connection->broken()) {
        // A lost link usually means the server went away: its idle siblings are dead as well.
        idle.clear();
        return;
    }
    if (idle.size() < kMaxIdlePerSource)
        idle.push_back(std::move(connection));
}

void ConnectionPool::closeAll()
{
    std::map<std::string, std::vector<std::unique_ptr<OdbcConnection>>> closing;
    {
        std::lock_guard lock(g_mutex);
        closing.swap(g_idle);
    }
}

void closePooledConnections()
{
    ConnectionPool::closeAll();
}

} // namespace core
