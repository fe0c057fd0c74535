/*
 * Lets the writer choose the ticket's default wager type from the captions the ticket supplies.
 * RefreshScreen() fills the buttons and also shows the form through placePicker(), so loading it
 * opens it. A touch sends the button's text back to the ticket and hides the form.
 */
#include "frmWagerInfoDefaults.h"

#include "frmWagerInfo.h"

#include <QGridLayout>
#include <QPushButton>

namespace composition {

frmWagerInfoDefaults::frmWagerInfoDefaults(TicketComposition &ticket, CompositionHost &host, QWidget *parent)
    : QDialog(parent)
    , m_ticket(ticket)
    , m_host(host)
    , m_layout(new QGridLayout(this))
{
    setObjectName("frmWagerInfoDefaults");
    setWindowTitle("Form1");
    m_layout->setAlignment(Qt::AlignTop);
    for (int c = 0; c < 5; ++c)
        m_layout->setColumnMinimumWidth(c, 190); // five to a row within the station's 1024 pixels
    // Thirty buttons make six full rows of five; button() adds more when the caption list is
    // longer.
    for (int i = 0; i < 30; ++i)
        button(i);
}

QPushButton *frmWagerInfoDefaults::button(int index)
{
    while (int(cmdWagerType.size()) <= index) {
        const int i = int(cmdWagerType.size());
        auto *b = makeWagerButton(this, QString("cmdWagerType_%1").arg(i));
        // The index is captured by value, since i is gone by the time the button is touched.
        connect(b, &QPushButton::clicked, this, [this, i] { cmdWagerType_Click(i); });
        m_layout->addWidget(b, i / 5, i % 5);
        cmdWagerType.push_back(b);
    }
    return cmdWagerType[std::size_t(index)];
}

void frmWagerInfoDefaults::Form_Load() { RefreshScreen(); }

void frmWagerInfoDefaults::RefreshScreen()
{
    const auto captions = m_ticket.defaultWagerTypeCaptions();
    for (std::size_t b = 0; b < captions.size(); ++b) {
        auto *wager = button(int(b));
        wager->setText(QString::fromStdString(captions[b]));
        wager->setEnabled(true);
        wager->setVisible(true);
    }
    // Buttons left over from a longer list are hidden, not deleted, so the indexes held by their
    // click handlers stay valid.
    for (std::size_t b = captions.size(); b < cmdWagerType.size(); ++b) {
        cmdWagerType[b]->setEnabled(false);
        cmdWagerType[b]->setVisible(false);
    }
    placePicker(*this, m_host);
}

void frmWagerInfoDefaults::cmdWagerType_Click(int index)
{
    // The text is passed back unchanged as the key of the choice, so reformatting a caption would
    // change what the ticket receives.
    m_ticket.chooseDefaultWagerType(cmdWagerType[std::size_t(index)]->text().toStdString());
    hide();
}

} // namespace composition
