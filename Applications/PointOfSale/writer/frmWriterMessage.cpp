#include "frmWriterMessage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace writer {

frmWriterMessage::frmWriterMessage(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmWriterMessage");
    setWindowTitle("WriterMessage");
    setStyleSheet("QWidget { font-size: 20pt; }");
    lblMessage = new QLabel(this);
    lblMessage->setWordWrap(true);
    lblMessage->setMinimumWidth(600);
    cmdClose = new QPushButton("Close", this);
    cmdClose->setMinimumSize(160, 80);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::hide);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignCenter);
}

} // namespace writer
