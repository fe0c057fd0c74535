/*
 * Writes a fill as a signed adjustment for the chosen writer and then prints its slip. The In and
 * Out buttons decide the keypad mode, the prompt and the slip's direction, while the code passed
 * to WriteAdjustment decides the sign. The amount reaches the slip through dblFillAmount.
 */
#include "frmFill.h"

#include "CashRecords.h"
#include "FillSlip.h"

#include <component/ComError.h>
#include <core/screens/Globals.h>
#include <printing/LabelJob.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QButtonGroup>
#include <core/screens/AdminScreen.h>

#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace gamemanager {

namespace {

QPointer<frmFill> g_fill;

} // namespace

frmFill::frmFill(QWidget *parent)
    : CashDialog("frmFill", "Fill", "Fill In/Out", parent)
{
    auto *options = new QHBoxLayout;
    optIn = core::AdminScreen::touchOptionButton(this, "optIn", "In");
    optOut = core::AdminScreen::touchOptionButton(this, "optOut", "Out");
    // The group is exclusive, so testing optIn alone settles which of the two applies.
    auto *group = new QButtonGroup(this);
    group->addButton(optIn);
    group->addButton(optOut);
    // Out is what Enter Amount asks for when neither is chosen: show it chosen.
    optOut->setChecked(true);
    options->addWidget(optIn);
    options->addWidget(optOut);
    options->addStretch(1);
    m_body->addLayout(options);
    setTabOrder(optIn, optOut);
}

void frmFill::Show()
{
    showShared(g_fill);
}

frmFill *frmFill::loaded()
{
    return g_fill.data();
}

double frmFill::calcMode() const
{
    return optIn->isChecked() ? 28 : 37;
}

std::string frmFill::prompt() const
{
    return optIn->isChecked() ? "Enter Amount of Fill In" : "Enter Amount of Fill Out";
}

// Reads the buttons and the writer at the time of printing, so it must run before LoadWriters. The
// amount is the signed one of the last fill written.
FillSlip frmFill::slip() const
{
    FillSlip slip;
    slip.fillIn = optIn->isChecked();
    slip.location = core::g_strTerminalLocation;
    slip.logId = writerText();
    slip.date = printing::currentDate();
    slip.time = printing::currentTime();
    slip.amount = dblFillAmount;
    return slip;
}

void frmFill::WriteAdjustment(double dblAmount, const std::string &strCode)
{
    if (!amountAccepted(dblAmount))
        return;
    // With "FO" a typed 50 is written as -50; other codes keep the sign.
    const double signedAmount = strCode == "FO" ? -dblAmount : dblAmount;
    bool done = false;
    Trapped([&] {
        const std::string result = CashRecords().WriteAdjustment(signedAmount, strCode, writerId());
        const std::string kind = strCode == "FO" ? "Fill Out for writer " : "Fill In for writer ";
        platform::MsgBox(cashResultMessage(result, kind + writerText() + " for " + vb::FormatCurrency(signedAmount)
                                                       + " was successful."));
        // The box above has already shown the refusal; leaving here prints no slip and keeps the
        // writers as they are.
        if (!cashSucceeded(result))
            return;
        // Must be set before printing, because slip() takes its amount from here.
        dblFillAmount = signedAmount;
        // The fill is written before its slip: no printer failure undoes it. A DataMax failure
        // ends here with its message and keeps the writer in the box.
        if (printing::languageOf(core::g_strPrinterParameter) == printing::Language::EPL2)
            EltronPrint();
        else
            DataMaxPrint();
        done = true;
    });
    if (done)
        LoadWriters();
}

// Catches its own printer error, so WriteAdjustment carries on and reloads the writers even when
// the slip did not print.
void frmFill::EltronPrint()
{
    long number = 0;
    std::string description;
    try {
        printing::sendToTicketPrinter(slip().epl2());
    } catch (const platform::ComError &error) {
        number = error.number();
        description = "EltronPrint: " + error.description();
    }
    if (number != 0)
        platform::MsgBox(vb::Str(number) + " " + description);
}

// Lets a printer error through to the Trapped call in WriteAdjustment, which skips the reload.
void frmFill::DataMaxPrint()
{
    printing::sendToTicketPrinter(slip().dpl());
}

} // namespace gamemanager
