#pragma once

#include "TicketComposition.h"

#include <QDialog>

#include <array>

class QLabel;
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
    QLabel *lblPrompt = nullptr; // what the count picked makes: numbers, or numbers in each group

public slots:
    void cmdQuckPick_Click(int index);
    void cmdDone_Click();
    void cmdMultiQuickPick_Click(); // the writer's Multi Quick Pick button opens it this way
    // The Quik Pik Way: the keypad asked how many groups, each count picked makes that many.
    void showForGroups(int groups);

protected:
    // Wherever it is opened from, it stands in the same place: centred over the writer's screen.
    void showEvent(QShowEvent *event) override;

private:
    void setCountsEnabled(bool enabled);
    // The title and prompt for the groups the count fills.
    void showPurpose();
    TicketComposition &m_ticket;
};

} // namespace composition
