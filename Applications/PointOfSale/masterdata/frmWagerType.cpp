/*
 * Runs the screen that creates, finds, changes and deletes the wager types of one game location.
 * The mode buttons decide whether the code is typed or picked from a list, and a mode switch also
 * resets the entry fields. Lists and Find read the database directly, while create, update and
 * delete go through the server object. A save gathers the widgets into one entry, lets
 * checkWagerType turn it into either values or a refusal, and calls the server only with values. A
 * ComError from a query or a server call is caught in the method that made it and shown by
 * showError.
 */
#include "frmWagerType.h"

#include "MasterDataChecks.h"
#include "MasterDataServer.h"
#include "WagerTypeChanges.h"
#include "clsWagerType.h"

#include <component/ComError.h>
#include <component/TypedCall.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/data/Query.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCheckBox>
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

namespace {

// Changed through the server, which checks the station and the administrator the change names.
bool changedAtServer(const char *member, decltype(&WagerTypeChanges::create_WagerType) change,
                     const clsWagerType::Values &v)
{
    // True means the change failed: save() shows its failure message on true and its success
    // message on false. The arguments go by position, so their order has to match the server
    // member's parameters. Create and update can share this function only because both have the
    // signature of create_WagerType, and the member name and the member pointer passed in must
    // stand for the same operation.
    return platform::callMember(*wagerTypesAt(core::g_strMTSServer), member, change, v.code, v.description,
                                v.active, v.progressive, v.ticketType, v.specialType, v.progressiveFlag, v.baseUOM,
                                v.ddConsolation, v.gameLocation, core::g_strTerminalNum, core::screenAdministratorId());
}

// The screen reads the wager types itself; it creates none through this, so no statement is shown.
clsWagerType store()
{
    return clsWagerType({});
}

} // namespace

// Only builds and connects the widgets; the queries wait for Form_Load or a handler.
frmWagerType::frmWagerType(QWidget *parent)
    : MasterDataScreen("frmWagerType", "Wager Type", "Wager Type", parent)
{
    auto *modes = new QHBoxLayout;
    optNew = touchOptionButton(this, "optNew", "New Wager Type");
    optChange = touchOptionButton(this, "optChange", "Change Existing Wager Type");
    optDelete = touchOptionButton(this, "optDelete", "Delete Wager Type");
    for (QRadioButton *option : {optNew, optChange, optDelete})
        modes->addWidget(option);
    // New mode is the starting state. Form_Load reads this button to choose between the code box
    // and the list.
    optNew->setChecked(true);
    // An explicitly hidden child stays hidden when the form is shown, so this one call is enough.
    optDelete->hide();
    body()->addLayout(modes);

    auto *flags = new QHBoxLayout;
    flags->setSpacing(24); // a finger on one tick box's caption stays clear of the next one's box
    chkActive = touchCheckBox(this, "chkActive", "Active");
    chkProgressive = touchCheckBox(this, "chkProgressive", "Progressive");
    flags->addWidget(chkActive);
    flags->addWidget(chkProgressive);
    flags->addStretch(1);
    body()->addLayout(flags);

    auto *grid = new QGridLayout;
    const auto combo = [&](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        // Editable, so that the code can show a text that matches no item, or none at all, through
        // setEditText. NoInsert keeps text typed by the user from being added to the items when
        // Enter is pressed.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        return box;
    };
    const auto edit = [&](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(name);
        return box;
    };
    lblCurrentWagerTypes = new QLabel("Current Wager Type", this);
    lblCurrentWagerTypes->setObjectName("lblCurrentWagerTypes");
    cboCurrentWagerTypes = combo("cboCurrentWagerTypes");
    cboCurrentWagerTypes->setEditText("cboCurrentWagerTypes");
    lblWagerType = new QLabel("Wager Type", this);
    lblWagerType->setObjectName("lblWagerType");
    txtWagerType = edit("txtWagerType");
    txtDescription = edit("txtDescription");
    txtBaseUom = edit("txtBaseUom");
    cboProgressive = combo("cboProgressive");
    txtDailyDouble = edit("txtDailyDouble");
    txtDailyDouble->setText("0");
    // The array order is the row order, with the label in column 0 and its field in column 1. The
    // first two rows are alternatives: showList shows one pair and hides the other.
    const std::pair<QLabel *, QWidget *> fields[] = {
        {lblCurrentWagerTypes, cboCurrentWagerTypes},
        {lblWagerType, txtWagerType},
        {new QLabel("Description", this), txtDescription},
        {new QLabel("Base Unit of Measure", this), txtBaseUom},
        {new QLabel("Progressive Percentage", this), cboProgressive},
        {new QLabel("Daily Double Consolation", this), txtDailyDouble},
    };
    for (int row = 0; row < int(std::size(fields)); ++row) {
        grid->addWidget(fields[row].first, row, 0);
        grid->addWidget(fields[row].second, row, 1);
    }
    grid->addWidget(new QLabel("Ticket Type", this), 0, 2);
    // These are tick boxes, not radio buttons, so several can be ticked at once. save() passes all
    // four states on and leaves the decision to checkWagerType.
    chkStraight = touchCheckBox(this, "chkStraight", "Straight");
    chkParlay = touchCheckBox(this, "chkParlay", "Parlay");
    chkDailyDouble = touchCheckBox(this, "chkDailyDouble", "Daily Double");
    chkLottery = touchCheckBox(this, "chkLottery", "Lottery");
    QCheckBox *const ticketTypes[] = {chkStraight, chkParlay, chkDailyDouble, chkLottery};
    // Row 0 of this column holds the caption, so the four boxes take rows 1 to 4.
    for (int row = 0; row < 4; ++row)
        grid->addWidget(ticketTypes[row], row + 1, 2);
    grid->addWidget(new QLabel("SpecialType", this), 0, 3);
    chkPermutation = touchCheckBox(this, "chkPermutation", "Order Matters");
    grid->addWidget(chkPermutation, 1, 3);
    chkStraight->setChecked(true);
    body()->addLayout(grid);
    body()->addStretch(1);

    auto *commands = new QHBoxLayout;
    body()->addLayout(commands);
    cmdFind = addButton(commands, "cmdFind", "Find");
    cmdCreate = addButton(commands, "cmdCreate", "Create");
    cmdModify = addButton(commands, "cmdModify", "Modify");
    cmdDelete = addButton(commands, "cmdDelete", "Delete");
    cmdDelete->hide();

    // The handlers hang on clicked and activated, which Qt does not emit for setChecked,
    // setCurrentIndex or setEditText. That lets the methods below reset the widgets without
    // setting off one another's handlers.
    connect(optNew, &QRadioButton::clicked, this, &frmWagerType::optNew_Click);
    connect(optChange, &QRadioButton::clicked, this, &frmWagerType::optChange_Click);
    connect(optDelete, &QRadioButton::clicked, this, &frmWagerType::optDelete_Click);
    connect(cboCurrentWagerTypes, qOverload<int>(&QComboBox::activated), this,
            &frmWagerType::cboCurrentWagerTypes_Click);
    connect(cmdFind, &QPushButton::clicked, this, &frmWagerType::cmdFind_Click);
    connect(cmdCreate, &QPushButton::clicked, this, &frmWagerType::cmdCreate_Click);
    connect(cmdModify, &QPushButton::clicked, this, &frmWagerType::cmdModify_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmWagerType::cmdDelete_Click);
}

