/*
 * Builds the dialog's fixed layout of a title, ten rows of two empty labels and a Close button,
 * leaving the row texts to be set through the public label arrays.
 */
#include "frmLastTenTickets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace writer {

frmLastTenTickets::frmLastTenTickets(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmLastTenTickets");
    setWindowTitle("Last Ten Tickets");
    setStyleSheet("QWidget { font-size: 20pt; }");
    auto *layout = new QGridLayout(this);
    lblTitle = new QLabel("Last Ten Transactions", this);
    layout->addWidget(lblTitle, 0, 0, 1, 2, Qt::AlignCenter);
    for (int i = 0; i < 10; ++i) {
        lblTicketNum[std::size_t(i)] = new QLabel(this);
        lblTransType[std::size_t(i)] = new QLabel(this);
        // Row 0 holds the title, so entry 0 sits in grid row 1 and entry 9 in row 10, just above
        // the button in row 11.
        layout->addWidget(lblTicketNum[std::size_t(i)], i + 1, 0);
        layout->addWidget(lblTransType[std::size_t(i)], i + 1, 1);
    }
    cmdClose = new QPushButton("Close", this);
    cmdClose->setMinimumSize(160, 80);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::hide);
    layout->addWidget(cmdClose, 11, 0, 1, 2, Qt::AlignCenter);
}

} // namespace writer
