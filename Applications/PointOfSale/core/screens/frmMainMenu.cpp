#include "frmMainMenu.h"
#include <core/rules/OwedLogOuts.h>

#include "Globals.h"
#include <core/security/Security.h>
#include "StartUp.h"
#include "TouchPad.h"
#include <core/KenoHome.h>
#include <core/SecondCopy.h>
#include <core/rules/ServerLogOn.h>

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

// The hourglass while a log-on talks to the database, back to normal on every way out.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

namespace {
// The component layer's error for a host that cannot be reached.
constexpr long kServerUnavailable = 462;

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

std::optional<std::string> WriteLogOut()
{
    try {
        // The server writes the log-out row and ends the writer's session with it (in this process
        // where the station has no server).
        const std::string result = logOffAtServer(g_strMTSServer, g_strLogId, g_strGameLocation, g_strTerminalNum);
        if (result == "0")
            return std::nullopt;
        return logOutCodeMessage(result);
    } catch (const platform::ComError &error) {
        // A server that cannot be reached cannot write the row now: the log-out is owed, written by
        // the server at this station's next start, and the program ends as it did while the
        // station wrote the row itself.
        if (error.number() == kServerUnavailable && !g_strMTSServer.empty()) {
            const std::string cause = "the server could not be reached: " + error.description();
            if (!oweLogOut(g_strTerminalNum, g_strLogId, g_strGameLocation, cause)) {
                syslog(LOG_WARNING, "drawhall: the log-out of writer %s is owed: %s", g_strLogId.c_str(),
                       cause.c_str());
                return std::nullopt;
            }
        }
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
    // An approval's box says what the manager approves: the password typed here passes that alone.
    lblMessage->setText(QString::fromStdString(g_strApprovedAct.empty() ? std::string("Please Enter Id and Password")
                                                                        : "Approve " + g_strApprovedAct));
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
    m_answer.reset();
    try {
        const std::string id = txtId->text().toStdString();
        const std::string password = txtPassword->text().toStdString();
        // The row names the id as typed without its blanks.
        std::string rowId = id;
        rowId.erase(std::remove(rowId.begin(), rowId.end(), ' '), rowId.end());
        const char *refusal = vb::Trim(id).empty()   ? "Please enter your ID"
                              : !isKeypadCode(id)       ? "The id must be numeric."
                              : !isKeypadCode(password) ? "The password must be numeric."
                                                        : nullptr;
        if (refusal) {
            platform::MsgBox(refusal);
            focusBox(refusal == std::string("The password must be numeric.") ? txtPassword : txtId);
            // The server refuses it as well, and writes the refused log-on's row.
            if (logOnPurpose(g_intLogonPurpose))
                m_answer = logOnAtServer(g_strMTSServer, rowId, password, g_strGameLocation, g_intLogonPurpose,
                                         g_strTerminalNum, g_strApprovedAct);
            return false;
        }

        const std::string logId = vb::Trim(id);
        PasswordAttempts &attempts = PasswordAttempts::station();
        attempts.beforeCheck(logId);
        // The server checks the password and writes the log-on's row (in this process where the
        // station has no server): it believes a writer or a manager that a call names only where it
        // checked the password itself.
        m_answer = logOnAtServer(g_strMTSServer, rowId, password, g_strGameLocation, g_intLogonPurpose,
                                 g_strTerminalNum, g_strApprovedAct);
        const std::int16_t level = m_answer->level;
        if (level >= 0) {
            attempts.succeeded(logId);
            if (g_intLogonPurpose != 0) {
                g_strAuthLogId = logId;
                g_intAuthSecurityLevel = level;
            } else {
                g_strLogId = logId;
                g_intSecurityLevel = level;
                publishLogOutTarget();
            }
            return true;
        }
        if (level == -2)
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
        const LogOnPurpose *purpose = logOnPurpose(g_intLogonPurpose);
        // A start-up log-on whose row cannot be written opens nothing, so it leaves no user behind.
        const std::string previousLogId = g_strLogId;
        const std::int16_t previousLevel = g_intSecurityLevel;
        if (!validateInput()) {
            platform::MsgBox("Invalid id and password.");
            if (purpose)
                WriteLogIn();
            focusBox(txtId);
            return;
        }

        if (purpose && purpose->purpose == 0) {
            if (WriteLogIn() != 0) {
                g_strLogId = previousLogId;
                g_intSecurityLevel = previousLevel;
                publishLogOutTarget();
                focusBox(txtId);
                return;
            }
            ShowWriterStation();
        } else if (purpose) {
            if (g_intAuthSecurityLevel >= purpose->levelRequired) {
                g_fAuthorized = true;
                m_granted = true;
                WriteLogIn();
            } else {
                platform::MsgBox(purpose->refusalMessage);
                g_fAuthorized = false;
                WriteLogIn();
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

std::int16_t frmMainMenu::WriteLogIn()
{
    std::string id = txtId->text().toStdString();
    if (id.find(' ') != std::string::npos) {
        id.erase(std::remove(id.begin(), id.end(), ' '), id.end());
        txtId->setText(QString::fromStdString(id));
    }
    // The server wrote the row with the log-on; no answer (the log-on raised) wrote none.
    if (!m_answer)
        return -1;
    const std::string &result = m_answer->row;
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