void frmWagerType::Form_Load()
{
    placeWindow();
    // Outside new mode only the list is loaded; which widgets are visible stays as the mode
    // handlers left it.
    if (optNew->isChecked())
        showList(false);
    else
        LoadWagerTypeList();
    ClearWagerTypeFields();
}

// Keeps the list and the code box exclusive: true shows the list, false the code box. Hiding a
// widget does not empty it, and save() reads the text of both whichever is shown.
void frmWagerType::showList(bool shown)
{
    cboCurrentWagerTypes->setVisible(shown);
    lblCurrentWagerTypes->setVisible(shown);
    txtWagerType->setVisible(!shown);
    lblWagerType->setVisible(!shown);
}

void frmWagerType::optNew_Click()
{
    if (!optNew->isChecked())
        return;
    showList(false);
    ClearWagerTypeFields();
}

void frmWagerType::optChange_Click()
{
    if (optChange->isChecked())
        enterListedMode();
}

void frmWagerType::optDelete_Click()
{
    if (optDelete->isChecked())
        enterListedMode();
}

void frmWagerType::enterListedMode()
{
    showList(true);
    LoadWagerTypeList();
    // Draws the label at once instead of waiting for the event loop, which gets no turn until the
    // percentage query in ClearWagerTypeFields has finished.
    lblCurrentWagerTypes->repaint();
    ClearWagerTypeFields();
}

// Picking another wager type loads nothing yet; it drops the values of the previous one, so that
// they do not stand beside the new choice until Find is pressed.
void frmWagerType::cboCurrentWagerTypes_Click()
{
    ClearWagerTypeFields();
}

