/*
 * Shows the configuration options of the current game location on three tabs and saves them when
 * Modify is clicked. The constructor builds the fields, and Form_Load clears them and fills them
 * from the stored row. A click passes through validFields, then sends the values as text to the
 * options object on the server, then updates two program globals and loads the row again. Each
 * load also leaves the stored flag text on its check box, and the next save reads it there, so
 * loading has to come before saving.
 */
#include "frmConfigOptions.h"

#include "AdministrationServer.h"
#include "clsConfigOptions.h"
#include <core/rules/GameHours.h>
#include <core/screens/Globals.h>
#include <core/screens/WriterGlobals.h>

#include <component/ComError.h>
#include <component/TypedCall.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/data/StrictNumber.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVariant>
#include <QVBoxLayout>

#include <cctype>
#include <cmath>
#include <limits>

namespace administration {

using core::checked;
using core::textOf;

namespace {

constexpr const char *kStartTimeRefused =
    "A Start Time for the game must be entered as hours and minutes, such as 8:30 or 23:30:00.";
constexpr const char *kFinishTimeRefused =
    "A Finish Time for the game must be entered as hours and minutes, such as 8:30 or 23:30:00.";

// Gives the typed text as a double whether it was read as an integer or a real, and nothing when
// it is not a number. The result serves the checks and the minimum open time only; the save sends
// the text itself, so converting to double cannot alter a stored value.
std::optional<double> numberOf(const std::string &text)
{
    const auto number = core::strictNumber(text);
    if (!number)
        return std::nullopt;
    return number->type() == platform::Variant::Type::Integer ? static_cast<double>(number->integer())
                                                               : number->real();
}

// Name of the Qt dynamic property that carries the flag text from PopulateConfigOptions to yesNo.
// Both sides must use this same name, or yesNo finds no stored flag and falls back to plain Y or
// N.
constexpr const char *kStoredFlag = "storedFlag";

// "Y" or "N" as the box is ticked; a box left as it was loaded gives back the flag as it was stored
// ("y", an empty one), so a save without an edit changes nothing.
std::string yesNo(const QCheckBox *box)
{
    // The property is invalid until a row has been loaded. With "y" stored the box loads unticked,
    // because only "Y" ticks it; left alone, false equals false and "y" goes back. Ticked, the two
    // differ and "Y" is sent. With "Y" stored, unticking sends "N".
    const QVariant stored = box->property(kStoredFlag);
    if (stored.isValid() && (stored.toString() == "Y") == checked(box))
        return stored.toString().toStdString();
    return checked(box) ? "Y" : "N";
}

} // namespace

frmConfigOptions::frmConfigOptions(QWidget *parent)
    : AdminScreen(TwoMonitorPlacement::LeftColumn, parent)
{
    setObjectName("frmConfigOptions");
    setWindowTitle("Configuration Options");
    // CustomizeWindowHint drops the default title bar controls, and only the title is asked for
    // again, so the window shows no close button of its own.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet("QWidget { font-size: 12pt; } QLineEdit { min-height: 32px; } "
                  "QTabBar::tab { min-height: 40px; min-width: 160px; }");

    auto *outer = new QVBoxLayout(this);
    tabConfigOptions = new QTabWidget(this);
    tabConfigOptions->setObjectName("tabConfigOptions");
    outer->addWidget(tabConfigOptions);
    // The three pointers are the current position of the layout, and the lambdas below share them
    // by reference. tab must run before the first text or check, because until then page and form
    // are null.
    QFormLayout *form = nullptr;
    QHBoxLayout *columns = nullptr;
    QWidget *page = nullptr;
    // Each tab lays its fields out in columns side by side, so that the longest fits the screen.
    const auto nextColumn = [&] {
        // The new form has no parent here and gets its owner from addLayout. Reassigning form is
        // what sends the rows that follow to the new column.
        form = new QFormLayout;
        columns->addLayout(form);
    };
    const auto tab = [&](const char *caption) {
        page = new QWidget(tabConfigOptions);
        columns = new QHBoxLayout(page);
        // Has to come after columns is set to the new page's layout; called earlier, it would add
        // the column to the previous tab, or go through a null pointer on the first one.
        nextColumn();
        tabConfigOptions->addTab(page, caption);
        return page;
    };
    const auto text = [&](const char *name, const char *caption) {
        auto *box = new QLineEdit(page);
        box->setObjectName(name);
        form->addRow(caption, box);
        return box;
    };
    const auto check = [&](const char *name, const char *caption) {
        QCheckBox *box = touchCheckBox(page, name, caption);
        // The box carries its own caption, so it is added as a row without a label and spans the
        // form's width.
        form->addRow(box);
        return box;
    };

