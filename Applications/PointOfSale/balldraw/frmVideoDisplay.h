#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace balldraw {

// A video display of the draw kept with the console; nothing in the program shows it.
class frmVideoDisplay : public QWidget {
    Q_OBJECT
public:
    explicit frmVideoDisplay(QWidget *parent = nullptr);

    QLineEdit *txtMessage;
    std::array<QPushButton *, 80> cmdNums;
    QLabel *lblClock;
    QLabel *lblGameNumber;
    std::array<QLabel *, 4> lblGame; // G, A, M, E

public slots:
    void Form_Load();
};

} // namespace balldraw
