#pragma once

#include <component/Variant.h>

#include <string>
#include <vector>

namespace platform {

// A disconnected result set: every row is in memory and the database connection that produced it
// is closed. Fields are found by name without regard to case, or by position from 0. Reading a
// field while no row is current raises the error callers of the old data layer relied on to notice
// an empty result ("Either BOF or EOF is True ...", 3021).
class Recordset {
public:
    Recordset() = default;
    Recordset(std::vector<std::string> columns, std::vector<std::vector<Variant>> rows);

    const std::vector<std::string> &columns() const { return m_columns; }
    const std::vector<std::vector<Variant>> &rows() const { return m_rows; }

    long RecordCount() const { return static_cast<long>(m_rows.size()); }
    bool eof() const { return m_position >= m_rows.size(); }
    bool bof() const { return m_rows.empty() || m_beforeFirst; }
    long AbsolutePosition() const { return static_cast<long>(m_position); }

    void MoveFirst();
    void MoveNext();
    void MoveLast();
    void MovePrevious();

    // Current row's field; raises ComError 3265 for an unknown name or position, 3021 without a
    // current row.
    const Variant &field(const std::string &name) const;
    const Variant &field(std::size_t index) const;
    bool hasColumn(const std::string &name) const;
    int columnIndex(const std::string &name) const; // -1 when absent

    friend bool operator==(const Recordset &a, const Recordset &b);

private:
    std::vector<std::string> m_columns;
    std::vector<std::vector<Variant>> m_rows;
    std::size_t m_position = 0;
    bool m_beforeFirst = false;
};

} // namespace platform
