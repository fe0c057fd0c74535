#include "BoardPictures.h"

#include <QImageReader>
#include <QWidget>

#include <map>

namespace ballboard {

std::optional<QPixmap> loadPicture(const std::string &path)
{
    static std::map<std::string, QPixmap> cache;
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
