#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

class TouchPad;

// The password change of the user who started the application: the old password, the new one and
// the new one again on a touch pad. The writer station shows it modally; it closes after a change.
class frmChangePassword : public QDialog {
    Q_OBJECT
public:
    explicit frmChangePassword(QWidget *parent = nullptr);

    QLineEdit *txtOldPassword;
    QLineEdit *txtNewPassword;
    QLineEdit *txtConfirm;
    TouchPad *touchPad; // digits, Space, Back Space, Tab, Clear
    QPushButton *cmdEnter;
    QLabel *lblOldPassword;
    QLabel *lblNewPassword;
    QLabel *lblConfirm;
    QLabel *lblMessage;

    // 0 the new password was stored; -1 the old password is not valid; -2 two accounts match;
    // -3 the confirmation differs; -4 nothing was stored (the failure has been shown).
    std::int16_t validateInput();

public slots:
    void Form_Load();
    void cmdEnter_Click();
    void txtOldPassword_GotFocus();
    void txtNewPassword_GotFocus();
    void txtConfirm_GotFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_enterBusy = false; // see EnterInProgress
    QLineEdit *flaggedBox() const;
    void focusBox(QLineEdit *box);
    void setFlags(QLineEdit *focused);

    std::int16_t m_oldFocus = 0;
    std::int16_t m_newFocus = 0;
    std::int16_t m_confirmFocus = 0;
};

} // namespace core
