/*
 * Builds a ten-column grid of buttons over a TicketComposition. A click goes to the ticket, which
 * returns messages to show; the buttons are redrawn when the ticket calls numbersChanged on its
 * listeners. The grid keeps no number state of its own.
 */
#include "NumberGrid.h"
#include "NumberButton.h"

#include "VbColors.h"

#include <ui/MsgBox.h>

#include <QGridLayout>
#include <QPushButton>

namespace composition {

void showMessages(const Messages &messages)
{
    for (const auto &text : messages)
        platform::MsgBox(text);
}

NumberGrid::NumberGrid(TicketComposition &ticket, QWidget *parent)
    : QWidget(parent)
    , m_ticket(ticket)
{
    setObjectName("NumberGrid");
    auto *layout = new QGridLayout(this);
    layout->setSpacing(4);
    for (int i = 0; i < 80; ++i) {
        auto *button = new NumberButton(this);
        button->setObjectName(QString("cmdNums_%1").arg(i));
        button->setMinimumSize(72, 56);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, i] { cmdNums_Click(i); });
        // Indexes start at 0 and numbers at 1: number 64 is index 63, in row 6, column 3.
        layout->addWidget(button, i / 10, i % 10);
        // Both arrays hold the same buttons; m_buttons keeps the derived type that render needs
        // for setLook.
        cmdNums[std::size_t(i)] = button;
        m_buttons[std::size_t(i)] = button;
    }
    m_ticket.addListener(this);
    render();
}

// The grid unregisters through its reference, so the ticket must outlive it.
NumberGrid::~NumberGrid() { m_ticket.removeListener(this); }

void NumberGrid::cmdNums_Click(int index) { showMessages(m_ticket.cmdNums_Click(index)); }

void NumberGrid::render()
{
    for (int i = 0; i < 80; ++i) {
        const int number = i + 1;
        long colour = kVbRed;
        switch (m_ticket.state(number)) {
        case NumberState::Unmarked: colour = kVbRed; break;
        case NumberState::Open: colour = kVbBlue; break;
        case NumberState::Closed: colour = kVbGreen; break;
        }
        // White ink is for the blue of open numbers; red and green take black.
        const QColor text = colour == kVbBlue ? Qt::white : Qt::black;
        m_buttons[std::size_t(i)]->setLook(QString::fromStdString(m_ticket.caption(number)), vbColor(colour), text);
    }
}

void NumberGrid::EnableAll()
{
    for (auto *button : cmdNums)
        button->setEnabled(true);
}

void NumberGrid::DisableAll()
{
    for (auto *button : cmdNums)
        button->setEnabled(false);
}

} // namespace composition
