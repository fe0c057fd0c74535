/*
 * Asks for a count from 1 to 20 and has the ticket quick-pick that many numbers. The mode lives in
 * the ticket, not here: multiQuickPick decides whether the dialog stays open after a pick, and
 * quickPickGroups decides the wording of the prompt. The openers set those fields before show(),
 * because showEvent() reads the group count; Done puts both back to a single pick of one group.
 */
#include "frmQuickPick.h"

#include "NumberGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>
#include <QPushButton>

namespace composition {

frmQuickPick::frmQuickPick(TicketComposition &ticket, QWidget *parent)
    : QDialog(parent)
    , m_ticket(ticket)
{
    setObjectName("frmQuickPick");
    setWindowTitle("Quick Pick");
    auto *layout = new QGridLayout(this);
    layout->setSpacing(8);
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName("lblPrompt");
    lblPrompt->setStyleSheet("font-size: 18pt;");
    lblPrompt->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblPrompt, 0, 0, 1, 5);
    const QString style = "QPushButton { font-size: 22pt; font-weight: bold; }";
    for (int i = 0; i < 20; ++i) {
        auto *button = new QPushButton(QString::number(i + 1), this);
        button->setObjectName(QString("cmdQuckPick_%1").arg(i));
        button->setMinimumSize(100, 80);
        button->setStyleSheet(style);
        connect(button, &QPushButton::clicked, this, [this, i] { cmdQuckPick_Click(i); });
        // Row 0 is the prompt, so counts fill rows 1 to 4, five to a row: i = 7, the button "8",
        // lands in row 2, column 2.
        layout->addWidget(button, 1 + i / 5, i % 5);
        cmdQuckPick[std::size_t(i)] = button;
    }
    cmdDone = new QPushButton("Done", this);
    cmdDone->setObjectName("cmdDone");
    cmdDone->setMinimumHeight(80);
    cmdDone->setStyleSheet(style);
    connect(cmdDone, &QPushButton::clicked, this, &frmQuickPick::cmdDone_Click);
    layout->addWidget(cmdDone, 5, 0, 1, 5);
    showPurpose();
}

void frmQuickPick::setCountsEnabled(bool enabled)
{
    for (auto *button : cmdQuckPick)
        button->setEnabled(enabled);
}

void frmQuickPick::cmdQuckPick_Click(int index)
{
    // The counts stay disabled until the pick and its messages are finished, so a second touch
    // meanwhile starts no other pick.
    setCountsEnabled(false);
    if (!m_ticket.multiQuickPick)
        hide();
    showMessages(m_ticket.quickPickOfCount(index + 1));
    if (m_ticket.multiQuickPick)
        show();
    setCountsEnabled(true);
}

void frmQuickPick::cmdDone_Click()
{
    hide();
    m_ticket.multiQuickPick = false;
    m_ticket.quickPickGroups = 1;
}

void frmQuickPick::showForGroups(int groups)
{
    // Zero or a negative group count falls back to one group.
    m_ticket.quickPickGroups = groups > 0 ? groups : 1;
    show();
    raise();
}

void frmQuickPick::showPurpose()
{
    const int groups = m_ticket.quickPickGroups;
    if (groups > 1) {
        setWindowTitle("Quik Pik Way");
        lblPrompt->setText(QString("How many numbers in each of the %1 groups?").arg(groups));
    } else {
        setWindowTitle("Quick Pick");
        lblPrompt->setText("How many numbers?");
    }
}

void frmQuickPick::showEvent(QShowEvent *event)
{
    // The order matters: the prompt text affects the size, and the size is needed for centring.
    // Over a 1024 by 768 window at the origin, a 400 by 300 dialog moves to (511 - 199, 383 - 149)
    // = (312, 234).
    showPurpose();
    adjustSize();
    if (const QWidget *writer = parentWidget() ? parentWidget()->window() : nullptr)
        move(writer->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void frmQuickPick::cmdMultiQuickPick_Click()
{
    m_ticket.multiQuickPick = true;
    // Replaces whatever was there with the single character Y.
    m_ticket.quickPick.assign(1, 'Y');
    show();
}

} // namespace composition
