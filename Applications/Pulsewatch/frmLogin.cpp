#include "frmLogin.h"

#include <core/data/ADOUtility.h>
#include <core/security/PasswordHash.h>
#include <core/security/Security.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pulsewatch {

namespace {

// The name the attempts of this log-on are counted under.
constexpr const char *kAttemptsName = "Admin Shell";

} // namespace

frmLogin::frmLogin(std::function<void()> onLoggedOn, QWidget *parent)
    : QWidget(parent, Qt::Window), m_onLoggedOn(std::move(onLoggedOn))
{
    setObjectName("frmLogin");
    setWindowTitle("Login");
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
    connect(txtPassword, &QLineEdit::returnPressed, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
}

void frmLogin::cmdOK_Click()
{
    if (m_checking)
        return;
    m_checking = true;
    checkPassword();
    m_checking = false;
}

void frmLogin::checkPassword()
{
    core::PasswordAttempts &attempts = core::PasswordAttempts::station();
    attempts.beforeCheck(kAttemptsName);

    core::ADOUtility ado(core::Deliverable::Pulsewatch);
    ado.setMessageCallback([](const std::string &text) { platform::MsgBox(text); });
    platform::Recordset rows = ado.OpenClientRecordSet("SELECT * FROM KENO_CTRL WHERE Name = 'PASSWORD'");
    if (ado.LastErrorNumber() != 0)
        return; // the data-access box said why; the form stays for another try
    if (rows.RecordCount() == 0) {
        platform::MsgBox("No Recordset Returned");
        return;
    }
    rows.MoveFirst();
    // The stored value is a hash of the password; a row holding anything else matches nothing.
    const platform::Variant &stored = rows.field("Value");
    const bool right = stored.type() == platform::Variant::Type::Text &&
                       core::verifyPassword(vb::Trim(stored.text()), txtPassword->text().toStdString());
    if (right) {
        attempts.succeeded(kAttemptsName);
        m_onLoggedOn();
        close();
        return;
    }
    attempts.failed(kAttemptsName);
    platform::MsgBox("Invalid Password, try again!", platform::vbOKOnly, "Login");
    txtPassword->setFocus();
    txtPassword->selectAll();
}

void frmLogin::cmdCancel_Click()
{
    hide();
}

} // namespace pulsewatch
