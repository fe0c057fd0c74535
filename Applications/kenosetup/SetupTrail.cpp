/*
 * Removes the paths still listed, last made first, so files go before their folder.
 */
#include "SetupTrail.h"

#include <system_error>

namespace kenosetup {

SetupTrail::~SetupTrail()
{
    for (auto made = m_made.rbegin(); made != m_made.rend(); ++made) {
        std::error_code ignored;
        std::filesystem::remove(*made, ignored);
    }
}

} // namespace kenosetup
