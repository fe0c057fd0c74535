#include "frmMainMenu.h"
#include <core/rules/OwedLogOuts.h>

#include "Globals.h"
#include <core/security/Security.h>
#include "StartUp.h"
#include "TouchPad.h"
#include <core/security/WriterPasswords.h>
#include <core/KenoHome.h>
#include <core/SecondCopy.h>
#include <core/rules/ServerLogOn.h>
#include <core/rules/clsExceptions.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include <syslog.h>

namespace core {

namespace {

// What each purpose of a log-on requires and writes. Level 0: any valid account of the location.
struct Purpose {
    int purpose;
    int levelRequired;
    const char *successDescription;
    const char *code;
    const char *refusalMessage;
    const char *refusalDescription;
    const char *failureDescription;
};

constexpr const char *kAdministratorOnly =
    "Security level for pay table changes, game config, or ball blower controls must be 400 or higher (i.e. it "
    "must be an administrator).";

constexpr Purpose kPurposes[] = {
    {0, 0, "Start Application", "LI", "", "", "Start Application"},
    {1, 400, "Edit Ball Draw", "LE",
     "Security level for an edit ball draw must be 400 or higher (i.e. it must be an administrator).",
     "Edit Ball Draw", "Edit Ball Draw "},
    {2, 0, "Game Verification", "LV", "", "", "Game Verification"},
    {3, 0, "Authorize Big Win", "LW", "", "", "Authorize Big Win"},
    {4, 400, "Automated Ball Blower", "LB",
     "Security level for a for a ball blower restart must be 400 or higher (i.e. it must be an administrator).",
     "Auto Ball Blower Security", "Auto Ball Blower"},
    {5, 300, "Game Manager", "LG",
     "Security level for a for opening the gaming manager screen must be 300 or higher (i.e. it must be an "
     "administrator or a gaming manager).",
     "Game Manager Security", "Game Manager"},
    {6, 400, "Pay Tables", "LT", kAdministratorOnly, "Pay Tables Security", "Pay Tables"},
    {7, 400, "Game Config", "LC", kAdministratorOnly, "Game Config Security", "Game Config"},
    {8, 400, "Automated Ball Blower", "LB", kAdministratorOnly, "Auto Ball Blower Security", "Auto Ball Blower"},
};

const Purpose *purposeOf(int purpose)
{
    for (const Purpose &p : kPurposes) {
        if (p.purpose == purpose)
            return &p;
    }
    return nullptr;
}

// The hourglass while a log-on talks to the database, back to normal on every way out.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

namespace {
// A failure's message: its number, one blank and its description; none for a failure numbered 0.
std::string failureText(long number, const std::string &description)
{
    return number != 0 ? std::to_string(number) + " " + description : std::string();
}
} // namespace

void showFailure(long number, const std::string &description)
{
    if (number != 0)
        platform::MsgBox(failureText(number, description));
}

namespace {
// The writer's session at the server ends with the log-off.
void endServerSession()
{
    if (g_strMTSServer.empty())
        return;
    try {
        logOffAtServer(g_strMTSServer, g_strLogId, g_strGameLocation);
    } catch (const platform::ComError &error) {
        // The log-off stands: the server keeps the writer's session until the station's next log-on.
        syslog(LOG_WARNING, "the server could not be told that writer %s logged off: %ld %s", g_strLogId.c_str(),
               error.number(), error.description().c_str());
    }
}
} // namespace

std::optional<std::string> WriteLogOut()
{
    try {
        const std::string result = clsExceptions().WriteLogout(g_strTerminalNum, g_strLogId, g_strGameLocation);
        if (result == "0") {
            endServerSession();
            return std::nullopt;
        }
        return logOutCodeMessage(result);
    } catch (const platform::ComError &error) {
        return failureText(error.number(), error.description());
    }
}

bool LogOutAndEnd()
{
    if (const auto refused = WriteLogOut()) {
        if (!refused->empty())
            platform::MsgBox(*refused);
        return false;
    }
    EndProgram();
    return true;
}

frmMainMenu::frmMainMenu(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmMainMenu");
    setWindowTitle("MainMenu");
    // The password shows as "*" (42) per typed character, not the style's own mark.
    lblMessage = styleKeypadForm(this, "Please Enter Id and Password", "lineedit-password-character: 42; ");
    lblID = new QLabel("ID", this);
    Label2 = new QLabel("Password", this);
    txtId = new QLineEdit(this);
    txtPassword = new QLineEdit(this);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtId->installEventFilter(this);
    txtPassword->installEventFilter(this);
    setTabOrder(txtId, txtPassword);

    touchPad = new TouchPad({[this] { return flaggedBox(); }, [this](QLineEdit *box) { focusBox(box); },
                             {txtId, txtPassword}},
                            this);
    cmdEnter = touchButton("Enter", this);
    cmdExit = touchButton("Exit", this);
    cmdEnter->setMinimumHeight(140);
    touchPad->insertSideKey(0, cmdEnter);
    touchPad->insertSideKey(-1, cmdExit);
    connect(cmdEnter, &QPushButton::clicked, this, &frmMainMenu::cmdEnter_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmMainMenu::cmdExit_Click);
    connect(txtId, &QLineEdit::returnPressed, touchPad, &TouchPad::cmdTab_Click);
    connect(txtPassword, &QLineEdit::returnPressed, this, &frmMainMenu::cmdEnter_Click);

    auto *boxes = new QGridLayout;
    boxes->addWidget(lblID, 0, 0);
    boxes->addWidget(txtId, 0, 1);
    boxes->addWidget(Label2, 1, 0);
    boxes->addWidget(txtPassword, 1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addLayout(boxes);
    layout->addWidget(touchPad);
    resize(800, 700);
}

frmMainMenu::~frmMainMenu() = default;

bool frmMainMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == txtId)
            txtId_GotFocus();
        else if (watched == txtPassword)
            txtPassword_GotFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void frmMainMenu::showEvent(QShowEvent *event)
{
    newRequest();
    QDialog::showEvent(event);
}

void frmMainMenu::Form_Load()
{
    if (!m_instanceLock) {
        try {
            m_instanceLock = startup::takeInstanceLock();
        } catch (const NoRuntimeFolder &error) {
            platform::MsgBox(error.what());
            EndProgram();
            return;
        }
        if (!m_instanceLock) {
            // Nobody may be at the station to answer the box (a launcher started it again): the
            // refused copy ends by itself, and its box says when.
            const int seconds = secondCopySeconds();
            platform::MsgBoxClosingAfter(std::chrono::seconds(seconds), secondCopyNotice(seconds));
            EndProgram();
            return;
        }
    }

    long rowsCounted = 0;
    bool failed = false;
    try {
        g_fBallDrawRestart = 0;
        startup::LoadDesktopConfig();
        touchPad->numberKeys();
        g_strEnvironment = std::string(1, 'P'); // production
        startup::readStationRow(rowsCounted);
    } catch (const platform::ComError &error) {
        showFailure(error.number(), error.description());
        failed = true;
    }
    if (rowsCounted < 1) {
        // A failure before the station's row was counted (the database could not be opened) says
        // nothing about the row: its message, with the cause, was the whole story, and a claim
        // that the terminal is missing would send the technician to a row that is there.
        if (!failed)
            platform::MsgBox("This terminal is not entered in the database.  Please contact a system administrator.");
        EndProgram();
        return;
    }
    startup::readIniSettings();
    txtId->clear();
    txtPassword->clear();
    focusBox(txtId);
    g_intLogonPurpose = 0;
}

bool frmMainMenu::validateInput()
{
    try {
        const std::string id = txtId->text().toStdString();
        if (vb::Trim(id).empty()) {
            platform::MsgBox("Please enter your ID");
            focusBox(txtId);
            return false;
        }
        if (!isKeypadCode(id)) {
            platform::MsgBox("The id must be numeric.");
            focusBox(txtId);
            return false;
        }
        const std::string password = txtPassword->text().toStdString();
        if (!isKeypadCode(password)) {
            platform::MsgBox("The password must be numeric.");
            focusBox(txtPassword);
            return false;
        }

        const std::string logId = vb::Trim(id);
        PasswordAttempts &attempts = PasswordAttempts::station();
        attempts.beforeCheck(logId);
        long matches = 0;
        std::int16_t level = 0;
        if (!g_strMTSServer.empty()) {
            // A station of a site with a server logs on through it: the server believes a writer or
            // a manager that a call names only where it checked the password itself.
            const std::int16_t answer =
                logOnAtServer(g_strMTSServer, logId, password, g_strGameLocation, g_intLogonPurpose);
            matches = answer == -2 ? 2 : answer < 0 ? 0 : 1;
            level = answer;
        } else {
            platform::Recordset rows = accountsWithPassword(logId, password, g_strGameLocation);
            matches = rows.RecordCount();
            if (matches == 1)
                level = vb::CInt(rows.field("SecurityLevel"));
        }
        if (matches == 1) {
            attempts.succeeded(logId);
            if (g_intLogonPurpose != 0) {
                g_strAuthLogId = logId;
                g_intAuthSecurityLevel = level;
            } else {
                g_strLogId = logId;
                g_intSecurityLevel = level;
            }
            return true;
        }
        if (matches > 1)
            platform::MsgBox("Id found twice in the database.  Not a valid id.");
        else
            attempts.failed(logId);
        focusBox(txtId);
        txtPassword->clear();
        return false;
    } catch (const platform::ComError &error) {
        showFailure(error.number(), error.description());
        return false;
    }
}

void frmMainMenu::cmdEnter_Click()
{
    const EnterInProgress enter(m_enterBusy);
    if (enter.alreadyRunning())
        return;
    WaitCursor hourglass;
    m_granted = false;
    try {
        const Purpose *purpose = purposeOf(g_intLogonPurpose);
        // A start-up log-on whose row cannot be written opens nothing, so it leaves no user behind.
        const std::string previousLogId = g_strLogId;
        const std::int16_t previousLevel = g_intSecurityLevel;
        if (!validateInput()) {
            platform::MsgBox("Invalid id and password.");
            if (purpose)
                WriteLogIn(purpose->failureDescription, g_strIPAddress, false, "");
            focusBox(txtId);
            return;
        }

        if (purpose && purpose->purpose == 0) {
            if (WriteLogIn(purpose->successDescription, "", true, purpose->code) != 0) {
                g_strLogId = previousLogId;
                g_intSecurityLevel = previousLevel;
                focusBox(txtId);
                return;
            }
            ShowWriterStation();
        } else if (purpose) {
            if (g_intAuthSecurityLevel >= purpose->levelRequired) {
                g_fAuthorized = true;
                m_granted = true;
                WriteLogIn(purpose->successDescription, "", false, purpose->code);
            } else {
                platform::MsgBox(purpose->refusalMessage);
                g_fAuthorized = false;
                WriteLogIn(purpose->refusalDescription, g_strIPAddress, false, "");
            }
            if (purpose->purpose == 5 && g_intAuthSecurityLevel >= 300)
                g_intSecurityLevel = g_intAuthSecurityLevel;
        }

        txtId->clear();
        txtPassword->clear();
        focusBox(txtId);
        m_idFocus = 1;
        m_passwordFocus = 0;
        platform::processEvents();
        hide();
        platform::processEvents();
    } catch (const platform::ComError &error) {
        showFailure(error.number(), error.description());
    }
}

std::int16_t frmMainMenu::WriteLogIn(const std::string &description, const std::string &failureAddress,
                                     bool takeStation, const std::string &transCode)
{
    try {
        std::string id = txtId->text().toStdString();
        if (id.find(' ') != std::string::npos) {
            id.erase(std::remove(id.begin(), id.end(), ' '), id.end());
            txtId->setText(QString::fromStdString(id));
        }
        const std::string result = clsExceptions().WriteIn(g_strTerminalNum, id, description, g_strGameLocation,
                                                           failureAddress, takeStation, transCode);
        if (result == "-1")
            platform::MsgBox("Write to keno_trans_log failed.");
        else if (result == "-2")
            platform::MsgBox("There are multiple shift records in the keno_shift table.");
        else if (result == "-3")
            platform::MsgBox("There is no record in the keno_shift table.");
        else if (result == "-4")
            platform::MsgBox("Update to keno_writer table failed.  Call System Admininstrator.");
        else if (result == "-6")
            platform::MsgBox("Writer " + id + " does not exist in the keno_writer table.");
        else if (result == "-7")
            platform::MsgBox("Writer " + id + " has multiple records in the keno_writer table.");
        else if (vb::Val(result) > 0 && g_intLogonPurpose == 0)
            platform::MsgBox("Writer " + id + " is logged into station " + result + ".");
        return static_cast<std::int16_t>(vb::Val(result));
    } catch (const platform::ComError &error) {
        // No audit row, no log-on: the caller treats this like a failure code.
        showFailure(error.number(), error.description());
        return -1;
    }
}

void frmMainMenu::cmdExit_Click()
{
    if (LogOutAndEnd())
        hide();
}

QLineEdit *frmMainMenu::flaggedBox() const
{
    if (m_passwordFocus == 1)
        return txtPassword;
    if (m_idFocus == 1)
        return txtId;
    return nullptr;
}

void frmMainMenu::focusBox(QLineEdit *box)
{
    box->setFocus();
    // A hidden form gets no focus event; the flags follow the request all the same.
    if (box == txtId)
        txtId_GotFocus();
    else
        txtPassword_GotFocus();
}

void frmMainMenu::txtId_GotFocus()
{
    m_idFocus = 1;
    m_passwordFocus = 0;
}

void frmMainMenu::txtPassword_GotFocus()
{
    m_passwordFocus = 1;
    m_idFocus = 0;
}

} // namespace core
