#include "GameManagerForms.h"

#include "frmGameManager.h"

#include <core/FormRegistry.h>

namespace gamemanager {

void registerGameManagerForms()
{
    core::registerForm("frmGameManager", [] { frmGameManager::Show(); });
}

} // namespace gamemanager
