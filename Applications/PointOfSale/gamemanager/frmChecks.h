#pragma once

#include "CashDialog.h"

namespace gamemanager {

// Charges a writer with a check (CH): the amount is written as typed.
class frmChecks : public CashDialog {
    Q_OBJECT
public:
    explicit frmChecks(QWidget *parent = nullptr);

    static void Show();
    static frmChecks *loaded();

    // The keypad's Enter in mode 35.
    void WriteCheck(double dblAmount);

protected:
    double calcMode() const override { return 35; }
    std::string prompt() const override { return "Enter the amount of the check."; }
};

} // namespace gamemanager
