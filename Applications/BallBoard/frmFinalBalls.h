#pragma once

#include <QLabel>
#include <QWidget>

#include <array>

namespace ballboard {

// The post-game screen: the last game's twenty balls in draw order, and the clock.
class frmFinalBalls : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBoxes = 20;

    explicit frmFinalBalls(QWidget *parent = nullptr);

    std::array<QLabel *, kBoxes> Picture1{};
    QLabel *lblClock;
};

} // namespace ballboard
