#include <core/KenoHome.h>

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

} // namespace core
