/*
 * Binds nine form names to the functions that show those forms, so that code knowing only a name
 * can open one. Registering shows nothing: each callback captures nothing and reaches its form's
 * static function only when it is run.
 */
#include "GameManagerForms.h"

#include "frmChecks.h"
#include "frmCoupon.h"
#include "frmDrawerReport.h"
#include "frmDrawerReportDate.h"
#include "frmFill.h"
#include "frmGameManager.h"
#include "frmHandPayOrVoid.h"
#include "frmMarquis.h"
#include "frmUnclaimedTickets.h"

#include <core/screens/FormRegistry.h>

namespace gamemanager {

void registerGameManagerForms()
{
    // The string is the key a caller asks for, so changing one here means changing it wherever the
    // form is opened by name.
    core::registerForm("frmGameManager", [] { frmGameManager::Show(); });
    core::registerForm("frmCoupon", [] { frmCoupon::Show(); });
    core::registerForm("frmChecks", [] { frmChecks::Show(); });
    core::registerForm("frmFill", [] { frmFill::Show(); });
    core::registerForm("frmHandPayOrVoid", [] { frmHandPayOrVoid::Show(); });
    core::registerForm("frmMarquis", [] { frmMarquis::Show(); });
    // Modal: ShowForm returns once the user has closed them.
    core::registerForm("frmDrawerReport", [] { frmDrawerReport::ShowModalReport(); });
    core::registerForm("frmDrawerReportDate", [] { frmDrawerReportDate::ShowModalDate(); });
    core::registerForm("frmUnclaimedTickets", [] { frmUnclaimedTickets::ShowModalTickets(); });
}

} // namespace gamemanager
