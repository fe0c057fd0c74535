#pragma once

#include "TicketComposition.h"

#include <QDialog>

#include <functional>
#include <vector>

class QGridLayout;
class QPushButton;

namespace composition {

class CompositionHost;

// The wager-type picker of one way row: the types with a pay table for the row's spot count.
class frmWagerInfo : public QDialog {
    Q_OBJECT
public:
    // Counts the location's active wager types; throws ComError when the database fails.
    using ActiveWagerTypeCount = std::function<int()>;

    frmWagerInfo(TicketComposition &ticket, CompositionHost &host, ActiveWagerTypeCount activeWagerTypes,
                 QWidget *parent = nullptr);

    std::vector<QPushButton *> cmdWagerType; // 27, more when more types qualify
    bool isLoaded() const { return m_loaded; }

public slots:
    void Form_Load();
    void RefreshScreen(int spots);
    void cmdWagerType_Click(int index);

private:
    QPushButton *button(int index);

    TicketComposition &m_ticket;
    CompositionHost &m_host;
    ActiveWagerTypeCount m_activeWagerTypes;
    QGridLayout *m_layout;
    bool m_loaded = false;
};

// Places a picker: on the second monitor of a two-monitor station, else maximised.
void placePicker(QWidget &form, const CompositionHost &host);
// A wager-type button, large enough for a finger.
QPushButton *makeWagerButton(QWidget *parent, const QString &name);

} // namespace composition
