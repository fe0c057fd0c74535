/*
 * Lets a manager work on the writer accounts of one location, in a mode picked by the option
 * buttons. Changing the mode shows or hides the id list, empties the text boxes and reloads the
 * ids straight from the database. Find, Create, Modify and Delete go through writerAccountsAt to
 * the server named in g_strMTSServer instead. Create and Modify share one set of field checks.
 * They read a result of -1 as failure and -2 as a failed transaction log; only another result
 * empties the screen for the next account.
 */
#include "frmWriterModifications.h"

#include "AdministrationServer.h"
#include "clsWriterModifications.h"

#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/data/Query.h>
#include <core/data/StrictNumber.h>
#include <core/screens/TouchPad.h>
#include <component/TypedCall.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace administration {

using core::checked;
using core::textOf;

namespace {

// Accounts of this level and above are administrators: the screen neither lists nor shows them.
constexpr long long kAdministratorLevel = 400;
// Longest user, first or last name that validFields lets through. The refusal messages spell out
// the 20 themselves, so a change here needs the same change there.
constexpr std::size_t kMaxNameLength = 20;

// Reads a security level by way of its text, so a column holding characters and one holding a
// number compare alike. Text that is no number counts as 0, which is below the manager and
// administrator levels.
long long levelOf(const platform::Variant &value)
{
    const auto number = core::strictNumber(vb::CStr(value));
    if (!number)
        return 0;
    // A real value loses its fraction before it is compared: 300.0 gives 300, and 299.9 gives 299,
    // which is not yet a manager.
    return number->type() == platform::Variant::Type::Integer ? number->integer()
                                                               : static_cast<long long>(number->real());
}

} // namespace

// Builds the widgets and connects them, but reads no data. Form_Load has to follow to place the
// window, hide the id list and set what the signed-on level may tick.
frmWriterModifications::frmWriterModifications(QWidget *parent)
    : AdminScreen(TwoMonitorPlacement::LeftColumn, parent)
{
    setObjectName("frmWriterModifications");
    setWindowTitle("Writer Modifications");
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked back, so
    // the operator leaves through the navigation row rather than a close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet("QWidget { font-size: 13pt; } QComboBox, QLineEdit { min-height: 40px; }");

    auto *outer = new QVBoxLayout(this);
    lblTitle = new QLabel("Writer Additions and Modifications", this);
    lblTitle->setStyleSheet("font-size: 18pt; font-weight: bold;");
    outer->addWidget(lblTitle);

    auto *modes = new QHBoxLayout;
    modes->setSpacing(24); // a finger on one choice's caption stays clear of the next one's box
    optNew = touchOptionButton(this, "optNew", "New Writer");
    optChange = touchOptionButton(this, "optChange", "Change Existing Writer");
    optDelete = touchOptionButton(this, "optDelete", "Delete Writer");
    // Setting the button from code does not emit clicked, so optNew_Click does not run here.
    // Form_Load hides the id list for this starting mode itself.
    optNew->setChecked(true);
    // With this choice hidden the loaded screen shows five boxes: two options and three ticks.
    // AdminScreensTest counts exactly these five.
    optDelete->hide();
    for (QRadioButton *option : {optNew, optChange, optDelete})
        modes->addWidget(option);
    modes->addStretch();
    outer->addLayout(modes);

    lblMessage = new QLabel("The system will assign a new id, when a new writer is created.  If a previously existing "
                            "writer is being modified, the id must be entered.",
                            this);
    lblMessage->setWordWrap(true);
    outer->addWidget(lblMessage);

    auto *classes = new QHBoxLayout;
    classes->setSpacing(24);
    chkWriter = touchCheckBox(this, "chkWriter", "Writer");
    chkGameManager = touchCheckBox(this, "chkGameManager", "Game Manager");
    chkActive = touchCheckBox(this, "chkActive", "Active");
    // Writer and Game Manager are independent tick boxes, so both or neither can be ticked.
    // validFields is what holds them to exactly one.
    chkWriter->setChecked(true);
    chkActive->setChecked(true);
    for (QCheckBox *box : {chkWriter, chkGameManager, chkActive})
        classes->addWidget(box);
    classes->addStretch();
    outer->addLayout(classes);

    auto *fields = new QFormLayout;
    cboLogId = new QComboBox(this);
    cboLogId->setObjectName("cboLogId");
    // An id can be typed as well as picked, so a handler cannot take it that the id came from
    // LoadLogIds. That is why Find checks location and level again, and why the handlers call
    // numericId.
    cboLogId->setEditable(true);
    lblWriterId = new QLabel("Writer Id", this);
    fields->addRow(lblWriterId, cboLogId);
    // Gives each text box its object name along with its row. The test fixture's focusName reports
    // that name when it tells which box has the focus.
    const auto text = [&](const char *name, const char *caption) {
        auto *box = new QLineEdit(this);
        box->setObjectName(name);
        fields->addRow(caption, box);
        return box;
    };
    txtPassword = text("txtPassword", "Password");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtFirstName = text("txtFirstName", "First Name");
    txtMiddleInit = text("txtMiddleInit", "Middle Init");
    txtLastName = text("txtLastName", "Last Name");
    txtUserName = text("txtUserName", "User Name");
    outer->addLayout(fields);

    auto *commands = new QHBoxLayout;
    cmdFind = touchButton("cmdFind", "Find");
    cmdCreate = touchButton("cmdCreate", "Create");
    cmdModify = touchButton("cmdModify", "Modify");
    cmdDelete = touchButton("cmdDelete", "Delete");
    cmdDelete->hide();
    for (QPushButton *b : {cmdFind, cmdCreate, cmdModify, cmdDelete})
        commands->addWidget(b);
    outer->addLayout(commands);
    auto *navigation = new QHBoxLayout;
    addNavigation(navigation);
    outer->addStretch();
    outer->addLayout(navigation);

    connect(optNew, &QRadioButton::clicked, this, &frmWriterModifications::optNew_Click);
    connect(optChange, &QRadioButton::clicked, this, &frmWriterModifications::optChange_Click);
    connect(optDelete, &QRadioButton::clicked, this, &frmWriterModifications::optDelete_Click);
    connect(cmdFind, &QPushButton::clicked, this, &frmWriterModifications::cmdFind_Click);
    connect(cmdCreate, &QPushButton::clicked, this, &frmWriterModifications::cmdCreate_Click);
    connect(cmdModify, &QPushButton::clicked, this, &frmWriterModifications::cmdModify_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmWriterModifications::cmdDelete_Click);
}

