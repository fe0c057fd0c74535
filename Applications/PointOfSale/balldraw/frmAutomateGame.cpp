/*
 * Shows a location's automation settings and saves a manager's changes to them. Show keeps one
 * form at a time and fills it from the database when it is built. Modify gathers the boxes into
 * one entry and takes it through validation, a comparison with the stored row, the comm port
 * question and, for a blower change, an administrator's approval; each of these can end the save
 * with nothing written. Only a save the server confirms changes the core globals the console runs
 * on, and the boxes are then loaded again from the database.
 */
#include "frmAutomateGame.h"

#include <core/rules/ApprovedAct.h>

#include "AutomationSettings.h"
#include "StationDevices.h"

#include <administration/AdministrationServer.h>
#include <administration/clsConfigOptions.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/KenoCodes.h>
#include <core/data/ADOUtility.h>
#include <core/screens/frmMainMenu.h>

#include <component/ComError.h>
#include <component/TypedCall.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace balldraw {

namespace {

// The form deletes itself on close (WA_DeleteOnClose), and a QPointer turns null when its object
// is deleted. The slot therefore never dangles, and the next Show builds a new form.
QPointer<frmAutomateGame> &formSlot()
{
    static QPointer<frmAutomateGame> slot;
    return slot;
}

QLabel *help(const char *text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

std::string fieldText(const platform::Recordset &rows, const char *column)
{
    const platform::Variant value = rows.field(column);
    // A database null becomes an empty string, which nonZero reads as 0, so a missing setting
    // shows as an empty box without a tick.
    return value.isNull() ? std::string() : vb::Trim(vb::CStr(value));
}

bool nonZero(const std::string &text)
{
    return vb::Val(text) != 0;
}

// The station's own ball source as its row keeps it ("1" random numbers, else the operator).
std::string stationBallSource()
{
    const platform::Recordset row = core::ADOUtility(core::Deliverable::drawhall)
                                        .OpenClientRecordSet("SELECT rng FROM keno_terminal_config WHERE TerminalNum = ?",
                                                             {static_cast<long long>(vb::CLng(vb::Val(core::g_strTerminalNum)))});
    // A terminal without a row keeps the source in use instead of getting an empty one.
    return row.RecordCount() == 0 ? core::g_strRng : fieldText(row, "rng");
}

} // namespace

frmAutomateGame::frmAutomateGame(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("frmAutomateGame");
    setWindowTitle("Automate Game");
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet("QWidget { font-size: 16pt; } QLabel#lblTitle { font-size: 26pt; font-weight: bold; } "
                  "QLineEdit { min-height: 56px; max-width: 160px; } QPushButton { min-height: 80px; } "
                  "QCheckBox::indicator { width: 40px; height: 40px; }");
    auto *grid = new QGridLayout(this);
    lblTitle = new QLabel("Automate Game", this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setAlignment(Qt::AlignCenter);
    grid->addWidget(lblTitle, 0, 0, 1, 4);

    // Builds one row of the grid: check box, seconds box with its label, and help text. text and
    // seconds must be passed both or neither, because only text is tested before both are written
    // through; the blower row has no seconds and passes two nulls.
    auto row = [&](int r, QCheckBox *&check, const char *caption, QLineEdit **text, QLabel **seconds, QLabel *&message,
                   const char *helpText) {
        check = new QCheckBox(caption, this);
        grid->addWidget(check, r, 0);
        if (text) {
            *text = new QLineEdit(this);
            *seconds = new QLabel("Seconds", this);
            grid->addWidget(*text, r, 1);
            grid->addWidget(*seconds, r, 2);
        }
        message = help(helpText, this);
        grid->addWidget(message, r, 3);
    };
    row(1, chkAutoStartGame, "Auto Start Game", &txtAutoStartGame, &lblAutoStartGame, lblAutoStartGameMessage,
        "Auto Start Game:  This is the number of seconds that should elapse, before the game is started "
        "automatically.  If the seconds are set to zero the box is unchecked.");
    row(2, chkAutoCloseBoard, "Auto Close Board", &txtAutoCloseBoard, &lblAutoCloseBoard, lblAutoCloseBoardMessage,
        "Auto Close Board:  This is the number of seconds that should elapse, before the close sign is posted.  "
        "If the seconds are set to zero the box is unchecked.");
    row(3, chkAutoBoardClear, "Auto Clear Board", &txtAutoBoardClear, &lblAutoBoardClear, lblAutoClearBoardMessager,
        "Auto Clear Board:  This is the number of seconds that should elapse, before the board is cleared.  If "
        "the seconds are set to zero the box is unchecked.");
    row(4, chkAutoBlower, "Automatic Blower", nullptr, nullptr, lblAutoBlowerMessage,
        "Automatic Blower:  This indicates whether the game has an automatic blower.");
    // The close-board row is hidden, not left out: its widgets exist, so loading and saving can go
    // on filling and reading them like the others.
    for (QWidget *w : std::initializer_list<QWidget *>{chkAutoCloseBoard, txtAutoCloseBoard, lblAutoCloseBoard,
                                                       lblAutoCloseBoardMessage})
        w->setVisible(false);
    grid->setColumnStretch(3, 1);

    Line1 = new QFrame(this);
    Line1->setFrameShape(QFrame::HLine);
    grid->addWidget(Line1, 5, 0, 1, 4);
    cmdModify = new QPushButton("Modify", this);
    cmdGameManager = new QPushButton("Game Manager", this);
    cmdWriterStation = new QPushButton("Writer Station", this);
    cmdExit = new QPushButton("Exit", this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdModify, cmdGameManager, cmdWriterStation, cmdExit})
        buttons->addWidget(b);
    grid->addLayout(buttons, 6, 0, 1, 4);
    grid->setRowStretch(7, 1);

    connect(cmdModify, &QPushButton::clicked, this, &frmAutomateGame::cmdModify_Click);
    connect(cmdGameManager, &QPushButton::clicked, this, &frmAutomateGame::cmdGameManager_Click);
    connect(cmdWriterStation, &QPushButton::clicked, this, &frmAutomateGame::cmdWriterStation_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmAutomateGame::cmdExit_Click);
}

void frmAutomateGame::Show()
{
    QPointer<frmAutomateGame> &slot = formSlot();
    if (!slot) {
        slot = new frmAutomateGame;
        // Loading runs once for each form built. A second Show while the form is open only brings
        // it to the front and keeps what has been typed.
        slot->Form_Load();
    }
    slot->show();
    slot->raise();
}

frmAutomateGame *frmAutomateGame::loaded()
{
    return formSlot().data();
}

void frmAutomateGame::Form_Load()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Both conditions are needed: the setting asks for two monitors, and Qt must report a second
    // screen before screens[1] may be read. With the setting at 2 but one screen attached, the
    // form is maximised instead.
    if (core::g_intNumOfMonitors == 2 && screens.size() > 1) {
        setGeometry(screens[1]->geometry());
    } else {
        setWindowState(Qt::WindowMaximized);
    }
    LoadAutomationSettings();
}

