/*
 * Offers the wager types for one spot count and passes the chosen caption to the ticket.
 * Form_Load() runs once for the start-up check, while RefreshScreen() runs for each row and
 * refills the same buttons. The buttons are created on demand and afterwards only hidden, so their
 * indexes stay valid. The placement and button helpers here also serve the default wager-type
 * picker.
 */
#include "frmWagerInfo.h"

#include "CompositionHost.h"
#include "NumberGrid.h"

#include <component/ComError.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QGridLayout>
#include <QPushButton>

namespace composition {

void placePicker(QWidget &form, const CompositionHost &host)
{
    if (host.secondScreen()) {
        // Integer division gives 805, the top edge in pixels on the desktop that spans both
        // monitors.
        form.move(0, 12085 / 15); // twips to pixels
        form.show();
    } else {
        form.showMaximized();
    }
}

QPushButton *makeWagerButton(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // Six to a row fit the station's 1024 pixels, still a finger wide.
    button->setMinimumSize(150, 100);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet("QPushButton { font-size: 16pt; font-weight: bold; }");
    return button;
}

frmWagerInfo::frmWagerInfo(TicketComposition &ticket, CompositionHost &host, ActiveWagerTypeCount activeWagerTypes,
                           QWidget *parent)
    : QDialog(parent)
    , m_ticket(ticket)
    , m_host(host)
    , m_activeWagerTypes(std::move(activeWagerTypes))
    , m_layout(new QGridLayout(this))
{
    setObjectName("frmWagerInfo");
    setWindowTitle("Wager Types");
    m_layout->setAlignment(Qt::AlignTop);
    for (int c = 0; c < 6; ++c)
        m_layout->setColumnMinimumWidth(c, 150);
    for (int i = 0; i < 27; ++i)
        button(i);
}

QPushButton *frmWagerInfo::button(int index)
{
    // Creates the buttons up to the index asked for, so a long caption list cannot run past the
    // end. With six to a row, index 27 goes to row 4, column 3.
    while (int(cmdWagerType.size()) <= index) {
        const int i = int(cmdWagerType.size());
        auto *b = makeWagerButton(this, QString("cmdWagerType_%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdWagerType_Click(i); });
        m_layout->addWidget(b, i / 6, i % 6);
        cmdWagerType.push_back(b);
    }
    return cmdWagerType[std::size_t(index)];
}

void frmWagerInfo::Form_Load()
{
    // Set before the check, so a failed or empty count is reported once and not at each opening.
    m_loaded = true;
    placePicker(*this, m_host);
    try {
        // An empty function skips the check; calling it would throw.
        if (m_activeWagerTypes && m_activeWagerTypes() == 0)
            platform::MsgBox("There are no wager types loaded in the database.  "
                             "Please contact the system administrator.");
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::CStr(static_cast<long long>(error.number())) + " " + error.description());
    }
}

void frmWagerInfo::RefreshScreen(int spots)
{
    const auto captions = m_ticket.rowWagerTypeCaptions(spots);
    for (std::size_t b = 0; b < captions.size(); ++b) {
        auto *wager = button(int(b));
        wager->setText(QString::fromStdString(captions[b]));
        wager->setEnabled(true);
        wager->setVisible(true);
    }
    // Surplus buttons from a longer list are disabled and hidden: 4 captions leave 0 to 3 in use
    // and hide 4 to 26.
    for (std::size_t b = captions.size(); b < cmdWagerType.size(); ++b) {
        cmdWagerType[b]->setEnabled(false);
        cmdWagerType[b]->setVisible(false);
    }
    placePicker(*this, m_host);
}

void frmWagerInfo::cmdWagerType_Click(int index)
{
    // The button's text is the key the ticket receives, so a caption has to stay exactly as the
    // ticket supplied it.
    const auto messages = m_ticket.chooseRowWagerType(cmdWagerType[std::size_t(index)]->text().toStdString());
    showMessages(messages);
    hide();
}

} // namespace composition
