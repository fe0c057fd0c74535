#include "frmShowBall.h"

#include "BoardPictures.h"

#include <core/Timing.h>

#include <clock/Clock.h>
#include <ui/MsgBox.h>

#include <QRegion>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <thread>

namespace ballboard {

frmShowBall::frmShowBall(QWidget *viewport)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Picture1(new QLabel(this)),
      m_viewport(viewport)
{
    setWindowTitle(QStringLiteral("BALL_BOARD"));
    Picture1->setScaledContents(true);
    Picture1->setGeometry(0, 0, kSize, kSize);
    setFixedSize(kSize, kSize);
}

QRect frmShowBall::ellipseBox(int step)
{
    const double r = step * 400.0 / 60;
    const int low = static_cast<int>(std::lround(203 - r));
    const int high = static_cast<int>(std::lround(197 + r));
    // QRect's right and bottom are inclusive; the box's are not.
    return QRect(QPoint(low, low), QPoint(high - 1, high - 1));
}

void frmShowBall::clip(const QRect &box) { setMask(QRegion(box, QRegion::Ellipse)); }

void frmShowBall::Form_Load(const std::string &picture)
{
    if (!picture.empty()) {
        const auto pixmap = loadPicture(picture);
        if (!pixmap) {
            platform::MsgBox(" 53 File not found: " + picture);
            return;
        }
        Picture1->setPixmap(*pixmap);
    }
    clip(QRect(0, 0, kSize, kSize));
}

bool frmShowBall::DisplayImage(const std::string &picture)
{
    if (picture.empty()) {
        Picture1->clear();
    } else {
        // A ball whose picture is missing is drawn instead; any other picture that cannot be read fails.
        const auto pixmap = ballPicture(picture, BallUse::Splash, ballOfPictureFile(picture));
        if (!pixmap)
            return false;
        Picture1->setPixmap(*pixmap);
    }
    Picture1->setGeometry(0, 0, kSize, kSize);
    // In the middle of the board, whatever screen it fills.
    if (m_viewport)
        move(m_viewport->window()->geometry().center() - QPoint(kSize / 2, kSize / 2));
    clip(ellipseBox(kFirstStep));
    show();
    if (m_viewport)
        m_viewport->hide();
    // Real time, not the system's clock, which tests may hold still.
    const auto mappedBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMappingMs);
    while (!(windowHandle() && windowHandle()->isExposed()) && std::chrono::steady_clock::now() < mappedBy) {
        platform::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int step = kFirstStep; step <= kLastStep; ++step) {
        clip(ellipseBox(step));
        platform::processEvents();
        core::PauseMs(m_stepMs);
    }
    hide();
    return true;
}

} // namespace ballboard
