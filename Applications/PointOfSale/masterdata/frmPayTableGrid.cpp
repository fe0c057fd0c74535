/*
 * Edits a pay table in a grid, one row per number of spots caught, for a chosen wager type and
 * spot count. The cells live in m_cells; the Qt model holds none and reaches them through the
 * screen's CellRead and CellWrite, so code that changes m_cells directly has to refresh the grid
 * afterwards. Find loads a stored table, and Create and Modify both run saveRows, which checks the
 * whole table before sending it row by row. Delete needs just the type and the count. Resetting
 * the choices and clearing the cells are separate steps, and both follow a save or a deletion.
 */
#include "frmPayTableGrid.h"

#include "MasterDataServer.h"
#include "clsPayTableModifications.h"
#include "clsWagerType.h"

#include <component/ComError.h>
#include <component/TypedCall.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/data/Query.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace masterdata {

namespace {

// The texts for the negative results of saving one row, one set for Create and one for Modify.
// saveRows takes a null text to mean that there is nothing to report and goes on to the next row.
struct RowMessages {
    const char *refused, *noProgressive, *auditFailed, *activeTicket;
};

constexpr RowMessages kCreateMessages{
    "Pay Table Creation Failed!!",
    "Pay Table Creation Failed!!You attempted to make a progressive wager for a wager type that does not allow "
    "progressive wagers.  It is recommended that the pay table for this wager be deleted.  You should attempt to "
    "recreate the wager without the progressive aspect or modify the wager type to allow progressive wagers.",
    "Write to Transaction log failed.  Call system administrator.", nullptr};

constexpr RowMessages kChangeMessages{
    "Pay Table Update Failed!!",
    "Pay Table Update Failed!!You attempted to make a progressive wager for a wager type that does not allow "
    "progressive wagers.  You should attempt to recreate the wager without the progressive aspect or modify the "
    "wager type to allow progressive wagers.",
    "Write to transaction log failed.  Call system administrator.",
    "There is an active ticket against this pay table.  Cannot make a change to a to a table with an active ticket."};

// What a table without the row of every catch lacks, after the refusal's own words.
std::string missingCatchesText(const std::string &spots, int ballsDrawn, const std::vector<int> &missing)
{
    // Builds the numbers with a comma between them: the missing catches 0 and 2 become "0, 2".
    std::string list;
    for (const int caught : missing)
        list += (list.empty() ? "" : ", ") + std::to_string(caught);
    // No more spots can be caught than are marked or than balls are drawn. With 20 balls, a count
    // of 3 needs rows 0 to 3, and a count of 25 needs rows 0 to 20.
    const int mostCaught = std::min(spotCountOf(spots), ballsDrawn);
    return "  A pay table needs a row for every number of Spots Selected from 0 to " + std::to_string(mostCaught) +
           ", also where it pays nothing.  Missing: " + list + ".";
}

// Keeps numbers as numbers, so that data can hand them to the cell editor unformatted. A value of
// any other type gives an invalid QVariant, which the view shows as a blank cell.
QVariant toQt(const platform::Variant &value)
{
    switch (value.type()) {
    case platform::Variant::Type::Integer: return QVariant(qlonglong(value.integer()));
    case platform::Variant::Type::Double: return QVariant(value.real());
    case platform::Variant::Type::Text: return QString::fromStdString(value.text());
    default: return {};
    }
}

} // namespace

// The grid in data mode: it keeps nothing and asks the screen for every cell.
class PayTableGridModel : public QAbstractTableModel {
public:
    // The screen is passed as the Qt parent too, so it deletes the model with its other children,
    // and m_screen stays valid for as long as the model is in use.
    explicit PayTableGridModel(frmPayTableGrid *screen) : QAbstractTableModel(screen), m_screen(screen) {}

