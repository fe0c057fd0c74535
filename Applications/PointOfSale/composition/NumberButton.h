#pragma once

#include <QColor>
#include <QPushButton>

namespace composition {

// One number of the writer's grid: its caption in bold on the colour of its state. The caption
// keeps clear of the rounded frame; one the button cannot show at the grid's size (a number in a
// two-letter group, "64 bm") is drawn smaller until it fits, so every caption shows whole.
class NumberButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr double kPoints = 15;     // the grid's caption size
    static constexpr double kLeastPoints = 8; // no caption is drawn smaller
    static constexpr int kBorder = 1;
    static constexpr int kPadding = 2;        // between the caption and the frame, each side

    explicit NumberButton(QWidget *parent = nullptr);

    void setLook(const QString &caption, const QColor &background, const QColor &ink);
    // The size the caption is drawn at.
    double points() const { return m_points; }

    // The grid gives the buttons their size: a caption drawn smaller must not make them move.
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitCaption();

    QColor m_background;
    QColor m_ink;
    double m_points = 0;
};

} // namespace composition
