#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include <array>
#include <filesystem>
#include <functional>

// The display board's own look, which every new site starts with: a picture of each ball for each
// of the board's uses, drawn here, and the theme the board is dressed in. kenosetup writes the
// pictures into a new site's display folders and the theme into its database; the board draws a
// ball the same way when its picture file is missing. A site's own pictures and theme replace them.
// Widgets-free: kenosetup draws without a screen.
namespace ballboard {

// The board's uses of a ball picture, each with a folder of its own under the site's display/.
enum class BallUse { Primary, Secondary, X, Last, Final, Splash };
inline constexpr std::array<BallUse, 6> kBallUses = {BallUse::Primary, BallUse::Secondary, BallUse::X,
                                                     BallUse::Last,    BallUse::Final,     BallUse::Splash};

struct BallSet {
    const char *folder; // the board's default folder of this use, under display/
    const char *meaning;
    QColor fill, ring, ink;
    // Large enough for the largest screen the board fills (1920 x 1080) and shaped as the place it
    // is shown in, so that no ball is stretched out of round.
    QSize size;
};
const BallSet &ballSet(BallUse use);

// Ball number (1 to 80) of a use: its number in a circle of the set's colours, on a clear ground.
QImage drawBall(int number, BallUse use);

// Writes the use's pictures 1.gif to 80.gif into folder (which must exist), each one that is not
// there yet: a file already there, the site's own, is never replaced. The pictures are PNG data
// under the names the board reads; the board reads a picture by its content. made() is told of
// each file written. Throws std::runtime_error when a picture cannot be written. Needs a
// QGuiApplication (the numbers are drawn in a font).
void writeMissingBallPictures(const std::filesystem::path &folder, BallUse use,
                              const std::function<void(const std::filesystem::path &)> &made);

// The theme a new site's board is dressed in (a row of Ball_BoardProperties): a dark ground, as
// players' boards have, that every ball set stands out from, and the marquee's font.
struct BoardTheme {
    long background; // a colour number as themes store it: red in the lowest byte, then green, blue
    const char *font;
    int fontSize;
    bool bold;
    bool italic;
};
inline constexpr BoardTheme kDefaultTheme{16 | 24 << 8 | 64 << 16, "DejaVu Sans", 26, true, false};

// A colour number as the themes store it.
QColor themeColour(long value);

// The colour the board writes its captions in on a background: black or white, whichever stands
// out more. One of them always stands out by at least 4.5 : 1.
QColor captionColour(const QColor &background);
// Contrast of two colours as the web's accessibility guidelines reckon it, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

} // namespace ballboard
