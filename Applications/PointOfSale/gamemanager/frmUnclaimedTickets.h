#pragma once

#include "UnclaimedTickets.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

namespace gamemanager {

// The location's unclaimed tickets; the manager picks one whose mark was made in error and takes
// it back. Shown modally through the form registry ("frmUnclaimedTickets").
class frmUnclaimedTickets : public QDialog {
    Q_OBJECT
public:
    explicit frmUnclaimedTickets(QWidget *parent = nullptr);

    QListWidget *lstTickets;
    QPushButton *cmdTakeBack, *cmdExit;

    static void ShowModalTickets();

public slots:
    void Form_Load();
    void cmdTakeBack_Click();
    void cmdExit_Click();

private:
    std::vector<UnclaimedTicket> m_tickets;
};

} // namespace gamemanager
