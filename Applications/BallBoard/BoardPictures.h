#pragma once

#include "BallPictures.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>

class QWidget;

#include <optional>
#include <string>
#include <vector>

namespace ballboard {

// Picture files of the board, loaded by content (a theme's ".gif" may hold any format Qt reads) and
// kept by path: a board shows the same 400 files all day. A file that cannot be read is not kept,
// so a picture put in place later is found.
std::optional<QPixmap> loadPicture(const std::string &path);

// The picture of ball number (1 to 80) of a use, from its file. A file that is missing or cannot
// be read does not leave the place blank: the ball is drawn as a new site's pictures are, and the
// file is named once in the system log. None only for a number outside the board.
std::optional<QPixmap> ballPicture(const std::string &path, BallUse use, int number);
// The ball a picture file is named after: "<folder>/17.gif" is ball 17; 0 for any other name.
int ballOfPictureFile(const std::string &path);

// The windows are laid out in twips, as designed for the board's screens: 15 to a pixel.
inline constexpr int kTwipsPerPixel = 15;
QRect twips(int left, int top, int width, int height);

// A board window fills the screen it is shown on (a players' monitor of 800 x 600 up to 1920 x
// 1080). Its controls are placed for its design size; at any other size every place grows or
// shrinks by one factor (the smaller of the width and height ratios, so no picture is stretched)
// and the design is centred in the window. Fonts grow with the window but never shrink below their
// designed size: a caption stays as large as the board was designed to show it.
class ScaledLayout {
public:
    ScaledLayout(QWidget *window, QSize design);

    // Places a control (a child of the window, or of a control placed before it) in design pixels
    // of its parent.
    void place(QWidget *widget, QRect rect);
    // The control's font at the design size; the layout sets it grown to the window's size.
    void setFont(QWidget *widget, const QFont &font);
    void setPointSize(QWidget *widget, double points);
    // The control's font at the design size.
    QFont font(const QWidget *widget) const;
    // Lays the controls out for a window of this size.
    void apply(QSize size);

private:
    struct Item {
        QWidget *widget;
        QRect rect;
    };
    struct Font {
        QWidget *widget;
        QFont font;
    };
    void applyFont(const Font &font) const;

    QWidget *m_window;
    QSize m_design;
    std::vector<Item> m_items;
    std::vector<Font> m_fonts;
    double m_factor = 1;
    QPoint m_offset;
};

void paintBackground(QWidget *widget, const QColor &colour);
// Paints a caption's background in the theme's colour and writes it in the colour that stands out
// from it.
void paintCaption(QWidget *label, const QColor &background);

} // namespace ballboard