// Starts with empty boxes and a plain writer chosen. The id list is not filled here; that happens
// through ClearFields once a mode button is clicked.
void frmWriterModifications::Form_Load()
{
    placeWindow();
    showIdList(false);
    for (QLineEdit *box : {txtPassword, txtFirstName, txtMiddleInit, txtLastName, txtUserName})
        box->clear();
    chkWriter->setChecked(true);
    chkGameManager->setChecked(false);
    // A game manager creates and changes writers only.
    chkGameManager->setEnabled(core::g_intSecurityLevel >= kAdministratorLevel);
}

// The list and its label go together. They are hidden for a new writer, whose id comes back from
// the server, and shown in the modes that need an existing id.
void frmWriterModifications::showIdList(bool shown)
{
    cboLogId->setVisible(shown);
    lblWriterId->setVisible(shown);
}

// Empties the text boxes and, by reloading the list, the chosen id as well, so an account just
// created can be picked next. The three tick boxes keep their state.
void frmWriterModifications::ClearFields()
{
    for (QLineEdit *box : {txtPassword, txtFirstName, txtMiddleInit, txtLastName, txtUserName})
        box->clear();
    LoadLogIds();
}

// Fills the list with the ids below administrator level at this station's location, in id order.
// An account of level 300 is listed, one of 400 is not.
void frmWriterModifications::LoadLogIds()
{
    trapped([this] {
        const platform::Recordset ids = core::Query().QryGenericSQL(
            "select LogId from keno_writer where SecurityLevel < ? and GameLocation = ? order by LogId",
            {kAdministratorLevel, core::g_strGameLocation});
        cboLogId->clear();
        for (const auto &row : ids.rows())
            cboLogId->addItem(QString::fromStdString(vb::Trim(vb::CStr(row.at(0)))));
        // Qt selects the first item added to an empty combo box. Without this reset the first
        // account would look chosen, and a press of Find would act on it.
        cboLogId->setCurrentIndex(-1);
        cboLogId->setEditText("");
    });
}

// The mode slots hang on clicked, which also fires when the button is already on, so pressing the
// current mode again empties the screen.
void frmWriterModifications::optNew_Click()
{
    if (!optNew->isChecked())
        return;
    showIdList(false);
    ClearFields();
}

void frmWriterModifications::optChange_Click()
{
    if (!optChange->isChecked())
        return;
    showIdList(true);
    ClearFields();
}

