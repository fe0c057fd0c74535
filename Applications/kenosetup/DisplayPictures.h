#pragma once

#include <filesystem>
#include <functional>

namespace kenosetup {

class SetupTrail;

// The display board's picture folders of a new site, in the folder the board reads by default
// (display/ of the site), each listed to makeFolder to be made; then every ball picture of the
// board's own look that is not there yet, each listed in the trail as it is written. A picture
// already there is the site's own and stays.
void writeDisplayPictures(const std::filesystem::path &display,
                          const std::function<void(const std::filesystem::path &)> &makeFolder, SetupTrail &trail);

} // namespace kenosetup
