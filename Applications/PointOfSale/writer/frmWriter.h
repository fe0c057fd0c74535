#pragma once

#include "EnvironmentSwitch.h"
#include "LastTenTickets.h"
#include "TicketSale.h"
#include "TicketSettlement.h"
#include "frmLastTenTickets.h"
#include "frmTopTenWinners.h"
#include "frmWriterMessage.h"
#include "WriterAccount.h"
#include "WriterConfiguration.h"

#include <composition/CompositionHost.h>
#include <composition/RandomSource.h>
#include <composition/TicketComposition.h>
#include <printing/TicketLayouts.h>
#include <core/data/ADOUtility.h>
#include <core/rules/DrawerLines.h>

#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>
#include <optional>
#include <vector>

class QAction;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace writer {
class BoardMessagePort;
class KenoBoardOutput;
class LocalLinkSource;
} // namespace writer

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
    // The three counts above on their labels.
    void ShowCounts();

    // --- the ticket being composed and its sale
    QPushButton *cmdPrint;
    QPushButton *cmdGroup;
    QPushButton *cmdAllWays;
    QPushButton *cmdClearScreen;
    QPushButton *cmdClearTotal;
    QPushButton *cmdQuickPick;
    QPushButton *cmdQuickPickWay;
    QPushButton *cmdAmount;
    QPushButton *cmdWagerType;
    QPushButton *cmdSaveTicket;    // hidden: the menu saves
    QPushButton *cmdCashOut;       // hidden: Clear Total resets the account
    QPushButton *cmdCustomerAcct;  // hidden
    QPushButton *cmdRepeatTickets; // hidden: the Simulator
    QLineEdit *txtCashIn;          // hidden: nothing adds to it
    // The pre-programmed wagers, in the order of regionWagers(); the parlay ones are never shown.
    std::array<QAction *, 7> mnuPreProgRegion{};
    QAction *mnuPreProg1908Vertical;
    QAction *mnuPreProg1908Boxed;
    QAction *mnuPreProgBingo;
    QAction *mnuPreProgSaveTicket;
    QAction *mnuPreProgRecallSaveTicket;
    QAction *mnuAdministrationCoupon;
    QAction *mnuAdministrationFill;      // hidden
    QAction *mnuAdministrationWagerType; // hidden
    QAction *mnuCustomerNumber;          // hidden with its menu
    std::string m_strPoleDisplayLine; // the last line the pole display was given
    PoleDisplay m_poleDisplay;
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
    composition::frmQuickPick *quickPickDialog() const { return m_quickPick; }
    bool m_fRecallMode = false; // the sale ends in the recall scanner field
    long m_lngErrNum = 0;       // the sale's last trapped failure
    std::string m_strErrText;

    // --- board messages
    QLineEdit *txtDDE; // the last board message; the display board of this PC links to it
    BoardMessagePort *boardMessagePort() const { return m_boardPort; }
    LocalLinkSource *localLink() const { return m_localLink; }
    KenoBoardOutput *kenoBoard() const { return m_kenoBoard.get(); }

    // --- paying, voiding, recall, copy and replay, the drawer report and maintenance
    QPushButton *cmdPay;
    QPushButton *cmdVoid;
    QPushButton *cmdRecallTicket;
    QPushButton *cmdReplay;
    QPushButton *cmdDrawerReport;
    QPushButton *cmdRecallSavedTicket; // hidden
    QPushButton *cmdEvaluateTickets;   // hidden
    QPushButton *cmdRollUpWagers;      // hidden
    QLineEdit *txtPaid;                // payouts since the last cash-out
    QLineEdit *txtVoid;                // refunds since the last cash-out
    QLabel *lblPaidMessage;            // what the last ticket operation found
    QLabel *lblTotal;                  // "Customer Owes" / "Customer Wins"
    QAction *mnuAdministrationTicketCopy; // hidden
    QAction *mnuAdministrationArchiveDrawerReport;
    QAction *mnuHardwareResetPrinter;
    QAction *mnuHardwareResetPrinterMemory;
    QAction *mnuPrevGamesInfoBallDraw;
    QAction *mnuPrevGamesInfoBallDrawMulti;
    QAction *mnuPrevGamesInfoBallFrequency;
    // The paid receipts the cash-out prints, each with its own ticket.
    std::vector<PaidReceipt> m_PaidReceipts;
    // The last line written to the customer's pole display.
    std::string m_strPoleDisplay;
    // The printer the program prints to without naming one ("" the site's default).
    std::string m_strCurrentPrinter;
    // The ticket operations; they exist once the form was loaded.
    TicketSettlement *settlement() const { return m_settlement.get(); }
    // What the keypad's ticket modes call.
    void PaidTicket(const std::string &pstrTicketInfo, bool pfKeepScreen);
    void VoidTicket(const std::string &pstrTicketInfo);
    void RecallOfTicket(const std::string &pstrTicketInfo, const std::string &pstrPrintCopy);
    void RecallOfPreProgrammedTicket(const std::string &pstrTicketNumber);
    void ReplayOfTicket(const std::string &pstrTicketInfo);
    void GMAuthorizeTicket(const std::string &pstrTicketInfo);
    // Nothing calls it: it selects the "Inkroller" printer, reads the location's sums and prints nothing.
    void PrintDrawerReport();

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
    // One board message text as it came: deciphered unless the station is standalone, and acted on
    // by the code of its first message.
    void dsSocket2_Receive(const std::string &text);
    void txtDDE_Change();
    // --- pre-programmed, saved and quick tickets; the account
    void mnuPreProgRegion_Click(int index);
    void mnuPreProgBingo_Click();
    void cmdSaveTicket_Click();
    void cmdQuickPick_Click();
    void cmdQuickPickWay_Click();
    void cmdSpecialPrice_Click();
    void cmdRepeatTickets_Click();
    void cmdCashOut_Click();
    void cmdClearTotal_Click();
    void cmdCustomerAcct_Click();
    void cmdAmount_Click();
    void cmdGames_Click();
    void cmdWagerType_Click();
    void mnuAdministrationWagerType_Click();
    void mnuAdministrationCoupon_Click();
    void mnuAdministrationFill_Click();
    // The writer's own coupon ("CO") or another adjustment through the ticket server.
    void WriteAdjustment(double dblAmount, const std::string &vCode);
    void DisplayCustomerTotal(const std::string &message);
    void ShowCustomerWelcome();
    // --- paying, voiding, recall, copy and replay, the drawer report and maintenance
    void cmdPay_Click();
    void cmdVoid_Click();
    void cmdRecallTicket_Click();
    void cmdReplay_Click();
    void cmdRecallSavedTicket_Click();
    void mnuAdministrationTicketCopy_Click();
    void cmdDrawerReport_Click();
    void mnuAdministrationArchiveDrawerReport_Click();
    void mnuPrevGamesInfoBallDraw_Click();
    void mnuPrevGamesInfoBallDrawMulti_Click();
    void mnuPrevGamesInfoBallFrequency_Click();
    void cmdEvaluateTickets_Click();
    void cmdRollUpWagers_Click();
    void mnuHardwareResetPrinter_Click();
    void mnuHardwareResetPrinterMemory_Click();
    void lblTotal_Click();
    // A key typed into a scanner field; set to 0 when "-" starts the scan instead.
    void txtRecallTicket_KeyPress(int &KeyAscii);
    void txtReplayTicket_KeyPress(int &KeyAscii);

