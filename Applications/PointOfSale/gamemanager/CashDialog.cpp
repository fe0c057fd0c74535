/*
 * Builds the common part of the cash dialogs and runs the path from picking a writer to opening
 * the keypad. Loading fills the writer box from CashRecords; Enter Amount then checks the id in
 * two steps, form first and database second, and only an id that passes both reaches the
 * calculator. The derived dialog supplies the keypad mode and prompt. Database work goes through
 * Trapped, so a failed query ends that piece of work and leaves the dialog open.
 */
#include "CashDialog.h"

#include "CashRecords.h"
#include "TrappedProcedure.h"

#include <component/ComError.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/screens/frmCalculator.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gamemanager {

CashDialog::CashDialog(const char *name, const char *caption, const char *title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    setStyleSheet("QLabel, QComboBox, QRadioButton { font-size: 16pt; } "
                  "QComboBox { min-height: 56px; } QComboBox QAbstractItemView { font-size: 16pt; } "
                  "QRadioButton::indicator { width: 32px; height: 32px; } "
                  "QPushButton { font-size: 14pt; min-width: 260px; min-height: 64px; }");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 32, 48, 32);
    layout->setSpacing(24);
    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setStyleSheet("font-size: 22pt; font-weight: bold;");
    layout->addWidget(lblTitle);
    cboWriters = new QComboBox(this);
    cboWriters->setObjectName("cboWriters");
    cboWriters->setEditable(true);
    // Typed text is looked up but not added, so the list holds only what LoadWriters put there.
    cboWriters->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(cboWriters);
    // Left empty here: a derived dialog fills it after this constructor has run, and its place in
    // the layout is already fixed.
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    auto *buttons = new QHBoxLayout;
    cmdEnterAmount = new QPushButton("Enter Amount", this);
    cmdEnterAmount->setObjectName("cmdEnterAmount");
    cmdReturn = new QPushButton("Return to Game Manager", this);
    cmdReturn->setObjectName("cmdReturn");
    buttons->addWidget(cmdEnterAmount);
    buttons->addWidget(cmdReturn);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(cmdEnterAmount, &QPushButton::clicked, this, &CashDialog::cmdEnterAmount_Click);
    connect(cmdReturn, &QPushButton::clicked, this, &CashDialog::cmdReturn_Click);
}

void CashDialog::Form_Load()
{
    LoadWriters();
}

void CashDialog::LoadWriters()
{
    Trapped([this] {
        // Read before the box is cleared, so a query that raises leaves the earlier list in place.
        const auto writers = CashRecords().Writers();
        cboWriters->clear();
        cboWriters->setEditText(QString());
        for (const WriterEntry &writer : writers)
            cboWriters->addItem(QString::fromStdString(writer.logId));
        // Qt selects the first item added to an empty box. Without this reset the dialog would
        // open with the first writer already chosen, and an amount could be charged to someone
        // nobody picked.
        cboWriters->setCurrentIndex(-1);
        cboWriters->setEditText(QString());
    });
}

bool CashDialog::WriterExists(const std::string &trimmedId)
{
    // Stays false when the query raises, because Trapped returns normally after a failure; a
    // lookup that could not be made therefore blocks the entry.
    bool exists = false;
    Trapped([&] { exists = CashRecords().WriterExists(trimmedId); });
    return exists;
}

std::string CashDialog::writerText() const
{
    return cboWriters->currentText().toStdString();
}

std::string CashDialog::writerId() const
{
    return vb::Trim(writerText());
}

bool CashDialog::amountAccepted(double amount) const
{
    // Zero is refused along with negatives: 0.01 passes, 0 and -5 get the message.
    if (amount > 0)
        return true;
    platform::MsgBox(kAmountNotPositive);
    return false;
}

void CashDialog::cmdEnterAmount_Click()
{
    const std::string id = writerId();
    // A whole number only: the list holds nothing else, and the server must read the id as listed.
    if (!isWholeNumber(id)) {
        platform::MsgBox(kWriterNotNumeric);
        cboWriters->setFocus();
        return;
    }
    if (!WriterExists(id)) {
        platform::MsgBox(writerNotFound(id));
        cboWriters->setFocus();
        return;
    }
    // The amount is not returned here; it comes back later through the keypad actions, which look
    // the dialog up again.
    core::frmCalculator::Ask(calcMode(), prompt());
}

void CashDialog::cmdReturn_Click()
{
    // The console is shown before the dialog goes, since closing deletes an instance that
    // showShared created.
    core::ShowGameManager();
    close();
}

void CashDialog::Trapped(const std::function<void()> &work)
{
    runTrapped(work, lngErrNumber, strErrDescription);
}

} // namespace gamemanager
