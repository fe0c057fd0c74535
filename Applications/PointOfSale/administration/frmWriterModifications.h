#pragma once

#include <core/screens/AdminScreen.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace administration {

// "Writer Modifications": a game manager or administrator creates, looks up and changes the writer
// and game manager accounts of this location. Passwords are never shown: the box is masked, Find
// leaves it empty, and on Modify an empty box keeps the stored password.
class frmWriterModifications : public core::AdminScreen {
    Q_OBJECT
public:
    explicit frmWriterModifications(QWidget *parent = nullptr);

    QLabel *lblTitle, *lblMessage, *lblWriterId;
    QRadioButton *optNew, *optChange, *optDelete;
    QCheckBox *chkWriter, *chkGameManager, *chkActive;
    QComboBox *cboLogId;
    QLineEdit *txtPassword, *txtFirstName, *txtMiddleInit, *txtLastName, *txtUserName;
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

private:
    void ClearFields();
    void LoadLogIds();
    void showIdList(bool shown);
    // The field checks of Create and Modify; false after the first refusal (message and focus given).
    bool validFields(bool create);
};

} // namespace administration