protected:
    // The window closes only through Exit, which writes the log-out row.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A button of the station's panels: finger-sized, and never taking the keyboard focus. name may
    // be null (no object name).
    static QPushButton *stationButton(const char *caption, const char *name, QWidget *parent);
    void ResetTotals();
    void placeWindow();
    void ShowLastTenTickets();
    void SettleEarlierCalls();
    static std::string clockQuestion();
    void switchEnvironment(Environment wanted, const std::string &question, const std::string &title,
                           const std::string &stayedMessage);
    // Starts a station program without waiting; a missing one is said, not ignored.
    void startProgram(const std::string &commandLine, const std::string &what);

    // The ticket's composition and its views, made anew by every load.
    void loadComposition();
    void countSale(double amount);
    void printSoldTicket(const SoldTicket &sold);
    printing::StationSetup stationSetup() const;
    QWidget *buildSalePanel(QWidget *parent);

    void startBoardMessages();
    void buildSaleMenus();
    void EnableSpecialTicketMenus();
    bool IsSpecialWagerTypeActive(const std::string &code);
    // Shows the keypad in a mode; false (and says so) when the station has none.
    bool askKeypad(int mode, const std::string &prompt);
    // Stands the keypad beside the totals and the message line, so that what a ticket operation
    // found reads while the keypad stays up for the next ticket.
    void placeKeypad();
    void showOnPole(const std::string &line);
    void printBallDraw(const std::string &gameNumber);
    // --- paying, voiding, recall, copy and replay, the drawer report and maintenance
    class SettlementView;
    QWidget *buildSettlementPanel(QWidget *parent);
    void loadSettlement();
    // The end-of-day check of the Pay, Void, Recall and Replay buttons: true when it refused.
    bool endOfDayRefuses();
    void DrawerReport();
    void ArchivedDrawerReport();
    void showDrawerReport(const std::optional<std::vector<core::DrawerLine>> &lines);
    void trapMaintenance(long number, const std::string &description);
    void sendPrinterJob(const std::optional<std::string> &job, const std::string &prnText);
    void ScanRecallTicket();
    void ScanReplayTicket();
    std::unique_ptr<SettlementScreen> m_settlementView;
    std::unique_ptr<TicketSettlement> m_settlement;

    bool m_loaded = false;
    bool m_twoMonitors = false;
    BoardMessagePort *m_boardPort = nullptr;
    LocalLinkSource *m_localLink = nullptr;
    std::unique_ptr<KenoBoardOutput> m_kenoBoard;
    int m_intPrinterPaidDelay = 0;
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
