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

    QLabel *lblMessage;
    QPushButton *cmdClose;
};

} // namespace writer
