/*
 * Picture files are loaded through a process-wide cache, and a ball whose file fails is drawn
 * instead and kept in a second cache. The rest is layout: ScaledLayout records each control's
 * design rectangle and font, and apply turns them into real geometry for a window size. Design
 * values are never overwritten by scaled ones, so apply can run on every resize without rounding
 * errors adding up.
 */
#include "BoardPictures.h"

#include "BoardBox.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace ballboard {

namespace {

// Pixmaps belong to the GUI application: the cache is emptied while the application ends, not
// after it, by the end of the process.
std::map<std::string, QPixmap> &pictureCache()
{
    static std::map<std::string, QPixmap> cache;
    // A static initialiser runs once, so the clean-up is registered a single time, on first use of
    // the cache.
    static const bool emptiedAtTheEnd = [] {
        qAddPostRoutine([] { pictureCache().clear(); });
        return true;
    }();
    (void)emptiedAtTheEnd;
    return cache;
}

} // namespace

std::optional<QPixmap> loadPicture(const std::string &path)
{
    std::map<std::string, QPixmap> &cache = pictureCache();
    if (const auto found = cache.find(path); found != cache.end())
        return found->second;
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Reached only with a readable image, so a failed path is tried on disk again at the next
    // call.
    return cache.emplace(path, QPixmap::fromImage(image)).first->second;
}

int ballOfPictureFile(const std::string &path)
{
    const std::string stem = std::filesystem::path(path).stem().string();
    // The length limit keeps stoi in range. "7" and "07" both give 7, while "007", "00" and "81"
    // give 0.
    if (stem.empty() || stem.size() > 2 || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int number = std::stoi(stem);
    return number >= 1 && number <= 80 ? number : 0;
}

std::optional<QPixmap> ballPicture(const std::string &path, BallUse use, int number)
{
    // A readable file wins whatever the number is; the range matters only for the drawn
    // substitute.
    if (auto picture = loadPicture(path))
        return picture;
    if (number < 1 || number > 80)
        return std::nullopt;
    static std::set<std::string> missed;
    if (missed.insert(path).second)
        logLine("picture " + (path.empty() ? std::string("(none named)") : path) +
                " is missing or unreadable: the board draws ball " + std::to_string(number) + " itself");
    // Drawn once for the process, like the files it stands for.
    static std::map<std::pair<BallUse, int>, QPixmap> drawn;
    static const bool emptiedAtTheEnd = [] {
        qAddPostRoutine([] { drawn.clear(); });
        return true;
    }();
    (void)emptiedAtTheEnd;
    // Indexing creates a null pixmap for a new key, and null therefore means not drawn yet.
    auto &picture = drawn[{use, number}];
    if (picture.isNull())
        picture = QPixmap::fromImage(drawBall(number, use));
    return picture;
}

QRect twips(int left, int top, int width, int height)
{
    // Whole division drops the remainder: 12000 twips give 800 pixels, 100 twips give 6.
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel);
}

ScaledLayout::ScaledLayout(QWidget *window, QSize design) : m_window(window), m_design(design) {}

void ScaledLayout::place(QWidget *widget, QRect rect)
{
    // Only recorded; the control moves at the next apply.
    m_items.push_back({widget, rect});
}

void ScaledLayout::setFont(QWidget *widget, const QFont &font)
{
    // Keeps one entry per control, so font finds the latest and applyFont never sets an outdated
    // one.
    const auto same = [widget](const Font &f) { return f.widget == widget; };
    m_fonts.erase(std::remove_if(m_fonts.begin(), m_fonts.end(), same), m_fonts.end());
    m_fonts.push_back({widget, font});
    applyFont(m_fonts.back());
}

QFont ScaledLayout::font(const QWidget *widget) const
{
    for (const Font &f : m_fonts)
        if (f.widget == widget)
            return f.font;
    return widget->font();
}

void ScaledLayout::setPointSize(QWidget *widget, double points)
{
    // Starts from the design font, not the widget's grown one, which would be enlarged a second
    // time.
    QFont designed = font(widget);
    designed.setPointSizeF(points);
    setFont(widget, designed);
}

void ScaledLayout::applyFont(const Font &font) const
{
    QFont grown = font.font;
    // A font sized in pixels reports a point size of -1 and is passed on unscaled.
    if (font.font.pointSizeF() > 0)
        grown.setPointSizeF(font.font.pointSizeF() * std::max(1.0, m_factor));
    font.widget->setFont(grown);
}

void ScaledLayout::apply(QSize size)
{
    // An 800 x 600 design in a 1920 x 1080 window has ratios 2.4 and 1.8; the factor is 1.8, the
    // design covers 1440 x 1080 and the offset is 240, 0.
    m_factor = std::min(double(size.width()) / m_design.width(), double(size.height()) / m_design.height());
    m_offset = QPoint(static_cast<int>(std::lround((size.width() - m_design.width() * m_factor) / 2)),
                      static_cast<int>(std::lround((size.height() - m_design.height() * m_factor) / 2)));
    const auto scaled = [this](int value) { return static_cast<int>(std::lround(value * m_factor)); };
    for (const Item &item : m_items) {
        // Edges are scaled, not sizes, so that neighbours stay neighbours.
        const QRect &r = item.rect;
        // QRect's corner is inclusive, hence the -1. At factor 1.8, left 1 and width 2 give edges
        // 2 and 5, so a neighbour designed at 3 starts at 5; a width scaled by itself would be 4
        // and overlap it.
        QRect grown(QPoint(scaled(r.left()), scaled(r.top())),
                    QPoint(scaled(r.left() + r.width()) - 1, scaled(r.top() + r.height()) - 1));
        // A nested control moves with its parent, so adding the offset there would shift it twice.
        if (item.widget->parentWidget() == m_window)
            grown.translate(m_offset);
        item.widget->setGeometry(grown);
    }
    for (const Font &font : m_fonts)
        applyFont(font);
}

void paintBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void paintCaption(QWidget *label, const QColor &background)
{
    paintBackground(label, background);
    // Read again after paintBackground so that the new background colour is kept.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, captionColour(background));
    label->setPalette(palette);
}

} // namespace ballboard
