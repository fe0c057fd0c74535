// Puts screenshots on one page for a reviewer, each scaled to a tile with its name under it:
//   contact_sheet SHEET.png FOLDER...
// Takes the PNG files of each folder (not of its subfolders), in name order; a file named like the
// sheet is left out.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <iostream>
#include <vector>

// The shots are loaded before anything is painted, because the sheet's height follows from how
// many there are. The exit code is 2 for too few arguments, 1 when the sheet cannot be written,
// and 0 once its path is printed.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::cerr << "usage: contact_sheet SHEET.png FOLDER...\n";
        return 2;
    }
    const QString sheetFile = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    struct Shot {
        QString name;
        QImage image;
    };
    std::vector<Shot> shots;
    for (int i = 2; i < argc; ++i) {
        const QDir folder(QString::fromLocal8Bit(argv[i]));
        // Shots from the first folder keep their bare names; those from later folders get the
        // folder's name in front, so that the same file name in the first and a later folder can
        // be told apart.
        const QString prefix = i == 2 ? QString() : folder.dirName() + QLatin1Char('/');
        for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
            if (file.absoluteFilePath() == sheetFile)
                continue;
            QImage image(file.absoluteFilePath());
            // A file that cannot be read as an image is passed over without a message.
            if (!image.isNull())
                shots.push_back({prefix + file.completeBaseName(), image});
        }
    }
    const int columns = 6, tileWidth = 320, tileHeight = 240, caption = 22, gap = 12;
    // Rounds up so that a partly filled row counts: 7 shots give (7 + 5) / 6 = 2 rows.
    const int rows = static_cast<int>((shots.size() + columns - 1) / columns);
    QImage sheet(columns * (tileWidth + gap) + gap, rows * (tileHeight + caption + gap) + gap, QImage::Format_RGB32);
    sheet.fill(QColor(235, 235, 235));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    for (std::size_t k = 0; k < shots.size(); ++k) {
        const int x = gap + static_cast<int>(k % columns) * (tileWidth + gap);
        const int y = gap + static_cast<int>(k / columns) * (tileHeight + caption + gap);
        const QImage tile = shots[k].image.scaled(tileWidth, tileHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The scaled shot keeps its proportions and is centred in its tile: 640 x 640 becomes 240
        // x 240 and starts 40 pixels in from the left.
        painter.drawImage(x + (tileWidth - tile.width()) / 2, y + (tileHeight - tile.height()) / 2, tile);
        painter.drawText(QRect(x, y + tileHeight, tileWidth, caption), Qt::AlignCenter, shots[k].name);
    }
    painter.end();
    if (!sheet.save(sheetFile)) {
        std::cerr << "contact_sheet: cannot write " << sheetFile.toStdString() << "\n";
        return 1;
    }
    std::cout << sheetFile.toStdString() << "\n";
    return 0;
}
