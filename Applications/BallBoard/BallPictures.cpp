#include "BallPictures.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <spool/SiteFile.h>

namespace ballboard {

namespace {

// Shapes of the places the pictures fill at 1920 x 1080: a number cell (1215 x 975 twips as
// designed), a box of the post-game strip (2400 x 2028) and the round window (400 pixels).
constexpr QSize kCell(160, 128);
constexpr QSize kStripBox(288, 243);
constexpr QSize kRoundWindow(400, 400);

const std::array<BallSet, kBallUses.size()> &sets()
{
    // Numbers in ink that stands out from their ball by well over 4.5 : 1; the undrawn balls are
    // dim beside the drawn ones, and each ring sets its ball off the dark ground.
    static const std::array<BallSet, kBallUses.size()> all = {{
        {"Primary", "a number not drawn", QColor(52, 66, 120), QColor(140, 155, 210), Qt::white, kCell},
        {"Secondary", "a drawn number", QColor(250, 205, 30), QColor(255, 240, 180), QColor(20, 20, 20), kCell},
        {"x", "a number withdrawn from the draw", QColor(105, 105, 105), QColor(190, 190, 190), Qt::white, kCell},
        {"Last", "the last ball of a game", QColor(190, 20, 30), QColor(255, 170, 170), Qt::white, kCell},
        {"Final", "a ball of the post-game screen", QColor(250, 205, 30), QColor(255, 240, 180), QColor(20, 20, 20),
         kStripBox},
        {"Splash", "the ball just drawn, in the round window", QColor(250, 250, 250), QColor(170, 0, 0),
         QColor(170, 0, 0), kRoundWindow},
    }};
    return all;
}

} // namespace

const BallSet &ballSet(BallUse use) { return sets()[static_cast<std::size_t>(use)]; }

QImage drawBall(int number, BallUse use)
{
    const BallSet &set = ballSet(use);
    QImage image(set.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double diameter = std::min(set.size.width(), set.size.height()) * 0.92;
    const QRectF ball((set.size.width() - diameter) / 2, (set.size.height() - diameter) / 2, diameter, diameter);
    QRadialGradient shine(ball.center() - QPointF(diameter / 5, diameter / 5), diameter * 0.75);
    shine.setColorAt(0, set.fill.lighter(125));
    shine.setColorAt(1, set.fill);
    painter.setBrush(shine);
    painter.setPen(QPen(set.ring, diameter / 24));
    painter.drawEllipse(ball.adjusted(diameter / 48, diameter / 48, -diameter / 48, -diameter / 48));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(std::lround(diameter * 0.44)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(set.ink);
    painter.drawText(ball, Qt::AlignCenter, QString::number(number));
    return image;
}

void writeMissingBallPictures(const std::filesystem::path &folder, BallUse use,
                              const std::function<void(const std::filesystem::path &)> &made)
{
    for (int number = 1; number <= 80; ++number) {
        const std::filesystem::path path = folder / (std::to_string(number) + ".gif");
        QFile file(QString::fromStdString(path.string()));
        // Made only when no file of the name is there, in one step: a picture the site put there
        // stays, whatever put it there meanwhile.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (std::filesystem::exists(path))
                continue;
            throw std::runtime_error("cannot write the board's picture " + path.string());
        }
        made(path);
        if (!platform::giveSiteMode(file.handle()) || !drawBall(number, use).save(&file, "PNG") || !file.flush())
            throw std::runtime_error("cannot write the board's picture " + path.string());
    }
}

QColor themeColour(long value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor captionColour(const QColor &background)
{
    const QColor black(Qt::black), white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

} // namespace ballboard
