#include "Servers.h"

#include <Inkroll/clsPrint.h>
#include <Quillmark/clsTicketCreate.h>
#include <Winreckon/clsWinreckon.h>

namespace kenohost {

void registerServers()
{
    inkroll::registerInkroll();
    quillmark::registerQuillmark();
    winreckon::registerWinreckon();
}

} // namespace kenohost
