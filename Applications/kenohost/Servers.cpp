#include "Servers.h"

#include <Inkroll/clsPrint.h>
#include <Quillmark/clsTicketCreate.h>

namespace kenohost {

void registerServers()
{
    inkroll::registerInkroll();
    quillmark::registerQuillmark();
}

} // namespace kenohost
