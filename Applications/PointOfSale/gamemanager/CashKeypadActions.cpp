/*
 * Takes the amount entered on the keypad to the cash dialog it belongs to. Each method asks the
 * dialog class for its loaded instance at the moment of the call and passes the entry on, so no
 * dialog pointer is kept that could outlive its window.
 */
#include "CashKeypadActions.h"

#include "frmChecks.h"
#include "frmCoupon.h"
#include "frmFill.h"
#include "frmHandPayOrVoid.h"

#include <vb/Conversions.h>

namespace gamemanager {

void CashKeypadActions::frmCoupon_WriteAdjustment(double dblAmount, const platform::Variant &vCode)
{
    if (frmCoupon *coupon = frmCoupon::loaded())
        coupon->WriteAdjustment(dblAmount, vb::CStr(vCode));
}

void CashKeypadActions::frmFill_WriteAdjustment(double dblAmount, const platform::Variant &vCode)
{
    if (frmFill *fill = frmFill::loaded())
        fill->WriteAdjustment(dblAmount, vb::CStr(vCode));
}

void CashKeypadActions::frmChecks_WriteCheck(double dblAmount)
{
    if (frmChecks *checks = frmChecks::loaded())
        checks->WriteCheck(dblAmount);
}

std::int16_t CashKeypadActions::frmHandPayOrVoid_write_trans(const std::string &strAmount)
{
    if (frmHandPayOrVoid *handPay = frmHandPayOrVoid::loaded())
        return handPay->write_trans(strAmount);
    // No dialog took the entry, so nothing was written and the caller gets 0.
    return 0;
}

} // namespace gamemanager