    tab("Configuration");
    txtFinishRange = text("txtFinishRange", "Game Range Finish");
    txtShiftsPerDay = text("txtShiftsPerDay", "Shifts Per Day");
    txtPaidsGenerated = text("txtPaidsGenerated", "Number of Paids Generated");
    txtVoidsGenerated = text("txtVoidsGenerated", "Number of Voids Generated");
    txtFirstFiscalMonth = text("txtFirstFiscalMonth", "First Fiscal Month of Year");
    txtCasinoName = text("txtCasinoName", "Casino Name");
    txtWhereDrawPrinted = text("txtWhereDrawPrinted", "Number of Draws Printed");
    txtBallsDrawnPerGame = text("txtBallsDrawnPerGame", "Balls Drawn Per Game");
    // Only form changes here, while page and columns stay, so the following fields stand beside
    // the first eight on the same tab.
    nextColumn();
    txtGameStartTime = text("txtGameStartTime", "Game Start Time");
    txtGameFinishTime = text("txtGameFinishTime", "Game Finish Time");
    txtNumberOfBalls = text("txtNumberOfBalls", "Number Of Balls");
    txtGamesNotArchived = text("txtGamesNotArchived", "Games Not Archived");
    txtSecondsBallDrawDelayed = text("txtSecondsBallDrawDelayed", "Seconds Ball Draw Delayed");
    txtDaysBeforeArchive = text("txtDaysBeforeArchive", "Days Before Archiving");
    // Shown for reference only: no save writes it, so a typed value would be lost.
    txtDaysBeforeArchive->setReadOnly(true);
    chkParlayActive = check("chkParlayActive", "Parlay Active");
    chkPermutationActive = check("chkPermutationActive", "Permutation Active");
    chkLatePayAuthRequired = check("chkLatePayAuthRequired", "Late Pay Authorization Required");
    chkInkrolling = check("chkInkrolling", "Log Priniting");
    chkOffSiteArchive = check("chkOffSiteArchive", "Off Site Archving");

    tab("Maximums");
    txtMaxGamesOnTicket = text("txtMaxGamesOnTicket", "Max Games On Ticket");
    txtMaxWinSatellite = text("txtMaxWinSatellite", "Max Win Satellite");
    txtMaxWager = text("txtMaxWager", "Max Wager");
    txtMaxAggregateWinAmount = text("txtMaxAggregateWinAmount", "Max Aggregate Win Amount");
    txtMaxNumsInGroup = text("txtMaxNumsInGroup", "Max Numbers in a Group");

    tab("Minimums");
    txtMinWinGameManagerApproval = text("txtMinWinGameManagerApproval", "Min Win Game Manager Approval");
    txtMinWinGameManagerVideo = text("txtMinWinGameManagerVideo", "Min Win Game Manager Video");
    txtMinWinNotifyOfficial = text("txtMinWinNotifyOfficial", "Min Win Notify Official");
    txtMinGameTimeOpen = text("txtMinGameTimeOpen", "Min Game Time Open");
    txtMinAmountInAggregateCalculation =
        text("txtMinAmountInAggregateCalculation", "Min Amount In Aggregate Calculation");
    txtMinWaysFifty = text("txtMinWaysFifty", "Min Ways Fifty");
    txtMinWaysQuarter = text("txtMinWaysQuarter", "Min Ways Quarter");
    txtMinWaysDime = text("txtMinWaysDime", "Min Ways Dime");
    nextColumn();
    txtMinDaysUnpaidOnTransLog = text("txtMinDaysUnpaidOnTransLog", "Min Days Unpaid on Trans Log");
    txtMinDaysUnpaidMultiOnTransLog = text("txtMinDaysUnpaidMultiOnTransLog", "Min Days Unpaid Multi On Trans Log");
    txtMinGamesOnMulti = text("txtMinGamesOnMulti", "Min Games On Multi");
    txtMinDaysTransArchived = text("txtMinDaysTransArchived", "Min Days Trans Archived");

