/*
 * Charges a hand pay or a hand void to a chosen writer in two steps. Form_Load fills the writer
 * list and selects the kind from core::g_strHandPayOrVoid; cmdAmount_Click then checks the
 * choices, remembers the writer's id and opens the keypad. The keypad's Enter comes back through
 * write_trans, which writes the ticket from the remembered id, the typed amount and the global
 * kind. So write_trans relies on cmdAmount_Click having run on the same instance, and on the
 * option handlers keeping the global in step with the screen.
 */
#include "frmHandPayOrVoid.h"

#include "CashDialog.h"
#include "CashRecords.h"
#include "TrappedProcedure.h"

#include <component/ComError.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/AdminScreen.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/screens/frmCalculator.h>
#include <core/screens/frmMainMenu.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace gamemanager {

namespace {

QPointer<frmHandPayOrVoid> g_handPay;

// Both the padding in logIdItem and the cut in cmdAmount_Click use this width; if they differed,
// part of the user name could be read as the id.
constexpr std::size_t kIdWidth = 10;

} // namespace

frmHandPayOrVoid::frmHandPayOrVoid(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmHandPayOrVoid");
    setWindowTitle("Hand Pay");
    setStyleSheet("QLabel, QComboBox, QRadioButton { font-size: 16pt; } QComboBox { min-height: 56px; } "
                  "QPushButton { font-size: 14pt; min-width: 220px; min-height: 64px; }");
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(48, 32, 48, 32);
    grid->setSpacing(24);
    lblTitle = new QLabel("Hand Pay or Void", this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setStyleSheet("font-size: 22pt; font-weight: bold;");
    grid->addWidget(lblTitle, 0, 0, 1, 3, Qt::AlignCenter);
    lblLogId = new QLabel("Log Id to Charge", this);
    lblLogId->setObjectName("lblLogId");
    grid->addWidget(lblLogId, 1, 0);
    cboLogId = new QComboBox(this);
    cboLogId->setObjectName("cboLogId");
    // The manager may type an id instead of picking a row; NoInsert keeps such typed text from
    // being added to the list.
    cboLogId->setEditable(true);
    cboLogId->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(cboLogId, 1, 1, 1, 2);
    optHandPay = core::AdminScreen::touchOptionButton(this, "optHandPay", "Hand Pay");
    optHandVoid = core::AdminScreen::touchOptionButton(this, "optHandVoid", "Hand Void");
    // The group makes the two options exclude each other.
    auto *group = new QButtonGroup(this);
    group->addButton(optHandPay);
    group->addButton(optHandVoid);
    grid->addWidget(optHandPay, 2, 1);
    grid->addWidget(optHandVoid, 2, 2);
    const auto button = [&](const char *name, const char *caption, int row, int column) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        grid->addWidget(b, row, column);
        return b;
    };
    cmdAmount = button("cmdAmount", "Amount", 3, 1);
    cmdGameManager = button("cmdGameManager", "Game Manager", 4, 0);
    cmdWriterStation = button("cmdWriterStation", "Writer Station", 4, 1);
    cmdExit = button("cmdExit", "Exit", 4, 2);
    grid->setRowStretch(5, 1);
    connect(optHandPay, &QRadioButton::clicked, this, &frmHandPayOrVoid::optHandPay_Click);
    connect(optHandVoid, &QRadioButton::clicked, this, &frmHandPayOrVoid::optHandVoid_Click);
    connect(cmdAmount, &QPushButton::clicked, this, &frmHandPayOrVoid::cmdAmount_Click);
    connect(cmdGameManager, &QPushButton::clicked, this, &frmHandPayOrVoid::cmdGameManager_Click);
    connect(cmdWriterStation, &QPushButton::clicked, this, &frmHandPayOrVoid::cmdWriterStation_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmHandPayOrVoid::cmdExit_Click);
}

void frmHandPayOrVoid::Show()
{
    showShared(g_handPay);
}

frmHandPayOrVoid *frmHandPayOrVoid::loaded()
{
    return g_handPay.data();
}