void frmAutomateGame::LoadAutomationSettings()
{
    try {
        const platform::Recordset rows =
            administration::clsConfigOptions().find_ConfigOptions(core::g_strGameLocation);
        if (rows.RecordCount() == 0) {
            // Without a row the boxes and ticks stay as they are.
            platform::MsgBox("No records found");
            return;
        }
        txtAutoBoardClear->setText(QString::fromStdString(fieldText(rows, "AutoBoardClear")));
        txtAutoCloseBoard->setText(QString::fromStdString(fieldText(rows, "AutoClose")));
        txtAutoStartGame->setText(QString::fromStdString(fieldText(rows, "AutoStart")));
        // The ticks are derived from the text just set, not stored on their own: "30" ticks the
        // box, "0" or an empty text clears it.
        chkAutoBoardClear->setChecked(nonZero(txtAutoBoardClear->text().toStdString()));
        chkAutoCloseBoard->setChecked(nonZero(txtAutoCloseBoard->text().toStdString()));
        chkAutoStartGame->setChecked(nonZero(txtAutoStartGame->text().toStdString()));
        chkAutoBlower->setChecked(core::blowerDraws(fieldText(rows, "autogame")));
    } catch (const platform::ComError &error) {
        core::showFailure(error.number(), error.description());
    }
}

void frmAutomateGame::ClearSettingFields()
{
    // Only the seconds boxes are emptied; the ticks are left alone.
    txtAutoBoardClear->clear();
    txtAutoCloseBoard->clear();
    txtAutoStartGame->clear();
}

