#pragma once

#include <core/data/ADOUtility.h>
#include <core/data/Connection.h>
#include <core/data/DataSource.h>

#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kenosetup {

// The whole set-up of the database is one transaction on one connection: a refused statement
// stops it with the database's text, and nothing of it stays behind (PostgreSQL takes back the
// tables as well). Nothing is kept until commit().
class SiteDatabase {
public:
    explicit SiteDatabase(const std::filesystem::path &dsnFile);
    ~SiteDatabase();
    SiteDatabase(const SiteDatabase &) = delete;
    SiteDatabase &operator=(const SiteDatabase &) = delete;

    core::Dialect dialect() const { return m_connection.dialect(); }

    // Both throw SetupError with the database's text and the statement.
    void exec(const std::string &statement, const platform::VariantList &params = {});
    std::int64_t insert(const std::string &statement, const platform::VariantList &params,
                        const std::string &keyColumn);

    // Rows read in the set-up's transaction; a refused query raises ComError.
    platform::Recordset query(const std::string &statement, const platform::VariantList &params = {});

    // The names of the tables already in the database's schema (PostgreSQL).
    std::vector<std::string> existingTables();

    void commit();

private:
    core::ADOUtility m_ado;
    core::Connection m_connection;
    bool m_committed = false;
};

// The statements of a schema script: it is split where a line ends with ";", and chunks holding
// only comments are left out.
std::vector<std::string> schemaStatements(const std::filesystem::path &script);

// The schema script of an engine: the installed one, in the shared data at its fixed path from the
// installed programs, else the source tree's.
std::filesystem::path installedSchema(const char *engine, const char *sourceTreeScript);

} // namespace kenosetup
