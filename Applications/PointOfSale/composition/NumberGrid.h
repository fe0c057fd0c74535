#pragma once

#include "TicketComposition.h"

#include <QWidget>

#include <array>

class QPushButton;

namespace composition {

class NumberButton;

// The 80 numbers of the writer's screen. It shows the composition and passes touches to it; what a
// number is (unmarked red, open blue, closed green with its label) is read from the composition.
class NumberGrid : public QWidget, public CompositionListener {
    Q_OBJECT
public:
    explicit NumberGrid(TicketComposition &ticket, QWidget *parent = nullptr);
    ~NumberGrid() override;

    std::array<QPushButton *, 80> cmdNums{};

    void EnableAll();
    void DisableAll();
    void numbersChanged() override { render(); }

public slots:
    void cmdNums_Click(int index);

private:
    void render();
    TicketComposition &m_ticket;
    std::array<NumberButton *, 80> m_buttons{};
};

// Shows each message as an OK box with the program's title.
void showMessages(const Messages &messages);

} // namespace composition
