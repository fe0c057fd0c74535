#include <component/ThisMachine.h>

#include <strings.h>
#include <unistd.h>

namespace platform {

bool isThisMachine(const std::string &serverName)
{
    if (serverName.empty() || strcasecmp(serverName.c_str(), "localhost") == 0 || serverName == "127.0.0.1")
        return true;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return false;
    if (strcasecmp(serverName.c_str(), name) == 0)
        return true;
    // Stations name the host by its short name; the machine may know itself by its full one.
    const std::string full(name);
    const auto dot = full.find('.');
    return dot != std::string::npos && strcasecmp(serverName.c_str(), full.substr(0, dot).c_str()) == 0;
}

} // namespace platform
