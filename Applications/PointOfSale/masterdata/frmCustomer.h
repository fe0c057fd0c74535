#pragma once

#include "MasterDataScreen.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace masterdata {

// The customer register of the station's game location: add, find, change and delete customers.
// The mode buttons decide which commands may change a customer.
class frmCustomer : public MasterDataScreen {
    Q_OBJECT
public:
    explicit frmCustomer(QWidget *parent = nullptr);

    QRadioButton *optNew, *optChange, *optDelete;
    QLabel *lblCustomerId, *lblMessage;
    QComboBox *cboCustomerId;
    QLineEdit *txtFirstName, *txtMiddleInit, *txtLastName, *txtJr, *txtAddress, *txtCity, *txtState, *txtZipCode,
        *txtEmailAddress, *txtBirthday;
    QPushButton *cmdCreate, *cmdFind, *cmdDelete, *cmdModify;

public slots:
    void Form_Load();
    void optNew_Click();
    void optChange_Click();
    void optDelete_Click();
    void cmdCreate_Click();
    void cmdModify_Click();
    void cmdDelete_Click();
    void cmdFind_Click();

private:
    void LoadCustomerIds();
    void ClearFields();
    void showIdList(bool shown);
    void focusId();
    bool fieldsPass();
    std::string typedName() const;
    // Create (no id) or Modify (the customer's id) of the customer the fields hold.
    void save(const std::string *id);
};

} // namespace masterdata
