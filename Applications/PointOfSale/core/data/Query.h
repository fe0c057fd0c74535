#pragma once

#include <core/data/ADOUtility.h>

#include <component/Recordset.h>
#include <component/Variant.h>

#include <string>

namespace core {

class Connection;

// The main program's guard in front of ADOUtility: SELECT statements go to QryGenericSQL, all
// others to ExecGenericSQL. Errors are raised with the source "QueryInternal.<member>".
class Query {
public:
    static constexpr long kNullSql = platform::vbObjectError + 17017;
    static constexpr long kInvalidSql = platform::vbObjectError + 17018;

    // Raises kNullSql for an empty text, kInvalidSql when it is not a SELECT, and the data layer's
    // errors with this class's source.
    platform::Recordset QryGenericSQL(const std::string &statement, Connection *connection = nullptr);
    platform::Recordset QryGenericSQL(const std::string &statement, const platform::VariantList &params,
                                      Connection *connection = nullptr);

    // Runs a statement other than SELECT on a connection of its own; True when it ran. A statement
    // the database refused raises the database's number and description.
    bool ExecGenericSQL(const std::string &statement, const platform::VariantList &params = {});

    // The engine of the site database, whose SQL a statement is written in.
    Dialect dialect() const { return m_ado.dialect(); }

private:
    ADOUtility m_ado{Deliverable::drawhall};
};

} // namespace core
