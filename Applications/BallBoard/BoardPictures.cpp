#include "BoardPictures.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QWidget>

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
