/*
 * Takes the old password, the new one and its confirmation from a touch pad and has the server
 * make the change. Enter runs validateInput, which sends the three boxes in one call and turns the
 * answer into 0 or a negative code. cmdEnter_Click then closes the dialog on 0 or shows the
 * message that belongs to the code. Three focus flags, at most one of them 1, record which box the
 * touch pad works on; they are kept in step by the event filter and by focusBox.
 */
#include "frmChangePassword.h"

#include "Globals.h"
#include <core/security/Security.h>
#include <core/rules/ServerLogOn.h>
#include "TouchPad.h"
#include "frmMainMenu.h"

#include <component/ComError.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core {

namespace {

// validateInput has already dealt with the reason for this code, so cmdEnter_Click adds no message
// of its own.
constexpr std::int16_t kNotStored = -4;

} // namespace

frmChangePassword::frmChangePassword(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmChangePassword");
    setWindowTitle("Change Password");
    lblMessage = styleKeypadForm(this, "Change Password");
    lblOldPassword = new QLabel("Old Password", this);
    lblNewPassword = new QLabel("New Password", this);
    lblConfirm = new QLabel("Confirm", this);
    txtOldPassword = new QLineEdit(this);
    txtNewPassword = new QLineEdit(this);
    txtConfirm = new QLineEdit(this);
    // Nobody standing beside the station reads a password off the screen.
    for (QLineEdit *box : {txtOldPassword, txtNewPassword, txtConfirm}) {
        box->setEchoMode(QLineEdit::Password);
        // Sends each box's FocusIn through eventFilter, so the flags also follow a focus change
        // that did not come through focusBox.
        box->installEventFilter(this);
    }
    setTabOrder(txtOldPassword, txtNewPassword);
    setTabOrder(txtNewPassword, txtConfirm);

    // The pad asks for the current box and moves to another through these two callbacks. The boxes
    // must be created before this point, because the list copies their pointers.
    touchPad = new TouchPad({[this] { return flaggedBox(); }, [this](QLineEdit *box) { focusBox(box); },
                             {txtOldPassword, txtNewPassword, txtConfirm}},
                            this);
    cmdEnter = touchButton("Enter", this);
    cmdEnter->setMinimumHeight(140);
    touchPad->insertSideKey(0, cmdEnter);
    connect(cmdEnter, &QPushButton::clicked, this, &frmChangePassword::cmdEnter_Click);

    auto *boxes = new QGridLayout;
    boxes->addWidget(lblOldPassword, 0, 0);
    boxes->addWidget(txtOldPassword, 0, 1);
    boxes->addWidget(lblNewPassword, 1, 0);
    boxes->addWidget(txtNewPassword, 1, 1);
    boxes->addWidget(lblConfirm, 2, 0);
    boxes->addWidget(txtConfirm, 2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addLayout(boxes);
    layout->addWidget(touchPad);
    resize(800, 760);

    // Comes last because it uses the touch pad and all three boxes.
    Form_Load();
}

bool frmChangePassword::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == txtOldPassword)
            txtOldPassword_GotFocus();
        else if (watched == txtNewPassword)
            txtNewPassword_GotFocus();
        else if (watched == txtConfirm)
            txtConfirm_GotFocus();
    }
    // The event is passed on rather than swallowed, so the box still handles its own focus change.
    return QDialog::eventFilter(watched, event);
}

void frmChangePassword::Form_Load()
{
    touchPad->numberKeys();
    for (QLineEdit *box : {txtOldPassword, txtNewPassword, txtConfirm})
        box->clear();
    focusBox(txtOldPassword);
}

