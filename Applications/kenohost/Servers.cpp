#include "Servers.h"

#include <Inkroll/clsPrint.h>

namespace kenohost {

void registerServers()
{
    inkroll::registerInkroll();
}

} // namespace kenohost
