#include "GameManagerForms.h"

#include "frmDrawerReport.h"
#include "frmDrawerReportDate.h"
#include "frmGameManager.h"

#include <core/FormRegistry.h>

namespace gamemanager {

void registerGameManagerForms()
{
    core::registerForm("frmGameManager", [] { frmGameManager::Show(); });
    // Modal: ShowForm returns once the user has closed them.
    core::registerForm("frmDrawerReport", [] { frmDrawerReport::ShowModalReport(); });
    core::registerForm("frmDrawerReportDate", [] { frmDrawerReportDate::ShowModalDate(); });
}

} // namespace gamemanager
