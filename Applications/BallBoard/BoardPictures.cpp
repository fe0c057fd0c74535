#include "BoardPictures.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace ballboard {

namespace {

// Pixmaps belong to the GUI application: the cache is emptied while the application ends, not
// after it, by the end of the process.
std::map<std::string, QPixmap> &pictureCache()
{
    static std::map<std::string, QPixmap> cache;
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
    return cache.emplace(path, QPixmap::fromImage(image)).first->second;
}

QRect twips(int left, int top, int width, int height)
{
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel);
}

ScaledLayout::ScaledLayout(QWidget *window, QSize design) : m_window(window), m_design(design) {}

void ScaledLayout::place(QWidget *widget, QRect rect)
{
    m_items.push_back({widget, rect});
}

void ScaledLayout::setFont(QWidget *widget, const QFont &font)
{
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
    QFont designed = font(widget);
    designed.setPointSizeF(points);
    setFont(widget, designed);
}

void ScaledLayout::applyFont(const Font &font) const
{
    QFont grown = font.font;
    if (font.font.pointSizeF() > 0)
        grown.setPointSizeF(font.font.pointSizeF() * std::max(1.0, m_factor));
    font.widget->setFont(grown);
}

void ScaledLayout::apply(QSize size)
{
    m_factor = std::min(double(size.width()) / m_design.width(), double(size.height()) / m_design.height());
    m_offset = QPoint(static_cast<int>(std::lround((size.width() - m_design.width() * m_factor) / 2)),
                      static_cast<int>(std::lround((size.height() - m_design.height() * m_factor) / 2)));
    const auto scaled = [this](int value) { return static_cast<int>(std::lround(value * m_factor)); };
    for (const Item &item : m_items) {
        // Edges are scaled, not sizes, so that neighbours stay neighbours.
        const QRect &r = item.rect;
        QRect grown(QPoint(scaled(r.left()), scaled(r.top())),
                    QPoint(scaled(r.left() + r.width()) - 1, scaled(r.top() + r.height()) - 1));
        if (item.widget->parentWidget() == m_window)
            grown.translate(m_offset);
        item.widget->setGeometry(grown);
    }
    for (const Font &font : m_fonts)
        applyFont(font);
}

QColor themeColour(long value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

void paintBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace ballboard
