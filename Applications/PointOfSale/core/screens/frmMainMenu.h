#pragma once

#include <core/rules/ServerLogOn.h>

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QLockFile;
class QPushButton;

namespace core {

class TouchPad;

// The log-on form: at program start the writer's log-on that opens the writer station, and
// afterwards, hidden but kept, the authorisation dialog every form shows modally for an operation
// that needs a higher authority. The requester sets g_intLogonPurpose (1 to 8), shows the form
// and reads g_fAuthorized, g_strAuthLogId and g_intAuthSecurityLevel when it returns. Its load
// handler is the station's start-up.
class frmMainMenu : public QDialog {
    Q_OBJECT
public:
    explicit frmMainMenu(QWidget *parent = nullptr);
    ~frmMainMenu() override;

    QLineEdit *txtId;
    QLineEdit *txtPassword;
    TouchPad *touchPad; // digits, Space, Back Space, Tab, Clear
    QPushButton *cmdEnter;
    QPushButton *cmdExit;
    QLabel *lblID;
    QLabel *Label2;
    QLabel *lblMessage;

    // Checks both boxes and the account; sets the id and level globals of the purpose.
    bool validateInput();
    // Whether the log-on since the form was last shown granted the purpose it was shown for. The
    // requester reads this as well as g_fAuthorized: the form pumps events on its way out, and
    // another window's timer may clear that flag there (the hidden ball-draw console clearing its
    // board for the next game) before the requester reads it.
    bool granted() const { return m_granted; }
    // A new request: an earlier one's grant is not this one's.
    void newRequest() { m_granted = false; }

public slots:
    // The station's start-up; ends the program (EndProgram) when another instance runs or the
    // station has no row.
    void Form_Load();
    void cmdEnter_Click();
    void cmdExit_Click();
    void txtId_GotFocus();
    void txtPassword_GotFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_enterBusy = false; // see EnterInProgress
    bool m_granted = false;
    // Shows what writing the log-on's row answered, as the server did it with the log-on, and
    // returns it as a number (0: written).
    std::int16_t WriteLogIn();
    std::optional<LogOnAnswer> m_answer; // the last log-on's, none when it raised
    QLineEdit *flaggedBox() const;
    void focusBox(QLineEdit *box);

    std::int16_t m_idFocus = 0;
    std::int16_t m_passwordFocus = 0;
    std::unique_ptr<QLockFile> m_instanceLock;
};

// Logs the user who started the application out (the server writes the row) and ends the program;
// on a failure code shows its message and the program goes on. True when the program ends.
bool LogOutAndEnd();

// The log-out row alone: nothing when it was written, else why not, as the message the operator is
// shown for it (empty for a result that has none).
std::optional<std::string> WriteLogOut();

// The message of a failure that a handler stops on: its number, one blank and its description.
void showFailure(long number, const std::string &description);

} // namespace core
