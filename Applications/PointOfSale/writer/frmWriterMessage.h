#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace writer {

// One line of notice for the writer (the board messages put theirs here). The program has one;
// Close only hides it.
class frmWriterMessage : public QDialog {
    Q_OBJECT
public:
    explicit frmWriterMessage(QWidget *parent = nullptr);

    // Shows the notice in front, whole on its screen. While another window holds the input (the
    // keypad stays up ticket after ticket), the notice comes up over it and holds the input until
    // it is closed: shown beside it, it would stand behind it, neither read nor closed.
    void showInFront();

    QLabel *lblMessage;
    QPushButton *cmdClose;
};

} // namespace writer
