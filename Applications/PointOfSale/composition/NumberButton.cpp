/*
 * Both a new look and a resize lead to fitCaption, which measures the caption in bold and writes
 * the chosen size into the style sheet.
 */
#include "NumberButton.h"

#include <QFontMetrics>

namespace composition {

NumberButton::NumberButton(QWidget *parent) : QPushButton(parent) {}

void NumberButton::setLook(const QString &caption, const QColor &background, const QColor &ink)
{
    setText(caption);
    m_background = background;
    m_ink = ink;
    // No size equals 0, so fitCaption cannot return early and the new colours are applied even
    // when the size stays the same.
    m_points = 0;
    fitCaption();
}

void NumberButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    fitCaption();
}

void NumberButton::fitCaption()
{
    const int room = width() - 2 * (kBorder + kPadding);
    double points = kPoints;
    // Tries 15, 14.5 and so on; at 8 the loop ends without measuring, so 8 is used whatever the
    // width.
    for (QFont font = this->font(); points > kLeastPoints; points -= 0.5) {
        font.setBold(true);
        font.setPointSizeF(points);
        if (QFontMetrics(font).size(Qt::TextShowMnemonic, text()).width() <= room)
            break;
    }
    if (points == m_points)
        return;
    m_points = points;
    setStyleSheet(QString("QPushButton { background-color: %1; color: %2; font-size: %3pt; font-weight: bold;"
                          " border: %4px solid #333; border-radius: 4px; padding: 0 %5px; }"
                          " QPushButton:disabled { color: #555; }")
                      .arg(m_background.name(), m_ink.name())
                      .arg(points)
                      .arg(kBorder)
                      .arg(kPadding));
}

} // namespace composition
