/*
 * Lets an administrator add a terminal, look one up and change it, or remove it, with the rows
 * kept by a server component reached at core::g_strMTSServer. The three radio buttons set the
 * mode, and each action button checks that mode before it acts. Form_Load and ClearScreen fill the
 * lists and empty the fields, cmdFind_Click copies a row into the controls, and save runs
 * validFields, turns the controls back into column codes and calls the server. The codes read by
 * cmdFind_Click and written by save must therefore agree. Writing needs an administrator's
 * approval in the cases described at the calls, and this station's own core::g_strRng is changed
 * only after a successful update.
 */
#include "frmTerminal.h"

#include <core/rules/ApprovedAct.h>

#include "AdministrationServer.h"
#include "clsTerminalConfig.h"

#include <core/screens/Globals.h>
#include <core/screens/WriterGlobals.h>

#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/data/Query.h>
#include <core/data/StrictNumber.h>
#include <component/TypedCall.h>
#include <masterdata/clsLocation.h>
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

namespace administration {

using core::checked;
using core::selectByCode;
using core::textOf;

namespace {

bool isNumber(const std::string &text)
{
    // strictNumber gives back an optional, and an empty one means the text is no number. A blank
    // text is kept away from here by the caller, so that blank and malformed input get different
    // messages.
    return core::strictNumber(text).has_value();
}

// Whether the save makes a new station, gives a station another type or switches its random-number
// draw: the server takes such a change only with an administrator's approval typed for it. A row
// that cannot be read asks for none: the server answers what became of it.
double numberOrZero(const std::string &text)
{
    // Text that is no number counts as 0, so a limit check passes it. validFields relies on this:
    // it refuses malformed text before the limit is tested and blank text after it.
    const auto number = core::strictNumber(text);
    if (!number)
        return 0;
    // The parsed value is either an integer or a real, and each has its own accessor. Both become
    // a double, so 32000 typed as an integer is compared as 32000.0.
    return number->type() == platform::Variant::Type::Integer ? static_cast<double>(number->integer())
                                                               : number->real();
}

std::string field(const platform::Recordset &rs, const char *column)
{
    return vb::CStr(rs.field(column)); // no value loads as an empty text
}

std::string trimmedField(const platform::Recordset &rs, const char *column)
{
    // Codes are compared with fixed texts such as "Y" or with list items, and padding from the
    // database would make those comparisons fail. Free text fields are loaded with field instead,
    // untrimmed.
    return vb::Trim(field(rs, column));
}

// The items of a list: one per row, the first column's value, then the separator and the second's.
void fillList(QComboBox *box, const platform::Recordset &rows, const char *first, const char *second,
              const char *separator)
{
    // Emptying first makes a reload replace the old items instead of appending to them; the lists
    // are loaded again on each change of mode.
    box->clear();
    // The rows come in as const, while walking them moves the recordset's cursor, so the loop
    // works on its own copy.
    platform::Recordset copy = rows;
    for (copy.MoveFirst(); !copy.eof(); copy.MoveNext()) {
        std::string item = trimmedField(copy, first);
        // A row with code V and description Video Monitor becomes "V = Video Monitor" with the
        // separator " = ". The code must stay in front, because save cuts it from the start of the
        // item. A null second column, as for terminal numbers, leaves the first value alone.
        if (second)
            item += separator + trimmedField(copy, second);
        box->addItem(QString::fromStdString(item));
    }
    // Qt selects the first item by itself when an empty box gets one. Going back to -1 leaves the
    // list without a choice, so validFields can tell that nothing was picked instead of accepting
    // the first row.
    box->setCurrentIndex(-1);
}

} // namespace

// Builds the controls and connects them without reading the database; Form_Load fills the lists.
// Controls appear in the order in which the small helpers below are called, so moving a call moves
// the field on the screen.
frmTerminal::frmTerminal(QWidget *parent)
    : AdminScreen(TwoMonitorPlacement::LeftColumn, parent)
{
    setObjectName("frmTerminal");
    setWindowTitle("Terminal Info");
    // With CustomizeWindowHint only the hints named here apply, so the title bar gets a title but
    // no close or system menu button. The buttons from addNavigation are placed in the bottom row.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet("QWidget { font-size: 11pt; } QComboBox, QLineEdit { min-height: 30px; }");

    auto *outer = new QVBoxLayout(this);
    lblTitle = new QLabel("Terminal Additions and Modifications", this);
    lblTitle->setStyleSheet("font-size: 16pt; font-weight: bold;");
    outer->addWidget(lblTitle);

    auto *modes = new QHBoxLayout;
    modes->setSpacing(24); // a finger on one choice's caption stays clear of the next one's box
    optNew = touchOptionButton(this, "optNew", "New Terminal");
    optChange = touchOptionButton(this, "optChange", "Change Existing Terminal");
    optDelete = touchOptionButton(this, "optDelete", "Delete Terminal");
    optNew->setChecked(true);
    optDelete->hide();
    modes->addWidget(optNew);
    modes->addWidget(optChange);
    modes->addWidget(optDelete);
    modes->addStretch();
    outer->addLayout(modes);

    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    // The tick boxes under the fields, four to a row: finger-sized in the fields' three columns they
    // would squeeze the fields.
    auto *ticks = new QGridLayout;
    outer->addLayout(ticks);
    int tick = 0;
    int slot = 0;
    // Puts a caption and its control in the next free pair of grid cells, three pairs to a row.
    // Slot 4, for example, gives row 4 / 3 = 1 and column (4 % 3) * 2 = 2, so the caption lands in
    // column 2 and the control in column 3. A caller that must reach the caption later passes a
    // pointer to receive it.
    const auto place = [&](const char *caption, QWidget *control, QLabel **label = nullptr) {
        auto *l = new QLabel(QString::fromUtf8(caption), this);
        l->setWordWrap(true);
        const int row = slot / 3;
        const int column = (slot % 3) * 2;
        grid->addWidget(l, row, column);
        grid->addWidget(control, row, column + 1);
        if (label)
            *label = l;
        ++slot;
    };
    const auto text = [&](const char *name, const char *caption) {
        auto *box = new QLineEdit(this);
        box->setObjectName(name);
        place(caption, box);
        return box;
    };
    // Only the terminal location is made editable, so a name that is not in its list can be typed.
    // The other lists accept nothing but their own items.
    const auto list = [&](const char *name, const char *caption, bool editable = false) {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(editable);
        place(caption, box);
        return box;
    };
    // Tick boxes are counted apart from the fields and go four to a row: the sixth, with tick at
    // 5, lands in row 1, column 1. The twelve made below fill three rows.
    const auto check = [&](const char *name, const char *caption) {
        QCheckBox *box = touchCheckBox(this, name, caption);
        ticks->addWidget(box, tick / 4, tick % 4);
        ++tick;
        return box;
    };

    cboTerminalNumber = new QComboBox(this);
    cboTerminalNumber->setObjectName("cboTerminalNumber");
    // The caption is kept in lblTerminalNumber because showNumberList has to hide it together with
    // the list.
    place("Terminal Number", cboTerminalNumber, &lblTerminalNumber);
    txtIPAddress = text("txtIPAddress", "Terminal IP Address");
    txtGateway = text("txtGateway", "Gateway");
    txtSubNetMask = text("txtSubNetMask", "SubNet Mask");
    cboKenoType = list("cboKenoType", "Keno Type");
    cboTerminalType = list("cboTerminalType", "Terminal Type      M=Master, W=Writer, V=Video Monitor");
    // Wide enough for the longest type, "V = Video Monitor", and its arrow, so the chosen one reads
    // whole (twelve average characters: this text's are narrower than the average).
    cboTerminalType->setMinimumContentsLength(12);
    cboTerminalType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    txtParentIPAddress = text("txtParentIPAddress", "Parent IP Address");
    txtSecondsBetweenBallDraw = text("txtSecondsBetweenBallDraw", "Seconds Between Ball Draw");
    cboDefaultWagerType = list("cboDefaultWagerType", "Default Wager Type");
    cboTerminalLocation = list("cboTerminalLocation", "Terminal Location", true);
    txtProdMTSServer = text("txtProdMTSServer", "Production MTS Server IP Address");
    txtDevMTSServer = text("txtDevMTSServer", "Development MTS Server IP Address");
    txtProdReportServer = text("txtProdReportServer", "Production Report Server IP Address");
    txtDevReportServer = text("txtDevReportServer", "Development Report Server IP Address");
    txtPostGameScreenStart = text("txtPostGameScreenStart", "Seconds Before Post Game Screen");
    txtPostGameScreenShowTime = text("txtPostGameScreenShowTime", "Seconds Post Game Screen Shown");
    txtNumOfAnimations = text("txtNumOfAnimations", "Number of Animations");
    txtPrinterParameter = text("txtPrinterParameter", "Printer Type");
    txtHostName = text("txtHostName", "Computer Name");
    cboPrintSpeed = list("cboPrintSpeed", "DataMax Print Speed");
    cboPrintHeat = list("cboPrintHeat", "DataMax Print Heat");
    chkActive = check("chkActive", "Active");
    chkAllowWriterDrawerReports = check("chkAllowWriterDrawerReports", "Allow Writer Drawer Reports");
    chkRNG = check("chkRNG", "RNG");
    chkRNGWhere = check("chkRNGWhere", "RNG Where - Checked Means Master");
    chkPostGameScreenFlag = check("chkPostGameScreenFlag", "Post Game Screen");
    chkKenoBoard = check("chkKenoBoard", "Keno Display Board");
    chkVCR = check("chkVCR", "VCR");
    chkTopTenDisplay = check("chkTopTenDisplay", "Top Ten Display");
    chkMultiMonitor = check("chkMultiMonitor", "Multi Monitor");
    chkEnableScreen = check("chkEnableScreen", "Disable Writer Screen On Print");
    chkSideBarCode = check("chkSideBarCode", "Side Barcode");
    chkStandAlone = check("chkStandAlone", "Standalone");
    // These three start ticked, as the proposal for a new station. Form_Load leaves them alone, so
    // they must be set here.
    chkActive->setChecked(true);
    chkAllowWriterDrawerReports->setChecked(true);
    chkPostGameScreenFlag->setChecked(true);

    auto *buttons = new QHBoxLayout;
    cmdFind = touchButton("cmdFind", "Find");
    cmdCreate = touchButton("cmdCreate", "Create");
    cmdModify = touchButton("cmdModify", "Modify");
    cmdDelete = touchButton("cmdDelete", "Delete");
    for (QPushButton *b : {cmdFind, cmdCreate, cmdModify, cmdDelete})
        buttons->addWidget(b);
    addNavigation(buttons);
    outer->addStretch();
    outer->addLayout(buttons);

    // The clicked signal comes from a press and not from setChecked, so choosing New Terminal
    // above does not run optNew_Click. Pressing an option that is already chosen does send it, and
    // the screen is then cleared again.
    connect(optNew, &QRadioButton::clicked, this, &frmTerminal::optNew_Click);
    connect(optChange, &QRadioButton::clicked, this, &frmTerminal::optChange_Click);
    connect(optDelete, &QRadioButton::clicked, this, &frmTerminal::optDelete_Click);
    connect(cmdFind, &QPushButton::clicked, this, &frmTerminal::cmdFind_Click);
    connect(cmdCreate, &QPushButton::clicked, this, &frmTerminal::cmdCreate_Click);
    connect(cmdModify, &QPushButton::clicked, this, &frmTerminal::cmdModify_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmTerminal::cmdDelete_Click);
}

// Brings the screen to its starting state for the mode that is set. The number list is filled only
// outside New mode, where it is visible.
void frmTerminal::Form_Load()
{
    placeWindow();
    if (optNew->isChecked())
        showNumberList(false);
    else
        LoadTerminalNumbers();
    // Emptying the address fields comes before LoadLocations, which puts back the location text it
    // finds; in this order it finds an empty one.
    clearAddresses();
    LoadWagerTypes();
    LoadLocations();
    LoadKenoTypes();
    LoadTerminalTypes();
    clearPrintingAndScreen();
}

void frmTerminal::clearAddresses()
{
    for (QLineEdit *box : {txtIPAddress, txtGateway, txtSubNetMask, txtParentIPAddress, txtSecondsBetweenBallDraw})
        box->clear();
    // Only the text goes; the location names stay in the list for the next choice.
    cboTerminalLocation->setEditText("");
}

// The printer's lists are loaded again and the server, screen and printer fields emptied, a new
// station offered this station's server.
void frmTerminal::clearPrintingAndScreen()
{
    LoadPrintHeat();
    LoadPrintSpeed();
    for (QLineEdit *box : {txtProdMTSServer, txtDevMTSServer, txtProdReportServer, txtDevReportServer,
                           txtPostGameScreenStart, txtPostGameScreenShowTime, txtNumOfAnimations, txtPrinterParameter,
                           txtHostName})
        box->clear();
    for (QCheckBox *box : {chkEnableScreen, chkMultiMonitor, chkSideBarCode, chkStandAlone})
        box->setChecked(false);
    // Must follow the loop that empties the boxes, which would otherwise wipe out the server
    // addresses offered here.
    offerSiteServer();
}

void frmTerminal::offerSiteServer()
{
    // A new station's server calls go where this station's go, the component host that kenosetup
    // named for the master station (host and port): a station row without one would reach no
    // server at all. The administrator may type another.
    if (!optNew->isChecked())
        return;
    // The same address is offered for production and development, and it replaces whatever the two
    // boxes hold. In the other modes the function has already returned, so an address loaded from
    // a row is not overwritten by it.
    const QString server = QString::fromStdString(vb::Trim(core::g_strMTSServer));
    txtProdMTSServer->setText(server);
    txtDevMTSServer->setText(server);
}

// A new station has no number to choose: create_terminal returns the number it was given. The list
// and its caption are therefore hidden in New mode and shown in the others.
void frmTerminal::showNumberList(bool shown)
{
    cboTerminalNumber->setVisible(shown);
    lblTerminalNumber->setVisible(shown);
}

// Used on a change of mode and after several of the server's answers. It does not reload the
// locations, since clearAddresses empties only the text there, so enterNumberedMode loads them
// itself.
void frmTerminal::ClearScreen()
{
    clearAddresses();
    chkActive->setChecked(true);
    chkAllowWriterDrawerReports->setChecked(true);
    for (QCheckBox *box : {chkKenoBoard, chkRNG, chkRNGWhere})
        box->setChecked(false);
    // Reloading drops the current selection as well as refreshing the items. Callers that still
    // need the chosen number afterwards hold it in a string of their own, as save and
    // cmdDelete_Click do.
    LoadTerminalNumbers();
    LoadWagerTypes();
    LoadTerminalTypes();
    LoadKenoTypes();
    clearPrintingAndScreen();
}

void frmTerminal::LoadLocations()
{
    // The early return below leaves only this lambda, so Form_Load goes on to load the remaining
    // lists when no location is found.
    trapped([this] {
        const platform::Recordset names = masterdata::clsLocation().load_location_Name(core::g_strGameLocation);
        if (names.RecordCount() == 0) {
            platform::MsgBox("No records found in keno_terminal_location table.");
            return;
        }
        // Refilling the list also replaces the text in its edit line. The text is saved first and
        // put back afterwards, so a reload does not lose a name that was typed or loaded.
        const QString typed = cboTerminalLocation->currentText();
        fillList(cboTerminalLocation, names, "LocationName", nullptr, "");
        cboTerminalLocation->setEditText(typed);
    });
}

void frmTerminal::LoadKenoTypes()
{
    trapped([this] {
        // Items read as number, " = ", description. save sends only the first character of the
        // chosen one.
        fillList(cboKenoType, core::Query().QryGenericSQL("select * from keno_type order by type_number"),
                 "type_number", "description", " = ");
    });
}

void frmTerminal::LoadTerminalTypes()
{
    trapped([this] {
        fillList(cboTerminalType,
                 core::Query().QryGenericSQL("select * from keno_terminal_type order by Terminal_Type"),
                 "Terminal_Type", "description", " = ");
    });
}

void frmTerminal::LoadWagerTypes()
{
    trapped([this] {
        // The separator is a single blank because save takes the first two characters and trims
        // them. A code S with the description Special gives "S Special", of which "S " is cut and
        // "S" sent; a code of two characters is sent whole.
        fillList(cboDefaultWagerType,
                 core::Query().QryGenericSQL("select WagerType, description from keno_wager_type "
                                             "where GameLocation = ? order by WagerType",
                                             {vb::Trim(core::g_strGameLocation)}),
                 "WagerType", "description", " ");
    });
}

void frmTerminal::LoadTerminalNumbers()
{
    trapped([this] {
        // Limited to the stations of this game location, the same location that cmdFind_Click and
        // cmdDelete_Click pass with the number.
        fillList(cboTerminalNumber,
                 core::Query().QryGenericSQL("select TerminalNum from keno_terminal_config where GameLocation = ? "
                                             "order by TerminalNum",
                                             {vb::Trim(core::g_strGameLocation)}),
                 "TerminalNum", nullptr, "");
    });
}

void frmTerminal::LoadPrintHeat()
{
    cboPrintHeat->clear();
    // Offers 0 to 20, both included. The list is left without a choice, which save turns into 10.
    for (int heat = 0; heat <= 20; ++heat)
        cboPrintHeat->addItem(QString::number(heat));
    cboPrintHeat->setCurrentIndex(-1);
}

void frmTerminal::LoadPrintSpeed()
{
    cboPrintSpeed->clear();
    // Offers the letters A to P, both included. With none chosen, save sends G.
    for (char speed = 'A'; speed <= 'P'; ++speed)
        cboPrintSpeed->addItem(QString(QChar(speed)));
    cboPrintSpeed->setCurrentIndex(-1);
}

void frmTerminal::optNew_Click()
{
    if (!optNew->isChecked())
        return;
    showNumberList(false);
    ClearScreen();
}

void frmTerminal::optChange_Click()
{
    if (optChange->isChecked())
        enterNumberedMode();
}

void frmTerminal::optDelete_Click()
{
    if (optDelete->isChecked())
        enterNumberedMode();
}

// Shared by the Change and Delete modes. The radio button is already set when this runs, so
// ClearScreen at the end empties the server boxes without offering this station's address.
void frmTerminal::enterNumberedMode()
{
    showNumberList(true);
    LoadTerminalNumbers();
    LoadWagerTypes();
    LoadLocations();
    ClearScreen();
}

void frmTerminal::cmdFind_Click()
{
    // Looks up the chosen terminal and copies its row into the controls. It only reads, so it asks
    // for no approval.
    if (!optChange->isChecked() && !optDelete->isChecked()) {
        platform::MsgBox("The radio button at top of screen must be set to Change Existing Terminal or Delete "
                         "Terminal.");
        return;
    }
    const std::string number = textOf(cboTerminalNumber);
    if (vb::Trim(number).empty()) {
        platform::MsgBox("Please select the number of the terminal");
        cboTerminalNumber->setFocus();
        return;
    }
    if (!numericId(number, cboTerminalNumber))
        return;
    trapped([&] {
        const platform::Recordset rs = clsTerminalConfig().find_terminal(number, core::g_strGameLocation);
        // Leaving here keeps what the controls held before, since nothing has been written to them
        // yet.
        if (rs.RecordCount() == 0) {
            platform::MsgBox("No records found");
            return;
        }
        // Every column is loaded, the lists too, so that a Modify after Find rewrites only what the
        // administrator changed; a column without a value loads empty or unchecked.
        const std::pair<QLineEdit *, const char *> texts[] = {
            {txtIPAddress, "IPAddress"},
            {txtGateway, "Gateway"},
            {txtSubNetMask, "SubNetMask"},
            {txtParentIPAddress, "ParentIPAddress"},
            {txtSecondsBetweenBallDraw, "NumOfSecondsBetweenBalls"},
            {txtProdMTSServer, "prodmtsserver"},
            {txtDevMTSServer, "devmtsserver"},
            {txtProdReportServer, "prodreportsserver"},
            {txtDevReportServer, "devreportsserver"},
            {txtPostGameScreenStart, "postgamescreenstart"},
            {txtPostGameScreenShowTime, "postgamescreenshowtime"},
            {txtNumOfAnimations, "numberofanimations"},
            {txtPrinterParameter, "printerparameter"},
            {txtHostName, "hostName"},
        };
        // The texts are shown as stored, padding included. save trims them on the way back.
        for (const auto &[box, column] : texts)
            box->setText(QString::fromStdString(field(rs, column)));
        cboTerminalLocation->setEditText(QString::fromStdString(field(rs, "TerminalLocation")));
        // The lists must already hold their items, which entering the mode has seen to. fillList
        // builds the items from trimmed values, so the code looked up has to be trimmed too.
        selectByCode(cboKenoType, trimmedField(rs, "KenoType"));
        selectByCode(cboTerminalType, trimmedField(rs, "TerminalType"));
        selectByCode(cboDefaultWagerType, trimmedField(rs, "DefaultKenoType"));
        selectByCode(cboPrintSpeed, trimmedField(rs, "PrinterSpeed"));
        selectByCode(cboPrintHeat, trimmedField(rs, "PrinterHeat"));
        // The texts compared here are the "on" values that save writes for the same boxes, so a
        // change on one side needs the same change on the other. The comparison is exact: a "y" or
        // an empty column shows as unticked, and a following Modify then stores the "off" value.
        const std::pair<QCheckBox *, bool> checks[] = {
            {chkMultiMonitor, trimmedField(rs, "numofmonitors") == "2"},
            {chkEnableScreen, trimmedField(rs, "enablescreen") == "TRUE"},
            {chkSideBarCode, trimmedField(rs, "sidebarcode") == "Y"},
            {chkStandAlone, trimmedField(rs, "standalone") == "Y"},
            {chkPostGameScreenFlag, trimmedField(rs, "postgamescreenflag") == "Y"},
            {chkKenoBoard, trimmedField(rs, "vexaBoard") == "Y"},
            {chkActive, trimmedField(rs, "Active") == "A"},
            {chkAllowWriterDrawerReports, trimmedField(rs, "AllowWriterDrawerReports") == "1"},
            {chkRNG, trimmedField(rs, "rng") == "1"},
            {chkRNGWhere, trimmedField(rs, "rngwhere") == "1"},
            {chkVCR, trimmedField(rs, "vcr") == "Y"},
            {chkTopTenDisplay, trimmedField(rs, "TopTenWinnersDisplay") == "Y"},
        };
        for (const auto &[box, on] : checks)
            box->setChecked(on);
    });
}

// Checks the fields in a fixed order and stops at the first refusal, giving its message and moving
// the focus. save calls it for both Create and Modify, before anything is sent.
bool frmTerminal::validFields()
{
    const auto refuse = [](const std::string &message, QWidget *focus) {
        platform::MsgBox(message);
        focus->setFocus();
        return false;
    };
    const auto empty = [](QLineEdit *box) { return vb::Trim(textOf(box)).empty(); };
    // A blank box is not reported as a bad number. Each numeric field has a separate check for
    // blank, which lets the optional ones stay empty.
    const auto notNumber = [&](QLineEdit *box) { return !empty(box) && !isNumber(textOf(box)); };
    const bool postGame = checked(chkPostGameScreenFlag);
    // Upper case is taken here and again in save, so a typed "e" is accepted and sent as "E".
    const std::string printer = vb::UCase(vb::Trim(textOf(txtPrinterParameter)));
    // The items begin with the type's letter, so "V = Video Monitor" gives "V".
    const std::string type = vb::UCase(vb::Trim(textOf(cboTerminalType).substr(0, 1)));

    if (empty(txtIPAddress))
        return refuse("Please enter an IP Address.", txtIPAddress);
    if (printer != "E" && printer != "D")
        return refuse("Please enter the one character reference to the  printer type (E = Eltron, D = Datamax).",
                      txtPrinterParameter);
    if (empty(txtHostName))
        return refuse("Please enter the Computer Name.", txtHostName);
    if (empty(txtGateway))
        return refuse("Please enter a Gateway.", txtGateway);
    if (empty(txtSubNetMask))
        return refuse("Please enter a Sub Net Mask.", txtSubNetMask);
    if (vb::Trim(textOf(cboKenoType)).empty())
        return refuse("Please select a Keno Type", cboKenoType);
    if (vb::Trim(textOf(cboTerminalType)).empty())
        return refuse("Please enter the Terminal Type.", cboTerminalType);
    // The terminal type has been checked just above, so its letter is present here. A station of
    // another type, such as a master, may leave the parent address blank.
    if (empty(txtParentIPAddress) && (type == "V" || type == "W"))
        return refuse("The Parent IP Address must be populated, when the terminal type is V or W",
                      txtParentIPAddress);
    if (notNumber(txtSecondsBetweenBallDraw))
        return refuse("The seconds between ball draw must be a number or be left blank", txtSecondsBetweenBallDraw);
    // Reached only with a number or a blank. 31999 passes and 32000 is refused; a blank counts as
    // 0 and is caught by the next check.
    if (numberOrZero(textOf(txtSecondsBetweenBallDraw)) >= 32000)
        return refuse("the seconds between ball draw must be less than 32000.", txtSecondsBetweenBallDraw);
    if (empty(txtSecondsBetweenBallDraw))
        return refuse("The seconds between ball draw must be populated.", txtSecondsBetweenBallDraw);
    if (notNumber(txtPostGameScreenStart))
        return refuse("The seconds before the post game screen is displayed must be a number.",
                      txtPostGameScreenStart);
    // The two post game times are required only while Post Game Screen is ticked, but anything
    // typed in them must be a number even when it is not. The number of animations below is
    // required in either case.
    if (empty(txtPostGameScreenStart) && postGame)
        return refuse("The seconds before the post game screen is displayed must be populated.",
                      txtPostGameScreenStart);
    if (notNumber(txtPostGameScreenShowTime))
        return refuse("The seconds the post game screen is displayed must be a number.", txtPostGameScreenShowTime);
    if (empty(txtPostGameScreenShowTime) && postGame)
        return refuse("The seconds the post game screen is displayed must be populated.",
                      txtPostGameScreenShowTime);
    if (notNumber(txtNumOfAnimations))
        return refuse("The number of animatioms must be a number.", txtNumOfAnimations);
    if (empty(txtNumOfAnimations))
        return refuse("The number of animations must be populated.", txtNumOfAnimations);
    if (vb::Trim(textOf(cboDefaultWagerType)).empty())
        return refuse("The default wager type must be set.", cboDefaultWagerType);
    if (vb::Trim(textOf(cboTerminalLocation)).empty())
        return refuse("The name of the keno location where the terminal is located cannot be blank.",
                      cboTerminalLocation);
    return true;
}

void frmTerminal::cmdCreate_Click()
{
    // The mode is checked because the Create button stays enabled in all of them; without this, a
    // row loaded for changing could be sent as a new station.
    if (!optNew->isChecked()) {
        platform::MsgBox("New radio button not set.");
        return;
    }
    save(true);
}

void frmTerminal::cmdModify_Click()
{
    if (!optChange->isChecked()) {
        platform::MsgBox("Change existing terminal radio button not set.");
        return;
    }
    save(false);
}

// Carries out both Create and Modify: check the fields, settle the random-number draw, gather the
// values, get the approval if one is needed, then call the server. A stop at any step before the
// call leaves the database and core::g_strRng as they were.
void frmTerminal::save(bool create)
{
    if (!validFields())
        return;
    // Empty for a new station, whose list is hidden and has no selection. Only the update sends
    // it.
    const std::string number = vb::Trim(textOf(cboTerminalNumber));
    const std::string type = vb::Trim(textOf(cboTerminalType).substr(0, 1));
    const auto flag = [](QCheckBox *box, const char *on, const char *off) { return std::string(checked(box) ? on : off); };

    // Who may draw by random numbers is decided here; the station's own flag follows the database,
    // so it changes only once the row has been written.
    std::string rng = flag(chkRNG, "1", "2");
    // Starts from the present value, so changing another station's row leaves this station's flag
    // as it is. Here "1" means the draw is on and "2" that it is off.
    std::string stationRng = core::g_strRng;
    if (!create) {
        if (!numericId(number, cboTerminalNumber))
            return;
        // Tells whether the row being changed belongs to the station this program runs on. The two
        // numbers are compared as text.
        const bool ownRow = number == vb::Trim(core::g_strTerminalNum);
        // The case of switching on the draw at this very station. With station 3 at "2" and its
        // own row ticked, the type must be M and Auto Game must not be "1"; stationRng then
        // becomes "1", though g_strRng waits for the server's answer.
        if (checked(chkRNG) && core::g_strRng == "2" && ownRow) {
            if (type != "M") {
                platform::MsgBox("Terminal cannot be set to an RNG terminal, unless it is a Master terminal type.");
                chkActive->setFocus();
                return;
            }
            if (core::g_strAutoGame == "1") {
                platform::MsgBox("Cannot turn the RNG functionality, until the Auto Game Ball Blower has been shut "
                                 "off.");
                chkActive->setFocus();
                return;
            }
            stationRng = "1";
        } else if (checked(chkRNG)) {
            // Reached for another station's row, or for this station when its draw is not at "2".
            // The master rule still holds, but Auto Game is not asked about, because this station
            // is not being switched on.
            if (type != "M") {
                platform::MsgBox("The station must be a master terminal to have the rng functionality turned on.");
                chkActive->setFocus();
                return;
            }
        } else if (ownRow) {
            // The box is unticked on this station's own row, so its draw goes off once the update
            // has succeeded. Another station's unticked row changes only that row.
            stationRng = "2";
        }
    }

    const std::string ip = vb::Trim(textOf(txtIPAddress));
    const std::string gateway = vb::Trim(textOf(txtGateway));
    const std::string mask = vb::Trim(textOf(txtSubNetMask));
    // Lists show code and description together, and only the code is sent: one character for the
    // Keno type and terminal type, two for the wager type. A code longer than its cut would arrive
    // shortened, so the cut and the list's codes have to fit each other.
    const std::string kenoType = vb::Trim(textOf(cboKenoType).substr(0, 1));
    const std::string parent = vb::Trim(textOf(txtParentIPAddress));
    const std::string seconds = vb::Trim(textOf(txtSecondsBetweenBallDraw));
    const std::string wagerType = vb::Trim(textOf(cboDefaultWagerType).substr(0, 2));
    // Stored in upper case, so a name typed in mixed case is sent in the same form as one typed in
    // capitals.
    const std::string location = vb::Trim(vb::UCase(textOf(cboTerminalLocation)));
    const std::string active = flag(chkActive, "A", "N");
    const std::string drawerReports = flag(chkAllowWriterDrawerReports, "1", "2");
    const std::string rngWhere = flag(chkRNGWhere, "1", "2");
    const std::string gameLocation = vb::Trim(core::g_strGameLocation);
    const std::string prodMts = vb::Trim(textOf(txtProdMTSServer));
    const std::string devMts = vb::Trim(textOf(txtDevMTSServer));
    const std::string prodReports = vb::Trim(textOf(txtProdReportServer));
    const std::string devReports = vb::Trim(textOf(txtDevReportServer));
    const std::string postGame = flag(chkPostGameScreenFlag, "Y", "N");
    const std::string postStart = vb::Trim(textOf(txtPostGameScreenStart));
    const std::string postShow = vb::Trim(textOf(txtPostGameScreenShowTime));
    const std::string animations = vb::Trim(textOf(txtNumOfAnimations));
    const std::string host = vb::Trim(textOf(txtHostName));
    const std::string monitors = flag(chkMultiMonitor, "2", "1");
    const std::string enableScreen = flag(chkEnableScreen, "TRUE", "FALSE");
    std::string speed = vb::Trim(textOf(cboPrintSpeed));
    // The print speed and heat are not checked by validFields. An empty choice is sent as G and
    // 10, so the server gets a value for both.
    if (speed.empty())
        speed = "G";
    std::string heat = vb::Trim(textOf(cboPrintHeat));
    if (heat.empty())
        heat = "10";
    const std::string sideBar = flag(chkSideBarCode, "Y", "N");
    const std::string standAlone = flag(chkStandAlone, "Y", "N");
    const std::string printer = vb::UCase(vb::Trim(textOf(txtPrinterParameter)));
    const std::string board = flag(chkKenoBoard, "Y", "N");
    const std::string vcr = flag(chkVCR, "Y", "N");
    const std::string topTen = flag(chkTopTenDisplay, "Y", "N");
    // Starts as the manager now acting and is replaced by the administrator's id if an approval is
    // given. It is not const for that reason, and the calls below read it after the replacement.
    std::string logId = core::actingManagerId();

    trapped([&] {
        // The administrator types the password again for this one change, and the change is made
        // in the administrator's name: the console's log-on alone does not make it.
        // The update's arguments, as the server reads what they change for the approval.
        const std::vector<std::string> update{ip, gateway, mask, kenoType, type, parent, seconds, wagerType, location,
                                              active, drawerReports, rng, rngWhere, number, core::g_strInkrolling,
                                              gameLocation, prodMts, devMts, prodReports, devReports, postGame,
                                              postStart, postShow, animations, host, monitors, enableScreen, speed,
                                              heat, sideBar, standAlone, printer, board, logId,
                                              core::g_strTerminalNum, core::g_strMTSServer, vcr, topTen};
        // A new station gives a change to approve in each case, whereas an update gives one only
        // if terminalAdministratorChange returns it. With none, the prompt is skipped and the
        // update goes out under the acting manager's id.
        if (const auto change = create ? std::optional<std::string>(core::newStationChange(type))
                                       : terminalAdministratorChange(update)) {
            // Without an approval the lambda ends before the server is called, and the fields stay
            // filled for another try.
            const auto administrator = core::AdministratorApproval(*change);
            if (!administrator)
                return;
            logId = *administrator;
        }
        // Through the server, which checks the station and the console's manager the call names.
        const auto store = terminalsAt(core::g_strMTSServer);
        if (create) {
            // Takes nearly the same values as the update but no terminal number, since the number
            // comes back as the result. The order of these string arguments must match
            // create_terminal.
            const std::int32_t result = platform::callMember(
                *store, "create_terminal", &clsTerminalConfig::create_terminal, ip, gateway, mask, kenoType, type,
                parent, seconds, wagerType, location, active, drawerReports, rng, rngWhere, core::g_strInkrolling,
                gameLocation, prodMts, devMts, prodReports, devReports, postGame, postStart, postShow, animations,
                host, monitors, enableScreen, speed, heat, sideBar, standAlone, printer, board, logId,
                core::g_strTerminalNum, core::g_strMTSServer, vcr, topTen);
            // After -1 and -3 the entries stay on the screen so that they can be corrected and
            // sent again. After -2 the station does exist, so the screen is cleared as it is after
            // a success. Results not listed are shown as the new station's number.
            switch (result) {
            case -1:
                platform::MsgBox("Terminal Creation Failed");
                break;
            case -3:
                platform::MsgBox("A master station already exists for this location.  The other master station must "
                                 "be modified.");
                break;
            case -2:
                ClearScreen();
                platform::MsgBox("The terminal was created, but the write to the trans log failed.");
                break;
            default:
                platform::MsgBox("Terminal " + std::to_string(result) + " has been created.");
                ClearScreen();
            }
            return;
        }
        const std::int32_t result = platform::callMember(
            *store, "Update_terminal", &clsTerminalConfig::Update_terminal, ip, gateway, mask, kenoType, type, parent,
            seconds, wagerType, location, active, drawerReports, rng, rngWhere, number, core::g_strInkrolling,
            gameLocation, prodMts, devMts, prodReports, devReports, postGame, postStart, postShow, animations, host,
            monitors, enableScreen, speed, heat, sideBar, standAlone, printer, board, logId, core::g_strTerminalNum,
            core::g_strMTSServer, vcr, topTen);
        // A positive result and -2 both mean that the row was written; with -2 only the log entry
        // failed. Only then may this station's flag follow. After -1, -3, -4 or -5 it keeps its
        // old value and so still agrees with the database.
        if (result > 0 || result == -2)
            core::g_strRng = stationRng;
        switch (result) {
        case -1:
            platform::MsgBox("Update Failed");
            break;
        case -2:
            // The message can name the terminal even though ClearScreen drops the selection,
            // because number is a copy taken at the start.
            platform::MsgBox("Terminal " + number + " has been updated, but the write to the trans log failed.");
            ClearScreen();
            break;
        case -3:
            platform::MsgBox("A master station already exists for this location.  The other master station must be "
                             "modified.");
            break;
        case -4:
            platform::MsgBox("No record for terminal found in database.");
            break;
        case -5:
            platform::MsgBox("More than one record for terminal found in database.");
            break;
        default:
            platform::MsgBox("Terminal " + number + " has been updated.");
        }
    });
}

// Removes the chosen terminal after four hurdles in turn: a number is chosen, Delete mode is set,
// the question is answered with Yes, and an administrator approves. Each of them returns without a
// change when it is not met.
void frmTerminal::cmdDelete_Click()
{
    const std::string number = textOf(cboTerminalNumber);
    if (vb::Trim(number).empty()) {
        platform::MsgBox("Please select a terminal number to delete");
        // In New mode the list is hidden, and a hidden control is no use as the place to type
        // next, so the focus is moved only when the list can be seen.
        if (cboTerminalNumber->isVisible())
            cboTerminalNumber->setFocus();
        return;
    }
    if (!optDelete->isChecked()) {
        platform::MsgBox("Delete radio button not set.");
        return;
    }
    if (!numericId(number, cboTerminalNumber))
        return;
    // Anything but Yes ends the deletion. The question comes before the approval, so nobody types
    // a password for a deletion that is then called off.
    if (platform::MsgBox("You are about to delete terminal number " + vb::Trim(number) +
                             ".  Do you want to delete this terminal?",
                         platform::vbYesNo, "Delete") != platform::vbYes)
        return;
    trapped([&] {
        // Retiring a station is an administrator's change: the administrator types the password for it.
        const auto administrator =
            core::AdministratorApproval(terminalRetirement(static_cast<long long>(vb::Val(number))));
        // No approval means no call to the server, and the selection stays.
        if (!administrator)
            return;
        // The administrator's id is sent, not the acting manager's, along with the station the
        // request comes from. Only -1 is taken as a failure; other results count as deleted.
        if (platform::callMember(*terminalsAt(core::g_strMTSServer), "delete_terminal",
                                 &clsTerminalConfig::delete_terminal, number, core::g_strGameLocation, *administrator,
                                 core::g_strTerminalNum) == -1) {
            platform::MsgBox("Delete Failed");
            return;
        }
        platform::MsgBox(vb::Trim(number) + " has been deleted");
        // Reads the terminal numbers from the database again and leaves none selected, so pressing
        // Delete once more asks for a number first.
        ClearScreen();
    });
}

} // namespace administration
