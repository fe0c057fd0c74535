#include "Servers.h"

#include <Drumlink/clsDrumlink.h>
#include <Inkroll/clsPrint.h>
#include <Purgewell/clsPurgewell.h>
#include <Quillmark/clsTicketCreate.h>

namespace kenohost {

void registerServers()
{
    inkroll::registerInkroll();
    quillmark::registerQuillmark();
    purgewell::registerPurgewell();
    drumlink::registerDrumlink();
}

} // namespace kenohost