    // The buttons go into the outer layout below the tabs, so they stay visible whichever tab is
    // open, and one click on Modify checks and saves the fields of all three.
    auto *buttons = new QHBoxLayout;
    cmdModify = addButton(buttons, "cmdModify", "Modify");
    addNavigation(buttons);
    outer->addLayout(buttons);

    connect(cmdModify, &QPushButton::clicked, this, &frmConfigOptions::cmdModify_Click);
}

// Clearing comes before loading because PopulateConfigOptions returns early when the location has
// no row; the boxes cleared here then stay empty instead of showing earlier values.
void frmConfigOptions::Form_Load()
{
    placeWindow();
    ClearConfigOptions();
    PopulateConfigOptions();
}

// Changes the screen only and writes nothing. The Casino Name is among the emptied boxes, and
// validFields refuses an empty name, so a screen left in this state cannot be saved.
void frmConfigOptions::ClearConfigOptions()
{
    for (QLineEdit *box :
         {txtMinWinGameManagerApproval, txtMinWinGameManagerVideo, txtMinWinNotifyOfficial, txtMinGameTimeOpen,
          txtMinAmountInAggregateCalculation, txtMinWaysFifty, txtMinWaysQuarter, txtMinWaysDime,
          txtMinDaysUnpaidOnTransLog, txtMinDaysUnpaidMultiOnTransLog, txtMinGamesOnMulti, txtMinDaysTransArchived,
          txtMaxGamesOnTicket, txtMaxWinSatellite, txtMaxWager, txtMaxAggregateWinAmount, txtFinishRange,
          txtShiftsPerDay, txtPaidsGenerated, txtVoidsGenerated, txtFirstFiscalMonth, txtCasinoName,
          txtWhereDrawPrinted, txtBallsDrawnPerGame, txtGameStartTime, txtGameFinishTime, txtNumberOfBalls,
          txtMaxNumsInGroup, txtSecondsBallDrawDelayed})
        box->clear();
    for (QCheckBox *box : {chkParlayActive, chkPermutationActive, chkLatePayAuthRequired})
        box->setChecked(false);
}

