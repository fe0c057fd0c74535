#pragma once

#include <QMainWindow>

class QAction;
class QCloseEvent;
class QLabel;
class QPushButton;

namespace writer {

// The writer station: the main window after the start-up log-on. For now it shows who works at
// which station, offers the password change and logs out through Exit.
class frmWriter : public QMainWindow {
    Q_OBJECT
public:
    explicit frmWriter(QWidget *parent = nullptr);

    QAction *mnuAdministrationChangePassword;
    QLabel *lblStation;
    QPushButton *cmdExit;

    // Shows the station without waiting: loads it the first time, and afterwards only brings it
    // to the front (the log-on and the password change both ask for it).
    void Show();

public slots:
    // Shows the station and the writer of the globals the start-up and the log-on filled.
    void Form_Load();
    void mnuAdministrationChangePassword_Click();
    void cmdExit_Click();

protected:
    // The window closes only through Exit, which writes the log-out row.
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_loaded = false;
};

} // namespace writer
