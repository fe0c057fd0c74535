#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>

class QWidget;

#include <optional>
#include <string>

namespace ballboard {

// Picture files of the board, loaded by content (a theme's ".gif" may hold any format Qt reads) and
// kept by path: a board shows the same 400 files all day. A file that cannot be read is not kept,
// so a picture put in place later is found.
std::optional<QPixmap> loadPicture(const std::string &path);

// The windows are laid out in twips, as designed for the board's screens: 15 to a pixel.
inline constexpr int kTwipsPerPixel = 15;
QRect twips(int left, int top, int width, int height);

// A colour number as the themes store it: red in the lowest byte, then green, then blue.
QColor themeColour(long value);
void paintBackground(QWidget *widget, const QColor &colour);

} // namespace ballboard
