#pragma once

#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace core {

// Physical connections kept open between statements, one idle list per data source. The old data
// layer opened a connection for every statement; opening one costs a PostgreSQL server a process,
// so connections are lent out and taken back instead. Nothing a statement leaves behind survives
// the loan: a connection comes back only in autocommit with no transaction open, and one whose
// link broke is closed, never lent again.
class ConnectionPool {
public:
    static std::unique_ptr<DatabaseConnection> acquire(const DataSource &source);
    static void release(std::unique_ptr<DatabaseConnection> connection);
    // Closes every idle connection (a database cannot be dropped while connections to it live).
    static void closeAll();
    // How many idle connections are kept for each data source (16); one given back beyond them is
    // closed. A program that runs many calls at once (the component host, with its workers) sets it
    // to what its calls can hold together, or every call past that many opens a new connection.
    static void setIdleLimit(std::size_t connections);
    static std::size_t idleLimit();
    // How long a connection being opened waits for a database server that is stopping, starting or
    // not yet listening (a restart) before the call is refused: a restart within it costs the call
    // the wait, not its work. None (0) until a program sets it to its calls' own bound.
    static void setRestartWait(std::chrono::seconds wait);
    static std::chrono::seconds restartWait();
    // How many links to a database server this process has found lost so far. The connection that
    // follows is a new session, and the server it reaches may not be the one that was lost (a
    // standby promoted, a database recovered to an earlier moment): what depends on the database
    // holding everything it held before is looked at again when this has moved.
    static std::uint64_t linksLost();
};

// Closes every pooled connection of this process.
void closePooledConnections();

// Closes the pooled connections when it goes. A program's main holds one from its start, so that
// they close, whichever way main returns, before the process ends.
class PooledConnectionsScope {
public:
    PooledConnectionsScope() = default;
    ~PooledConnectionsScope() { closePooledConnections(); }
    PooledConnectionsScope(const PooledConnectionsScope &) = delete;
    PooledConnectionsScope &operator=(const PooledConnectionsScope &) = delete;
};

} // namespace core
