#include "Servers.h"

#include <Drumlink/clsDrumlink.h>
#include <Inkroll/clsPrint.h>
#include <Quillmark/clsTicketCreate.h>

namespace kenohost {

void registerServers()
{
    inkroll::registerInkroll();
    quillmark::registerQuillmark();
    drumlink::registerDrumlink();
}

} // namespace kenohost