// Runs when the form loads and again after a Modify whose call came back, so typed text that was
// not stored gives way to what the database holds.
void frmConfigOptions::PopulateConfigOptions()
{
    trapped([this] {
        // Reading uses a local clsConfigOptions; only the save goes through the object on the
        // server.
        const platform::Recordset rs = clsConfigOptions().find_ConfigOptions(core::g_strGameLocation);
        if (rs.RecordCount() == 0) {
            platform::MsgBox("No records found");
            // Leaves the lambda only. No box, tick or stored flag is touched on this path.
            return;
        }
        // Every field is filled, a column without a value as an empty field, so that a save after
        // loading never writes what was left over from before.
        const std::pair<QLineEdit *, const char *> texts[] = {
            {txtMinWinGameManagerApproval, "MinWinGMApproval"},
            {txtMinWinGameManagerVideo, "MinWinGMVideo"},
            {txtMinWinNotifyOfficial, "MinWinOfficialNotify"},
            {txtMinGameTimeOpen, "MinGameTimeOpen"},
            {txtMinAmountInAggregateCalculation, "MinAmountInAggregateCalc"},
            {txtMinWaysFifty, "MinWaysFifty"},
            {txtMinWaysQuarter, "MinWaysQuarter"},
            {txtMinWaysDime, "MinWaysDime"},
            {txtMinDaysUnpaidOnTransLog, "LatePayLimit"},
            {txtMinDaysUnpaidMultiOnTransLog, "LatePayLimitMulti"},
            {txtMinGamesOnMulti, "MinGamesOnMulti"},
            {txtMinDaysTransArchived, "DaysTransArchived"},
            {txtMaxGamesOnTicket, "MaxGamesOnTicket"},
            {txtMaxWinSatellite, "MaxWinSatelite"},
            {txtMaxWager, "MaxWager"},
            {txtMaxAggregateWinAmount, "MaxAggregateWinAmount"},
            {txtFinishRange, "GameRange"},
            {txtShiftsPerDay, "Shift"},
            {txtPaidsGenerated, "NumOfPaidsGenerated"},
            {txtVoidsGenerated, "NumOfVoidsGenerated"},
            {txtFirstFiscalMonth, "FiscalYearStartMonth"},
            {txtCasinoName, "CasinoName"},
            {txtWhereDrawPrinted, "WhereDrawTicketPrinted"},
            {txtBallsDrawnPerGame, "BallsDrawnPerGame"},
            {txtGameStartTime, "GameStartTime"},
            {txtGameFinishTime, "GameFinishTime"},
            {txtNumberOfBalls, "NumberOfBalls"},
            {txtMaxNumsInGroup, "MaxNumsInGroup"},
            {txtGamesNotArchived, "GamesNotArchived"},
            {txtSecondsBallDrawDelayed, "BallDrawDelaySecs"},
            {txtDaysBeforeArchive, "DaysBeforeArchive"},
        };
        // Boxes and columns are paired by the table above because their names often differ:
        // txtFinishRange shows GameRange and txtShiftsPerDay shows Shift. A new field that is to
        // be saved needs a pair here as well as an argument in cmdModify_Click.
        for (const auto &[box, column] : texts)
            box->setText(QString::fromStdString(vb::CStr(rs.field(column))));
        const std::pair<QCheckBox *, const char *> checks[] = {
            {chkOffSiteArchive, "OffSiteArchive"}, {chkParlayActive, "Parlay_Active"}, {chkInkrolling, "Inkrolling"},
            {chkPermutationActive, "Permutation_Active"}, {chkLatePayAuthRequired, "LatePayAuthRequired"},
        };
        for (const auto &[box, column] : checks) {
            box->setChecked(vb::CStr(rs.field(column)) == "Y");
            // Keeps the text exactly as stored, since the tick alone cannot tell "N" from "y" or
            // an empty flag. It is replaced on each load, so yesNo compares with the latest row
            // read.
            box->setProperty(kStoredFlag, QString::fromStdString(vb::CStr(rs.field(column))));
        }
    });
}

