/*
 * Moves a cursor over rows held in memory and reads the fields of the row it stands on. The cursor
 * is m_position, where the row count means EOF, plus m_beforeFirst, which is set only while
 * m_position is 0. Lookup by name ends in the positional field, which checks the cursor.
 */
#include <component/Recordset.h>

#include <component/ComError.h>

#include <strings.h>

namespace platform {

namespace {

constexpr const char *kSource = "ADODB.Recordset";

[[noreturn]] void noCurrentRecord()
{
    throw ComError(3021, kSource,
                   "Either BOF or EOF is True, or the current record has been deleted. Requested "
                   "operation requires a current record.");
}

[[noreturn]] void itemNotFound()
{
    throw ComError(3265, kSource,
                   "Item cannot be found in the collection corresponding to the requested name or "
                   "ordinal.");
}

} // namespace

Recordset::Recordset(std::vector<std::string> columns, std::vector<std::vector<Variant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

void Recordset::MoveFirst()
{
    m_position = 0;
    m_beforeFirst = false;
}

void Recordset::MoveNext()
{
    // m_position is already 0 here, so clearing the flag reaches the first row; an increment as
    // well would skip it.
    if (m_beforeFirst) {
        m_beforeFirst = false;
        return;
    }
    if (eof())
        noCurrentRecord();
    ++m_position;
}

void Recordset::MoveLast()
{
    // With no rows, size() - 1 would wrap around; 0 keeps eof() true.
    m_position = m_rows.empty() ? 0 : m_rows.size() - 1;
    m_beforeFirst = false;
}

void Recordset::MovePrevious()
{
    if (m_beforeFirst)
        noCurrentRecord();
    // From EOF of three rows, 3 becomes 2, the last row; 0 is unsigned and cannot go lower, hence
    // the flag.
    if (m_position == 0)
        m_beforeFirst = true;
    else
        --m_position;
}

int Recordset::columnIndex(const std::string &name) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (strcasecmp(m_columns[i].c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

bool Recordset::hasColumn(const std::string &name) const
{
    return columnIndex(name) >= 0;
}

const Variant &Recordset::field(const std::string &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        itemNotFound();
    return field(static_cast<std::size_t>(index));
}

const Variant &Recordset::field(std::size_t index) const
{
    if (index >= m_columns.size())
        itemNotFound();
    // Checked after the column, so an unknown one raises 3265 even in an empty set.
    if (eof() || m_beforeFirst)
        noCurrentRecord();
    return m_rows[m_position][index];
}

bool operator==(const Recordset &a, const Recordset &b)
{
    // Cursors are left out: equal data compares equal wherever each stands.
    return a.m_columns == b.m_columns && a.m_rows == b.m_rows;
}

} // namespace platform
