#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kenosetup {

// What an existing site holds that today's set-up would make otherwise, a line for each in the
// technician's words: the settings file's keys against what the set-up writes now (the site's own
// keys and port left out), devices that share one port, and day's files that keep a name of the
// earlier naming. Empty when nothing differs. Throws SetupError when DIR holds no site.
std::vector<std::string> siteDifferences(const std::filesystem::path &home);

} // namespace kenosetup
