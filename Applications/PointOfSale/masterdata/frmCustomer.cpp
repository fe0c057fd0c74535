/*
 * Runs the screen on which a station adds, finds, changes and deletes the customers of its game
 * location. The command slots read what was typed, check it, call a clsCustomer method and report
 * the outcome in a message box; a platform::ComError raised during such a call goes to showError.
 * The mode buttons show or hide the id box and gate Modify and Delete, which also need a
 * whole-number id. Create and Modify share one path, save, and differ by whether an id is passed.
 * Form_Load has to run after construction, since the constructor chooses New mode but leaves the
 * id box showing.
 */
#include "frmCustomer.h"

#include "MasterDataChecks.h"
#include "clsCustomer.h"

#include <component/ComError.h>
#include <core/screens/Globals.h>
#include <core/data/Query.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace masterdata {

using core::textOf;

frmCustomer::frmCustomer(QWidget *parent)
    : MasterDataScreen("frmCustomer", "Customer", "Customer Additions and Modifications", parent)
{
    auto *modes = new QHBoxLayout;
    optNew = touchOptionButton(this, "optNew", "New Customer");
    optChange = touchOptionButton(this, "optChange", "Change Existing Customer");
    optDelete = touchOptionButton(this, "optDelete", "Delete Customer");
    for (QRadioButton *option : {optNew, optChange, optDelete})
        modes->addWidget(option);
    optNew->setChecked(true);
    body()->addLayout(modes);

    auto *grid = new QGridLayout;
    lblCustomerId = new QLabel("Customer Id", this);
    cboCustomerId = new QComboBox(this);
    cboCustomerId->setObjectName("cboCustomerId");
    cboCustomerId->setEditable(true);
    // An id may be typed as well as picked. NoInsert keeps typed text out of the list, so the list
    // holds just the ids read from the database.
    cboCustomerId->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(lblCustomerId, 0, 0);
    grid->addWidget(cboCustomerId, 0, 1);
    lblMessage = new QLabel("The system will assign a new id, when a new customer  is created.  If a previously "
                            "existing customer is being modified, the id must be entered.",
                            this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setWordWrap(true);
    grid->addWidget(lblMessage, 0, 2, 1, 2);
    // Places a label and its edit as a pair: column n takes grid columns 2n and 2n + 1. City at
    // row 2, column 1 gets its label in grid column 2 and its box in grid column 3. Row 0 is left
    // to the id and the hint.
    const auto box = [&](const char *name, const char *label, int row, int column) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        grid->addWidget(new QLabel(label, this), row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1);
        return edit;
    };
    txtFirstName = box("txtFirstName", "First Name", 1, 0);
    txtMiddleInit = box("txtMiddleInit", "Middle Init", 2, 0);
    txtLastName = box("txtLastName", "Last Name", 3, 0);
    txtJr = box("txtJr", "Jr.", 4, 0);
    txtBirthday = box("txtBirthday", "Birthday", 5, 0);
    txtAddress = box("txtAddress", "Address", 1, 1);
    txtCity = box("txtCity", "City", 2, 1);
    txtState = box("txtState", "State", 3, 1);
    txtZipCode = box("txtZipCode", "Zip Code", 4, 1);
    txtEmailAddress = box("txtEmailAddress", "Email Address", 5, 1);
    body()->addLayout(grid);
    body()->addStretch(1);
    auto *commands = new QHBoxLayout;
    body()->addLayout(commands);
    cmdCreate = addButton(commands, "cmdCreate", "Create");
    cmdFind = addButton(commands, "cmdFind", "Find");
    cmdDelete = addButton(commands, "cmdDelete", "Delete");
    cmdModify = addButton(commands, "cmdModify", "Modify");

    // The array copies the pointers, so it has to come after each widget is created. The last
    // three buttons are inherited from the base screen. The loop links neighbours, 21 widgets
    // giving 20 links; a new input box needs a place here to be reached in sequence.
    QWidget *const order[] = {txtFirstName, txtMiddleInit, txtLastName, txtJr, txtBirthday, txtAddress, txtCity,
                              txtState, txtZipCode, txtEmailAddress, cboCustomerId, cmdCreate, cmdFind, cmdDelete,
                              cmdModify, optNew, optChange, optDelete, cmdGameManager, cmdWriterStation, cmdExit};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // clicked is sent for a press by the user and not for setChecked, so ticking optNew above runs
    // no slot. Form_Load calls optNew_Click itself for that reason.
    connect(optNew, &QRadioButton::clicked, this, &frmCustomer::optNew_Click);
    connect(optChange, &QRadioButton::clicked, this, &frmCustomer::optChange_Click);
    connect(optDelete, &QRadioButton::clicked, this, &frmCustomer::optDelete_Click);
    connect(cmdCreate, &QPushButton::clicked, this, &frmCustomer::cmdCreate_Click);
    connect(cmdFind, &QPushButton::clicked, this, &frmCustomer::cmdFind_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmCustomer::cmdDelete_Click);
    connect(cmdModify, &QPushButton::clicked, this, &frmCustomer::cmdModify_Click);
}

