#include "Servers.h"

#include <Drumlink/clsDrumlink.h>
#include <Inkroll/clsPrint.h>
#include <Purgewell/clsPurgewell.h>
#include <Quillmark/clsTicketCreate.h>
#include <Winreckon/clsWinreckon.h>

#include <core/SiteClock.h>

namespace kenohost {

void registerServers()
{
    inkroll::registerInkroll();
    quillmark::registerQuillmark();
    winreckon::registerWinreckon();
    purgewell::registerPurgewell();
    drumlink::registerDrumlink();
    core::registerSiteClock();
}

} // namespace kenohost
