/*
 * Switches the station's data source by staging a copy of the chosen file and renaming it over
 * KENO.DSN. Only after the rename do the global environment and component host change and the
 * pooled connections close, so every failure returns with the old setting in force.
 */
#include "EnvironmentSwitch.h"

#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/screens/Globals.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace writer {

std::optional<std::string> selectEnvironment(Environment environment)
{
    const bool development = environment == Environment::Development;
    const fs::path folder = core::dataSourceFolder();
    const fs::path source = folder / (development ? "kenodev.dsn" : "kenoprod.dsn");
    const fs::path target = folder / "KENO.DSN";
    const fs::path staged = folder / "KENO.DSN.new";

    // The error_code overloads report failures here instead of throwing; each later step runs only
    // while this is still clear.
    std::error_code error;
    if (!fs::is_regular_file(source, error))
        return "The data source " + source.string() + " does not exist. Nothing was changed.";
    fs::copy_file(source, staged, fs::copy_options::overwrite_existing, error);
    // Rights are narrowed on the staged copy, before the rename, so KENO.DSN never stands there
    // with the wider ones.
    if (!error)
        fs::permissions(staged, fs::perms::owner_read | fs::perms::owner_write, error); // it may hold a password
    if (!error)
        fs::rename(staged, target, error);
    if (error) {
        // A separate code, so that the cleanup cannot overwrite the error named in the message.
        std::error_code ignored;
        fs::remove(staged, ignored);
        return "The data source " + source.string() + " could not be copied to " + target.string() + ": " +
               error.message() + ". Nothing was changed.";
    }
    core::g_strEnvironment = development ? "D" : "P";
    core::g_strMTSServer = development ? core::g_strDevMTSServer : core::g_strProdMTSServer;
    core::publishLogOutTarget();
    core::closePooledConnections();
    return std::nullopt;
}

} // namespace writer
