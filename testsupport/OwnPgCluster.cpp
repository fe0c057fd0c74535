#include "OwnPgCluster.h"

#include "TestDatabase.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <vector>

namespace testsupport {

namespace {

// The text quoted for the shell, whatever it holds.
std::string quoted(const std::string &text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command and answers what it printed on its standard output and error; a command
// that fails throws with that text.
std::string shell(const std::string &command)
{
    FILE *pipe = popen(("bash -c " + quoted(command) + " 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run: " + command);
    std::string output;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + command + "\n" + output);
    return output;
}

} // namespace

OwnPgCluster::OwnPgCluster()
{
    if (!TestDatabase::postgreSQLConfigured())
        return;
    // The shared cluster's own script starts this one, so both are made alike (TLS, settings).
    const std::string root = std::string(KENO_DATABASE_DIR) + "/..";
    const std::string started = shell("set -e; root=" + quoted(root) + "; source \"$root/scripts/pg-cluster\"; "
                                      "pg_cluster_start; printf '%s\\n' \"$PG_CLUSTER_DIR\" \"$PG_CLUSTER_BIN\" "
                                      "\"${PG_CLUSTER_RUN[*]}\"; grep '^Port=' \"$KENO_TEST_DSN\" | cut -d= -f2");
    std::istringstream lines(started);
    std::vector<std::string> values;
    for (std::string line; std::getline(lines, line);)
        values.push_back(line);
    if (values.size() < 4)
        throw std::runtime_error("the cluster's script said: " + started);
    m_folder = values[values.size() - 4];
    m_binaries = values[values.size() - 3];
    m_asServer = values[values.size() - 2];
    m_port = values[values.size() - 1];
    m_savedDsn = environmentValue("KENO_TEST_DSN");
    m_savedTemplate = environmentValue("KENO_TEST_PG_TEMPLATE");
    setenv("KENO_TEST_DSN", (m_folder + "/KENO_PG.DSN").c_str(), 1);
    setenv("KENO_TEST_PG_TEMPLATE", "keno_template", 1);
}

OwnPgCluster::~OwnPgCluster()
{
    if (!started())
        return;
    restoreEnvironment("KENO_TEST_DSN", m_savedDsn);
    restoreEnvironment("KENO_TEST_PG_TEMPLATE", m_savedTemplate);
    try {
        run(m_binaries + "/pg_ctl -D " + quoted(m_folder + "/data") + " -m immediate stop");
    } catch (...) {
        // Already down: the folder goes all the same.
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string OwnPgCluster::run(const std::string &command) const
{
    return shell(m_asServer.empty() ? command : m_asServer + " " + command);
}

void OwnPgCluster::runAsSuperuser(const std::string &sql) const
{
    // Through the cluster's socket folder: no TLS to set up for the superuser's own commands.
    run(m_binaries + "/psql -h " + quoted(m_folder) + " -p " + m_port +
        " -U keno -d postgres -q -v ON_ERROR_STOP=1 -c " + quoted(sql));
}

void OwnPgCluster::crashAndRestart() const
{
    // restart takes the options the server was started with from its postmaster.opts.
    run(m_binaries + "/pg_ctl -D " + quoted(m_folder + "/data") + " -l " + quoted(m_folder + "/log") +
        " -m immediate -w restart");
}

void OwnPgCluster::stop() const
{
    run(m_binaries + "/pg_ctl -D " + quoted(m_folder + "/data") + " -m fast -w stop");
}

void OwnPgCluster::start() const
{
    // restart of a stopped server starts it with the options of postmaster.opts, as start would not.
    run(m_binaries + "/pg_ctl -D " + quoted(m_folder + "/data") + " -l " + quoted(m_folder + "/log") +
        " -w restart");
}

} // namespace testsupport