void frmAutomateGame::cmdModify_Click()
{
    try {
        AutomationEntry entry;
        entry.autoBoardClear = chkAutoBoardClear->isChecked();
        entry.boardClearSeconds = txtAutoBoardClear->text().toStdString();
        entry.autoCloseBoard = chkAutoCloseBoard->isChecked();
        entry.closeBoardSeconds = txtAutoCloseBoard->text().toStdString();
        // isVisibleTo asks whether the box would show if this form did, so the answer depends on
        // the row having been hidden in the constructor and not on the form's own state. It tells
        // the validation whether the manager could see the box at all.
        entry.closeBoardShown = txtAutoCloseBoard->isVisibleTo(this);
        entry.autoStartGame = chkAutoStartGame->isChecked();
        entry.startGameSeconds = txtAutoStartGame->text().toStdString();
        entry.autoBlower = chkAutoBlower->isChecked();
        entry.minGameTimeOpen = core::g_intMinGameTimeOpen;

        const auto checked = validateAutomation(entry);
        // The validation answers with either a refusal or the checked values. A refusal names its
        // field, which picks the box that gets the focus; start game is the case left over. The
        // manager's other entries stay in the form for another try.
        if (const auto *refusal = std::get_if<AutomationRefusal>(&checked)) {
            platform::MsgBox(refusal->message);
            QLineEdit *box = refusal->field == AutomationField::BoardClear   ? txtAutoBoardClear
                             : refusal->field == AutomationField::CloseBoard ? txtAutoCloseBoard
                                                                              : txtAutoStartGame;
            box->setFocus();
            return;
        }
        const auto &values = std::get<AutomationValues>(checked);
        // A save that would store what is stored already is not made: no audit line, and the
        // manager is not told that something was updated.
        const platform::Recordset stored =
            administration::clsConfigOptions().find_ConfigOptions(core::g_strGameLocation);
        // The comparison needs exactly one stored row. With none or several, the entry is not
        // treated as unchanged and the save goes on.
        if (stored.RecordCount() == 1 &&
            automationUnchanged(values, {fieldText(stored, "AutoBoardClear"), fieldText(stored, "AutoClose"),
                                         fieldText(stored, "AutoStart"),
                                         core::blowerDraws(fieldText(stored, "autogame"))})) {
            platform::MsgBox(kAutomationUnchanged);
            LoadAutomationSettings();
            return;
        }
        // A manager who answers No has no blower on that port: nothing is saved, so no close of a
        // game waits on a blower that is not there.
        if (entry.autoBlower
            && platform::MsgBox("Is the Automated Ball Blower plugged into comm port " + vb::Trim(blowerPortText()) + "?",
                                platform::vbYesNo | platform::vbQuestion)
                   != platform::vbYes)
            return;

        // Switching the blower on or off changes the location's draw source: the administrator types
        // the password again for this one save, which is made in the administrator's name.
        std::string logId = core::actingManagerId();
        // Approval is asked for only when blowerChange returns a change. Without a single stored
        // row there is no earlier blower setting to compare, so no approval is asked for.
        if (const auto change = stored.RecordCount() == 1 ? core::blowerChange(vb::Trim(core::g_strGameLocation),
                                                                              fieldText(stored, "autogame"),
                                                                              values.autoGame)
                                                           : std::nullopt) {
            const auto administrator = core::AdministratorApproval(*change);
            // A missing approval ends the whole save: seconds changed together with the blower are
            // not stored either.
            if (!administrator)
                return;
            logId = *administrator;
        }

        // Kept from before the save, because g_strAutoGame is overwritten below and the old value
        // is what tells a blower switched off from one that was not on.
        const bool blowerBefore = core::g_strAutoGame == "1";
        const std::int16_t result = platform::callMember(
            *administration::configOptionsAt(core::g_strMTSServer), "update_ConfigOptions_Game_Manager",
            &administration::clsConfigOptions::update_ConfigOptions_Game_Manager, values.boardClear, values.closeBoard,
            values.startGame, values.autoGame, vb::Trim(core::g_strGameLocation), core::g_strTerminalNum, logId,
            core::g_strInkrolling, core::g_strMTSServer);
        // The console runs on these settings: they change only with what the database now holds.
        if (automationSaved(result)) {
            core::g_intAutoStart = values.startGameSeconds;
            core::g_intAutoClose = values.closeBoardSeconds;
            core::g_intAutoBoardClear = values.boardClearSeconds;
            core::g_strAutoGame = values.autoGame;
            // Three cases: blower on sets the source to "2"; blower just switched off reads the
            // station's own source from its terminal row; blower off before and after leaves
            // g_strRng alone, so a save that only changes seconds does not touch the draw source.
            if (core::g_strAutoGame == "1")
                core::g_strRng = "2";
            else if (blowerBefore)
                // Without the blower the station's own source draws from the next close on, the
                // one the save's audit line names and the verification records, as after a restart.
                core::g_strRng = stationBallSource();
        }
        // The message and the reload follow an unsuccessful result as well, so the boxes go back
        // to what the database holds.
        platform::MsgBox(automationSaveMessage(result));
        LoadAutomationSettings();
    } catch (const platform::ComError &error) {
        core::showFailure(error.number(), error.description());
    }
}

void frmAutomateGame::cmdGameManager_Click()
{
    // The other form is shown before this one closes. With Qt's default of quitting when the last
    // window closes, the opposite order could end the program. close() also comes last because it
    // marks this form for deletion.
    core::ShowForm("frmGameManager");
    close();
}

void frmAutomateGame::cmdWriterStation_Click()
{
    core::ShowWriterStation();
    close();
}

void frmAutomateGame::cmdExit_Click()
{
    // The form closes only when the log-out reports true; otherwise it stays open and usable.
    if (core::LogOutAndEnd())
        close();
}

} // namespace balldraw
