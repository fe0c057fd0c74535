#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pulsewatch {

// The Admin Shell's log-on ("Login"): the site password (KENO_CTRL 'PASSWORD', stored as a hash)
// opens the Admin Shell. The station's server checks it (core::adminShellLogOnAtServer), so that the
// hash never reaches a station of a site with a server. Cancel only hides it, keeping what was
// typed; the right password closes it for good. Repeated wrong passwords are slowed down like every
// other log-on of the station, and by the server for the whole site.
class frmLogin : public QWidget {
    Q_OBJECT
public:
    // stationServer: the server the station's row names (empty: none, this process checks), asked at
    // each try; none when it could not be read, which the data-access box has said. onLoggedOn is
    // told the server that checked the password, which keeps the Admin Shell's session.
    frmLogin(std::function<void(const std::string &server)> onLoggedOn,
             std::function<std::optional<std::string>()> stationServer, QWidget *parent = nullptr);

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

    std::function<void(const std::string &server)> m_onLoggedOn;
    std::function<std::optional<std::string>()> m_stationServer;
    bool m_checking = false; // the wait after wrong passwords lets a second press through
};

} // namespace pulsewatch
