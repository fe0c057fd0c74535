#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace platform {

// The forms were laid out for the Windows fonts: Arial, MS Sans Serif, Verdana, Times New Roman,
// Courier New. A Debian machine has none of them, and the fallback fontconfig picks (DejaVu, or
// whatever else happens to be installed) is wider, so captions run out of their controls. The
// Liberation fonts (package fonts-liberation) have the metrics of Arial, Times New Roman and
// Courier New; every Windows family a form asks for is mapped to one of them.
const std::vector<std::pair<QString, QString>> &screenFontSubstitutes();

// Sets the substitutions once, and makes the application's default font (the one a form gets
// when it names none) the Windows dialog font through the same mapping, at the size the platform
// gives, so a screen looks the same on any machine. Called in every program's main right after
// its QApplication is made, and in the main of the form tests.
void useScreenFonts();

} // namespace platform
