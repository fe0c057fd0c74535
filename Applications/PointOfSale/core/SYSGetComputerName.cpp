/*
 * Asks gethostname for the host name, keeping a zero byte after it.
 */
#include <core/SYSGetComputerName.h>

#include <climits>
#include <unistd.h>

namespace core {

std::string GetMachineName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace core
