#include "Servers.h"

#include <Drumlink/clsDrumlink.h>
#include <Inkroll/clsPrint.h>
#include <Purgewell/clsPurgewell.h>
#include <Quillmark/clsTicketCreate.h>
#include <Winreckon/clsWinreckon.h>

#include <administration/AdministrationServer.h>
#include <administration/BoardContent.h>
#include <balldraw/BallFrequency.h>
#include <engine/GameRecords.h>
#include <core/data/clsVCR.h>
#include <core/rules/DailyWagersServer.h>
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
    // The master station's engine changes a ticket's value or status only through the host.
    engine::registerGameRecords();
    core::registerSiteClock();
    // The stations' roll-up of the day's wagers is rebuilt only through the host.
    core::registerDailyWagers();
    // The stations change accounts, the system options and the pay tables only through the host.
    administration::registerAdministration();
    masterdata::registerMasterData();
    // What the boards show the players changes only through the host, under the console's manager.
    administration::registerBoardContent();
    // The master station's VCR flags and the ball frequency report's table are written only here.
    core::registerVCR();
    balldraw::registerBallFrequency();
}

} // namespace kenohost
