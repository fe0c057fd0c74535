#include "BoardPictures.h"

#include <QImageReader>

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

} // namespace ballboard
