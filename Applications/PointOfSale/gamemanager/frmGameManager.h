#pragma once

#include "DayEndOperations.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QPushButton;

namespace gamemanager {

// The game manager's home screen. One shared instance: the cash dialogs and Writer / Add hide it
// (it comes back as it was), every other screen it opens unloads it (the next Show loads it anew).
// Screens of other subsystems are opened by name through the form registry; a button whose screen
// is not part of this program is disabled.
class frmGameManager : public QMainWindow {
    Q_OBJECT
public:
    explicit frmGameManager(QWidget *parent = nullptr);

    // Shows the shared console, loading it first when it is not loaded.
    static void Show();
    // The loaded console, or nullptr.
    static frmGameManager *loaded();

    QPushButton *cmdSendMessage, *cmdLogWriterOff, *cmdWagerTypes;
    QPushButton *cmdFill, *cmdEnableWagering, *cmdDisableWagering;
    QPushButton *cmdAutomateGame, *cmdAuthorizeBigWins, *cmdCoupons;
    QPushButton *cmdMarquis, *cmdReports, *cmdBallDraw;
    QPushButton *cmdWriteCheck, *cmdWriterCreate, *cmdTerminalConfig;
    QPushButton *cmdPayTables, *cmdGameConfig, *cmdBallBlower;
    QPushButton *cmdWriterStation, *cmdExit;
    // Never shown; their handlers stand all the same.
    QPushButton *Command1, *cmdInitialBallDraw, *cmdHandVoid, *cmdHandPay;

    QAction *mnuWriterAdd, *mnuWriterPassword, *mnuWriterEdit, *mnuWriterDelete;
    QAction *mnuReportsAllDrawerReports, *mnuReportsDrawerReports, *mnuReportsTicketDetails;
    QAction *mnuReportsEndOfShift, *mnuReportsEndOfDay, *mnuReportsStartOfDay, *mnuReportsReprintEndOfDay;
    QAction *mnuReportsUnclaimedTickets;

    // The report printing of the day-end operations; nullptr: the site's reports on the log
    // printer with their PDF copies. Tests record the steps instead.
    static void setDayEndReports(DayEndReports *reports);

public slots:
    void Form_Load();
    void cmdWagerTypes_Click();
    void cmdFill_Click();
    void cmdEnableWagering_Click();
    void cmdDisableWagering_Click();
    void cmdAutomateGame_Click();
    void cmdAuthorizeBigWins_Click();
    void cmdCoupons_Click();
    void cmdMarquis_Click();
    void cmdReports_Click();
    void cmdBallDraw_Click();
    void cmdWriteCheck_Click();
    void cmdWriterCreate_Click();
    void cmdTerminalConfig_Click();
    void cmdPayTables_Click();
    void cmdGameConfig_Click();
    void cmdBallBlower_Click();
    void cmdWriterStation_Click();
    void cmdExit_Click();
    void cmdHandPay_Click();
    void cmdHandVoid_Click();
    void cmdInitialBallDraw_Click();
    void Command1_Click();
    void mnuWriterAdd_Click();
    void mnuReportsEndOfShift_Click();
    void mnuReportsEndOfDay_Click();
    void mnuReportsStartOfDay_Click();
    void mnuReportsReprintEndOfDay_Click();
    void mnuReportsUnclaimedTickets_Click();

private:
    // The instance goes at once: the next Show loads a new one.
    void Unload();
    void HideToWriterStation();
    void Wagering(bool disable);
    // The trapped handlers: a failure shows its number and description and the console stays.
    void Trapped(const std::function<void()> &work);
    // The secured buttons: the log-on for the purpose, then the screen; false when refused.
    bool Secured(std::int16_t purpose, const std::string &form, bool unloadAfter);
    void openAndUnload(const std::string &form);
    void openAndHide(const std::string &form);

    long lngErrNumber = 0;
    std::string strErrDescription;

    class Dialogs;
    std::unique_ptr<DayEndDialogs> m_dayEndDialogs;
    std::unique_ptr<DayEndReports> m_siteReports;
    std::unique_ptr<DayEndOperations> m_dayEnd; // keeps the last End of Day's date of record
};

} // namespace gamemanager
