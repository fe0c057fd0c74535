/*
 * Lists the unclaimed tickets of the station's location and hands the one picked to
 * takeBackUnclaimed, whose answer is shown as a message. A row's number in the list is also its
 * ticket's index in m_tickets, so Form_Load fills both together and has to run before the first
 * click. Each confirmed attempt ends in a fresh load, and the dialog stays open until Exit.
 */
#include "frmUnclaimedTickets.h"

#include <component/ComError.h>
#include <core/screens/Globals.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace gamemanager {

frmUnclaimedTickets::frmUnclaimedTickets(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmUnclaimedTickets");
    setWindowTitle("Unclaimed Tickets");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    auto *caption = new QLabel("Choose a ticket whose unclaimed mark was made in error.", this);
    caption->setWordWrap(true);
    caption->setStyleSheet("font-size: 14pt;");
    layout->addWidget(caption);
    lstTickets = new QListWidget(this);
    lstTickets->setObjectName("lstTickets");
    // Finger-sized rows on the touch screen.
    lstTickets->setStyleSheet("QListWidget { font-size: 16pt; } QListWidget::item { min-height: 48px; }");
    layout->addWidget(lstTickets, 1);
    auto *buttons = new QHBoxLayout;
    cmdTakeBack = new QPushButton("Take Back Unclaimed Mark", this);
    cmdTakeBack->setObjectName("cmdTakeBack");
    cmdExit = new QPushButton("Exit", this);
    cmdExit->setObjectName("cmdExit");
    for (QPushButton *button : {cmdTakeBack, cmdExit}) {
        button->setMinimumSize(280, 64);
        button->setStyleSheet("font-size: 14pt;");
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(cmdTakeBack, &QPushButton::clicked, this, &frmUnclaimedTickets::cmdTakeBack_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmUnclaimedTickets::cmdExit_Click);
}

void frmUnclaimedTickets::ShowModalTickets()
{
    frmUnclaimedTickets dialog;
    dialog.Form_Load();
    platform::ShowModal(dialog);
}

// Empties the list before refilling it, so it can run again on an open dialog. With no tickets the
// take-back button is disabled.
void frmUnclaimedTickets::Form_Load()
{
    resize(800, 600);
    lstTickets->clear();
    m_tickets = unclaimedTickets(core::g_strGameLocation);
    for (const UnclaimedTicket &ticket : m_tickets)
        lstTickets->addItem(QString::fromStdString(ticket.serial() + "    unclaimed " + ticket.unclaimedDate));
    cmdTakeBack->setEnabled(!m_tickets.empty());
}

void frmUnclaimedTickets::cmdTakeBack_Click()
{
    const int row = lstTickets->currentRow();
    // currentRow() is -1 while nothing is selected, as after a reload.
    if (row < 0 || row >= static_cast<int>(m_tickets.size())) {
        platform::MsgBox("Choose a ticket first.");
        return;
    }
    // A copy, so the ticket asked about is the one taken back whatever happens to m_tickets
    // meanwhile.
    const UnclaimedTicket ticket = m_tickets[static_cast<std::size_t>(row)];
    // No is the default button, so a stray Enter leaves the mark in place.
    if (platform::MsgBox("Take back the unclaimed mark of ticket " + ticket.serial() + "?  It may then be paid.",
                         platform::vbYesNo | platform::vbDefaultButton2, "Unclaimed Tickets") != platform::vbYes)
        return;
    try {
        platform::MsgBox(takeBackUnclaimed(ticket));
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::Str(error.number()) + " " + error.description());
    }
    // Reloads after an error too, so the list shows what is stored now.
    Form_Load();
}

void frmUnclaimedTickets::cmdExit_Click()
{
    accept();
}

} // namespace gamemanager
