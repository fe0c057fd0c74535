#include "frmChecks.h"

#include "CashRecords.h"

#include <ui/MsgBox.h>
#include <vb/Conversions.h>

namespace gamemanager {

namespace {

QPointer<frmChecks> g_checks;

} // namespace

frmChecks::frmChecks(QWidget *parent)
    : CashDialog("frmChecks", "Checks", "Checks", parent)
{
}

void frmChecks::Show()
{
    showShared(g_checks);
}

frmChecks *frmChecks::loaded()
{
    return g_checks.data();
}

void frmChecks::WriteCheck(double dblAmount)
{
    if (!amountAccepted(dblAmount))
        return;
    // The writer stays in the box: the next check goes to the same writer.
    Trapped([&] {
        const std::string result = CashRecords().WriteCheck(dblAmount, writerId());
        platform::MsgBox(cashResultMessage(result, "Check for writer " + writerText() + " for "
                                                       + vb::FormatCurrency(dblAmount) + " was successful."));
    });
}

} // namespace gamemanager
