#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace writer {

// The ten biggest winners of the last game; the ball-draw console fills and shows it. Close only
// hides it.
class frmTopTenWinners : public QDialog {
    Q_OBJECT
public:
    explicit frmTopTenWinners(QWidget *parent = nullptr);

    QLabel *lblTitle;
    QLabel *lblTitleLastGame;
    QLabel *lblTitleTotalWinnings;
    std::array<QLabel *, 10> lblTicketNum;
    std::array<QLabel *, 10> lblLastGame;
    std::array<QLabel *, 10> lbTotalWinnings;
    QPushButton *cmdClose;
};

} // namespace writer
