#pragma once

#include <core/data/DataSource.h>

#include <component/Variant.h>

#include <functional>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace core {

class ADOUtility;

// Reads the rows of a SELECT one at a time, for a reader that goes through many rows once and keeps
// none of them: a row is handed over and the next one read into the same list.
//
// On SQLite the statement runs through the sqlite3 library on a read-only connection of the
// reader's own to the site's database file, each text prepared once: a recordset holds a result
// whole in memory before its first row is read, which cost more than all the work a pay calculation
// does on its rows. That connection sees what is committed, so a caller
// reads this way only rows its own open transaction has not changed; while its transaction holds
// SQLite's write lock nobody else can change them either. Close the reader before the transaction
// commits: a reader still open holds the file's read lock. On PostgreSQL the rows come through the
// ADOUtility, in the caller's transaction.
//
// Failures raise ComError(number, "ADOUtility.OpenClientRecordSet", description) as reads through
// ADOUtility do.
class ForwardReader {
public:
    explicit ForwardReader(ADOUtility &ado);
    ~ForwardReader();
    ForwardReader(const ForwardReader &) = delete;
    ForwardReader &operator=(const ForwardReader &) = delete;

    // onRow may take the row's values away (move them): each row is handed over in a list filled
    // afresh.
    void read(const std::string &statement, const platform::VariantList &params,
              const std::function<void(platform::VariantList &row)> &onRow);
    // Whether a read hands its rows over as the database finds them (SQLite) rather than after
    // holding the whole result in memory (PostgreSQL, through the ADOUtility).
    bool streamsRows() const { return m_source.dialect == Dialect::SQLite; }
    void close(); // the connection and its statements; a later read opens them again

private:
    sqlite3_stmt *prepared(const std::string &statement);
    [[noreturn]] void fail(int code) const;

    ADOUtility &m_ado;
    DataSource m_source;
    sqlite3 *m_db = nullptr;
    std::map<std::string, sqlite3_stmt *> m_prepared;
};

} // namespace core
