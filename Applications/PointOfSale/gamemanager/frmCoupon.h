#pragma once

#include "CashDialog.h"

namespace gamemanager {

// Charges a writer with a coupon (CO): the amount typed is written negated.
class frmCoupon : public CashDialog {
    Q_OBJECT
public:
    explicit frmCoupon(QWidget *parent = nullptr);

    static void Show();
    static frmCoupon *loaded();

    // The keypad's Enter in mode 27.
    void WriteAdjustment(double dblAmount, const std::string &strCode);

protected:
    double calcMode() const override { return 27; }
    std::string prompt() const override { return "Enter the amount of the coupon."; }
};

} // namespace gamemanager
