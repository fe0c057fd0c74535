#include <core/KenoHome.h>

#include <runtime/RuntimeFolder.h>

#include <cstdlib>

namespace core {

std::filesystem::path kenoHome()
{
    if (const char *home = std::getenv("KENO_HOME"); home && *home)
        return home;
    return "/var/lib/keno";
}

std::filesystem::path iniFile()
{
    return kenoHome() / "BallBoard.ini";
}

std::filesystem::path stationRuntimeFolder()
{
    if (const auto own = platform::runtimeFolderFor(kenoHome()))
        return *own;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && std::filesystem::is_directory(runtime))
        return runtime;
    return "/tmp";
}

} // namespace core
