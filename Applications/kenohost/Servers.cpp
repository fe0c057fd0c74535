#include "Servers.h"

#include <Inkroll/clsPrint.h>
#include <Purgewell/clsPurgewell.h>
#include <Quillmark/clsTicketCreate.h>

namespace kenohost {

void registerServers()
{
    inkroll::registerInkroll();
    quillmark::registerQuillmark();
    purgewell::registerPurgewell();
}

} // namespace kenohost
