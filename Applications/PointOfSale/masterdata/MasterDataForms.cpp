#include "MasterDataForms.h"

#include "frmPayTableGrid.h"
#include "frmWagerType.h"

#include <core/screens/FormRegistry.h>

#include <QPointer>

namespace masterdata {

namespace {

// One shared instance per screen, loaded again once its navigation has unloaded it.
template <class Screen>
void showShared(QPointer<Screen> &instance)
{
    if (!instance) {
        instance = new Screen;
        instance->Form_Load();
    }
    instance->show();
    instance->raise();
    instance->activateWindow();
}

QPointer<frmPayTableGrid> g_payTables;
QPointer<frmWagerType> g_wagerTypes;

} // namespace

void registerMasterDataForms()
{
    core::registerForm("frmPayTableGrid", [] { showShared(g_payTables); });
    core::registerForm("frmWagerType", [] { showShared(g_wagerTypes); });
}

} // namespace masterdata
