#pragma once

#include "MasterDataScreen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace masterdata {

// The wager types of the station's game location: create one (new mode), find and change one
// (change mode). Deletion stands behind a mode button and a Delete button that are never shown.
class frmWagerType : public MasterDataScreen {
    Q_OBJECT
public:
    explicit frmWagerType(QWidget *parent = nullptr);

    QRadioButton *optNew, *optChange, *optDelete;
    QCheckBox *chkActive, *chkProgressive;
    QLabel *lblCurrentWagerTypes, *lblWagerType;
    QComboBox *cboCurrentWagerTypes, *cboProgressive;
    QLineEdit *txtWagerType, *txtDescription, *txtBaseUom, *txtDailyDouble;
    QCheckBox *chkStraight, *chkParlay, *chkDailyDouble, *chkLottery, *chkPermutation;
    QPushButton *cmdFind, *cmdCreate, *cmdModify, *cmdDelete;

public slots:
    void Form_Load();
    void optNew_Click();
    void optChange_Click();
    void optDelete_Click();
    void cboCurrentWagerTypes_Click();
    void cmdFind_Click();
    void cmdCreate_Click();
    void cmdModify_Click();
    void cmdDelete_Click();

private:
    void ClearWagerTypeFields();
    void LoadProgressivePercentages();
    void LoadWagerTypeList();
    void showList(bool shown);
    void save(bool create);
    // Change and Delete work on a wager type of the list: shown, loaded, the fields cleared.
    void enterListedMode();
    // Whether a wager type of the list is chosen; false after asking for one.
    bool listChosen(const std::string &listText);
};

} // namespace masterdata
