#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pulsewatch {

// The Admin Shell's log-on ("Login"): the site password (KENO_CTRL 'PASSWORD', stored as a hash)
// opens the Admin Shell. Cancel only hides it, keeping what was typed; the right password closes it
// for good. Repeated wrong passwords are slowed down like every other log-on of the station.
class frmLogin : public QWidget {
    Q_OBJECT
public:
    explicit frmLogin(std::function<void()> onLoggedOn, QWidget *parent = nullptr);

    QLabel *lblUserName;
    QLineEdit *txtUserName; // shown, never read: the site has one password
    QLabel *lblPassword;
    QLineEdit *txtPassword;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void checkPassword();

    std::function<void()> m_onLoggedOn;
    bool m_checking = false; // the wait after wrong passwords lets a second press through
};

} // namespace pulsewatch
