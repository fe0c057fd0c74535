// Vaultkeeper: one step of moving a site's archived day to the archive server per run.

#include "Vaultkeeper.h"

#include <core/ConnectionPool.h>
#include <runtime/RuntimeFolder.h>

#include <syslog.h>

int main(int argc, char **argv)
{
    platform::prepareRuntimeFolder();
    openlog("Vaultkeeper", LOG_PID, LOG_USER);
    const core::PooledConnectionsScope connections;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return static_cast<int>(vaultkeeper::Main(arguments));
}