void frmCustomer::Form_Load()
{
    placeWindow();
    optNew_Click();
}

void frmCustomer::showIdList(bool shown)
{
    lblCustomerId->setVisible(shown);
    cboCustomerId->setVisible(shown);
}

// Find stays usable in each mode, so its closing call can come while the id box is hidden.
void frmCustomer::focusId()
{
    // Hidden in new-customer mode: the focus then stays where it is.
    if (!cboCustomerId->isHidden())
        cboCustomerId->setFocus();
}

// Emptying the id together with hiding it matters: Find and Delete read the box even when it is
// hidden, and would otherwise act on an id the user no longer sees.
void frmCustomer::optNew_Click()
{
    showIdList(false);
    ClearFields();
}

void frmCustomer::optChange_Click()
{
    // The slot is public and may be called directly; without the mode set it leaves the typed
    // customer alone.
    if (!optChange->isChecked())
        return;
    showIdList(true);
    ClearFields();
    LoadCustomerIds();
}

void frmCustomer::optDelete_Click()
{
    if (!optDelete->isChecked())
        return;
    showIdList(true);
    ClearFields();
    LoadCustomerIds();
}

// Refills the id list with the customers of the station's location, in id order. It runs on
// entering Change or Delete mode and after a deletion, so that the list follows the table.
void frmCustomer::LoadCustomerIds()
{
    try {
        const platform::Recordset ids = core::Query().QryGenericSQL(
            "select custid from keno_customer where gamelocation = ? order by custid", {core::g_strGameLocation});
        if (ids.RecordCount() == 0)
            return;
        cboCustomerId->clear();
        for (const auto &row : ids.rows())
            cboCustomerId->addItem(QString::fromStdString(vb::Trim(vb::CStr(row[0]))));
        // Adding the first item to an empty combo box makes it current. Without this reset the
        // lowest id would stand in the box unasked, ready for Modify or Delete.
        cboCustomerId->setCurrentIndex(-1);
        cboCustomerId->setEditText({});
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

// Empties the id text but keeps the id list, so the next customer can be picked without a reload.
void frmCustomer::ClearFields()
{
    for (QLineEdit *box : {txtFirstName, txtLastName, txtMiddleInit, txtJr, txtEmailAddress, txtAddress, txtCity,
                           txtState, txtZipCode})
        box->clear();
    cboCustomerId->setEditText({});
    txtBirthday->clear();
}

// Checks the text exactly as typed, before save trims it. On a refusal the message is shown, the
// focus goes to the box concerned, and false tells save to stop.
bool frmCustomer::fieldsPass()
{
    const clsCustomer::Person typed{textOf(txtFirstName), textOf(txtLastName), textOf(txtMiddleInit),
                                    textOf(txtJr),        textOf(txtAddress),  textOf(txtCity),
                                    textOf(txtState),     textOf(txtZipCode),  textOf(txtEmailAddress),
                                    textOf(txtBirthday)};
    const auto refusal = checkCustomer(typed);
    if (!refusal)
        return true;
    platform::MsgBox(refusal->message);
    // Indexed by the refusal's field number, so the order has to follow that enumeration and not
    // the order of the Person above: here Jr. comes before the middle initial. Birthday has no
    // entry, so a refusal must name one of these nine.
    QLineEdit *const boxes[] = {txtFirstName, txtLastName, txtJr,    txtMiddleInit, txtAddress,
                                txtCity,      txtState,    txtZipCode, txtEmailAddress};
    boxes[int(refusal->field)]->setFocus();
    return false;
}

// Reads the boxes at the moment of the call, so save has to build its message before ClearFields.
std::string frmCustomer::typedName() const
{
    return textOf(txtFirstName) + " " + textOf(txtMiddleInit) + " " + textOf(txtLastName) + " " + textOf(txtJr);
}

// A null id means create, any other pointer means modify that customer. The pointer is used during
// the call and not kept, so the caller may pass the address of a local.
void frmCustomer::save(const std::string *id)
{
    if (!fieldsPass())
        return;
    const clsCustomer::Person person{
        vb::Trim(textOf(txtFirstName)), vb::Trim(textOf(txtLastName)), vb::Trim(textOf(txtMiddleInit)),
        vb::Trim(textOf(txtJr)),        vb::Trim(textOf(txtAddress)),  vb::Trim(textOf(txtCity)),
        vb::Trim(textOf(txtState)),     vb::Trim(textOf(txtZipCode)),  vb::Trim(textOf(txtEmailAddress)),
        vb::Trim(textOf(txtBirthday))};
    try {
        const std::string location = vb::Trim(core::g_strGameLocation);
        // Both calls return true when the change was refused. That is not an exception: the typed
        // fields stay in place to be corrected and sent again, and the same holds when a ComError
        // is caught.
        const bool refused = id ? clsCustomer().update_customer(*id, person, location)
                                : clsCustomer().create_customer(person, location);
        if (refused) {
            platform::MsgBox(id ? "Customer Modification Failed."
                                : "Customer Creation Failed.  Does the Location already exist?");
            return;
        }
        platform::MsgBox("Customer " + typedName() + (id ? " has been modified." : " has been created."));
        ClearFields();
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

void frmCustomer::cmdCreate_Click()
{
    save(nullptr);
}

void frmCustomer::cmdModify_Click()
{
    // The mode is tested before the id, because outside Change mode the id box may be hidden and a
    // request to fill it in would make no sense.
    if (!optChange->isChecked()) {
        platform::MsgBox("Change Existing Customer radio button not set.");
        return;
    }
    const std::string id = vb::Trim(cboCustomerId->currentText().toStdString());
    // An id that is not a whole number names no customer: asked for again, nothing called.
    if (id.empty() || !customerId(id)) {
        platform::MsgBox("Please select a customer id.");
        focusId();
        return;
    }
    save(&id);
}

void frmCustomer::cmdFind_Click()
{
    const std::string id = cboCustomerId->currentText().toStdString();
    if (vb::Trim(id).empty() || !customerId(id)) {
        platform::MsgBox("Please select a Customer ID");
        return;
    }
    try {
        // Finding needs no particular mode, just an id. The test above trims a copy, while the id
        // goes to the search as typed.
        platform::Recordset found = clsCustomer().find_customer(id, core::g_strGameLocation);
        if (found.RecordCount() == 0) {
            platform::MsgBox("No records found");
        } else {
            found.MoveFirst();
            const std::pair<QLineEdit *, const char *> boxes[] = {
                {txtFirstName, "FirstName"}, {txtMiddleInit, "MiddleInit"},     {txtLastName, "LastName"},
                {txtJr, "Jr"},               {txtAddress, "Address"},           {txtCity, "City"},
                {txtState, "State"},         {txtZipCode, "ZipCode"},           {txtEmailAddress, "EmailAddress"},
                {txtBirthday, "Birthday"}};
            for (const auto &[box, column] : boxes) {
                const platform::Variant &value = found.field(column);
                // A null column is turned into the VB error for it and reported by the catch
                // below. The boxes are filled in this order, so a null City stops the loop with
                // the name and address already replaced.
                if (value.isNull())
                    throw platform::ComError(94, "frmCustomer.cmdFind_Click", "Invalid use of Null");
                box->setText(QString::fromStdString(vb::CStr(value)));
            }
        }
    } catch (const platform::ComError &error) {
        showError(error);
    }
    focusId();
}

void frmCustomer::cmdDelete_Click()
{
    // Two forms are kept: the trimmed id for the checks and messages, the typed text for the call.
    // Nothing is deleted until the id, the mode and the user's confirmation have all passed.
    const std::string typed = cboCustomerId->currentText().toStdString();
    const std::string id = vb::Trim(typed);
    if (id.empty() || !customerId(id)) {
        platform::MsgBox("Please select a Customer");
        focusId();
        return;
    }
    if (!optDelete->isChecked()) {
        platform::MsgBox("Delete radio button not set.");
        return;
    }
    if (platform::MsgBox("You are about to delete Customer " + id + ".  Do you want to delete this Customer?",
                         platform::vbYesNo, "Delete") != platform::vbYes)
        return;
    try {
        // True means the deletion was refused; the id then stays in the box.
        if (clsCustomer().delete_Customer(typed, vb::Trim(core::g_strGameLocation))) {
            platform::MsgBox("Delete Failed");
            return;
        }
        platform::MsgBox(id + " has been deleted");
        ClearFields();
        LoadCustomerIds();
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

} // namespace masterdata
