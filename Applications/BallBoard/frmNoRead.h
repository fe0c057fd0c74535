#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace ballboard {

// The no-read screen: which ball was entered by hand, and for which place in the draw.
class frmNoRead : public QWidget {
    Q_OBJECT

public:
    explicit frmNoRead(QWidget *parent = nullptr);

    QLabel *lblTitle;
    QLabel *Label1;
    QLabel *lblBallNumber;
    QLabel *lblBallNumberDisplay;
    QLabel *lblMessage3;
    QLabel *lblMessage4;
    QLabel *Label2;
};

// The options window: nothing opens it; Close unloads it.
class frmOptions : public QWidget {
    Q_OBJECT

public:
    explicit frmOptions(QWidget *parent = nullptr);

public slots:
    void cmdClose_Click();

public:
    QPushButton *cmdClose;
};

} // namespace ballboard
