#pragma once

#include "WriterConfiguration.h"

#include <core/ADOUtility.h>

#include <QMainWindow>

#include <memory>

class QAction;
class QCloseEvent;
class QLabel;
class QPushButton;

namespace writer {

// The writer station: the main window after the start-up log-on. Its load reads the station's,
// the location's and the wager types' configuration once; the rules live in WriterConfiguration,
// the form shows what they loaded.
class frmWriter : public QMainWindow {
    Q_OBJECT
public:
    explicit frmWriter(QWidget *parent = nullptr);
    ~frmWriter() override;

    QAction *mnuAdministrationChangePassword;
    QAction *mnuAdministrationGameManager;
    QLabel *lblStation;
    QLabel *lblVend;
    QLabel *lblPaid;
    QLabel *lblVoid;
    QPushButton *cmdBallDraw;
    QPushButton *cmdGames;
    QPushButton *cmdBallBoard;
    QPushButton *cmdSpecialPrice;       // shown only by a special-price ticket
    QPushButton *cmdSpecialDescription;
    QPushButton *cmdExit;

    // Shows the station without waiting: loads it the first time, and afterwards only brings it
    // to the front (the log-on and the password change both ask for it).
    void Show();

    // What the load read; empty until the form was loaded.
    const WriterConfiguration *configuration() const { return m_config.get(); }
    int m_intVendCount = 0;
    int m_intPaidCount = 0;
    int m_intVoidCount = 0;

public slots:
    // The station's start-up: the configuration, the controls that depend on the station, the
    // writer and the monitors, and the date and time notice. A station without its row or its
    // default wager type ends the program at once.
    void Form_Load();
    void mnuAdministrationChangePassword_Click();
    void cmdBallDraw_Click();
    void cmdExit_Click();

protected:
    // The window closes only through Exit, which writes the log-out row.
    void closeEvent(QCloseEvent *event) override;

private:
    void ResetTotals();

    bool m_loaded = false;
    core::ADOUtility m_data;
    std::unique_ptr<WriterConfiguration> m_config;
};

} // namespace writer
