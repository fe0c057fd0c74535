#pragma once

#include "TicketComposition.h"

#include <QDialog>

#include <array>

class QPushButton;

namespace composition {

class CompositionHost;
class frmWagerInfo;

// The groups control: one row per spot count the ticket plays, with its ways, its price per way
// and its wager type. It shows the composition's way rows and sends the writer's changes back.
class frmGCA : public QDialog, public CompositionListener {
    Q_OBJECT
public:
    frmGCA(TicketComposition &ticket, CompositionHost &host, frmWagerInfo &wagerInfo, QWidget *parent = nullptr);
    ~frmGCA() override;

    std::array<QPushButton *, GroupsControlLayout::kRows> cmdWay{};
    std::array<QPushButton *, GroupsControlLayout::kRows> cmdPrice{};
    std::array<QPushButton *, GroupsControlLayout::kRows> cmdBetType{};

    void groupsDisplayed() override { render(); }

    // Twips of the station's layout to pixels on a touch screen.
    static int pixels(int twips) { return twips / 10; }

public slots:
    void cmdWay_Click(int index);
    void cmdPrice_Click(int index);
    void cmdBetType_Click(int index);

private:
    void render();

    TicketComposition &m_ticket;
    CompositionHost &m_host;
    frmWagerInfo &m_wagerInfo;
};

} // namespace composition
