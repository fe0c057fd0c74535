/*
 * Shows drawer lines as pairs of labels and prints them on the ticket printer. Fill writes the
 * labels, and the printout reads its rows back from them, so the paper carries what the screen
 * shows. Location, archive date and writer settings come from the globals at the moment of
 * printing. Both printer languages end in Send, which reports failures.
 */
#include "frmDrawerReport.h"

#include "DrawerReportPrintout.h"

#include <component/ComError.h>
#include <core/screens/Globals.h>
#include <core/screens/WriterGlobals.h>
#include <printing/LabelJob.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace gamemanager {

frmDrawerReport::frmDrawerReport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmDrawerReport");
    setWindowTitle("Drawer Report");
    setStyleSheet("QLabel { font-size: 14pt; } QPushButton { font-size: 14pt; min-width: 160px; min-height: 64px; }");
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(40);
    for (int r = 0; r < kRows; ++r) {
        for (int column = 0; column < 2; ++column) {
            auto *label = new QLabel(this);
            // Row 3, for example, owns labels 6 (name) and 7 (amount); Fill and shownRows count on
            // the same numbering.
            label->setObjectName(QString("lblDrawerReport_%1").arg(2 * r + column));
            if (column == 1)
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->hide();
            grid->addWidget(label, r, column);
            lblDrawerReport[static_cast<std::size_t>(2 * r + column)] = label;
        }
    }
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdPrint = new QPushButton("Print", this);
    cmdPrint->setObjectName("cmdPrint");
    grid->addWidget(cmdOK, kRows, 0);
    grid->addWidget(cmdPrint, kRows, 1);
    connect(cmdOK, &QPushButton::clicked, this, &frmDrawerReport::cmdOK_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmDrawerReport::cmdPrint_Click);
}

void frmDrawerReport::Fill(const std::vector<core::DrawerLine> &lines)
{
    // Lines beyond kRows are not shown. Pairs without a line are cleared and hidden, so a shorter
    // refill leaves nothing of the longer one.
    for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r) {
        QLabel *name = lblDrawerReport[2 * r];
        QLabel *amount = lblDrawerReport[2 * r + 1];
        const bool filled = r < lines.size();
        name->setText(filled ? QString::fromStdString(lines[r].name) : QString());
        // Amounts arrive in whole cents: 12345 is shown as 123.45 in currency form.
        amount->setText(filled ? QString::fromStdString(vb::FormatCurrency(static_cast<double>(lines[r].cents) / 100.0))
                               : QString());
        name->setHidden(!filled);
        amount->setHidden(!filled);
    }
    // Fits the dialog to the rows now visible.
    adjustSize();
}

void frmDrawerReport::ShowModalReport()
{
    // Lives only for this call, so each showing starts with hidden labels; the global lines must
    // be filled beforehand.
    frmDrawerReport dialog;
    dialog.Fill(core::g_drawerReportLines);
    platform::ShowModal(dialog);
}

void frmDrawerReport::cmdOK_Click()
{
    accept();
}

void frmDrawerReport::cmdPrint_Click()
{
    // A language other than EPL2 takes the DataMax path.
    if (printing::languageOf(core::g_strPrinterParameter) == printing::Language::EPL2)
        EltronPrint();
    else
        DataMaxPrint();
}

std::vector<DrawerReportRow> frmDrawerReport::shownRows() const
{
    std::vector<DrawerReportRow> rows;
    for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r) {
        // isHidden tells whether the label itself was hidden, whatever the state of the dialog,
        // unlike isVisible. Testing the name is enough because Fill hides both labels of a pair
        // together.
        if (lblDrawerReport[2 * r]->isHidden())
            break;
        rows.push_back({lblDrawerReport[2 * r]->text().toStdString(), lblDrawerReport[2 * r + 1]->text().toStdString()});
    }
    return rows;
}

DrawerReportPrintout frmDrawerReport::printout() const
{
    DrawerReportPrintout job;
    job.rows = shownRows();
    job.location = core::g_strTerminalLocation;
    job.archiveDate = core::g_strDrawerReportDate;
    // A flag of exactly 1 asks for the writer's report; the log id and terminal number are both
    // passed on.
    job.identity = drawerReportIdentity(core::g_fDrawerReportByWriter == 1, job.archived(), core::g_strLogId,
                                        core::g_strTerminalNum);
    job.date = printing::currentDate();
    job.time = printing::currentTime();
    return job;
}

void frmDrawerReport::EltronPrint()
{
    Send("EltronPrint", printout().epl2());
}

void frmDrawerReport::DataMaxPrint()
{
    // Reported like the Eltron printout: a report that did not print must not pass for printed.
    Send("DataMaxPrint", printout().dpl());
}

void frmDrawerReport::Send(const char *procedure, const std::string &job)
{
    // Cleared first, since a number other than 0 is the sign of failure below; a leftover would
    // report an earlier job's error again.
    lngErrNumber = 0;
    strErrDescription.clear();
    try {
        printing::sendToTicketPrinter(job);
    } catch (const platform::ComError &error) {
        lngErrNumber = error.number();
        strErrDescription = std::string(procedure) + ": " + error.description();
    }
    if (lngErrNumber != 0)
        platform::MsgBox(vb::Str(lngErrNumber) + " " + strErrDescription);
}

} // namespace gamemanager
