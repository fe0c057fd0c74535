#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace writer {

// The terminal's ten newest ticket rows: sequence number and transaction code. Close only hides it;
// the writer refills it in place.
class frmLastTenTickets : public QDialog {
    Q_OBJECT
public:
    explicit frmLastTenTickets(QWidget *parent = nullptr);

    QLabel *lblTitle;
    std::array<QLabel *, 10> lblTicketNum;
    std::array<QLabel *, 10> lblTransType;
    QPushButton *cmdClose;
};

} // namespace writer