// Puts the entry fields back to the start of a new entry, with Straight ticked and a consolation
// of 0. The choice in the wager type list is left alone, because Find, Modify and Delete still
// need it afterwards.
void frmWagerType::ClearWagerTypeFields()
{
    txtWagerType->clear();
    txtDescription->clear();
    txtBaseUom->clear();
    chkStraight->setChecked(true);
    chkParlay->setChecked(false);
    chkProgressive->setChecked(false);
    txtDailyDouble->setText("0");
    // Refills the percentages as well as emptying the box, so each clearing costs a query and can
    // show a database error.
    LoadProgressivePercentages();
}

void frmWagerType::LoadProgressivePercentages()
{
    try {
        // All columns are selected but only row[0] is used, so the table's first column has to be
        // the one to offer.
        const platform::Recordset rows =
            core::Query().QryGenericSQL("select * from keno_progressive_percentages order by percentage");
        // Emptied only once the query has succeeded; if it throws, the earlier items stay in
        // place.
        cboProgressive->clear();
        for (const auto &row : rows.rows())
            cboProgressive->addItem(QString::fromStdString(vb::Trim(vb::CStr(row[0]))));
        // Qt makes the first item added to an empty combo box the current one, so the selection
        // and the text are both reset to start with nothing chosen.
        cboProgressive->setCurrentIndex(-1);
        cboProgressive->setEditText({});
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

// Fills the list with the trimmed code, a space and the trimmed description. Find and Delete get
// the code back by cutting off the first two characters: "SK Demo" gives "SK", and a one-character
// code such as "A Demo" gives "A" with a trailing space. A change to this text format must keep
// the code in those two places.
void frmWagerType::LoadWagerTypeList()
{
    try {
        // Only the station's own wager types: Find, Modify and Delete work at its location alone.
        const platform::Recordset rows = core::Query().QryGenericSQL(
            "select WagerType, description from keno_wager_type where GameLocation = ? order by wagerType",
            {core::g_strGameLocation});
        cboCurrentWagerTypes->clear();
        for (const auto &row : rows.rows())
            cboCurrentWagerTypes->addItem(
                QString::fromStdString(vb::Trim(vb::CStr(row[0])) + " " + vb::Trim(vb::CStr(row[1]))));
        cboCurrentWagerTypes->setCurrentIndex(-1);
        cboCurrentWagerTypes->setEditText({});
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

// Judges the text and not the selected index, so a code typed into the editable box passes as well
// as a picked item. Blank text brings the message and moves the focus to the list.
bool frmWagerType::listChosen(const std::string &listText)
{
    if (!vb::Trim(listText).empty())
        return true;
    platform::MsgBox("Please select a Wager Type");
    cboCurrentWagerTypes->setFocus();
    return false;
}

void frmWagerType::cmdFind_Click()
{
    const std::string listText = textOf(cboCurrentWagerTypes);
    if (!listChosen(listText))
        return;
    try {
        // Only the first two characters are looked up. A shorter text is no problem, since substr
        // from position 0 returns whatever there is.
        platform::Recordset found = store().find_WagerType(listText.substr(0, 2), core::g_strGameLocation);
        if (found.RecordCount() == 0) {
            platform::MsgBox("No records found");
        } else {
            found.MoveFirst();
            // Columns read through this helper must hold a value. A null raises error 94, which
            // ends the filling at that column and is shown by the catch below.
            const auto text = [&](const char *column) {
                const platform::Variant &value = found.field(column);
                if (value.isNull())
                    throw platform::ComError(94, "frmWagerType.cmdFind_Click", "Invalid use of Null");
                return QString::fromStdString(vb::CStr(value));
            };
            txtWagerType->setText(text("WagerType"));
            txtDescription->setText(text("Description"));
            txtBaseUom->setText(text("BaseUOM"));
            txtDailyDouble->setText(text("DDConsolation"));
            chkActive->setChecked(vb::Trim(vb::CStr(found.field("Active"))) == "A");
            // The selection is dropped before the text is set, so a stored percentage shows even
            // if it is not among the offered items.
            cboProgressive->setCurrentIndex(-1);
            cboProgressive->setEditText(text("Progressive"));
            const std::string ticketType = vb::CStr(found.field("TicketType"));
            chkParlay->setChecked(ticketType == "P");
            chkLottery->setChecked(ticketType == "L");
            chkDailyDouble->setChecked(ticketType == "D");
            // A ticket type other than P, L or D, an empty one included, shows as Straight, so
            // exactly one of the four boxes ends up ticked.
            chkStraight->setChecked(ticketType != "P" && ticketType != "L" && ticketType != "D");
            chkPermutation->setChecked(vb::CStr(found.field("SpecialType")) == "P");
            chkProgressive->setChecked(vb::CStr(found.field("ProgressiveFlag")) == "Y");
        }
    } catch (const platform::ComError &error) {
        showError(error);
    }
    cboCurrentWagerTypes->setFocus();
}

// Shared by Create and Modify. The entry carries the mode buttons, the typed code and the list
// text side by side, so that checkWagerType can compare the button pressed with the mode and pick
// the code that applies.
void frmWagerType::save(bool create)
{
    WagerTypeEntry entry;
    entry.newMode = optNew->isChecked();
    entry.changeMode = optChange->isChecked();
    entry.code = textOf(txtWagerType);
    entry.listText = textOf(cboCurrentWagerTypes);
    entry.description = textOf(txtDescription);
    entry.percentage = textOf(cboProgressive);
    entry.active = chkActive->isChecked();
    entry.straight = chkStraight->isChecked();
    entry.parlay = chkParlay->isChecked();
    entry.lottery = chkLottery->isChecked();
    entry.dailyDouble = chkDailyDouble->isChecked();
    entry.orderMatters = chkPermutation->isChecked();
    entry.progressive = chkProgressive->isChecked();
    entry.baseUom = textOf(txtBaseUom);
    entry.consolation = textOf(txtDailyDouble);
    try {
        // Passed as a function, so the check itself decides whether and when to query for an
        // existing code at this location.
        const auto exists = [](const std::string &code) {
            return store().find_WagerType(code, core::g_strGameLocation).RecordCount() > 0;
        };
        const auto checked = checkWagerType(entry, create, core::g_strGameLocation, exists);
        if (const auto *refusal = std::get_if<Refusal<WagerTypeField>>(&checked)) {
            platform::MsgBox(refusal->message);
            QWidget *focus = nullptr;
            // There is no default case, so a compiler can warn when a new field lacks its widget.
            // None leaves the pointer null and the focus where it is.
            switch (refusal->field) {
            case WagerTypeField::None: break;
            case WagerTypeField::Code: focus = txtWagerType; break;
            case WagerTypeField::CurrentWagerTypes: focus = cboCurrentWagerTypes; break;
            case WagerTypeField::Description: focus = txtDescription; break;
            case WagerTypeField::Progressive: focus = cboProgressive; break;
            case WagerTypeField::Straight: focus = chkStraight; break;
            case WagerTypeField::BaseUom: focus = txtBaseUom; break;
            case WagerTypeField::DailyDouble: focus = txtDailyDouble; break;
            }
            if (focus)
                focus->setFocus();
            return;
        }
        // The refusal case has returned above, so the variant holds the values here.
        const auto &values = std::get<clsWagerType::Values>(checked);
        if (create) {
            // Shown before the row exists, as the store shows it in process.
            platform::MsgBox(clsWagerType::creationStatement(values));
            if (changedAtServer("create_WagerType", &WagerTypeChanges::create_WagerType, values))
                platform::MsgBox("Wager Type Creation Failed");
            else
                platform::MsgBox("Wager Type " + entry.code + " has been created.");
        } else {
            if (changedAtServer("Update_WagerType", &WagerTypeChanges::Update_WagerType, values))
                platform::MsgBox("Wager Type Update Failed");
            else
                platform::MsgBox("Wager Type " + entry.listText + " has been updated.");
        }
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

void frmWagerType::cmdCreate_Click()
{
    save(true);
}

void frmWagerType::cmdModify_Click()
{
    save(false);
}

void frmWagerType::cmdDelete_Click()
{
    // Three hurdles come before the server call: a list choice, the delete mode and the user's
    // Yes. Each returns without changing anything.
    const std::string listText = textOf(cboCurrentWagerTypes);
    if (!listChosen(listText))
        return;
    if (!optDelete->isChecked()) {
        platform::MsgBox("Delete radio button not set.");
        return;
    }
    // The code is cut as in cmdFind_Click. It is trimmed for the question only; the server gets
    // the two characters as cut.
    const std::string code = listText.substr(0, 2);
    if (platform::MsgBox("You are about to delete Wager Type " + vb::Trim(code) +
                             ".  Do you want to delete this Wager Type?",
                         platform::vbYesNo, "Delete") != platform::vbYes)
        return;
    try {
        // As with the other changes, true means failure. The fields are cleared only after a
        // delete that succeeded.
        if (platform::callMember(*wagerTypesAt(core::g_strMTSServer), "delete_WagerType",
                                 &WagerTypeChanges::delete_WagerType, code, core::g_strGameLocation,
                                 core::g_strTerminalNum, core::screenAdministratorId())) {
            platform::MsgBox("Delete Failed.  You may have pay tables using this wager type. You must delete those "
                             "pay tables first.");
            return;
        }
        platform::MsgBox(vb::Trim(listText) + " has been deleted");
        ClearWagerTypeFields();
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

} // namespace masterdata
