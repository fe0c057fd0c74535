#pragma once

#include "TicketComposition.h"

#include <QDialog>

#include <vector>

class QGridLayout;
class QPushButton;

namespace composition {

class CompositionHost;

// The default wager-type picker: the writer's wager type for the rest of this ticket.
class frmWagerInfoDefaults : public QDialog {
    Q_OBJECT
public:
    frmWagerInfoDefaults(TicketComposition &ticket, CompositionHost &host, QWidget *parent = nullptr);

    std::vector<QPushButton *> cmdWagerType; // 30, more when more types qualify

public slots:
    void Form_Load(); // fills the buttons once: the form is hidden after a choice, not closed
    void RefreshScreen();
    void cmdWagerType_Click(int index);

private:
    QPushButton *button(int index);

    TicketComposition &m_ticket;
    CompositionHost &m_host;
    QGridLayout *m_layout;
};

} // namespace composition
