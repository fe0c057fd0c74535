/*
 * Runs the screen on which a station finds, creates, changes and deletes named locations under its
 * game location. The name box is both input and key: each command takes the name from it and hands
 * it, with the station's location, to a clsLocation method. Create and Modify first pass
 * fieldsPass, which shows the refusal and moves the focus. A true result from a create, update or
 * delete call means it was refused, and the entry is then left standing. A platform::ComError is
 * caught in the slot or loader where it arises and goes to showError.
 */
#include "frmLocation.h"

#include "MasterDataChecks.h"
#include "clsLocation.h"

#include <component/ComError.h>
#include <core/screens/Globals.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

using core::textOf;

frmLocation::frmLocation(QWidget *parent)
    : MasterDataScreen("frmLocation", "Locations", "Location Additions and Modifications", parent)
{
    auto *form = new QFormLayout;
    cboLocationName = new QComboBox(this);
    cboLocationName->setObjectName("cboLocationName");
    cboLocationName->setEditable(true);
    // Typed names are not added to the list by the combo box; a created name gets there when
    // PopulateLocationNames reads it back.
    cboLocationName->setInsertPolicy(QComboBox::NoInsert);
    form->addRow("Location Name", cboLocationName);
    // Adds one labelled row, so the order of the calls below is the order on the screen. The
    // object name is set to match the member's name.
    const auto box = [&](const char *name, const char *label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        form->addRow(label, edit);
        return edit;
    };
    txtAddress = box("txtAddress", "Address");
    txtCity = box("txtCity", "City");
    txtState = box("txtState", "State");
    txtZipCode = box("txtZipCode", "Zip Code");
    txtPhone = box("txtPhone", "Phone");
    txtContactName = box("txtContactName", "Contact Name");
    body()->addLayout(form);
    body()->addStretch(1);
    auto *actions = new QHBoxLayout;
    body()->addLayout(actions);
    cmdFind = addButton(actions, "cmdFind", "Find");
    cmdCreate = addButton(actions, "cmdCreate", "Create");
    cmdModify = addButton(actions, "cmdModify", "Modify");
    cmdDelete = addButton(actions, "cmdDelete", " Delete");
    connect(cmdFind, &QPushButton::clicked, this, &frmLocation::cmdFind_Click);
    connect(cmdCreate, &QPushButton::clicked, this, &frmLocation::cmdCreate_Click);
    connect(cmdModify, &QPushButton::clicked, this, &frmLocation::cmdModify_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmLocation::cmdDelete_Click);
}

// The fields are emptied first, so the screen starts blank even when loading the names finds
// nothing or fails.
void frmLocation::Form_Load()
{
    placeWindow();
    ClearLocationFields();
    PopulateLocationNames();
}

