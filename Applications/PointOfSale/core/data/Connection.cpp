/*
 * Holds one pooled database connection: Open takes it from ConnectionPool, and Close, move
 * assignment or destruction gives it back.
 */
#include <core/data/Connection.h>

#include <core/data/ConnectionPool.h>
#include <core/data/DatabaseConnection.h>

#include <cassert>

namespace core {

Connection::Connection() = default;
Connection::Connection(Connection &&) noexcept = default;

Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        Close();
        m_connection = std::move(other.m_connection);
    }
    return *this;
}

Connection::~Connection()
{
    Close();
}

void Connection::Open(const std::string &connectionString)
{
    // The old connection goes back first, so an Open that throws leaves this object closed.
    Close();
    m_connection = ConnectionPool::acquire(resolveDataSource(connectionString));
}

void Connection::Close()
{
    if (m_connection)
        ConnectionPool::release(std::move(m_connection));
}

bool Connection::isOpen() const
{
    // A broken connection stays held until Close, when the pool drops it and its idle siblings.
    return m_connection && !m_connection->broken();
}

Dialect Connection::dialect() const
{
    assert(m_connection);
    return m_connection->dialect();
}

DatabaseConnection &Connection::database()
{
    assert(m_connection);
    return *m_connection;
}

} // namespace core
