#pragma once

#include "MasterDataScreen.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace masterdata {

// The location register of the station's game location: find, create, change and delete a
// named location with its address, phone and contact.
class frmLocation : public MasterDataScreen {
    Q_OBJECT
public:
    explicit frmLocation(QWidget *parent = nullptr);

    QComboBox *cboLocationName;
    QLineEdit *txtAddress, *txtCity, *txtState, *txtZipCode, *txtPhone, *txtContactName;
    QPushButton *cmdFind, *cmdCreate, *cmdModify, *cmdDelete;

public slots:
    void Form_Load();
    void cmdFind_Click();
    void cmdCreate_Click();
    void cmdModify_Click();
    void cmdDelete_Click();

private:
    void PopulateLocationNames();
    void ClearLocationFields();
    // The checks of Create and Modify; false (message shown, focus moved) when one fails.
    bool fieldsPass();
    QWidget *fieldWidget(int field) const;
};

} // namespace masterdata