void frmWriterModifications::optDelete_Click()
{
    if (!optDelete->isChecked())
        return;
    showIdList(true);
    ClearFields();
}

// Looks up the id in the box and fills the fields from the account found. The id stays in the box
// afterwards, because Modify reads it from there.
void frmWriterModifications::cmdFind_Click()
{
    const std::string logId = textOf(cboLogId);
    if (vb::Trim(logId).empty()) {
        platform::MsgBox("Please select a Log ID");
    } else if (numericId(logId, cboLogId)) {
        trapped([&] {
            // The count is tested first, so no field is read when there is no record. An account
            // of another location or of level 400 gets the same answer as an id that does not
            // exist.
            platform::Recordset rs = platform::callMember(*writerAccountsAt(core::g_strMTSServer), "find_writer",
                                                          &clsWriterModifications::find_writer, logId);
            // Only this location's writers and game managers are shown, whatever id was typed.
            if (rs.RecordCount() == 0 || vb::Trim(vb::CStr(rs.field("GameLocation"))) != vb::Trim(core::g_strGameLocation) ||
                levelOf(rs.field("SecurityLevel")) >= kAdministratorLevel) {
                platform::MsgBox("No records found");
                return;
            }
            const auto show = [&](QLineEdit *box, const char *column) {
                box->setText(QString::fromStdString(vb::CStr(rs.field(column))));
            };
            show(txtFirstName, "FirstName");
            show(txtMiddleInit, "MiddleInit");
            show(txtLastName, "LastName");
            show(txtUserName, "username");
            txtPassword->clear();
            // The reverse of what Create and Modify send: 200 ticks Writer, 300 ticks Game
            // Manager. Administrators have already been turned away, so 300 to 399 is what counts
            // as a manager here.
            const bool manager = levelOf(rs.field("SecurityLevel")) >= 300;
            chkGameManager->setChecked(manager);
            chkWriter->setChecked(!manager);
            // Any value other than A shows as inactive, and a Modify that leaves the box unticked
            // then sends I.
            chkActive->setChecked(vb::Trim(vb::CStr(rs.field("Active"))) == "A");
        });
    }
    // The list is hidden in New mode, so it takes the focus only when the operator can see it.
    if (cboLogId->isVisible())
        cboLogId->setFocus();
}

// Checks one field after another and stops at the first refusal, so the operator gets one message
// and the cursor in the box it concerns. The create flag decides whether a password is required
// and how the classification message is worded.
bool frmWriterModifications::validFields(bool create)
{
    const auto refuse = [](const std::string &message, QWidget *focus) {
        platform::MsgBox(message);
        focus->setFocus();
        return false;
    };
    const auto badName = [](QLineEdit *box) {
        // Blanks alone count as empty, yet the length includes blanks typed around the name: 20
        // letters pass, the same 20 with a blank after them make 21 and are refused.
        const std::string typed = textOf(box);
        return vb::Trim(typed).empty() || typed.size() > kMaxNameLength;
    };
    const std::string password = textOf(txtPassword);
    // On Modify a password box with nothing but blanks means no change, so the numeric check is
    // skipped. The call trims the text, so the server then receives an empty string.
    const bool keepPassword = !create && vb::Trim(password).empty();
    if (create && vb::Trim(password).empty())
        return refuse("Please enter a password.", txtPassword);
    if (badName(txtUserName))
        return refuse("The User Name is a mandatory field.  It cannot be more than 20 characters.", txtUserName);
    if (!keepPassword && !core::isKeypadCode(password))
        return refuse("The password must be numeric.", txtPassword);
    if (badName(txtFirstName))
        return refuse("The First Name is a mandatory field.  It cannot be more than 20 characters.", txtFirstName);
    if (badName(txtLastName))
        return refuse("The Last Name is a mandatory field.  It cannot be more than 20 characters.", txtLastName);
    if (checked(chkWriter) && checked(chkGameManager))
        return refuse(std::string(create ? "You attempted to create writer that is classified "
                                         : "You attempted to update writer that is classified ") +
                          "as a Writer and a Game Manager.  The writer must beclassified as either a Writer or a Game "
                          "Manager.",
                      txtPassword);
    if (!checked(chkWriter) && !checked(chkGameManager))
        return refuse("You have not identified the writer classification.  The writer must be classified as either a "
                      "Writer or a Game Manager.",
                      txtPassword);
    return true;
}