    int rowCount(const QModelIndex &parent) const override
    {
        // A valid parent would be a cell, and cells have no children. The height is fixed, so
        // loading a table changes what the cells show and not the number of rows.
        return parent.isValid() ? 0 : PayTableGrid::kShownRows;
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : PayTableGrid::kColumns; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const captions[] = {"Spots Selected", "Pay Out", "Secondary Pay Out", "Rollover Value",
                                               "Last Ball Bonus"};
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section;
        // There has to be a caption for each of the kColumns columns, as the section is used as an
        // index unchecked.
        return captions[section];
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        const platform::Variant value =
            m_screen->TDBGrid1_CellRead(PayTableGrid::BookmarkOfRow(index.row()), index.column());
        // Cells 2 to 4 show as money; the value itself stays a number.
        const bool number =
            value.type() == platform::Variant::Type::Integer || value.type() == platform::Variant::Type::Double;
        // Only the display text is formatted. An edit starts from the plain value, since a
        // currency text would otherwise be written back into the cell when the edit is committed.
        if (role == Qt::DisplayRole && index.column() >= 2 && number)
            return QString::fromStdString(vb::FormatCurrency(vb::CDbl(value)));
        return toQt(value);
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        // Stores the text as typed, with no check here. A bad entry is found when saveRows walks
        // the rows, so a row can be filled in cell by cell.
        m_screen->TDBGrid1_CellWrite(PayTableGrid::BookmarkOfRow(index.row()), index.column(),
                                     value.toString().toStdString());
        // Makes the view ask for the cell again, so it shows what m_cells now holds.
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    // Cells filled, loaded or cleared in m_cells pass the model by, and the view learns of them by
    // this reset. A reset also drops the view's current cell.
    void reread()
    {
        beginResetModel();
        endResetModel();
    }

private:
    frmPayTableGrid *m_screen;
};

frmPayTableGrid::frmPayTableGrid(QWidget *parent)
    : MasterDataScreen("frmPayTableGrid", "Pay Table Modifications", "Pay Table Additions and Modifications", parent)
{
    auto *choices = new QHBoxLayout;
    auto *form = new QFormLayout;
    cboWagerType = new QComboBox(this);
    cboWagerType->setObjectName("cboWagerType");
    cboWagerType->setEditable(true);
    cboWagerType->setInsertPolicy(QComboBox::NoInsert);
    cboNumOfSpots = new QComboBox(this);
    cboNumOfSpots->setObjectName("cboNumOfSpots");
    cboNumOfSpots->setEditable(true);
    cboNumOfSpots->setInsertPolicy(QComboBox::NoInsert);
    // Offers 1 to 40. The box is editable, so a count outside the list can still be typed, and the
    // text is what the commands read.
    for (int spots = 1; spots <= 40; ++spots)
        cboNumOfSpots->addItem(QString::number(spots));
    form->addRow("Wager Type", cboWagerType);
    form->addRow("Number of Spots on Ticket", cboNumOfSpots);
    choices->addLayout(form, 1);
    // The modes on a row of their own under the choices: finger-sized in a column beside them they
    // would take the pay table's rows.
    auto *modes = new QHBoxLayout;
    modes->setSpacing(24);
    chkProgressive = touchCheckBox(this, "chkProgressive", "Progressive");
    optNew = touchOptionButton(this, "optNew", "New Pay Table");
    optChange = touchOptionButton(this, "optChange", "Change Existing Pay Table");
    optDelete = touchOptionButton(this, "optDelete", "Delete Pay Table");
    optNew->setChecked(true);
    choices->addWidget(chkProgressive);
    for (QWidget *w : std::initializer_list<QWidget *>{optNew, optChange, optDelete})
        modes->addWidget(w);
    modes->addStretch(1);
    body()->addLayout(choices);
    body()->addLayout(modes);

    TDBGrid1 = new QTableView(this);
    TDBGrid1->setObjectName("TDBGrid1");
    // The model may read the screen as soon as it is attached; m_cells is ready by then, because
    // members are constructed before this body runs.
    m_model = new PayTableGridModel(this);
    TDBGrid1->setModel(m_model);
    TDBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    TDBGrid1->verticalHeader()->setDefaultSectionSize(36);
    TDBGrid1->setStyleSheet("font-size: 13pt;");
    body()->addWidget(TDBGrid1, 1);

    auto *commands = new QHBoxLayout;
    body()->addLayout(commands);
    cmdCreate = addButton(commands, "cmdCreate", "Create ");
    cmdFind = addButton(commands, "cmdFind", "Find");
    cmdDelete = addButton(commands, "cmdDelete", " Delete");
    cmdModify = addButton(commands, "cmdModify", "Modify");

    // activated is sent for a choice by the user and not for setCurrentIndex, so ResetScreen can
    // empty the box without starting a blank table.
    connect(cboNumOfSpots, qOverload<int>(&QComboBox::activated), this, &frmPayTableGrid::cboNumOfSpots_Click);
    // toggled fires on leaving the mode as well, hence the test. The connection is made after
    // optNew was ticked above, at a point where m_model did not exist yet for optNew_Click to
    // refresh. Change and Delete have no slot: their buttons are read when a command runs, so
    // switching to them keeps the cells.
    connect(optNew, &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen)
            optNew_Click();
    });
    connect(cmdCreate, &QPushButton::clicked, this, &frmPayTableGrid::cmdCreate_Click);
    connect(cmdFind, &QPushButton::clicked, this, &frmPayTableGrid::cmdFind_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmPayTableGrid::cmdDelete_Click);
    connect(cmdModify, &QPushButton::clicked, this, &frmPayTableGrid::cmdModify_Click);
}

