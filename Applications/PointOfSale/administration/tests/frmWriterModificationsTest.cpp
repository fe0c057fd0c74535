/*
 * Drives the writer maintenance form through its own widgets and click handlers, then checks the
 * message box it shows, where the focus goes and which rows are left in keno_writer and
 * keno_trans_log. A fixture opens one form for each test, and accounts that must exist beforehand
 * are written straight to the database. The tests go from field checks through create, find and
 * modify to the limits set by level and location, and end with a station whose accounts are kept
 * through a server. The global security level matters at the moment a form loads, so a test must
 * set it before loading the form that should obey it.
 */
#include "ScreenFixture.h"
#include "StationHost.h"

#include <administration/clsWriterModifications.h>
#include <administration/frmWriterModifications.h>
#include <core/screens/ConsoleSession.h>
#include <core/rules/ServerLogOn.h>


#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <memory>

namespace {

using administration::frmWriterModifications;

class AccountScreen : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        form = std::make_unique<frmWriterModifications>();
        form->Form_Load();
        form->show();
    }
    void TearDown() override
    {
        // The form goes first, so its destructor still runs with the base fixture's set-up in
        // place.
        form.reset();
        ScreenFixture::TearDown();
    }

    // Inserts a row past the form's own checks, so a test can have an administrator or an account
    // of another location. The id returned is the highest LogId, which is the new row's as long as
    // ids grow with each insert. The last name 'NAME' marks the row as untouched for later counts.
    long addAccount(const std::string &location, int level, const std::string &password = "1111")
    {
        db.exec("INSERT INTO keno_writer (password, FirstName, MiddleInit, LastName, UserName, SecurityLevel, Active, "
                "GameLocation) VALUES (?, 'OLD', 'O', 'NAME', 'old', ?, 'A', ?)",
                {core::hashPassword(password), level, location});
        return static_cast<long>(db.scalar("SELECT max(LogId) FROM keno_writer").integer());
    }
    // Fills in entries that pass the field checks, with exactly one class ticked. Both check boxes
    // are set, so a class left over from an earlier step cannot remain. The id box is not touched.
    void fillValid()
    {
        form->txtPassword->setText("2468");
        form->txtFirstName->setText(" Ann ");
        form->txtMiddleInit->setText("b");
        form->txtLastName->setText("smith");
        form->txtUserName->setText("asmith");
        form->chkWriter->setChecked(true);
        form->chkGameManager->setChecked(false);
    }
    // Puts the form in change mode with an id typed in. setChecked does not emit clicked, so the
    // handler is called by hand; it fills the id list, and the id is typed after that. Clearing
    // the script last means a later empty boxes() proves that the next step showed no message.
    void chooseChange(const std::string &logId)
    {
        form->optChange->setChecked(true);
        form->optChange_Click();
        form->cboLogId->setEditText(QString::fromStdString(logId));
        script.clear();
    }

    // Loaded in SetUp, so it keeps the rights of the level in force then, even when a test lowers
    // the global level afterwards.
    std::unique_ptr<frmWriterModifications> form;
};

