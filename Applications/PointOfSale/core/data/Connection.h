#pragma once

#include <core/data/DataSource.h>

#include <memory>
#include <string>

namespace core {

class DatabaseConnection;

// A database connection a caller opens and hands to several ADOUtility calls, so that they run on
// one connection (a caller's connection stays open across the calls until the caller closes it).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(Connection &&) noexcept;
    Connection &operator=(Connection &&) noexcept;

    // Raises ComError E_FAIL when the data source cannot be reached.
    void Open(const std::string &connectionString = "FILEDSN=KENO.DSN");
    void Close();
    // A connection whose link broke counts as closed, so the next call opens a fresh one.
    bool isOpen() const;
    Dialect dialect() const;

    DatabaseConnection &database(); // requires isOpen()

private:
    std::unique_ptr<DatabaseConnection> m_connection;
};

} // namespace core