std::int16_t frmChangePassword::validateInput()
{
    std::int16_t result = 0;
    try {
        // Only a refused old password counts as a failed attempt. An id found twice, or an error
        // raised by the server call, is recorded neither as failed nor as succeeded.
        PasswordAttempts &attempts = PasswordAttempts::station();
        attempts.beforeCheck(g_strLogId);
        // The server checks the old password and stores the new one's hash with its row (in this
        // process where the station has no server): the station neither reads nor writes a hash.
        const std::int16_t answer = changePasswordAtServer(
            g_strMTSServer, g_strLogId, txtOldPassword->text().toStdString(), txtNewPassword->text().toStdString(),
            txtConfirm->text().toStdString(), g_strGameLocation, g_strTerminalNum);
        if (answer == kPasswordOldRefused) {
            attempts.failed(g_strLogId);
            result = -1;
        } else if (answer == kPasswordIdTwice) {
            result = -2;
        } else {
            // The remaining answers clear the old password even when the new one is turned down: a
            // wrong confirmation records a success here and still returns -3.
            attempts.succeeded(g_strLogId);
            if (answer == kPasswordNotConfirmed) {
                result = -3;
            } else if (answer == kPasswordNotDigits) {
                // The log-on takes only digits: any other password would lock its writer out.
                platform::MsgBox("The password must be numeric.");
                result = kNotStored;
            } else if (answer == kPasswordChanged) {
                platform::MsgBox("Password update successful.");
            } else if (answer == kPasswordShiftTwice) {
                // Without its row the change does not stand: the old password is still the one.
                platform::MsgBox("There are multiple shift records in the keno_shift table.");
                result = kNotStored;
            } else if (answer == kPasswordNoShift) {
                platform::MsgBox("There is no record in the keno_shift table.");
                result = kNotStored;
            } else if (answer == kPasswordRowNotWritten) {
                platform::MsgBox("Write to keno_trans_log failed.");
                result = kNotStored;
            } else {
                // Nothing was stored: no password-change row, and the user tries again.
                platform::MsgBox("Password updated failed in ValidateInput.  The update_password method failed.");
                result = kNotStored;
            }
        }
    } catch (const platform::ComError &error) {
        showFailure(error.number(), error.description());
        result = kNotStored;
    }
    // Any code but 0 empties all three boxes, so after a mistyped confirmation (-3) the old
    // password has to be entered again too.
    if (result != 0) {
        for (QLineEdit *box : {txtOldPassword, txtNewPassword, txtConfirm})
            box->clear();
        focusBox(txtOldPassword);
    }
    return result;
}

void frmChangePassword::cmdEnter_Click()
{
    // The guard lives until the method returns, message boxes included, so a second Enter in that
    // time makes no second server call.
    const EnterInProgress enter(m_enterBusy);
    if (enter.alreadyRunning())
        return;
    switch (validateInput()) {
    case -3: platform::MsgBox("The new password does not match the confirmation."); break;
    case -2:
        platform::MsgBox("There are two records in the database for your logid.  Contact the system administrator.");
        break;
    case -1: platform::MsgBox("Invalid Old password."); break;
    case 0:
        hide();
        ShowWriterStation();
        // Sets the dialog's result to Accepted, which hide alone does not do.
        accept();
        break;
    case kNotStored: break;
    // Reached only if validateInput gains a code without a case here; today it returns 0 to -4.
    default: platform::MsgBox("Unrecognized return value for validinput.  Call an administrator."); break;
    }
}

// Null while no flag is 1, as before the first setFlags.
QLineEdit *frmChangePassword::flaggedBox() const
{
    if (m_oldFocus == 1)
        return txtOldPassword;
    if (m_newFocus == 1)
        return txtNewPassword;
    if (m_confirmFocus == 1)
        return txtConfirm;
    return nullptr;
}

// Writes all three flags together, so an old one cannot linger: focus on txtNewPassword gives 0,
// 1, 0.
void frmChangePassword::setFlags(QLineEdit *focused)
{
    m_oldFocus = focused == txtOldPassword ? 1 : 0;
    m_newFocus = focused == txtNewPassword ? 1 : 0;
    m_confirmFocus = focused == txtConfirm ? 1 : 0;
}

void frmChangePassword::focusBox(QLineEdit *box)
{
    // A form not yet shown gets no FocusIn from this, so the flags are set directly as well; on a
    // visible form the filter merely sets the same values.
    box->setFocus();
    setFlags(box);
}

void frmChangePassword::txtOldPassword_GotFocus() { setFlags(txtOldPassword); }
void frmChangePassword::txtNewPassword_GotFocus() { setFlags(txtNewPassword); }
void frmChangePassword::txtConfirm_GotFocus() { setFlags(txtConfirm); }

} // namespace core
