#pragma once

#include <core/screens/AdminScreen.h>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace administration {

// "Terminal Info": an administrator adds, changes and looks up the stations of this location.
class frmTerminal : public core::AdminScreen {
    Q_OBJECT
public:
    explicit frmTerminal(QWidget *parent = nullptr);

    QLabel *lblTitle, *lblTerminalNumber;
    QComboBox *cboTerminalNumber, *cboKenoType, *cboTerminalType, *cboDefaultWagerType, *cboTerminalLocation;
    QComboBox *cboPrintSpeed, *cboPrintHeat;
    QLineEdit *txtIPAddress, *txtGateway, *txtSubNetMask, *txtParentIPAddress, *txtSecondsBetweenBallDraw;
    QLineEdit *txtProdMTSServer, *txtDevMTSServer, *txtProdReportServer, *txtDevReportServer;
    QLineEdit *txtPostGameScreenStart, *txtPostGameScreenShowTime, *txtNumOfAnimations, *txtPrinterParameter;
    QLineEdit *txtHostName;
    QCheckBox *chkActive, *chkAllowWriterDrawerReports, *chkRNG, *chkRNGWhere, *chkPostGameScreenFlag;
    QCheckBox *chkKenoBoard, *chkVCR, *chkTopTenDisplay, *chkMultiMonitor, *chkEnableScreen, *chkSideBarCode;
    QCheckBox *chkStandAlone;
    QRadioButton *optNew, *optChange, *optDelete;
    QPushButton *cmdFind, *cmdCreate, *cmdModify, *cmdDelete;

public slots:
    void Form_Load();
    void optNew_Click();
    void optChange_Click();
    void optDelete_Click();
    void cmdFind_Click();
    void cmdCreate_Click();
    void cmdModify_Click();
    void cmdDelete_Click();

public:
    void ClearScreen();

private:
    void LoadLocations();
    void LoadKenoTypes();
    void LoadPrintHeat();
    void LoadPrintSpeed();
    void LoadTerminalTypes();
    void LoadTerminalNumbers();
    void LoadWagerTypes();
    void showNumberList(bool shown);
    // New mode: the component host boxes start with this station's own.
    void offerSiteServer();
    void clearAddresses();
    void clearPrintingAndScreen();
    // Change and Delete work on a terminal of the list: show it loaded, with the screen cleared.
    void enterNumberedMode();
    // The field checks of Create and Modify; false after the first refusal (message and focus given).
    bool validFields();
    void save(bool create);
};

} // namespace administration