// Runs the checks in a fixed order and stops at the first that fails, so the user sees one message
// at a time with the focus on the field concerned. It returns true only when all have passed;
// cmdModify_Click relies on that when it dereferences the minimum open time without testing it
// again.
bool frmConfigOptions::validFields()
{
    // Returns false itself, so that a failed check can show its message, move the focus and leave
    // in one return statement.
    const auto refuse = [](const std::string &message, QLineEdit *focus) {
        platform::MsgBox(message);
        focus->setFocus();
        return false;
    };
    const auto numeric = [](QLineEdit *box) { return numberOf(textOf(box)).has_value(); };
    const auto onTab = [](const char *field, const char *tab) {
        return std::string("Please enter a numeric value in the ") + field + " on the " + tab + " Tab.";
    };
    // Holds the whole message rather than a field and a tab, because the message for Seconds Ball
    // Draw Delayed names no tab and is not built by onTab.
    struct NumberCheck {
        QLineEdit *box;
        std::string message;
    };
    const auto run = [&](const std::vector<NumberCheck> &checks) {
        for (const NumberCheck &check : checks)
            if (!numeric(check.box))
                return refuse(check.message, check.box);
        return true;
    };

    // This group must pass before the next test, which dereferences the minimum open time and
    // would read an empty optional if the text were not a number. That test takes 15 off and
    // compares: with a board clearing time of 30, 45 leaves 30 and passes, while 44 leaves 29 and
    // is refused.
    if (!run({{txtMinWinGameManagerApproval, onTab("Min Win Game Manager Approval", "Minimum")},
              {txtMinWinGameManagerVideo, onTab("Min Win Game Manager Video", "Minimum")},
              {txtMinWinNotifyOfficial, onTab("Min Win Notify Official", "Minimum")},
              {txtMinGameTimeOpen, onTab("Min Game Time Open", "Minimum")},
              {txtDaysBeforeArchive, onTab("Days Before Archiving", "Configuration")}}))
        return false;
    // The board must be cleared at least 15 seconds before a game may close.
    if (*numberOf(textOf(txtMinGameTimeOpen)) - 15 < core::g_intAutoBoardClear)
        return refuse("Minimum time a game must be open must be more than 15 seconds greater than the time allowed "
                      "for clearing the board.   The time allowed to clear the board should be modified on the "
                      "Automate Game screen.  The Automate Game screen can be accessed via the Gaming Manager screen.",
                      txtMinGameTimeOpen);
    if (!run({{txtMinAmountInAggregateCalculation, onTab("Min Amount In Aggregate Calculation", "Minimum")}}))
        return false;
    const auto gamesNotArchived = numberOf(textOf(txtGamesNotArchived));
    // The missing number is tested first, so the comparison never reads an empty optional. The
    // limit is 1: both 0 and 0.5 are refused.
    if (!gamesNotArchived || *gamesNotArchived < 1)
        return refuse("Please enter a numeric value greater than zero in the Games Not Archived field.",
                      txtGamesNotArchived);
    if (!run({{txtMinWaysFifty, onTab("Min Ways Fifty", "Minimum")},
              {txtMinWaysQuarter, onTab("Min Ways Quarter", "Minimum")},
              {txtMinWaysDime, onTab("Min Ways Dime", "Minimum")},
              {txtMinDaysUnpaidOnTransLog, onTab("Min Days Unpaid on Trans Log", "Minimum")},
              {txtMinDaysUnpaidMultiOnTransLog, onTab("Min Days Unpaid Multi On Trans Log", "Minimum")},
              {txtMinGamesOnMulti, onTab("Min Games On Multi", "Minimum")},
              {txtMinDaysTransArchived, onTab("Min Days Trans Archived", "Minimum")},
              {txtMaxGamesOnTicket, onTab("Max Games On Ticket", "Maximum")},
              {txtMaxWinSatellite, onTab("Max Win Satellite", "Maximum")},
              {txtMaxWager, onTab("Max Wager", "Maximum")},
              {txtMaxAggregateWinAmount, onTab("Max Aggregate Win Amount", "Maximum")},
              {txtFinishRange, onTab("Game Range Finish", "Configuration")},
              {txtShiftsPerDay, onTab("Shifts Per Day", "Configuration")},
              {txtPaidsGenerated, onTab("Number of Paids Generated", "Configuration")},
              {txtVoidsGenerated, onTab("Number of Voids Generated", "Configuration")},
              {txtFirstFiscalMonth, onTab("First Fiscal Month of Year", "Configuration")}}))
        return false;
    // Trimmed as the save trims it, so a name of blanks counts as empty here instead of being
    // stored as an empty name.
    if (vb::Trim(textOf(txtCasinoName)).empty())
        return refuse("Please enter a name in the Casino Name on the Configuration Tab.", txtCasinoName);
    if (!run({{txtWhereDrawPrinted, onTab("Terminal Number Where Draw Printed", "Configuration")},
              {txtBallsDrawnPerGame, onTab("Balls Drawn Per Game", "Configuration")}}))
        return false;
    // The time is kept as typed, the hour with its leading zero or without: the sale and the close
    // read either, and nothing else.
    const auto badTime = [](QLineEdit *box) { return !core::gameHourMinute(textOf(box)); };
    // Tests the text itself and changes nothing in the box; the save sends the same text, trimmed.
    if (badTime(txtGameStartTime))
        return refuse(kStartTimeRefused, txtGameStartTime);
    if (badTime(txtGameFinishTime))
        return refuse(kFinishTimeRefused, txtGameFinishTime);
    // The last group decides the result: reaching it means that all earlier checks passed, so its
    // answer is the answer for the whole form.
    return run({{txtNumberOfBalls, onTab("Number of Balls", "Configuration")},
                {txtMaxNumsInGroup, onTab("Max Numbers in Group", "Maximums")},
                {txtSecondsBallDrawDelayed, "Please enter a numeric value in the Seconds Ball Draw Delayed field."}});
}

