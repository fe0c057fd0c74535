#pragma once

#include <string>

namespace kenosetup {

struct Options;

// A working folder as the settings name it: relative, so that the programs find it in the site
// folder they run in (KENO_HOME). A station's copy of these settings then names the station's own
// folders, and no value grows with the site folder's path. Readers append file names directly.
std::string folderText(const char *folder);

// The site's BallBoard.ini, with a new link cipher key and site key.
std::string iniText(const Options &options);

} // namespace kenosetup
