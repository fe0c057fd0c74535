#pragma once

#include <QPixmap>

#include <optional>
#include <string>

namespace ballboard {

// Picture files of the board, loaded by content (a theme's ".gif" may hold any format Qt reads) and
// kept by path: a board shows the same 400 files all day. A file that cannot be read is not kept,
// so a picture put in place later is found.
std::optional<QPixmap> loadPicture(const std::string &path);

} // namespace ballboard