void frmWriterModifications::cmdCreate_Click()
{
    if (!optNew->isChecked()) {
        platform::MsgBox("New radio button not set.");
        return;
    }
    if (!validFields(true))
        return;
    // validFields has made sure exactly one class is ticked, so the Writer box alone decides
    // between level 200 and 300.
    trapped([this] {
        // Through the server, which checks the station and the console's manager the call names.
        const std::int32_t result = platform::callMember(
            *writerAccountsAt(core::g_strMTSServer), "create_Writer", &clsWriterModifications::create_Writer,
            vb::Trim(textOf(txtPassword)), vb::UCase(vb::Trim(textOf(txtFirstName))),
            vb::UCase(vb::Trim(textOf(txtMiddleInit))), vb::UCase(vb::Trim(textOf(txtLastName))),
            checked(chkWriter) ? "200" : "300", vb::Trim(textOf(txtUserName)), core::g_strInkrolling,
            vb::Trim(core::g_strGameLocation), core::g_strTerminalNum, core::actingManagerId(),
            checked(chkActive) ? "A" : "I", core::g_strMTSServer);
        // Any other result is the id given to the new writer, and the message is where the
        // operator learns it. After a failure the boxes stay filled, so the entry can be sent
        // again.
        if (result == -1) {
            platform::MsgBox("Writer Creation Failed");
        } else if (result == -2) {
            platform::MsgBox("Write to transaction log failed. Call system administrator.");
        } else {
            platform::MsgBox("Writer " + std::to_string(result) + " has been created.");
            ClearFields();
        }
    });
}

void frmWriterModifications::cmdModify_Click()
{
    if (!optChange->isChecked()) {
        platform::MsgBox("Change Existing Writer radio button not set.");
        return;
    }
    if (!validFields(false))
        return;
    // The id is read as the box stands at this moment, not remembered from Find. It is trimmed
    // before both the number check and the call.
    const std::string logId = vb::Trim(textOf(cboLogId));
    if (!numericId(logId, cboLogId))
        return;
    trapped([&] {
        const std::int32_t result = platform::callMember(
            *writerAccountsAt(core::g_strMTSServer), "Update_writer", &clsWriterModifications::Update_writer,
            logId, vb::Trim(textOf(txtPassword)), vb::Trim(textOf(txtFirstName)),
            vb::UCase(vb::Trim(textOf(txtMiddleInit))), vb::UCase(vb::Trim(textOf(txtLastName))),
            checked(chkWriter) ? "200" : "300", vb::Trim(textOf(txtUserName)), core::g_strInkrolling,
            vb::Trim(core::g_strGameLocation), core::g_strTerminalNum, core::actingManagerId(),
            checked(chkActive) ? "A" : "I", core::g_strMTSServer);
        if (result == -1) {
            platform::MsgBox("Update Failed");
        } else if (result == -2) {
            platform::MsgBox("Write to transaction log failed. Call system administrator.");
        } else {
            platform::MsgBox("Writer " + std::to_string(result) + " has been updated.");
            ClearFields();
        }
    });
}

// Checks that there is an id, then the mode, then that the id is a number, and asks for
// confirmation last, so the question names an id that has passed the checks.
void frmWriterModifications::cmdDelete_Click()
{
    const std::string logId = textOf(cboLogId);
    if (vb::Trim(logId).empty()) {
        platform::MsgBox("Please select a Writer");
        if (cboLogId->isVisible())
            cboLogId->setFocus();
        return;
    }
    if (!optDelete->isChecked()) {
        platform::MsgBox("Delete radio button not set.");
        return;
    }
    if (!numericId(logId, cboLogId))
        return;
    if (platform::MsgBox("You are about to delete Writer " + vb::Trim(logId) + ".  Do you want to delete this Writer?",
                         platform::vbYesNo, "Delete") != platform::vbYes)
        return;
    trapped([&] {
        // Unlike Create and Modify, the result is only a status and not an id, so the closing
        // message repeats the id that was typed.
        const std::int16_t result = platform::callMember(
            *writerAccountsAt(core::g_strMTSServer), "delete_writer", &clsWriterModifications::delete_writer, logId,
            vb::Trim(core::g_strGameLocation), core::g_strTerminalNum, core::actingManagerId());
        if (result == -1) {
            platform::MsgBox("Delete Failed");
        } else if (result == -2) {
            platform::MsgBox("Write to transaction log failed.  Call system administrator.");
        } else {
            platform::MsgBox(vb::Trim(logId) + " has been deleted");
            ClearFields();
        }
    });
}

} // namespace administration