// Reads the names again from the database. Create and Delete call it because they change the set
// of names; it also leaves the name box empty when it has filled the list.
void frmLocation::PopulateLocationNames()
{
    try {
        const platform::Recordset names = clsLocation().load_location_Name(core::g_strGameLocation);
        // Leaves before the list is touched, with a message in place of an empty list.
        if (names.RecordCount() == 0) {
            platform::MsgBox("No records found");
            return;
        }
        cboLocationName->clear();
        for (const auto &row : names.rows())
            cboLocationName->addItem(QString::fromStdString(vb::Trim(vb::CStr(row[0]))));
        // Filling the list must not put a name in the box.
        cboLocationName->setCurrentIndex(-1);
        cboLocationName->setEditText({});
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

// Clears the name text but not the list of names, so another location can be picked at once.
void frmLocation::ClearLocationFields()
{
    cboLocationName->setEditText({});
    for (QLineEdit *box : {txtAddress, txtCity, txtState, txtZipCode, txtPhone, txtContactName})
        box->clear();
}

void frmLocation::cmdFind_Click()
{
    // Blank input is refused on a trimmed copy, while the search gets the name as typed.
    const std::string name = cboLocationName->currentText().toStdString();
    if (vb::Trim(name).empty()) {
        platform::MsgBox("Please enter a location name.");
        cboLocationName->setFocus();
        return;
    }
    try {
        platform::Recordset found = clsLocation().find_location(name, core::g_strGameLocation);
        if (found.RecordCount() == 0) {
            platform::MsgBox("No records found");
        } else {
            found.MoveFirst();
            // The box takes the stored spelling of the name, so a Modify or Delete that follows
            // works on the name as the database holds it.
            cboLocationName->setEditText(QString::fromStdString(vb::CStr(found.field("LocationName"))));
            // Pairs each box with its column in the result. The address column is named
            // LocationAddress, unlike the others, which carry no prefix.
            const std::pair<QLineEdit *, const char *> boxes[] = {
                {txtAddress, "LocationAddress"}, {txtCity, "City"},   {txtState, "State"},
                {txtZipCode, "ZipCode"},         {txtPhone, "Phone"}, {txtContactName, "ContactName"}};
            for (const auto &[box, column] : boxes)
                box->setText(QString::fromStdString(vb::CStr(found.field(column))));
        }
    } catch (const platform::ComError &error) {
        showError(error);
    }
    // Reached after a hit, a miss and a caught error alike, so the next name can be typed straight
    // away.
    cboLocationName->setFocus();
}

// Maps a field number to its widget. The order has to follow the field enumeration used by
// checkLocation; there is no range check, so the number must lie from 0 to 6. Number 0 is the
// name's combo box, which is why the result is a QWidget and not a QLineEdit.
QWidget *frmLocation::fieldWidget(int field) const
{
    QWidget *const widgets[] = {cboLocationName, txtAddress, txtCity, txtState, txtZipCode, txtPhone, txtContactName};
    return widgets[field];
}

bool frmLocation::fieldsPass()
{
    // Takes the text untrimmed; trimming comes later, when Create and Modify build their calls.
    const LocationEntry entry{cboLocationName->currentText().toStdString(), textOf(txtAddress), textOf(txtCity),
                              textOf(txtState), textOf(txtZipCode), textOf(txtPhone), textOf(txtContactName)};
    if (const auto refusal = checkLocation(entry)) {
        platform::MsgBox(refusal->message);
        fieldWidget(int(refusal->field))->setFocus();
        return false;
    }
    return true;
}

void frmLocation::cmdCreate_Click()
{
    if (!fieldsPass())
        return;
    // Kept in a local because the success message needs the name as typed, and the call a trimmed
    // copy.
    const std::string typed = cboLocationName->currentText().toStdString();
    try {
        // A true result means nothing was created; returning here keeps the typed fields, so the
        // name can be altered and tried again.
        if (clsLocation().create_location(vb::Trim(typed), vb::Trim(textOf(txtAddress)), vb::Trim(textOf(txtCity)),
                                          vb::Trim(textOf(txtState)), vb::Trim(textOf(txtZipCode)),
                                          vb::Trim(textOf(txtPhone)), vb::Trim(textOf(txtContactName)),
                                          vb::Trim(core::g_strGameLocation))) {
            platform::MsgBox("Location Creation Failed.  Does the Location already exist?");
            return;
        }
        platform::MsgBox("Location " + typed + " has been created.");
        // Clearing comes before the reload, so the fields are blank even if reading the names then
        // fails.
        ClearLocationFields();
        PopulateLocationNames();
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

void frmLocation::cmdModify_Click()
{
    if (!fieldsPass())
        return;
    const std::string typed = cboLocationName->currentText().toStdString();
    try {
        // The call carries one name and no earlier one, so the name selects the location to change
        // and cannot be used to rename it. The list of names stays valid for the same reason and
        // is not reloaded.
        if (clsLocation().Update_location(vb::Trim(typed), vb::Trim(textOf(txtAddress)), vb::Trim(textOf(txtCity)),
                                          vb::Trim(textOf(txtState)), vb::Trim(textOf(txtZipCode)),
                                          vb::Trim(textOf(txtPhone)), vb::Trim(textOf(txtContactName)),
                                          vb::Trim(core::g_strGameLocation))) {
            platform::MsgBox("Update Failed");
            return;
        }
        platform::MsgBox("Location " + typed + " has been updated.");
        ClearLocationFields();
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

void frmLocation::cmdDelete_Click()
{
    // Only the name counts here; the other fields are neither checked nor sent. The trimmed form
    // serves the question, the call and the final message.
    const std::string name = vb::Trim(cboLocationName->currentText().toStdString());
    if (name.empty()) {
        platform::MsgBox("Please select a Location to delete.");
        cboLocationName->setFocus();
        return;
    }
    // Any answer but Yes leaves the location and the screen as they are.
    if (platform::MsgBox("You are about to delete Location " + name + ".  Do you want to delete this Location?",
                         platform::vbYesNo, "Delete") != platform::vbYes)
        return;
    try {
        if (clsLocation().delete_location(name, vb::Trim(core::g_strGameLocation))) {
            platform::MsgBox("Delete Failed");
            return;
        }
        // The name was copied before the boxes are cleared, so the message can still show it.
        platform::MsgBox(name + " has been deleted");
        ClearLocationFields();
        PopulateLocationNames();
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

} // namespace masterdata
