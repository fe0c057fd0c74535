#pragma once

#include <QLabel>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <string>

namespace ballboard {

// The round ball window: one drawn ball, large, in a circle that opens from a dot to 400 pixels.
class frmShowBall : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 400;
    static constexpr int kFirstStep = 2;
    static constexpr int kLastStep = 30;
    // Each step of the opening circle stands for about a frame of the screen, so that the circle is
    // seen to open (about 0.6 s in all). Stepping as fast as the machine runs shows and hides the
    // window before the display has mapped it, and no ball was ever seen large.
    static constexpr int kStepMs = 20;
    // How long the window may take to be mapped on the screen before the circle opens anyway.
    static constexpr int kMappingMs = 500;

    explicit frmShowBall(QWidget *viewport = nullptr);

    // The circle's box at one step (2 to 30): left, top, right, bottom, right and bottom exclusive.
    static QRect ellipseBox(int step);

    void Form_Load(const std::string &picture);
    // Shows the picture opening in the circle, then hides the window; false when anything failed
    // (a picture that cannot be loaded leaves the window hidden).
    bool DisplayImage(const std::string &picture);
    // The pause of each step of the opening circle (kStepMs unless the board's pace is set).
    void setStepMs(int ms) { m_stepMs = std::max(1, ms); }

    QLabel *Picture1;

private:
    void clip(const QRect &box);
    int m_stepMs = kStepMs;
    QWidget *m_viewport; // the main window's animation viewport, hidden when a ball shows
};

} // namespace ballboard
