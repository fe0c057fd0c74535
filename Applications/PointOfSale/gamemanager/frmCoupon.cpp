/*
 * Keeps one shared coupon dialog and writes the typed amount, negated, as an adjustment for the
 * chosen writer.
 */
#include "frmCoupon.h"

#include "CashRecords.h"

#include <ui/MsgBox.h>
#include <vb/Conversions.h>

namespace gamemanager {

namespace {

// QPointer turns null when the dialog is destroyed, so loaded() does not hand out a dangling
// pointer.
QPointer<frmCoupon> g_coupon;

} // namespace

frmCoupon::frmCoupon(QWidget *parent)
    : CashDialog("frmCoupon", "Coupons", "Coupons", parent)
{
}

void frmCoupon::Show()
{
    showShared(g_coupon);
}

frmCoupon *frmCoupon::loaded()
{
    return g_coupon.data();
}

void frmCoupon::WriteAdjustment(double dblAmount, const std::string &strCode)
{
    if (!amountAccepted(dblAmount))
        return;
    // A typed 5 is written, and shown in the message, as -5.
    const double negated = -dblAmount;
    bool written = false;
    Trapped([&] {
        const std::string result = CashRecords().WriteAdjustment(negated, strCode, writerId());
        written = cashSucceeded(result);
        platform::MsgBox(cashResultMessage(result, "Coupon for writer " + writerText() + " for "
                                                       + vb::FormatCurrency(negated) + " was successful."));
    });
    // Stays false after a refusal or an error, and the writers are then not reloaded.
    if (written)
        LoadWriters();
}

} // namespace gamemanager