// Returns the bookmark that lies offset rows from the start. When there is no such row the result
// is empty and approximatePosition keeps the caller's value.
PayTableGrid::Bookmark frmPayTableGrid::TDBGrid1_RelativeBookmark(const PayTableGrid::Bookmark &startLocation,
                                                                  long offset, long &approximatePosition) const
{
    const auto newLocation = PayTableGrid::BookmarkAtOffset(startLocation, offset);
    if (newLocation)
        approximatePosition = PayTableGrid::RowOfBookmark(newLocation, 0);
    return newLocation;
}

platform::Variant frmPayTableGrid::TDBGrid1_CellRead(const PayTableGrid::Bookmark &bookmark, int col) const
{
    return m_cells.StoredCellValue(bookmark, col);
}

void frmPayTableGrid::TDBGrid1_CellWrite(const PayTableGrid::Bookmark &bookmark, int col,
                                         const platform::Variant &value)
{
    m_cells.CellWrite(bookmark, col, value);
}

void frmPayTableGrid::Form_Load()
{
    placeWindow();
    ResetScreen();
}

// Relies on the "code description" form that LoadWagerTypes gives the items: the first two
// characters are cut out and trimmed. "K1 Regular" gives "K1" and "A Regular" gives "A". A code of
// more than two characters would be cut short, and an empty box gives an empty code.
std::string frmPayTableGrid::wagerTypeCode() const
{
    return vb::Trim(cboWagerType->currentText().toStdString().substr(0, 2));
}

std::string frmPayTableGrid::spotCountText() const
{
    return vb::Trim(cboNumOfSpots->currentText().toStdString());
}

// Fills both arguments and returns true when a type and a count are given. On false the message
// has been shown and the focus moved, so the caller just returns; the arguments may then be partly
// filled.
bool frmPayTableGrid::chosenTable(std::string &code, std::string &spots)
{
    code = wagerTypeCode();
    if (code.empty()) {
        platform::MsgBox("Please select a Wager Type.");
        cboWagerType->setFocus();
        return false;
    }
    spots = spotCountText();
    if (spots.empty()) {
        platform::MsgBox("Please select the Number of Numbers on the Ticket.");
        cboNumOfSpots->setFocus();
        return false;
    }
    return true;
}

