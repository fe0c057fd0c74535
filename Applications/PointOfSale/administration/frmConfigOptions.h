#pragma once

#include <core/screens/AdminScreen.h>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace administration {

// "Configuration Options": an administrator reads and saves the system options of this location
// on three tabs. Days Before Archiving is shown, not saved: nothing here writes it.
class frmConfigOptions : public core::AdminScreen {
    Q_OBJECT
public:
    explicit frmConfigOptions(QWidget *parent = nullptr);

    QTabWidget *tabConfigOptions;
    // Minimums
    QLineEdit *txtMinWinGameManagerApproval, *txtMinWinGameManagerVideo, *txtMinWinNotifyOfficial;
    QLineEdit *txtMinGameTimeOpen, *txtMinAmountInAggregateCalculation, *txtMinWaysFifty, *txtMinWaysQuarter;
    QLineEdit *txtMinWaysDime, *txtMinDaysUnpaidOnTransLog, *txtMinDaysUnpaidMultiOnTransLog, *txtMinGamesOnMulti;
    QLineEdit *txtMinDaysTransArchived;
    // Maximums
    QLineEdit *txtMaxGamesOnTicket, *txtMaxWinSatellite, *txtMaxWager, *txtMaxAggregateWinAmount, *txtMaxNumsInGroup;
    // Configuration
    QLineEdit *txtFinishRange, *txtShiftsPerDay, *txtPaidsGenerated, *txtVoidsGenerated, *txtFirstFiscalMonth;
    QLineEdit *txtCasinoName, *txtWhereDrawPrinted, *txtBallsDrawnPerGame, *txtGameStartTime, *txtGameFinishTime;
    QLineEdit *txtNumberOfBalls, *txtGamesNotArchived, *txtSecondsBallDrawDelayed, *txtDaysBeforeArchive;
    QCheckBox *chkParlayActive, *chkPermutationActive, *chkLatePayAuthRequired, *chkInkrolling, *chkOffSiteArchive;
    QPushButton *cmdModify;

public slots:
    void Form_Load();
    void cmdModify_Click();

private:
    void ClearConfigOptions();
    void PopulateConfigOptions();
    // The field checks of Modify; false after the first refusal (message and focus given).
    bool validFields();
};

} // namespace administration
