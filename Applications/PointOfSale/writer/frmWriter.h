#pragma once

#include "EnvironmentSwitch.h"
#include "LastTenTickets.h"
#include "TicketSale.h"
#include "frmLastTenTickets.h"
#include "frmTopTenWinners.h"
#include "frmWriterMessage.h"
#include "WriterConfiguration.h"

#include <composition/CompositionHost.h>
#include <composition/RandomSource.h>
#include <composition/TicketComposition.h>
#include <core/ADOUtility.h>

#include <QMainWindow>

#include <memory>

class QAction;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace composition {
class NumberGrid;
class frmGCA;
class frmQuickPick;
class frmWagerInfo;
class frmWagerInfoDefaults;
} // namespace composition

namespace writer {

// The writer station: the main window after the start-up log-on. Its load reads the station's,
// the location's and the wager types' configuration once; the rules live in WriterConfiguration,
// the form shows what they loaded.
class frmWriter : public QMainWindow, public composition::CompositionHost, public composition::CompositionListener {
    Q_OBJECT
public:
    explicit frmWriter(QWidget *parent = nullptr);
    ~frmWriter() override;

    QAction *mnuHardwareCalibrateScreen;
    QAction *mnuHardwareShutdown; // hidden
    QAction *mnuHardwareTerminalNumber;
    QAction *mnuAdministrationGameManager;
    QAction *mnuOpenDevelopment; // hidden
    QAction *mnuOpenProduction;  // hidden
    QAction *mnuAdministrationChangePassword;
    QTimer *tmrBallDraw;         // opens the ball-draw console once the writer's action is finished
    QLabel *lblStation;
    QLabel *lblVend;
    QLabel *lblPaid;
    QLabel *lblVoid;
    QPushButton *cmdBallDraw;
    QPushButton *cmdGames;
    QPushButton *cmdBallBoard;
    QPushButton *cmdSpecialPrice;       // shown only by a special-price ticket
    QPushButton *cmdSpecialDescription;
    QPushButton *cmdLastTenTickets;
    QPushButton *cmdExit;

    // The station's small windows, one each, hidden by their Close buttons and kept.
    frmLastTenTickets *lastTenTickets;
    frmWriterMessage *writerMessage;
    frmTopTenWinners *topTenWinners;

    // Shows the station without waiting: loads it the first time, and afterwards only brings it
    // to the front (the log-on and the password change both ask for it).
    void Show();

    // What the load read; empty until the form was loaded.
    const WriterConfiguration *configuration() const { return m_config.get(); }
    int m_intVendCount = 0;
    int m_intPaidCount = 0;
    int m_intVoidCount = 0;

    // --- the ticket being composed and its sale
    QPushButton *cmdPrint;
    QPushButton *cmdGroup;
    QPushButton *cmdAllWays;
    QPushButton *cmdClearScreen;
    QPushButton *cmdClearTotal;
    QLabel *lblClock;             // the game clock the board messages set
    QLabel *lblCurrentTicketText; // the ticket's price
    QLineEdit *txtVend;           // sales since the last cash-out
    QLineEdit *txtTotal;          // what the drawer should hold of them
    QLineEdit *txtRecallTicket;   // the scanner fields; the sale ends in one of them
    QLineEdit *txtReplayTicket;
    // The ticket and its views exist once the form was loaded.
    composition::TicketComposition *ticket() const { return m_ticket.get(); }
    composition::NumberGrid *numberGrid() const { return m_grid; }
    composition::frmGCA *groupsControl() const { return m_gca; }
    bool m_fRecallMode = false; // the sale ends in the recall scanner field
    long m_lngErrNum = 0;       // the sale's last trapped failure
    std::string m_strErrText;

    // composition::CompositionHost
    void askRowPrice(int row) override;
    bool secondScreen() const override { return m_twoMonitors; }
    // composition::CompositionListener
    void screenCleared() override;
    void groupsDisplayed() override;

public slots:
    // The station's start-up: the configuration, the controls that depend on the station, the
    // writer and the monitors, and the date and time notice. A station without its row or its
    // default wager type ends the program at once.
    void Form_Load();
    void mnuAdministrationChangePassword_Click();
    void mnuAdministrationGameManager_Click();
    void mnuHardwareCalibrateScreen_Click();
    void mnuHardwareShutdown_Click();
    void mnuHardwareTerminalNumber_Click();
    void mnuOpenDevelopment_Click();
    void mnuOpenProduction_Click();
    void cmdBallDraw_Click();
    void tmrBallDraw_Timer();
    void cmdBallBoard_Click();
    void cmdLastTenTickets_Click();
    void cmdExit_Click();
    void cmdPrint_Click();
    void cmdGroup_Click();
    void cmdAllWays_Click();
    void cmdClearScreen_Click();
    void ClearTheScreen();

protected:
    // The window closes only through Exit, which writes the log-out row.
    void closeEvent(QCloseEvent *event) override;

private:
    void ResetTotals();
    void ShowLastTenTickets();
    void switchEnvironment(Environment wanted, const std::string &question, const std::string &title,
                           const std::string &stayedMessage);
    // Starts a station program without waiting; a missing one is said, not ignored.
    void startProgram(const std::string &commandLine, const std::string &what);

    // The ticket's composition and its views, made anew by every load.
    void loadComposition();
    void countSale(double amount);
    void printSoldTicket(const SoldTicket &sold);
    QWidget *buildSalePanel(QWidget *parent);

    bool m_loaded = false;
    bool m_twoMonitors = false;
    core::ADOUtility m_data;
    std::unique_ptr<WriterConfiguration> m_config;
    composition::OsRandomSource m_random;
    std::unique_ptr<composition::TicketComposition> m_ticket;
    QVBoxLayout *m_gridArea = nullptr;
    QVBoxLayout *m_groupsArea = nullptr;
    composition::NumberGrid *m_grid = nullptr;
    composition::frmGCA *m_gca = nullptr;
    composition::frmWagerInfo *m_wagerInfo = nullptr;
    composition::frmWagerInfoDefaults *m_wagerInfoDefaults = nullptr;
    composition::frmQuickPick *m_quickPick = nullptr;
};

} // namespace writer