// Saves in four steps: check the fields, call the server, bring the globals into line, then report
// and load again. The result is 0 when stored, -1 when the update failed, and -2 when the options
// were stored but the transaction log was not written.
void frmConfigOptions::cmdModify_Click()
{
    if (!validFields())
        return;
    // Read once, so that the flag sent to the server and the one later put into the global are the
    // same text.
    const std::string inkrolling = yesNo(chkInkrolling);
    std::int16_t minGameTimeOpen = 0;
    // Starts as a failure, so only an answer from the server can turn it into a success.
    std::int16_t result = -1;
    const bool called = trapped([&] {
        // Rounded before anything is saved: a time that does not fit stops here with the overflow error.
        minGameTimeOpen = vb::CInt(*numberOf(textOf(txtMinGameTimeOpen)));
        // The arguments that follow are matched by position and nearly all are strings, so two of
        // them exchanged would still compile and be stored under each other's option. Their order
        // must follow the parameters of Update_ConfigOptions, which is not the order of the fields
        // on the tabs.
        const auto trimmed = [](QLineEdit *box) { return vb::Trim(textOf(box)); };
        // Through the server, which checks the station and the administrator the call names.
        result = platform::callMember(
            *configOptionsAt(core::g_strMTSServer), "Update_ConfigOptions", &clsConfigOptions::Update_ConfigOptions,
            trimmed(txtMinWinGameManagerApproval), trimmed(txtMinWinGameManagerVideo),
            trimmed(txtMinWinNotifyOfficial), trimmed(txtMinGameTimeOpen), trimmed(txtMinAmountInAggregateCalculation),
            trimmed(txtMinWaysFifty), trimmed(txtMinWaysQuarter), trimmed(txtMinWaysDime),
            trimmed(txtMinDaysUnpaidOnTransLog), trimmed(txtMinDaysUnpaidMultiOnTransLog), trimmed(txtMinGamesOnMulti),
            trimmed(txtMinDaysTransArchived), trimmed(txtMaxGamesOnTicket), trimmed(txtMaxWinSatellite),
            trimmed(txtMaxWager), trimmed(txtMaxAggregateWinAmount), trimmed(txtFinishRange), trimmed(txtShiftsPerDay),
            trimmed(txtPaidsGenerated), trimmed(txtVoidsGenerated), trimmed(txtFirstFiscalMonth),
            trimmed(txtCasinoName), trimmed(txtWhereDrawPrinted), trimmed(txtBallsDrawnPerGame),
            trimmed(txtGameStartTime), trimmed(txtGameFinishTime), trimmed(txtNumberOfBalls),
            trimmed(txtMaxNumsInGroup), yesNo(chkParlayActive), yesNo(chkPermutationActive),
            yesNo(chkLatePayAuthRequired), trimmed(txtGamesNotArchived), inkrolling,
            vb::Trim(core::g_strGameLocation), core::g_strTerminalNum, core::screenAdministratorId(), core::g_strMTSServer,
            trimmed(txtSecondsBallDrawDelayed), yesNo(chkOffSiteArchive));
    });
    // The call raised an error, so no result came back. The globals keep their values and the form
    // is not loaded again, which leaves the typed values on the screen for another try.
    if (!called)
        return;
    // The program follows what the database holds: the flags change once the options are stored.
    if (result == 0 || result == -2) {
        // A result of -2 gets here too, because only the log write failed and the new options are
        // in force.
        core::g_strInkrolling = inkrolling;
        // The global takes the rounded number while the server was sent the text: 45.4 goes out as
        // typed and becomes 45 here.
        core::g_intMinGameTimeOpen = minGameTimeOpen;
    }
    if (result == -1) {
        platform::MsgBox("Update Failed");
    } else {
        platform::MsgBox("Configuration Options have been updated.");
        if (result == -2)
            platform::MsgBox("Write to transaction log failed.");
    }
    // Done after a failed update as well: the rejected edits are replaced by the stored values.
    // After a successful one it also renews the stored flags, without which the next yesNo would
    // compare with the flags from before this save.
    PopulateConfigOptions();
}

} // namespace administration
