/*
 * Takes a password, has it checked at the station's server and hands that server to m_onLoggedOn
 * when the password is right. A press passes cmdOK_Click, which admits one check at a time, then
 * checkPassword, which waits out earlier failures before it asks for the server. Only a right or
 * wrong answer changes the attempt count; other outcomes leave it alone and the form open.
 */
#include "frmLogin.h"

#include <component/ComError.h>
#include <core/rules/AdminShellLogOn.h>
#include <core/security/Security.h>
#include <ui/MsgBox.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <utility>

namespace pulsewatch {

namespace {

// The name the attempts of this log-on are counted under.
constexpr const char *kAttemptsName = "Admin Shell";

} // namespace

frmLogin::frmLogin(std::function<void(const std::string &server)> onLoggedOn, std::function<std::optional<std::string>()> stationServer,
                   QWidget *parent)
    : QWidget(parent, Qt::Window), m_onLoggedOn(std::move(onLoggedOn)), m_stationServer(std::move(stationServer))
{
    setObjectName("frmLogin");
    setWindowTitle("Login");
    // close() therefore destroys the form, while hide() keeps it. The launcher holds it in a
    // QPointer, which turns null by itself, so its next Admin Shell press builds a new form.
    setAttribute(Qt::WA_DeleteOnClose);
    // The password shows as "*" (42) per typed character, as on every log-on of the station.
    setStyleSheet("QWidget { font-size: 20pt; } QLineEdit { lineedit-password-character: 42; }");

    lblUserName = new QLabel("&User Name:", this);
    txtUserName = new QLineEdit(this);
    lblUserName->setBuddy(txtUserName);
    lblPassword = new QLabel("&Password:", this);
    txtPassword = new QLineEdit(this);
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(txtPassword);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    for (QLineEdit *box : {txtUserName, txtPassword})
        box->setMinimumHeight(60);
    for (QPushButton *button : {cmdOK, cmdCancel})
        button->setMinimumSize(160, 80);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblUserName, 0, 0);
    layout->addWidget(txtUserName, 0, 1, 1, 2);
    layout->addWidget(lblPassword, 1, 0);
    layout->addWidget(txtPassword, 1, 1, 1, 2);
    layout->addWidget(cmdOK, 2, 1);
    layout->addWidget(cmdCancel, 2, 2);
    resize(560, 260);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    // A default button answers Enter only in a QDialog; this is a plain QWidget, so Enter in the
    // password box needs its own connection.
    connect(txtPassword, &QLineEdit::returnPressed, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
}

void frmLogin::cmdOK_Click()
{
    if (m_checking)
        return;
    m_checking = true;
    checkPassword();
    // Still valid after close(): Qt leaves the deletion to the event loop.
    m_checking = false;
}

void frmLogin::checkPassword()
{
    core::PasswordAttempts &attempts = core::PasswordAttempts::station();
    attempts.beforeCheck(kAttemptsName);

    // Without a callback the server is the empty string, which means a check in this process;
    // nullopt means the server could not be learned.
    const std::optional<std::string> server = m_stationServer ? m_stationServer() : std::string();
    if (!server)
        return; // the data-access box said why; the form stays for another try
    std::int16_t answer = core::kShellPasswordWrong;
    try {
        answer = core::adminShellLogOnAtServer(*server, txtPassword->text().toStdString());
    } catch (const platform::ComError &error) {
        platform::MsgBox(error.description());
        return; // the form stays for another try
    }
    // No stored password to compare with is not a wrong guess, so it returns before the attempt is
    // counted.
    if (answer == core::kShellPasswordMissing) {
        platform::MsgBox("No Recordset Returned");
        return;
    }
    const bool right = answer == core::kShellPasswordRight;
    if (right) {
        attempts.succeeded(kAttemptsName);
        // Passes on the same server that gave the answer, since the session is kept there, and
        // runs before close() gives up the form.
        m_onLoggedOn(*server);
        close();
        return;
    }
    attempts.failed(kAttemptsName);
    platform::MsgBox("Invalid Password, try again!", platform::vbOKOnly, "Login");
    txtPassword->setFocus();
    // With the text selected, the next typing replaces the wrong password.
    txtPassword->selectAll();
}

void frmLogin::cmdCancel_Click()
{
    // Not close(), which would delete the form.
    hide();
}

} // namespace pulsewatch
