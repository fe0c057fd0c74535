#pragma once

#include <QSize>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace testsupport {

// What a reader of one window cannot read, one line per fault: a caption (label, button, check or
// option box, group-box title) that its control or the window around it cuts, with the pixels it
// lacks, and two captions of the window drawn over each other. Each control is measured with its
// own font against its contents rect (a word-wrapped label by the height its words take at its
// width). Hidden controls and controls of other windows do not count. The window must be shown
// and laid out.
//
// room > 1 asks for room to spare: each text is taken that many times as wide as it is drawn here
// (aligned where it stands), as a display whose glyphs run wider (its hinting, its fonts) would draw
// it. Windows placed by hand need it: their controls do not grow with their captions.
std::vector<std::string> screenTextFaults(const QWidget &window, const QString &form, double room = 1.0);

// A station's screen: what a form holds beyond it is never seen.
inline constexpr QSize kStationScreen(1024, 768);

// A line when the window is larger than the screen it is shown on, none otherwise.
std::vector<std::string> screenSizeFaults(const QWidget &window, const QString &form, QSize screen = kStationScreen);

// What a finger cannot tick on a touch screen, one line per fault: a tick box or option button
// shown on the window whose box is smaller than leastBox px either way, whose row (the height a tap
// on it or its caption finds it) is lower than leastRow px, that is narrower than its caption needs
// or that stands partly outside the window. The window must be shown and laid out.
std::vector<std::string> touchTargetFaults(const QWidget &window, const QString &form, int leastBox, int leastRow);

} // namespace testsupport
