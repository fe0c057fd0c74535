#pragma once

#include "TicketComposition.h"

#include <QDialog>

#include <array>

class QPushButton;

namespace composition {

// How many numbers each quick-picked group gets. With several picks in a row (Multi Quick Pick)
// it stays open until Done.
class frmQuickPick : public QDialog {
    Q_OBJECT
public:
    explicit frmQuickPick(TicketComposition &ticket, QWidget *parent = nullptr);

    std::array<QPushButton *, 20> cmdQuckPick{};
    QPushButton *cmdDone = nullptr;

public slots:
    void cmdQuckPick_Click(int index);
    void cmdDone_Click();
    void cmdMultiQuickPick_Click(); // the writer's Multi Quick Pick button opens it this way

private:
    void setCountsEnabled(bool enabled);
    TicketComposition &m_ticket;
};

} // namespace composition
