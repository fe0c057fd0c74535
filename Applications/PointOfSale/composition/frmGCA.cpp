/*
 * Draws the ticket's way rows as three buttons each and turns touches into calls on the ticket.
 * What a row shows is set in render() from the ticket's groupsControl() state, once at
 * construction and again on groupsDisplayed(). The click handlers change no caption themselves: a
 * way touch goes straight to the ticket, a price touch goes on to the host and a type touch to the
 * wager-type picker. The ticket is held by reference and must outlive the form, whose destructor
 * still calls it.
 */
#include "frmGCA.h"

#include "CompositionHost.h"
#include "VbColors.h"
#include "frmWagerInfo.h"

#include <QPushButton>

namespace composition {

frmGCA::frmGCA(TicketComposition &ticket, CompositionHost &host, frmWagerInfo &wagerInfo, QWidget *parent)
    : QDialog(parent)
    , m_ticket(ticket)
    , m_host(host)
    , m_wagerInfo(wagerInfo)
{
    setObjectName("frmGCA");
    setWindowTitle("Groups Control");
    setModal(false);
    // Way count, price per way, wager type: narrow enough that the writer's screen of 1024 pixels
    // leaves the number grid buttons a finger wide and a group caption ("25 A") whole.
    const int widths[] = {115, 134, 240};
    auto make = [this](const QString &name, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    // Index n stands for n + 1 spots, so row 0 is captioned "1s".
    for (int n = 0; n < GroupsControlLayout::kRows; ++n) {
        cmdWay[std::size_t(n)] = make(QString("cmdWay_%1").arg(n), QString("%1s").arg(n + 1));
        cmdPrice[std::size_t(n)] = make(QString("cmdPrice_%1").arg(n), "Price");
        cmdBetType[std::size_t(n)] = make(QString("cmdBetType_%1").arg(n), "Wager Type");
        int left = 0;
        const std::array<QPushButton *, 3> row = {cmdWay[std::size_t(n)], cmdPrice[std::size_t(n)], cmdBetType[std::size_t(n)]};
        for (int c = 0; c < 3; ++c) {
            // Rows start 480 twips apart, 48 pixels at ten twips to a pixel, so row 3 starts at
            // 144. render() later replaces top and height but keeps this left edge.
            row[std::size_t(c)]->setGeometry(left, pixels(n * 480), widths[c], pixels(480));
            left += widths[c];
        }
        connect(cmdWay[std::size_t(n)], &QPushButton::clicked, this, [this, n] { cmdWay_Click(n); });
        connect(cmdPrice[std::size_t(n)], &QPushButton::clicked, this, [this, n] { cmdPrice_Click(n); });
        connect(cmdBetType[std::size_t(n)], &QPushButton::clicked, this, [this, n] { cmdBetType_Click(n); });
    }
    setFixedWidth(widths[0] + widths[1] + widths[2]);
    // Registered only once the buttons exist, because a notification runs render(), which
    // dereferences all of them.
    m_ticket.addListener(this);
    render();
}

frmGCA::~frmGCA() { m_ticket.removeListener(this); }

void frmGCA::render()
{
    const auto &layout = m_ticket.groupsControl();
    for (int n = 0; n < GroupsControlLayout::kRows; ++n) {
        const auto &row = layout.rows[std::size_t(n)];
        const std::array<QPushButton *, 3> buttons = {cmdWay[std::size_t(n)], cmdPrice[std::size_t(n)], cmdBetType[std::size_t(n)]};
        const QString colour = vbColor(row.hasPayTable ? kVbYellow : kVbWhite).name();
        for (auto *button : buttons) {
            button->setVisible(row.visible);
            button->setEnabled(row.enabled);
            button->setStyleSheet(QString("QPushButton { background-color: %1; color: black; font-size: 16pt;"
                                          " font-weight: bold; border: 1px solid #555; }"
                                          " QPushButton:disabled { color: #777; }")
                                      .arg(colour));
            button->move(button->x(), pixels(row.topTwips));
            button->setFixedHeight(pixels(row.heightTwips));
        }
        // A hidden row keeps its old captions until it is visible again.
        if (!row.visible)
            continue;
        cmdWay[std::size_t(n)]->setText(QString::fromStdString(row.wayCaption));
        cmdPrice[std::size_t(n)]->setText(QString::fromStdString(row.priceCaption));
        cmdBetType[std::size_t(n)]->setText(QString::fromStdString(row.typeCaption));
        // Has to follow the button loop, which gave the price button the row's general enabled
        // flag; the price's own flag wins.
        cmdPrice[std::size_t(n)]->setEnabled(row.priceEnabled);
    }
    setFixedHeight(pixels(layout.formHeightTwips));
    if (layout.shown)
        show();
    else
        hide();
}

void frmGCA::cmdWay_Click(int index) { m_ticket.cmdWay_Click(index); }

void frmGCA::cmdPrice_Click(int index)
{
    // The ticket learns which row is being priced before the host asks for the amount. The form
    // then stays hidden until a render() finds the layout shown.
    m_ticket.beginRowPriceEntry(index);
    hide();
    m_host.askRowPrice(index);
}

void frmGCA::cmdBetType_Click(int index)
{
    m_ticket.beginRowWagerTypeChoice(index);
    // The picker is hidden, not closed, after a choice: it loads on its first showing only.
    if (!m_wagerInfo.isLoaded())
        m_wagerInfo.Form_Load();
    m_wagerInfo.show();
    // Rows count from 0 and spots from 1, so row 3 asks for the 4-spot types. This runs on each
    // opening because the picker is reused and still holds the previous row's captions.
    m_wagerInfo.RefreshScreen(index + 1);
}

} // namespace composition