void frmPayTableGrid::LoadWagerTypes()
{
    try {
        // Only the station's own wager types: a table is saved for the station's location alone.
        const platform::Recordset rows = core::Query().QryGenericSQL(
            "select WagerType, description from keno_wager_type where Active = 'A' and GameLocation = ? "
            "order by WagerType",
            {core::g_strGameLocation});
        // Having no active wager type counts as an error here. The throw is caught below and shown
        // like a database error, and the list is left as it was.
        if (rows.RecordCount() == 0)
            throw platform::ComError(3021, "frmPayTableGrid.LoadWagerTypes",
                                     "Either BOF or EOF is True, or the current record has been deleted. Requested "
                                     "operation requires a current record.");
        cboWagerType->clear();
        // No reset of the index follows, so the first type in code order becomes the current one.
        // The code has to stay first in the text, as wagerTypeCode reads it from there.
        for (const auto &row : rows.rows())
            cboWagerType->addItem(
                QString::fromStdString(vb::Trim(vb::CStr(row[0])) + " " + vb::Trim(vb::CStr(row[1]))));
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

// Puts the choices back to their start: no spot count, the wager types read afresh and the
// progressive box off. It leaves the cells alone, so callers that want an empty grid call
// ClearGrid as well.
void frmPayTableGrid::ResetScreen()
{
    cboNumOfSpots->setCurrentIndex(-1);
    cboNumOfSpots->setEditText({});
    cboWagerType->repaint();
    LoadWagerTypes();
    chkProgressive->setChecked(false);
}

void frmPayTableGrid::refreshGrid(int)
{
    m_model->reread();
}

// Empties the cells first and then has the view reread them; the other order would leave the old
// table on the screen.
void frmPayTableGrid::ClearGrid()
{
    m_cells.clear();
    refreshGrid(spotCountOf(spotCountText()));
}

void frmPayTableGrid::optNew_Click()
{
    // A new table starts from the blank rows of its spot count, not from a table found before.
    chkProgressive->setChecked(false);
    if (spotCountText().empty())
        ClearGrid();
    else
        cboNumOfSpots_Click();
}

// Discards whatever the grid holds, typed or loaded, and lays out the blank rows for the count.
// The clearing has to come first, so that no rows of a longer table remain below the new ones.
void frmPayTableGrid::cboNumOfSpots_Click()
{
    const int spots = spotCountOf(spotCountText());
    ClearGrid();
    m_cells.fillBlank(spots);
    refreshGrid(spots);
}

// Looks for the row that catches every spot, for a count of 3 the row whose Spots Selected is 3,
// and judges the wager type by that row's Secondary Pay Out. The rows are read with the same walk
// the save uses, so both see the same values.
bool frmPayTableGrid::inOrderPayoutGiven(const platform::Variant &specialType, const std::string &spots) const
{
    const std::int16_t spotCount = static_cast<std::int16_t>(spotCountOf(spots));
    for (const int row : m_cells.filledRows(spots)) {
        const auto step = m_cells.walkRow(row, spots, false);
        const auto *values = std::get_if<PayTableGrid::RowValues>(&step);
        if (!values)
            break; // the save's own walk refuses a row that is no number
        if (vb::CInt(platform::Variant(values->spotsSelected)) == spotCount)
            return !isInOrderCatchWithoutPayout(specialType, spotCount, spotCount,
                                                vb::CDbl(platform::Variant(values->secondaryPayout)));
    }
    // Reached when the top row is absent or the walk stopped before it: the type is then judged as
    // if that payout were 0.
    return !isInOrderCatchWithoutPayout(specialType, spotCount, spotCount, 0);
}

// Create and Modify in one: the flag picks the messages, the mode button that must be set and the
// server method. Every refusal returns with the cells and choices intact, so the table can be
// corrected and sent again. Once the row loop has begun, a failure does not take back the rows
// already sent.
void frmPayTableGrid::saveRows(bool create)
{
    const RowMessages &messages = create ? kCreateMessages : kChangeMessages;
    if (!(create ? optNew : optChange)->isChecked()) {
        platform::MsgBox(create ? "New radio button not set." : "Change radio button not set.");
        return;
    }
    std::string code;
    std::string spots;
    if (!chosenTable(code, spots))
        return;
    // Commit the cell being edited: the walk reads the cells, not the editor.
    if (QWidget *editor = TDBGrid1->indexWidget(TDBGrid1->currentIndex()))
        editor->clearFocus();
    TDBGrid1->setCurrentIndex({});
    try {
        // A table that is there already is changed with Modify: each row of a second one would be
        // refused as the first row is.
        if (create && clsPayTableModifications()
                              .find_PayTable(code, spots, vb::Trim(core::g_strGameLocation))
                              .RecordCount() > 0) {
            platform::MsgBox(messages.refused + std::string("  The pay table for Wager Type ") + code +
                             " and " + spots + " spots exists already: choose \"Change Existing Pay Table\", " +
                             "Find it and Modify it.");
            return;
        }
        // A share asked of a type without the progressive would be refused only at the top row, with
        // the rows below it already saved: refused before the first row instead.
        if (chkProgressive->isChecked()) {
            // Read from the database at each save. The share is allowed when the code matches
            // exactly one wager type and its flag, once trimmed, is "Y"; no match is refused too.
            platform::Recordset wager =
                clsWagerType({}).find_WagerType(code, vb::Trim(core::g_strGameLocation));
            if (wager.RecordCount() != 1 || vb::Trim(vb::CStr(wager.field("ProgressiveFlag"))) != "Y") {
                platform::MsgBox(messages.noProgressive);
                TDBGrid1->setFocus();
                return;
            }
        }
        // An order-matters type pays its top row's in-order payout: a table without one would be
        // saved up to that row and then refused, so it is refused before the first.
        {
            platform::Recordset wager = clsWagerType({}).find_WagerType(code, vb::Trim(core::g_strGameLocation));
            // Without exactly one matching wager type there is no SpecialType to judge by, and
            // this check is passed over.
            if (wager.RecordCount() == 1 && !inOrderPayoutGiven(wager.field("SpecialType"), spots)) {
                platform::MsgBox(messages.refused + std::string("  An order-matters wager type needs the Secondary "
                                                                "Pay Out of the row that catches every spot."));
                TDBGrid1->setFocus();
                return;
            }
        }
        // The rows are saved one by one: every check of the table runs before the first, so a
        // refused table leaves nothing of itself behind for the sale to meet half made.
        for (const int row : m_cells.filledRows(spots)) {
            // A trial walk that sends nothing. It asks for no progressive share, as the wager
            // type's right to one was settled above.
            const auto step = m_cells.walkRow(row, spots, false);
            if (const auto *refusal = std::get_if<PayTableGrid::Refusal>(&step)) {
                platform::MsgBox(refusal->message);
                TDBGrid1->setFocus();
                return;
            }
        }
        // With no positive number of balls set, 20 is assumed for this check. A 5-spot table then
        // needs rows 0 to 5, and a 25-spot table rows 0 to 20.
        const int ballsDrawn = core::g_intBallsDrawnPerGame > 0 ? core::g_intBallsDrawnPerGame : 20;
        if (const std::vector<int> missing = m_cells.missingCatches(spots, ballsDrawn); !missing.empty()) {
            platform::MsgBox(messages.refused + missingCatchesText(spots, ballsDrawn, missing));
            TDBGrid1->setFocus();
            return;
        }
        for (const int row : m_cells.filledRows(spots)) {
            // The same walk again, now with the real state of the progressive box, giving the
            // values to send. Its refusal still has to be handled, because std::get below throws
            // when the step holds no row values.
            const auto step = m_cells.walkRow(row, spots, chkProgressive->isChecked());
            if (const auto *refusal = std::get_if<PayTableGrid::Refusal>(&step)) {
                platform::MsgBox(refusal->message);
                TDBGrid1->setFocus();
                return;
            }
            const auto &v = std::get<PayTableGrid::RowValues>(step);
            // Through the server, which checks the station and the administrator the call names.
            const auto save = create ? &clsPayTableModifications::create_PayTable
                                     : &clsPayTableModifications::Update_PayTable;
            // One call per row, for the station's location, with the terminal and the
            // administrator named. The member pointer and the text name have to be chosen by the
            // same flag, so that they refer to the same method.
            const std::int16_t result = platform::callMember(
                *payTablesAt(core::g_strMTSServer), create ? "create_PayTable" : "Update_PayTable", save, code, spots,
                v.spotsSelected, v.payout, v.secondaryPayout, v.rolloverValue, v.lastBallBonus, v.progressive,
                core::g_strInkrolling, vb::Trim(core::g_strGameLocation), core::g_strTerminalNum,
                core::screenAdministratorId(), core::g_intBallsDrawnPerGame, std::int16_t(core::g_intNumberOfBalls),
                core::g_strMTSServer);
            // Results from -1 to -4 each select a text. Any other result gives null, and the loop
            // moves on to the next row.
            const char *message = result == -1   ? messages.refused
                                  : result == -2 ? messages.noProgressive
                                  : result == -3 ? messages.auditFailed
                                  : result == -4 ? messages.activeTicket
                                                 : nullptr;
            if (message) {
                platform::MsgBox(message);
                TDBGrid1->setFocus();
                return;
            }
        }
        // A new table's rows are all stored: the manager is told so before the screen clears.
        if (create)
            platform::MsgBox("The pay table for Wager Type " + code + " and " + spots + " spots has been stored.");
        // The count is emptied before the grid, so ClearGrid already sees a screen with no table
        // chosen.
        ResetScreen();
        ClearGrid();
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

void frmPayTableGrid::cmdCreate_Click()
{
    saveRows(true);
}

void frmPayTableGrid::cmdModify_Click()
{
    saveRows(false);
}

void frmPayTableGrid::cmdDelete_Click()
{
    std::string code;
    std::string spots;
    if (!chosenTable(code, spots))
        return;
    // The mode is asked for only after a type and a count are given, and the question to the user
    // comes last. The cells play no part: the stored table is deleted whatever the grid shows.
    if (!optDelete->isChecked()) {
        platform::MsgBox("Delete radio button not set.");
        return;
    }
    if (platform::MsgBox("You are about to delete the entire Pay Table Wager Type: " + code + " Spots Selected: " +
                             spots + ".  Do you want to delete this Pay Table?",
                         platform::vbYesNo, "Delete") != platform::vbYes)
        return;
    try {
        const std::int16_t result = platform::callMember(
            *payTablesAt(core::g_strMTSServer), "delete_PayTable", &clsPayTableModifications::delete_PayTable, code,
            spots, vb::Trim(core::g_strGameLocation), core::g_strTerminalNum, core::screenAdministratorId());
        // A result of -1 or -3 leaves the choices and the cells in place. Any other result is
        // reported as a deletion, and the screen is then emptied.
        if (result == -1) {
            platform::MsgBox("Delete Failed.  If this is a progressive  wager type, the progessive amount must be "
                             "zero.  someone must win the progressive, before the pay table can be deleted.");
        } else if (result == -3) {
            platform::MsgBox("Write to transaction log failed.  Call system administrator.");
        } else {
            platform::MsgBox("Wager Type: " + code + " Spots Selected: " + spots + "  has been deleted");
            ResetScreen();
            ClearGrid();
        }
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

// Works in any mode and does not change it, so a found table can be looked at, or changed once
// Change is chosen.
void frmPayTableGrid::cmdFind_Click()
{
    const std::string code = wagerTypeCode();
    const std::string spots = spotCountText();
    if (code.empty()) {
        platform::MsgBox("Please select a Wager Type.");
        cboWagerType->setFocus();
    } else if (spots.empty()) {
        platform::MsgBox("Please select the Number of Spots on the Ticket.");
        cboNumOfSpots->setFocus();
    } else {
        try {
            const platform::Recordset rows = clsPayTableModifications().find_PayTable(
                code, cboNumOfSpots->currentText().toStdString(), vb::Trim(core::g_strGameLocation));
            if (rows.RecordCount() == 0) {
                platform::MsgBox("No records found");
                ResetScreen();
            } else {
                // Rows of the table shown before must not mix with the loaded ones, so the cells
                // are emptied ahead of the load.
                ClearGrid();
                const int loaded = m_cells.load(rows);
                // The box shows the loaded table's share, either way.
                bool share = false;
                // The column positions are looked up once, ahead of the loop over the rows.
                const int caught = rows.columnIndex("NumOfSpotsPosted");
                const int progressive = rows.columnIndex("Progressive");
                // The share is read from the top row, where the spots caught equal the spots
                // marked. For a count of "4", a row posted as 4 with Progressive 100 ticks the
                // box; a 100 on the row for 3 does not. The catch is compared as text, so both
                // sides are trimmed, while the share is compared as a number.
                for (const auto &row : rows.rows())
                    if (vb::Trim(vb::CStr(row[std::size_t(caught)])) == spots &&
                        vb::Val(vb::CStr(row[std::size_t(progressive)])) == 100)
                        share = true;
                // The box has to follow the table in both directions, because Modify sends the
                // share according to it: a stale tick would add a share and a missing one would
                // drop it.
                chkProgressive->setChecked(share);
                refreshGrid(loaded);
            }
        } catch (const platform::ComError &error) {
            showError(error);
        }
    }
    cboWagerType->setFocus();
}

} // namespace masterdata
