#pragma once

#include "CashDialog.h"

class QRadioButton;

namespace gamemanager {

// Records a fill: cash handed to a writer's drawer (In, FI, written as typed) or taken from it (Out,
// FO, written negated), then prints the fill slip on the station's ticket printer.
class frmFill : public CashDialog {
    Q_OBJECT
public:
    explicit frmFill(QWidget *parent = nullptr);

    static void Show();
    static frmFill *loaded();

    QRadioButton *optIn, *optOut;

    // The keypad's Enter in mode 28 ("FI") or 37 ("FO").
    void WriteAdjustment(double dblAmount, const std::string &strCode);

protected:
    double calcMode() const override;
    std::string prompt() const override;

private:
    void EltronPrint();
    void DataMaxPrint();
    struct FillSlip slip() const;

    double dblFillAmount = 0;
};

} // namespace gamemanager
