#include "AdministrationForms.h"

#include "frmConfigOptions.h"
#include "frmTerminal.h"
#include "frmWriterModifications.h"

#include <core/screens/FormRegistry.h>

namespace administration {

namespace {

// Each screen is loaded anew when it is opened and goes when it is left.
template <typename Screen> void showScreen()
{
    auto *screen = new Screen;
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->Form_Load();
    screen->show();
}

} // namespace

void registerAdministrationForms()
{
    core::registerForm("frmConfigOptions", [] { showScreen<frmConfigOptions>(); });
    core::registerForm("frmTerminal", [] { showScreen<frmTerminal>(); });
    core::registerForm("frmWriterModifications", [] { showScreen<frmWriterModifications>(); });
}

} // namespace administration
