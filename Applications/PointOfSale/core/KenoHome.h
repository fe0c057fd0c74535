#pragma once

#include <filesystem>

namespace core {

// The folder a site keeps everything in: BallBoard.ini, dsn/, spool/, debug/, translog/, archive/,
// reports/, bat/. Taken from KENO_HOME; /var/lib/keno when it is not set.
std::filesystem::path kenoHome();

// BallBoard.ini of this site.
std::filesystem::path iniFile();

// The folder of this station folder's locks and local sockets (its single-instance locks, the link
// between the writer station and its board, the relay's socket): a private folder of the user's
// runtime folder named after kenoHome(), so that two station folders on one machine run side by
// side and none reaches the other's programs. The user's runtime folder itself ($XDG_RUNTIME_DIR,
// else /tmp) when no private folder can be had.
std::filesystem::path stationRuntimeFolder();

} // namespace core
