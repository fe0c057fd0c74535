#pragma once

#include <filesystem>

namespace core {

// The folder a site keeps everything in: BallBoard.ini, dsn/, spool/, debug/, translog/, archive/,
// reports/, bat/. Taken from KENO_HOME; /var/lib/keno when it is not set.
std::filesystem::path kenoHome();

// BallBoard.ini of this site.
std::filesystem::path iniFile();

} // namespace core
