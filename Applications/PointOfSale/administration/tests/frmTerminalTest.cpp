/*
 * Exercises the terminal screen in its new, change and delete modes against a test database,
 * reading results from message boxes, focus, globals and the stored rows. A scripted log-on box
 * answers each request for approval through a replaceable function, so tests can grant, refuse or
 * really check it. The helpers fill a valid station first and then spoil or change single fields,
 * which keeps each failure tied to one cause. One test takes its input from the site guide's
 * table, so the guide and the screen have to agree. Another runs against a station server, which
 * decides for itself whose approval counts.
 */
#include "ScreenFixture.h"
#include "StationHost.h"

#include <administration/frmTerminal.h>
#include <core/rules/ServerLogOn.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/frmMainMenu.h>
#include <core/security/PasswordHash.h>


#include <QDialog>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPoint>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <tuple>
#include <vector>

// The ball-draw source the console last loaded; the screens read it as the program holds it.
#include <core/screens/Globals.h>
#include <core/screens/WriterGlobals.h>

namespace {

using administration::frmTerminal;

// Holds the form, the log-on form it needs for approvals, and a record of what each approval
// asked. The tests change approve, not the modal handler.
class TerminalScreen : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // A new station, another type or the random-number draw switched asks for an administrator's
        // password on the log-on form: answered here as approve says.
        core::setLogOnForm(&logon);
        // Runs in place of the person at the log-on box. Purpose and text are recorded before
        // approve is called, as a refusal should be on record too. The authorised flag and the
        // dialog result come from the same answer, so they cannot disagree. approve is looked up
        // at each call, which lets a test replace it midway.
        script.onModal([this](QDialog &) {
            purposes.push_back(core::g_intLogonPurpose);
            shown.push_back(core::g_strApprovedAct);
            core::g_fAuthorized = approve();
            return core::g_fAuthorized ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        form = std::make_unique<frmTerminal>();
        form->Form_Load();
        form->show();
        script.clear();
    }
    void TearDown() override
    {
        form.reset();
        // The log-on form is a member of this fixture and is destroyed with it, so the program's
        // pointer to it must be withdrawn here or it would dangle.
        core::setLogOnForm(nullptr);
        // The random-number test writes this global, and a value left behind would carry over to
        // later tests.
        core::g_strAutoGame.clear();
        ScreenFixture::TearDown();
    }

    // A station every check accepts.
    void fillValid()
    {
        form->txtIPAddress->setText("10.0.0.9");
        // The blanks and the lower case are trimmed and raised on saving: the row holds "E". The
        // location typed below as "bar" is likewise stored as "BAR".
        form->txtPrinterParameter->setText(" e ");
        form->txtHostName->setText("bar-9");
        form->txtGateway->setText("10.0.0.1");
        form->txtSubNetMask->setText("255.255.255.0");
        form->cboKenoType->setCurrentIndex(0);
        form->cboTerminalType->setCurrentIndex(3); // W
        form->txtParentIPAddress->setText("10.0.0.2");
        form->txtSecondsBetweenBallDraw->setText("12");
        // With the flag ticked both times below are required; unticked, they may be left empty.
        form->chkPostGameScreenFlag->setChecked(true);
        form->txtPostGameScreenStart->setText("5");
        form->txtPostGameScreenShowTime->setText("20");
        form->txtNumOfAnimations->setText("3");
        form->cboDefaultWagerType->setCurrentIndex(0);
        form->cboTerminalLocation->setEditText("bar");
    }
    // Picks the type by the code its list entry starts with. If no entry matches, the earlier
    // selection stays, so the code must exist in the list.
    void selectType(const char *code)
    {
        for (int i = 0; i < form->cboTerminalType->count(); ++i)
            if (form->cboTerminalType->itemText(i).startsWith(code))
                form->cboTerminalType->setCurrentIndex(i);
    }
    // Adds a bare station row and returns its number, taken as the highest in the table, which
    // relies on numbers rising with each insert. In rng, "1" means the random-number draw is on
    // and "2" that it is off.
    long addStation(const std::string &type, const std::string &rng)
    {
        db.exec("INSERT INTO keno_terminal_config (IPAddress, TerminalType, rng, GameLocation, HostName) "
                "VALUES ('10.1.1.1', ?, ?, 'MAIN', 'h')",
                {type, rng});
        return static_cast<long>(db.scalar("SELECT max(TerminalNum) FROM keno_terminal_config").integer());
    }
    // Puts the screen in change mode on one station without loading it; cmdFind_Click does that.
    // The row must exist beforehand, because the number is chosen from the list.
    void chooseChange(long terminal)
    {
        form->optChange->setChecked(true);
        // Setting a radio button in code does not emit its clicked signal, so the handler is
        // called by hand.
        form->optChange_Click();
        form->cboTerminalNumber->setCurrentText(QString::number(terminal));
        script.clear();
    }

    core::frmMainMenu logon;
    // By default an administrator approves: id 40 at level 400. Tests that are not about approval
    // then run through without a refusal.
    std::function<bool()> approve = [] {
        core::g_strAuthLogId = "40";
        core::g_intAuthSecurityLevel = 400;
        return true;
    };
    std::vector<int> purposes; // of the log-ons asked for
    std::vector<std::string> shown; // what each log-on box showed to be approved
    std::unique_ptr<frmTerminal> form;
};

TEST_F(TerminalScreen, OpensInNewModeWithTheLocationsLists)
{
    EXPECT_FALSE(form->cboTerminalNumber->isVisible());
    EXPECT_TRUE(form->chkActive->isChecked());
    EXPECT_TRUE(form->chkAllowWriterDrawerReports->isChecked());
    EXPECT_TRUE(form->chkPostGameScreenFlag->isChecked());
    EXPECT_FALSE(form->chkRNG->isChecked());
    EXPECT_EQ(form->cboDefaultWagerType->count(), 2); // this location's wager types only
    EXPECT_EQ(form->cboDefaultWagerType->itemText(0).toStdString(), "ST Straight");
    EXPECT_EQ(form->cboKenoType->itemText(1).toStdString(), "2 = Special");
    EXPECT_EQ(form->cboPrintHeat->count(), 21);
    EXPECT_EQ(form->cboPrintSpeed->count(), 16);
    EXPECT_EQ(form->cboTerminalLocation->count(), 2);
    // Nothing is preselected, which is why Create can ask for a keno type.
    EXPECT_EQ(form->cboKenoType->currentIndex(), -1);
    // Find needs an existing station, so in new mode it answers with a message instead of
    // searching.
    form->cmdFind_Click();
    EXPECT_EQ(lastBox(), "The radio button at top of screen must be set to Change Existing Terminal or Delete Terminal.");
}

TEST_F(TerminalScreen, TheFirstFailingFieldIsReportedWithItsFocusAndNothingIsSaved)
{
    using Edit = std::function<void(frmTerminal &)>;
    // Each edit spoils a valid screen. The first case spoils two fields and expects only the
    // address to be reported, which fixes the order of the checks. "1e3" is refused even with the
    // post-game flag off, as the flag excuses an empty time but not one that is no number. 32000
    // is the first value refused as too large.
    const struct {
        const char *name;
        Edit edit;
        std::string message, focus;
    } cases[] = {
        {"ip address empty, host name too", [](frmTerminal &f) { f.txtIPAddress->setText(" "); f.txtHostName->clear(); },
         "Please enter an IP Address.", "txtIPAddress"},
        {"printer type two letters", [](frmTerminal &f) { f.txtPrinterParameter->setText("ED"); },
         "Please enter the one character reference to the  printer type (E = Eltron, D = Datamax).",
         "txtPrinterParameter"},
        {"printer type empty", [](frmTerminal &f) { f.txtPrinterParameter->clear(); },
         "Please enter the one character reference to the  printer type (E = Eltron, D = Datamax).",
         "txtPrinterParameter"},
        {"host name", [](frmTerminal &f) { f.txtHostName->clear(); }, "Please enter the Computer Name.", "txtHostName"},
        {"gateway", [](frmTerminal &f) { f.txtGateway->clear(); }, "Please enter a Gateway.", "txtGateway"},
        {"subnet mask", [](frmTerminal &f) { f.txtSubNetMask->clear(); }, "Please enter a Sub Net Mask.",
         "txtSubNetMask"},
        {"keno type", [](frmTerminal &f) { f.cboKenoType->setCurrentIndex(-1); }, "Please select a Keno Type",
         "cboKenoType"},
        {"terminal type", [](frmTerminal &f) { f.cboTerminalType->setCurrentIndex(-1); },
         "Please enter the Terminal Type.", "cboTerminalType"},
        {"parent address of a writer", [](frmTerminal &f) { f.txtParentIPAddress->clear(); },
         "The Parent IP Address must be populated, when the terminal type is V or W", "txtParentIPAddress"},
        {"seconds not a number", [](frmTerminal &f) { f.txtSecondsBetweenBallDraw->setText("abc"); },
         "The seconds between ball draw must be a number or be left blank", "txtSecondsBetweenBallDraw"},
        {"seconds 32000", [](frmTerminal &f) { f.txtSecondsBetweenBallDraw->setText("32000"); },
         "the seconds between ball draw must be less than 32000.", "txtSecondsBetweenBallDraw"},
        {"seconds empty", [](frmTerminal &f) { f.txtSecondsBetweenBallDraw->clear(); },
         "The seconds between ball draw must be populated.", "txtSecondsBetweenBallDraw"},
        {"post-game start not a number, flag off",
         [](frmTerminal &f) { f.chkPostGameScreenFlag->setChecked(false); f.txtPostGameScreenStart->setText("1e3"); },
         "The seconds before the post game screen is displayed must be a number.", "txtPostGameScreenStart"},
        {"post-game start empty", [](frmTerminal &f) { f.txtPostGameScreenStart->clear(); },
         "The seconds before the post game screen is displayed must be populated.", "txtPostGameScreenStart"},
        {"post-game time not a number", [](frmTerminal &f) { f.txtPostGameScreenShowTime->setText("1,000"); },
         "The seconds the post game screen is displayed must be a number.", "txtPostGameScreenShowTime"},
        {"post-game time empty", [](frmTerminal &f) { f.txtPostGameScreenShowTime->clear(); },
         "The seconds the post game screen is displayed must be populated.", "txtPostGameScreenShowTime"},
        {"animations not a number", [](frmTerminal &f) { f.txtNumOfAnimations->setText("three"); },
         "The number of animatioms must be a number.", "txtNumOfAnimations"},
        {"animations empty", [](frmTerminal &f) { f.txtNumOfAnimations->clear(); },
         "The number of animations must be populated.", "txtNumOfAnimations"},
        {"default wager type", [](frmTerminal &f) { f.cboDefaultWagerType->setCurrentIndex(-1); },
         "The default wager type must be set.", "cboDefaultWagerType"},
        {"terminal location", [](frmTerminal &f) { f.cboTerminalLocation->setEditText("  "); },
         "The name of the keno location where the terminal is located cannot be blank.", "cboTerminalLocation"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Refills every field the edits touch, so a case starts valid whatever the one before it
        // did.
        fillValid();
        c.edit(*form);
        form->cmdCreate_Click();
        EXPECT_EQ(lastBox(), c.message);
        EXPECT_EQ(focusName(*form), c.focus);
        // The table starts empty, so a single row here would mean that a refused screen had been
        // saved.
        EXPECT_EQ(count("SELECT count(*) FROM keno_terminal_config"), 0);
    }
}

TEST_F(TerminalScreen, AcceptsTheEdgesTheChecksAllow)
{
    // The counterparts of the refusals above: 31999 is just under the limit, there is no lower
    // limit at zero, and the parent address is demanded for types V and W but not for S.
    const struct {
        const char *name;
        std::function<void(frmTerminal &)> edit;
    } cases[] = {
        {"seconds 31999", [](frmTerminal &f) { f.txtSecondsBetweenBallDraw->setText("31999"); }},
        {"negative seconds", [](frmTerminal &f) { f.txtSecondsBetweenBallDraw->setText("-5"); }},
        {"post-game times empty with the flag off", [](frmTerminal &f) {
             f.chkPostGameScreenFlag->setChecked(false);
             f.txtPostGameScreenStart->clear();
             f.txtPostGameScreenShowTime->clear();
         }},
        {"a satellite without a parent address", [](frmTerminal &f) {
             f.txtParentIPAddress->clear();
             for (int i = 0; i < f.cboTerminalType->count(); ++i)
                 if (f.cboTerminalType->itemText(i).startsWith("S"))
                     f.cboTerminalType->setCurrentIndex(i);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fillValid();
        c.edit(*form);
        form->cmdCreate_Click();
        // The new number is not known in advance, so only the start and the end of the message are
        // compared.
        const std::string box = lastBox();
        EXPECT_EQ(box.rfind("Terminal ", 0), 0u) << box;
        EXPECT_NE(box.find(" has been created."), std::string::npos) << box;
        EXPECT_TRUE(form->txtIPAddress->text().isEmpty()); // cleared after the create
    }
    // One row for each of the four cases, with the printer letter and location in their stored
    // form.
    EXPECT_EQ(count("SELECT count(*) FROM keno_terminal_config WHERE PrinterParameter = 'E' AND "
                    "TerminalLocation = 'BAR'"),
              4);
    // Only one case saves with the flag off, so this reads its row: an empty time is stored as
    // null and not as 0.
    EXPECT_TRUE(db.scalar("SELECT postgamescreenstart FROM keno_terminal_config WHERE postgamescreenflag = 'N'")
                    .isNull());
}

// A new station row reaches the component host this station reaches (the host and port kenosetup
// gave the master station) unless the administrator types another; a row being changed shows its own.
TEST_F(TerminalScreen, ANewStationStartsWithThisStationsComponentHost)
{
    core::g_strMTSServer = "keno-server:7601";
    // The form was loaded before the global was set, so New has to be chosen again for the
    // defaults to be filled in.
    form->optNew_Click();
    EXPECT_EQ(form->txtProdMTSServer->text().toStdString(), "keno-server:7601");
    EXPECT_EQ(form->txtDevMTSServer->text().toStdString(), "keno-server:7601");
    // The added row has no component host. The fields must turn empty, or this station's own host
    // would be written into another station's row.
    chooseChange(addStation("W", "2"));
    EXPECT_TRUE(form->txtProdMTSServer->text().isEmpty());
    form->optNew->setChecked(true);
    form->optNew_Click();
    // fillValid leaves the component host fields alone, so what gets stored is the default that
    // New put there.
    fillValid();
    core::g_strMTSServer.clear(); // the audit row is printed in this process
    form->cmdCreate_Click();
    EXPECT_NE(lastBox().find(" has been created."), std::string::npos) << lastBox();
    EXPECT_EQ(count("SELECT count(*) FROM keno_terminal_config WHERE prodmtsserver = 'keno-server:7601' AND "
                    "devmtsserver = 'keno-server:7601'"),
              1);
}

TEST_F(TerminalScreen, FindThenModifyRewritesOnlyWhatWasChanged)
{
    // Many values differ from what new mode offers, such as Active 'N' where a new station is
    // ticked active. A default left on the screen would therefore overwrite something visible.
    db.exec("INSERT INTO keno_terminal_config (IPAddress, Gateway, SubNetMask, KenoType, TerminalType, "
            "ParentIPAddress, NumOfSecondsBetweenBalls, DefaultKenoType, TerminalLocation, Active, "
            "AllowWriterDrawerReports, rng, rngWhere, GameLocation, prodmtsserver, devmtsserver, prodreportsserver, "
            "devreportsserver, postgamescreenflag, postgamescreenstart, postgamescreenshowtime, numberofanimations, "
            "PrinterParameter, vexaBoard, vcr, TopTenWinnersDisplay, HostName, NumOfMonitors, EnableScreen, "
            "PrinterSpeed, PrinterHeat, SideBarCode, standalone) VALUES ('10.0.0.7', '10.0.0.1', '255.255.0.0', "
            "'2', 'V', '10.0.0.3', 9, 'WY', 'LOUNGE', 'N', '2', '2', '1', 'MAIN', 'mts1', 'mts2', 'rep1', 'rep2', "
            "'Y', 4, 30, 6, 'D', 'Y', 'Y', 'Y', 'lounge-1', 2, 'TRUE', 'K', 14, 'Y', 'Y')");
    const long terminal = static_cast<long>(db.scalar("SELECT TerminalNum FROM keno_terminal_config").integer());
    // The snapshot is taken before the screen touches the row, and the columns are compared one by
    // one so that a failure names the column that changed.
    const platform::Recordset before = db.query("SELECT * FROM keno_terminal_config");
    chooseChange(terminal);
    form->cmdFind_Click();
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(form->txtHostName->text().toStdString(), "lounge-1");
    form->cmdModify_Click();
    EXPECT_EQ(lastBox(), "Terminal " + std::to_string(terminal) + " has been updated.");
    const platform::Recordset after = db.query("SELECT * FROM keno_terminal_config");
    for (std::size_t column = 0; column < before.columns().size(); ++column) {
        SCOPED_TRACE(before.columns()[column]);
        EXPECT_EQ(vb::CStr(after.field(column)), vb::CStr(before.field(column)));
    }
    EXPECT_EQ(form->txtHostName->text().toStdString(), "lounge-1"); // a modify keeps the screen
}

TEST_F(TerminalScreen, FindLoadsARowWithoutValuesAsEmptyFields)
{
    db.exec("INSERT INTO keno_terminal_config (GameLocation, IPAddress) VALUES ('MAIN', '10.0.0.8')");
    const long terminal = static_cast<long>(db.scalar("SELECT TerminalNum FROM keno_terminal_config").integer());
    chooseChange(terminal);
    // The screen is dirtied first, so the test passes only if Find overwrites fields for which the
    // row has no value.
    form->txtHostName->setText("left over");
    form->chkVCR->setChecked(true);
    form->cmdFind_Click();
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(form->txtIPAddress->text().toStdString(), "10.0.0.8");
    EXPECT_TRUE(form->txtHostName->text().isEmpty());
    EXPECT_FALSE(form->chkVCR->isChecked());
    // A missing type clears the selection; keeping the old one would give the station a type it
    // never had.
    EXPECT_EQ(form->cboTerminalType->currentIndex(), -1);
}

TEST_F(TerminalScreen, TypedIdsThatAreNoNumbersReachNothing)
{
    const long terminal = addStation("W", "2");
    chooseChange(terminal);
    // The list is made editable so that any text can be put where a station number belongs.
    form->cboTerminalNumber->setEditable(true);
    // Joined into a WHERE clause, this text would match every row. The numeric check has to refuse
    // it before any SQL is run.
    form->cboTerminalNumber->setEditText("0 or 1=1");
    form->cmdFind_Click();
    EXPECT_EQ(lastBox(), "The id must be numeric.");
    fillValid();
    form->cmdModify_Click();
    EXPECT_EQ(lastBox(), "The id must be numeric.");
    // The filled screen carries the host name bar-9, so a modify that went through would have
    // replaced 'h' and left a count of 0.
    EXPECT_EQ(count("SELECT count(*) FROM keno_terminal_config WHERE HostName = 'h'"), 1);
    // An empty id is treated as nothing selected and gets its own message, not the numeric one.
    form->cboTerminalNumber->setEditText("");
    form->cmdDelete_Click();
    EXPECT_EQ(lastBox(), "Please select a terminal number to delete");
}

TEST_F(TerminalScreen, RandomNumberRulesDecideWhoMayDrawAndTheStationFlagFollowsTheDatabase)
{
    // ownRow says whether the row being changed is the station the program runs on. Only then may
    // g_strRng follow: switching on the own master row gives "1" in both the global and the table,
    // while switching on another master gives "1" in the table and leaves the global at "2". An
    // autoGame of "1" stands for the blower running, which blocks the switch.
    const struct {
        const char *name;
        bool ownRow;
        std::string type, stationRng, autoGame;
        bool rngChecked, failUpdate;
        std::string message, rngAfter, storedRng;
    } cases[] = {
        {"own row on, not a master", true, "W", "2", "2", true, false,
         "Terminal cannot be set to an RNG terminal, unless it is a Master terminal type.", "2", "2"},
        {"own row on under the blower", true, "M", "2", "1", true, false,
         "Cannot turn the RNG functionality, until the Auto Game Ball Blower has been shut off.", "2", "2"},
        {"own row on", true, "M", "2", "2", true, false, "has been updated.", "1", "1"},
        {"own row on, the row gone meanwhile", true, "M", "2", "2", true, true,
         "No record for terminal found in database.", "2", ""},
        {"another row on, not a master", false, "W", "2", "2", true, false,
         "The station must be a master terminal to have the rng functionality turned on.", "2", "2"},
        {"another row on", false, "M", "2", "2", true, false, "has been updated.", "2", "1"},
        {"own row off", true, "M", "1", "2", false, false, "has been updated.", "2", "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves one row at a time, because the check at the end reads rng without naming a
        // station.
        db.exec("DELETE FROM keno_terminal_config");
        const long terminal = addStation(c.type, "2");
        core::g_strTerminalNum = c.ownRow ? std::to_string(terminal) : "999";
        core::g_strRng = c.stationRng;
        core::g_strAutoGame = c.autoGame;
        chooseChange(terminal);
        form->cmdFind_Click();
        fillValid();
        // Must come after fillValid, which always selects type W.
        selectType(c.type.c_str());
        form->chkRNG->setChecked(c.rngChecked);
        // Removes the row between Find and Modify. The update then finds nothing, the global keeps
        // its old value, and the final read gives empty text.
        if (c.failUpdate)
            db.exec("DELETE FROM keno_terminal_config");
        form->cmdModify_Click();
        EXPECT_NE(lastBox().find(c.message), std::string::npos);
        EXPECT_EQ(core::g_strRng, c.rngAfter);
        EXPECT_EQ(vb::CStr(db.scalar("SELECT rng FROM keno_terminal_config")), c.storedRng);
    }
}

// One row of the site guide's worked example of a writer station: the field's caption, its value
// (a text, "checked", "unchecked" or "empty") and whether Create asks for it (a number in the
// first column: the order in which it asks).
struct GuideField {
    std::string caption, value;
    bool asked;
};

// Reads the table that follows a marker sentence in the guide. If the file cannot be opened or the
// marker is gone, the result is empty, and the caller's check on the number of fields reports it.
std::vector<GuideField> guideWriterRow()
{
    std::ifstream guide(KENO_SITE_GUIDE_PATH);
    std::vector<GuideField> fields;
    std::string line;
    bool found = false;
    // Group 1 is the order number or a dash, group 2 the quoted caption, group 3 the whole value
    // and group 4 the text inside code quotes. The dash takes several bytes in UTF-8, so it stands
    // as its own alternative and not inside the brackets.
    const std::regex row(R"re(^\| *([0-9]+|–) *\| *"([^"]+)" *\| *(`([^`]*)`|checked|unchecked|empty) *\|.*)re");
    while (std::getline(guide, line)) {
        if (!found) {
            found = line.find("frmTerminalTest.cpp fills the screen from this table") != std::string::npos;
            continue;
        }
        // Lines between the marker and the first row are passed over; once rows have been read,
        // the first line that does not begin with a bar ends the table.
        if (!fields.empty() && line.rfind('|', 0) != 0)
            break;
        std::smatch m;
        // Heading and separator lines do not match and are skipped. Group 4 tells a literal text
        // from the bare words checked, unchecked and empty.
        if (std::regex_match(line, m, row))
            fields.push_back({m[2].str(), m[4].matched ? m[4].str() : m[3].str(), m[1].str() != "–"});
    }
    return fields;
}

// The control a caption names: a check box by its text, any other field by the label beside it.
QWidget *fieldByCaption(QWidget &form, const std::string &caption)
{
    const QString wanted = QString::fromStdString(caption);
    for (QCheckBox *box : form.findChildren<QCheckBox *>())
        if (box->text() == wanted)
            return box;
    for (QGridLayout *grid : form.findChildren<QGridLayout *>())
        for (QLabel *label : form.findChildren<QLabel *>()) {
            // A label may carry a hint after its caption. The added blank stops a caption from
            // matching a longer word that merely begins with it.
            const QString text = label->text();
            if (text != wanted && !text.startsWith(wanted + " "))
                continue;
            int row = 0, column = 0, rows = 0, columns = 0;
            // Each label is tried against each grid, and indexOf gives -1 where the label is not
            // in that grid.
            const int index = grid->indexOf(label);
            if (index < 0)
                continue;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            // The field is expected in the cell just right of the label's first column. If that
            // cell is empty the search goes on with the next label.
            if (QLayoutItem *beside = grid->itemAtPosition(row, column + 1))
                return beside->widget();
        }
    return nullptr;
}

// Puts a guide value into whatever kind of control the caption led to. It returns void because the
// ASSERT and FAIL macros leave the function with a plain return; the calling test carries on after
// such a failure.
void enter(QWidget *field, const std::string &value)
{
    const QString text = value == "empty" ? QString() : QString::fromStdString(value);
    if (auto *box = qobject_cast<QCheckBox *>(field)) {
        box->setChecked(value == "checked");
    } else if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->setText(text);
    } else if (auto *list = qobject_cast<QComboBox *>(field)) {
        // The selection is cleared first, so a value missing from the list cannot hide behind an
        // earlier choice. An entry matches as a whole or by its code and a blank: "1" finds "1 =
        // ..." but not "10".
        list->setCurrentIndex(-1);
        if (list->isEditable())
            list->setEditText(text);
        else if (!text.isEmpty())
            for (int i = 0; i < list->count(); ++i)
                if (list->itemText(i) == text || list->itemText(i).startsWith(text + " "))
                    list->setCurrentIndex(i);
        ASSERT_TRUE(text.isEmpty() || list->currentText().startsWith(text)) << value << " is not in the list";
    } else {
        // A null control also ends here, since qobject_cast gives null for null.
        FAIL() << "no field for " << value;
    }
}

// The site guide's worked example of a writer station's row, as it stands: Create asks for each
// field the guide numbers, in the guide's order (its box names it and the cursor lands in it), asks
// for nothing else, and then creates the row the guide describes.
TEST_F(TerminalScreen, TheSiteGuidesWriterRowIsAskedForInItsOrderAndCreated)
{
    // kenosetup's wager type and component host; the screen loads its lists again on New.
    db.exec("INSERT INTO keno_wager_type (WagerType, Description, GameLocation) VALUES ('SK', 'STRAIGHT', 'MAIN')");
    core::g_strMTSServer = "10.0.0.5:7470";
    form->optNew_Click();
    script.clear();

    const std::vector<GuideField> fields = guideWriterRow();
    // Guards against a guide whose table was moved or reformatted; with too few rows the loop
    // below would prove little.
    ASSERT_GE(fields.size(), 30u) << "the guide's table of the writer station's row";
    for (const GuideField &field : fields) {
        SCOPED_TRACE(field.caption);
        QWidget *control = fieldByCaption(*form, field.caption);
        ASSERT_NE(control, nullptr) << "no field of that caption";
        // At this point all earlier fields are filled and this one is not, so Create must stop
        // exactly here. Fields without a number are filled without pressing Create; if the screen
        // did ask for one, a later focus check would fail.
        if (field.asked) {
            form->cmdCreate_Click();
            const std::string box = lastBox();
            EXPECT_EQ(box.find(" has been created."), std::string::npos) << box;
            EXPECT_EQ(focusName(*form), control->objectName().toStdString()) << box;
        }
        enter(control, field.value);
    }
    core::g_strMTSServer.clear(); // the audit line is printed in this process
    form->cmdCreate_Click();
    const std::string created = lastBox();
    EXPECT_NE(created.find(" has been created."), std::string::npos) << created;

    const platform::Recordset stored = db.query(
        "SELECT IPAddress, PrinterParameter, HostName, Gateway, SubNetMask, KenoType, TerminalType, "
        "ParentIPAddress, NumOfSecondsBetweenBalls, postgamescreenflag, numberofanimations, DefaultKenoType, "
        "TerminalLocation, Active, AllowWriterDrawerReports, rng, prodmtsserver, NumOfMonitors, PrinterSpeed, "
        "PrinterHeat FROM keno_terminal_config");
    // Exactly one row also shows that none of the refused attempts on the way stored anything.
    ASSERT_EQ(stored.RecordCount(), 1);
    // The values stand in the order of the SELECT list, so a column added there needs its value at
    // the same place here.
    const char *expected[] = {"10.0.0.21", "E", "bar-2", "10.0.0.1", "255.255.255.0", "1", "W", "10.0.0.5", "3",
                              "N", "0", "SK", "MAIN", "A", "1", "2", "10.0.0.5:7470", "1", "G", "10"};
    for (std::size_t column = 0; column < std::size(expected); ++column) {
        SCOPED_TRACE(stored.columns()[column]);
        EXPECT_EQ(vb::CStr(stored.field(column)), expected[column]);
    }
}

// A station of a site with a server: making a station the master asks for an administrator's
// password at that moment, and the change is made in the administrator's name; without it nothing
// changes, and the server refuses the console's manager alone. A change of neither the type nor the
// draw stays the console manager's, with no password asked.
TEST_F(TerminalScreen, ASiteWithAServerMakesAStationTheMasterOnlyUnderAnAdministratorsPasswordTypedForIt)
{
    // Writer 30 is the manager at level 300 and writer 40 the administrator at level 400. The
    // table holds hashed passwords, while the log-on calls pass them as typed.
    for (const auto &[id, password, level] : {std::tuple{30, "303030", 300}, std::tuple{40, "404040", 400}})
        db.exec("INSERT INTO keno_writer (LogId, password, UserName, SecurityLevel, Active, GameLocation) "
                "VALUES (?, ?, 'x', ?, 'A', 'MAIN')",
                {id, core::hashPassword(password), level});
    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('MAIN', 1)");
    const StationHost host("terminal-key");
    // The manager has to be known to the server first, so that its later refusal concerns the
    // level and not a missing log-on.
    ASSERT_EQ(core::logOnAtServer(core::g_strMTSServer, "30", "303030", "MAIN", 5, "3").level, 300);
    core::beginConsoleSession("30", 200);

    const long terminal = addStation("W", "2");
    // Runs the whole path from choosing the station to saving it with the given type. purposes is
    // emptied first, so that afterwards it shows only the approvals this change asked for.
    const auto modifyTo = [&](const char *type) {
        purposes.clear();
        chooseChange(terminal);
        form->cmdFind_Click();
        fillValid();
        selectType(type);
        form->cmdModify_Click();
    };
    const auto typeOf = [&] {
        return vb::CStr(db.scalar("SELECT TerminalType FROM keno_terminal_config WHERE TerminalNum = " +
                                  std::to_string(terminal)));
    };
    // Counts the station changes logged under one writer id, which shows in whose name a change
    // was made.
    const auto auditRows = [&](const std::string &logId) {
        return count("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'UT' AND logid = " + logId);
    };

    approve = [] { return false; };
    modifyTo("M");
    EXPECT_EQ(purposes, std::vector<int>{core::kAdministratorApprovalPurpose});
    // chooseChange cleared the boxes, so this means that a cancelled approval ends the modify
    // silently.
    EXPECT_EQ(lastBox(), "(no box)");
    EXPECT_EQ(typeOf(), "W") << "the password not given";

    // The console's manager typing a password of its own is refused by the server.
    approve = [] {
        // The box is accepted, but under the manager's id. The screen goes on to save, and the
        // refusal comes back from the server as error 70.
        core::g_strAuthLogId = "30";
        return true;
    };
    modifyTo("M");
    EXPECT_EQ(lastBox().rfind(" 70 Permission denied: an administrator's change (station " + std::to_string(terminal) +
                                  ": ",
                              0),
              0u);
    EXPECT_NE(shown.back().find("TerminalType from W to M"), std::string::npos)
        << "the box shows the station and the field with its old and new value: " << shown.back();
    EXPECT_EQ(typeOf(), "W");

    // The administrator's password, checked by the server for the change, as the log-on form does.
    approve = [] {
        // Logs on for this one purpose and passes the text of the change along with it; a level
        // below 400 counts as a refusal.
        core::g_strAuthLogId = "40";
        return core::logOnAtServer(core::g_strMTSServer, "40", "404040", "MAIN", core::kAdministratorApprovalPurpose,
                                   "3", core::g_strApprovedAct)
                   .level >= 400;
    };
    modifyTo("M");
    EXPECT_EQ(lastBox(), "Terminal " + std::to_string(terminal) + " has been updated.");
    EXPECT_EQ(typeOf(), "M");
    // A single row under the administrator: the two refused attempts logged nothing in that name.
    EXPECT_EQ(auditRows("40"), 1);

    // Saved again with nothing changed, the master's row asks for no password.
    modifyTo("M");
    EXPECT_TRUE(purposes.empty());
    EXPECT_EQ(lastBox(), "Terminal " + std::to_string(terminal) + " has been updated.");
    // With no approval needed, the audit row carries the console manager's id.
    EXPECT_EQ(auditRows("30"), 1);

    // The console session is program-wide state and would otherwise last into later tests.
    core::endConsoleSession();
}

// The station and account screens take the left column of a two-monitor station, 12085 twips
// wide; with one monitor they are maximised.
TEST_F(TerminalScreen, TwoMonitorsPutTheScreenInTheLeftColumn)
{
    EXPECT_TRUE(form->isMaximized());
    core::g_intNumOfMonitors = 2;
    // The monitor count is read when the window is placed, so placement is run again after the
    // change.
    form->placeWindow();
    EXPECT_FALSE(form->isMaximized());
    // The width is the column's unless the laid-out controls need more.
    EXPECT_EQ(form->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(form->geometry().height(), 768);
    // Twips become pixels at 15 to the pixel, the ratio at 96 dots per inch: 12085 / 15 gives 805
    // in whole numbers.
    EXPECT_GE(form->geometry().width(), 12085 / 15);
}

} // namespace
