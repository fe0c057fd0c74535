#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace core {

// The folder a site keeps everything in: BallBoard.ini, dsn/, spool/, debug/, translog/, archive/,
// reports/, bat/. Taken from KENO_HOME; /var/lib/keno when it is not set.
std::filesystem::path kenoHome();

// BallBoard.ini of this site.
std::filesystem::path iniFile();

// A folder or file as a setting names it, for use: a relative value names a place in the site
// folder (kenosetup writes the working folders so, "debug/"), so that a station's copy of the
// server's settings names the station's own folders and no value grows with the folder's path; an
// absolute value, as older sites have them, is kept as it is. The text is kept otherwise: a folder
// keeps its closing separator, since file names are appended to it directly.
std::string sitePath(const std::string &value);

// The working folder a [General] key of BallBoard.ini names (DebugPath, TranslogPath, ...) as
// sitePath gives it; the site folder's own folder `folder`, with its separator, when the key is
// missing.
std::string siteFolderSetting(const std::string &key, const char *folder);

// The folder of this station folder's locks and local sockets (its single-instance locks, the link
// between the writer station and its board, the relay's socket): a private folder of the user's
// runtime folder named after kenoHome(), so that two station folders on one machine run side by
// side and none reaches the other's programs. Where no private folder can be had, it raises
// NoRuntimeFolder, whose text says which path is taken and what to do: a shared folder would let
// another user plant the station's locks and sockets.
std::filesystem::path stationRuntimeFolder();

struct NoRuntimeFolder : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace core
