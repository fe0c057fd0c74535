#pragma once

#include "ReportEngine.h"

#include <QWidget>

#include <memory>
#include <string>

class QMenu;
class QMenuBar;
class QPushButton;

namespace reports {

// The reports screen: a button per report of the site, each run on the log printer (made the
// site's default printer first) with the station's location and, where the report asks, the user
// or the satellite. Spot Action first rebuilds the wager roll-up it reads.
class frmReports : public QWidget {
    Q_OBJECT
public:
    explicit frmReports(QWidget *parent = nullptr);
    ~frmReports() override;

    // Tests run the reports on a recording engine.
    void setReportEngine(std::unique_ptr<ReportEngine> engine) { m_engine = std::move(engine); }
    ReportEngine &reportEngine() { return *m_engine; }

    QPushButton *cmdDrawerReportByWriter;
    QPushButton *cmdDrawerReportOverallByWriter;
    QPushButton *cmdDrawerReportByOverallSatellite;
    QPushButton *cmdDrawerReportBySatellite;
    QPushButton *cmdDrawerReportByWriterArchives;
    QPushButton *cmdDrawerReportBySatelliteMonthly;
    QPushButton *cmdExceptions;
    QPushButton *cmdActiveTickets;
    QPushButton *cmdCrossPay;
    QPushButton *cmdBigWins;
    QPushButton *cmdSpotAction; // hidden: nothing shows it
    QPushButton *cmdMonthlySummary;
    QPushButton *cmdSevenDayHandle;
    QPushButton *cmdShiftSummaryOverallBySatellite;
    QPushButton *cmdActivePayTables;
    QPushButton *cmdTicketDetails;
    QPushButton *cmdUnclaimedWinners;
    QPushButton *cmdExciseTax;
    QPushButton *cmdTransactionCodes;
    QPushButton *cmdActiveKenoWriters;
    QPushButton *cmdTransactionsByLogId;
    QPushButton *cmdGameManager;
    QPushButton *cmdWriterStation;
    QPushButton *cmdExit;
    QMenuBar *menuBar;
    QMenu *mnuTotals; // its entries answer nothing

public slots:
    void cmdDrawerReportByWriter_Click();
    void cmdDrawerReportOverallByWriter_Click();
    void cmdDrawerReportByOverallSatellite_Click();
    void cmdDrawerReportBySatellite_Click();
    void cmdDrawerReportByWriterArchives_Click();
    void cmdDrawerReportBySatelliteMonthly_Click();
    void cmdExceptions_Click();
    void cmdActiveTickets_Click();
    void cmdCrossPay_Click();
    void cmdBigWins_Click();
    void cmdSpotAction_Click();
    void cmdMonthlySummary_Click();
    void cmdSevenDayHandle_Click();
    void cmdShiftSummaryOverallBySatellite_Click();
    void cmdActivePayTables_Click();
    void cmdTicketDetails_Click();
    void cmdUnclaimedWinners_Click();
    void cmdExciseTax_Click();
    void cmdTransactionCodes_Click();
    void cmdActiveKenoWriters_Click();
    void cmdTransactionsByLogId_Click();
    void cmdGameManager_Click();
    void cmdWriterStation_Click();
    void cmdExit_Click();

private:
    enum class Value { None, Location, LogId, LocationName };
    // Runs a template with parameters 0 and 1; the parameters are emptied again however it ends.
    void runReport(const std::string &templateName, Value parameter0, Value parameter1);
    std::string templatePath(const std::string &templateName) const;

    std::unique_ptr<ReportEngine> m_engine;
};

// The folder templates are named from outside production ([General] ReportsDevPath of BallBoard.ini).
std::string developmentReportsPath();

} // namespace reports
