#include "Servers.h"

#include <Drumlink/clsDrumlink.h>
#include <Inkroll/clsPrint.h>
#include <Purgewell/clsPurgewell.h>
#include <Quillmark/clsTicketCreate.h>
#include <Winreckon/clsWinreckon.h>

#include <administration/AdministrationServer.h>
#include <core/rules/SiteClock.h>
#include <masterdata/MasterDataServer.h>

namespace kenohost {

void registerServers()
{
    inkroll::registerInkroll();
    quillmark::registerQuillmark();
    winreckon::registerWinreckon();
    purgewell::registerPurgewell();
    drumlink::registerDrumlink();
    core::registerSiteClock();
    // The stations change accounts, the system options and the pay tables only through the host.
    administration::registerAdministration();
    masterdata::registerMasterData();
}

} // namespace kenohost
