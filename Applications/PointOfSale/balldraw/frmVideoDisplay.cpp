/*
 * Lays out a display window with a heading row, a board of 80 numbered buttons and a message line;
 * the buttons are connected to nothing here, and Form_Load only maximises the window.
 */
#include "frmVideoDisplay.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace balldraw {

frmVideoDisplay::frmVideoDisplay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("frmVideoDisplay");
    setWindowTitle("Video Display");
    txtMessage = new QLineEdit(this);
    lblClock = new QLabel("00:00", this);
    lblGameNumber = new QLabel("0", this);
    auto *title = new QHBoxLayout;
    const char *letters[] = {"G", "A", "M", "E"};
    for (int i = 0; i < 4; ++i) {
        lblGame[i] = new QLabel(letters[i], this);
        title->addWidget(lblGame[i]);
    }
    title->addWidget(lblGameNumber);
    title->addStretch(1);
    title->addWidget(lblClock);
    auto *grid = new QGridLayout;
    for (int i = 0; i < 80; ++i) {
        cmdNums[i] = new QPushButton(QString::number(i + 1), this);
        cmdNums[i]->setMinimumSize(48, 48);
        // Ten buttons to a row: index 37, labelled 38, lands in row 3, column 7.
        grid->addWidget(cmdNums[i], i / 10, i % 10);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addLayout(grid);
    layout->addWidget(txtMessage);
}

void frmVideoDisplay::Form_Load()
{
    // Adding the flag keeps the window's other state bits.
    setWindowState(windowState() | Qt::WindowMaximized);
}

} // namespace balldraw
