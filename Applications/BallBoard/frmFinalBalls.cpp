#include "frmFinalBalls.h"

namespace ballboard {

frmFinalBalls::frmFinalBalls(QWidget *parent) : QWidget(parent, Qt::Window), lblClock(new QLabel(this))
{
    setWindowTitle(QStringLiteral("BALL_BOARD"));
    resize(1024, 768);
    // Two rows of ten balls, the clock below them.
    for (int i = 0; i < kBoxes; ++i) {
        Picture1[static_cast<std::size_t>(i)] = new QLabel(this);
        Picture1[static_cast<std::size_t>(i)]->setGeometry(12 + (i % 10) * 100, 40 + (i / 10) * 110, 96, 96);
        Picture1[static_cast<std::size_t>(i)]->setScaledContents(true);
    }
    lblClock->setGeometry(312, 300, 400, 80);
    lblClock->setAlignment(Qt::AlignCenter);
    lblClock->setFont(QFont(QStringLiteral("Arial"), 36, QFont::Bold));
}

} // namespace ballboard
