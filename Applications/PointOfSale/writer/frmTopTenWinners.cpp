/*
 * Builds the dialog's fixed layout of a title, two column headings, ten rows of three empty labels
 * and a Close button, leaving the row texts to be set through the public label arrays.
 */
#include "frmTopTenWinners.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace writer {

frmTopTenWinners::frmTopTenWinners(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmTopTenWinners");
    setWindowTitle("Top Ten Winners");
    setStyleSheet("QWidget { font-size: 20pt; }");
    auto *layout = new QGridLayout(this);
    lblTitle = new QLabel("Top Ten Winners", this);
    lblTitleLastGame = new QLabel("Last Game Win", this);
    lblTitleTotalWinnings = new QLabel("Total Win", this);
    layout->addWidget(lblTitle, 0, 0, 1, 3, Qt::AlignCenter);
    // The headings start at column 1, since column 0, the ticket number, has none.
    layout->addWidget(lblTitleLastGame, 1, 1);
    layout->addWidget(lblTitleTotalWinnings, 1, 2);
    for (int i = 0; i < 10; ++i) {
        const auto at = std::size_t(i);
        lblTicketNum[at] = new QLabel(this);
        lblLastGame[at] = new QLabel(this);
        lbTotalWinnings[at] = new QLabel(this);
        // Title and headings take rows 0 and 1, so entry 0 sits in row 2 and entry 9 in row 11,
        // above the button in row 12.
        layout->addWidget(lblTicketNum[at], i + 2, 0);
        layout->addWidget(lblLastGame[at], i + 2, 1);
        layout->addWidget(lbTotalWinnings[at], i + 2, 2);
    }
    cmdClose = new QPushButton("Close", this);
    cmdClose->setMinimumSize(160, 80);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::hide);
    layout->addWidget(cmdClose, 12, 0, 1, 3, Qt::AlignCenter);
}

} // namespace writer