TEST_F(AccountScreen, TheFirstFailingFieldIsReportedWithItsFocusAndNothingIsSaved)
{
    const std::string twentyOne(21, 'a');
    // Each edit spoils a valid form. The first case spoils two fields to fix the order: the
    // password is reported before the user name. The case of 20 letters and a blank shows that a
    // trailing blank counts towards the limit, since 21 characters are refused.
    const struct {
        const char *name;
        std::function<void(frmWriterModifications &)> edit;
        std::string message, focus;
    } cases[] = {
        {"password empty, user name too", [](frmWriterModifications &f) { f.txtPassword->clear(); f.txtUserName->clear(); },
         "Please enter a password.", "txtPassword"},
        {"user name of 21", [&](frmWriterModifications &f) { f.txtUserName->setText(QString::fromStdString(twentyOne)); },
         "The User Name is a mandatory field.  It cannot be more than 20 characters.", "txtUserName"},
        {"user name of 20 and a blank", [](frmWriterModifications &f) { f.txtUserName->setText(QString(20, 'u') + " "); },
         "The User Name is a mandatory field.  It cannot be more than 20 characters.", "txtUserName"},
        {"password not numeric", [](frmWriterModifications &f) { f.txtPassword->setText("12a4"); },
         "The password must be numeric.", "txtPassword"},
        {"first name empty", [](frmWriterModifications &f) { f.txtFirstName->setText(" "); },
         "The First Name is a mandatory field.  It cannot be more than 20 characters.", "txtFirstName"},
        {"last name of 21", [&](frmWriterModifications &f) { f.txtLastName->setText(QString::fromStdString(twentyOne)); },
         "The Last Name is a mandatory field.  It cannot be more than 20 characters.", "txtLastName"},
        {"both classes", [](frmWriterModifications &f) { f.chkGameManager->setChecked(true); },
         "You attempted to create writer that is classified as a Writer and a Game Manager.  The writer must "
         "beclassified as either a Writer or a Game Manager.",
         "txtPassword"},
        {"no class", [](frmWriterModifications &f) { f.chkWriter->setChecked(false); },
         "You have not identified the writer classification.  The writer must be classified as either a Writer or a "
         "Game Manager.",
         "txtPassword"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Refilling undoes the edit of the case before, so only this case's fault can cause the
        // message.
        fillValid();
        c.edit(*form);
        script.clear();
        form->cmdCreate_Click();
        EXPECT_EQ(lastBox(), c.message);
        EXPECT_EQ(focusName(*form), c.focus);
        EXPECT_EQ(count("SELECT count(*) FROM keno_writer"), 0);
    }
}

TEST_F(AccountScreen, ACreatedAccountLogsOnWithItsPasswordWhichIsNeverShown)
{
    fillValid();
    // Exactly 20 characters is the longest user name accepted; the cases above refuse 21.
    form->txtUserName->setText(QString(20, 'u'));
    form->txtMiddleInit->setText("a long middle name");
    form->cmdCreate_Click();
    const long logId = static_cast<long>(db.scalar("SELECT max(LogId) FROM keno_writer").integer());
    EXPECT_EQ(lastBox(), "Writer " + std::to_string(logId) + " has been created.");
    EXPECT_TRUE(form->txtPassword->text().isEmpty());
    EXPECT_EQ(form->txtPassword->echoMode(), QLineEdit::Password);
    // The typed " Ann " was trimmed and put in upper case by the create.
    EXPECT_EQ(db.scalar("SELECT FirstName FROM keno_writer").text(), "ANN");
    // One record back means that the plain password matches the stored account at this location.
    EXPECT_EQ(administration::clsWriterModifications()
                  .validate_writer(std::to_string(logId), "2468", "MAIN")
                  .RecordCount(),
              1);

    chooseChange(std::to_string(logId));
    form->cmdFind_Click();
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(form->txtLastName->text().toStdString(), "SMITH");
    // Find fills in the names but leaves the password box empty, which is why Modify has to accept
    // an empty one.
    EXPECT_TRUE(form->txtPassword->text().isEmpty());
    form->txtFirstName->setText("Anne");
    form->cmdModify_Click(); // the password box empty: the stored one stays
    EXPECT_EQ(lastBox(), "Writer " + std::to_string(logId) + " has been updated.");
    // Modify keeps the case as typed, unlike the create, which stored "ANN".
    EXPECT_EQ(db.scalar("SELECT FirstName FROM keno_writer").text(), "Anne");
    EXPECT_EQ(administration::clsWriterModifications()
                  .validate_writer(std::to_string(logId), "2468", "MAIN")
                  .RecordCount(),
              1);
}

// Three accounts exist but the list offers just the one of level 300 at MAIN. The other two ids
// are then typed by hand, to show that the limit holds beyond the list.
TEST_F(AccountScreen, NoFindOrModifyReachesAnAdministratorOrAnotherLocation)
{
    const long mine = addAccount("MAIN", 300);
    const long admin = addAccount("MAIN", 400);
    const long east = addAccount("EAST", 200);
    form->optChange->setChecked(true);
    form->optChange_Click();
    ASSERT_EQ(form->cboLogId->count(), 1);
    EXPECT_EQ(form->cboLogId->itemText(0).toStdString(), std::to_string(mine));

    // The first two ids are numbers, so they pass the numeric check and fail at the lookup or the
    // update. The last two stop at the numeric check, before any account is sought.
    const struct {
        std::string typed, findBox, modifyBox;
    } cases[] = {
        {std::to_string(admin), "No records found", "Update Failed"},
        {std::to_string(east), "No records found", "Update Failed"},
        {"0 or 1=1", "The id must be numeric.", "The id must be numeric."},
        {std::to_string(mine) + ";", "The id must be numeric.", "The id must be numeric."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        chooseChange(c.typed);
        form->cmdFind_Click();
        EXPECT_EQ(lastBox(), c.findBox);
        EXPECT_TRUE(form->txtLastName->text().isEmpty());
        // The other fields must be valid here, or Modify would report one of them instead of the
        // id.
        fillValid();
        form->cboLogId->setEditText(QString::fromStdString(c.typed));
        form->cmdModify_Click();
        EXPECT_EQ(lastBox(), c.modifyBox);
    }
    // A change that got through would have replaced 'NAME' with the last name from fillValid, so
    // three matches mean that no row was altered.
    EXPECT_EQ(count("SELECT count(*) FROM keno_writer WHERE LastName = 'NAME'"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log"), 0);
}

TEST_F(AccountScreen, AGameManagerCannotMakeGameManagers)
{
    // The level is lowered before the second form loads; the fixture's form loaded earlier and
    // keeps its game manager box enabled.
    core::g_intSecurityLevel = 300;
    frmWriterModifications managers;
    managers.Form_Load();
    EXPECT_FALSE(managers.chkGameManager->isEnabled());
    EXPECT_TRUE(form->chkGameManager->isEnabled()); // opened by an administrator
}

// A station of a site with a server keeps accounts through it: the host takes a change only in the
// name of the manager whose console log-on it checked at this station, and gives a game manager's
// level only for an administrator.
TEST_F(AccountScreen, ASiteWithAServerChangesAccountsOnlyUnderTheManagerItCheckedAtTheStation)
{
    const long manager = addAccount("MAIN", 300, "3030");
    core::g_intSecurityLevel = 300;
    core::beginConsoleSession(std::to_string(manager), 200);
    // A named local lasts until the end of the test; a temporary would be gone before the first
    // click.
    const StationHost host("account-key");

    fillValid();
    form->cmdCreate_Click();
    EXPECT_EQ(lastBox(), " 70 Permission denied: the password of manager " + std::to_string(manager) +
                             " was not checked by the server at station 3 for this call: the manager logs on at "
                             "the station for it.");
    EXPECT_EQ(count("SELECT count(*) FROM keno_writer WHERE UserName = 'asmith'"), 0);

    // The manager's log-on is recorded in the location's shift.
    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('MAIN', 1)");
    // The station "3" given here is the one named in the refusal above and in the audit row below.
    // Without this log-on the second create would be refused like the first, so the test stops if
    // it fails.
    ASSERT_EQ(core::logOnAtServer(core::g_strMTSServer, std::to_string(manager), "3030", "MAIN", 5, "3").level, 300);
    // The fields are not filled again: the refused create left the entries in place.
    form->cmdCreate_Click();
    const long created = static_cast<long>(db.scalar("SELECT max(LogId) FROM keno_writer").integer());
    EXPECT_EQ(lastBox(), "Writer " + std::to_string(created) + " has been created.");
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'NW' AND TerminalNum = 3 AND logid = " +
                    std::to_string(manager)),
              1);

    // The game manager's box is the administrator's: a manager's account asked for anyway is refused.
    chooseChange(std::to_string(created));
    form->cmdFind_Click();
    EXPECT_TRUE(boxes().empty());
    // Both boxes change together, because the form itself refuses an account with two classes or
    // none, and the request would then not reach the host.
    form->chkWriter->setChecked(false);
    form->chkGameManager->setChecked(true);
    form->cmdModify_Click();
    // rfind from position 0 tests only how the message begins; the rest of its text is left open.
    EXPECT_EQ(lastBox().rfind(" 70 Permission denied: an account of level 300 ", 0), 0u);
    // count reads a single number here, the level itself: still 200, so the refused change stored
    // nothing.
    EXPECT_EQ(count("SELECT SecurityLevel FROM keno_writer WHERE LogId = " + std::to_string(created)), 200);

    core::endConsoleSession();
}

} // namespace