// The window is placed as the console is: 805 by 768 pixels at the top left with two monitors,
// maximized otherwise.
void frmHandPayOrVoid::Form_Load()
{
    if (core::g_intNumOfMonitors == 2) {
        setWindowState(Qt::WindowNoState);
        setGeometry(0, 0, 12085 / 15, 768);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
    LoadLogIds();
    // Choosing a kind runs its handler, so the global always holds the kind shown.
    if (core::g_strHandPayOrVoid == "HP") {
        // setChecked does not emit clicked, so the handler has to be called by hand. Any kind
        // other than "HP", an empty one included, takes the else branch and becomes "HV".
        optHandPay->setChecked(true);
        optHandPay_Click();
    } else {
        optHandVoid->setChecked(true);
        optHandVoid_Click();
    }
}

// For the id "1234" padding becomes 6, so the user name starts at the eleventh character. The
// padding is passed by reference because an empty or overlong id reuses the value left by the row
// before it.
std::string frmHandPayOrVoid::logIdItem(const std::string &logId, const std::string &userName, std::size_t &padding)
{
    // An id that cannot be padded to ten keeps the padding of the row before it.
    if (!logId.empty() && logId.size() <= kIdWidth)
        padding = kIdWidth - logId.size();
    return logId + std::string(padding, ' ') + userName;
}

void frmHandPayOrVoid::LoadLogIds()
{
    Trapped([this] {
        // Read before the list is cleared, so a failing query leaves the old list standing.
        const auto writers = CashRecords().Writers();
        cboLogId->clear();
        // Starts at zero, so an overlong id in the very first row is followed directly by the
        // name.
        std::size_t padding = 0;
        for (const WriterEntry &writer : writers) {
            cboLogId->addItem(QString::fromStdString(logIdItem(writer.logId, writer.userName, padding)));
            // Two blank rows follow each writer: counted from zero, writer n stands at index 3n.
            // The blank rows carry no id.
            cboLogId->addItem(QString());
            cboLogId->addItem(QString());
        }
    });
}

void frmHandPayOrVoid::optHandPay_Click()
{
    core::g_strHandPayOrVoid = "HP";
}

void frmHandPayOrVoid::optHandVoid_Click()
{
    core::g_strHandPayOrVoid = "HV";
}

// Takes the first ten characters and trims them, which undoes logIdItem: "1234" padded to ten and
// followed by a name gives "1234" again. A short id typed by hand passes the same way.
void frmHandPayOrVoid::cmdAmount_Click()
{
    const std::string id = vb::Trim(cboLogId->currentText().left(static_cast<int>(kIdWidth)).toStdString());
    // A whole number only: the server charges the id as it reads it.
    if (!isWholeNumber(id)) {
        platform::MsgBox("You must select a valid log id to charge");
        cboLogId->setFocus();
        return;
    }
    // Kept in the form because the keypad hands back only the amount.
    strLogIdToBeCharged = id;
    if (!optHandPay->isChecked() && !optHandVoid->isChecked()) {
        platform::MsgBox("You must select hand pay or hand void but not both.");
        cboLogId->setFocus();
        return;
    }
    // Mode 31 sends the keypad's Enter to write_trans.
    core::frmCalculator::Ask(31, "Enter Dollar Amount of Manual Transaction");
}

// Val reads the leading number and gives 0 where there is none, so an empty entry, "0" and "abc"
// are all refused before the database is touched. The amount is passed on as the text that was
// typed.
std::int16_t frmHandPayOrVoid::write_trans(const std::string &strAmount)
{
    if (vb::Val(strAmount) <= 0) {
        platform::MsgBox(kAmountNotPositive);
        return 0;
    }
    Trapped([&] {
        const std::string result = CashRecords().WriteHandTicket(strLogIdToBeCharged, strAmount,
                                                                 core::g_strHandPayOrVoid);
        // Only the wording depends on this; the ticket itself was written with the global's code.
        // For 25.00 and writer 1234 the text reads "Hand Pay in the amount of 25.00 has been
        // written for writer 1234."
        const std::string kind = core::g_strHandPayOrVoid == "HP" ? "Hand Pay" : "Hand Void";
        platform::MsgBox(handResultMessage(result, kind + " in the amount of " + strAmount + " has been written for "
                                                       + "writer " + strLogIdToBeCharged + "."));
    });
    return 0;
}

// The console is shown before this form closes, so a window stays on the screen throughout.
void frmHandPayOrVoid::cmdGameManager_Click()
{
    core::ShowGameManager();
    close();
}

void frmHandPayOrVoid::cmdWriterStation_Click()
{
    core::ReturnToWriterStation();
    close();
}

// When the log-out does not succeed the form stays open.
void frmHandPayOrVoid::cmdExit_Click()
{
    if (core::LogOutAndEnd())
        close();
}

void frmHandPayOrVoid::Trapped(const std::function<void()> &work)
{
    runTrapped(work, lngErrNumber, strErrDescription);
}

} // namespace gamemanager
