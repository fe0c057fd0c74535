/*
 * Derives the site's paths from one root folder, which is read from the environment again at each
 * call, so nothing is cached here.
 */
#include <core/KenoHome.h>

#include <core/modINIRdWr.h>

#include <runtime/RuntimeFolder.h>

#include <cstdlib>

namespace core {

std::filesystem::path kenoHome()
{
    // A KENO_HOME that is set but empty counts as not set.
    if (const char *home = std::getenv("KENO_HOME"); home && *home)
        return home;
    return "/var/lib/keno";
}

std::filesystem::path iniFile()
{
    return kenoHome() / "BallBoard.ini";
}

std::string sitePath(const std::string &value)
{
    if (value.empty() || std::filesystem::path(value).is_absolute())
        return value;
    return (kenoHome() / value).string();
}

std::string siteFolderSetting(const std::string &key, const char *folder)
{
    // Joining the empty part adds the closing separator: "debug" becomes "/var/lib/keno/debug/"
    // under the default root.
    return sitePath(ReadIniValue(iniFile().string(), "General", key, (kenoHome() / folder / "").string()));
}

std::filesystem::path stationRuntimeFolder()
{
    if (const auto own = platform::runtimeFolderFor(kenoHome()))
        return *own;
    throw NoRuntimeFolder(platform::noRuntimeFolderMessage(kenoHome()));
}

} // namespace core
