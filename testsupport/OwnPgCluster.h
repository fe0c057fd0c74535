#pragma once

#include <optional>
#include <string>

namespace testsupport {

// A PostgreSQL cluster of one test's own, started as scripts/pg-cluster starts the shared one, for a
// test that crashes or restarts the database server: the tests ctest runs beside it keep the shared
// cluster undisturbed. It starts only in a PostgreSQL pass (the environment names a server for
// tests, TestDatabase::postgreSQLConfigured); while it lives, KENO_TEST_DSN and
// KENO_TEST_PG_TEMPLATE name it instead, so a TestDatabase made after it is a database of this
// cluster. Failures to start or restart it throw std::runtime_error with what the commands said.
class OwnPgCluster {
public:
    OwnPgCluster();
    ~OwnPgCluster();
    OwnPgCluster(const OwnPgCluster &) = delete;
    OwnPgCluster &operator=(const OwnPgCluster &) = delete;

    bool started() const { return !m_folder.empty(); }

    // Runs SQL on the cluster's postgres database as its superuser (psql), for settings of the server.
    void runAsSuperuser(const std::string &sql) const;
    // Stops the server at once, as a crash would (pg_ctl -m immediate: nothing flushed, no
    // checkpoint), and starts it again with the same options; returns once it takes connections
    // again, after its recovery. Connections open before are dead.
    void crashAndRestart() const;
    // Stops the server as an administrator does (pg_ctl -m fast: sessions ended, a checkpoint), and
    // starts it again with the same options; each returns once it is done.
    void stop() const;
    void start() const;

private:
    std::string run(const std::string &command) const;

    std::string m_folder;    // the cluster's folder: data/, log, its data-source file
    std::string m_binaries;  // PostgreSQL's bin folder
    std::string m_asServer;  // the prefix that runs a command as the server's account ("" or runuser)
    std::string m_port;
    std::optional<std::string> m_savedDsn;
    std::optional<std::string> m_savedTemplate;
};

} // namespace testsupport
