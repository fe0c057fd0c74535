/*
 * Drives the change-password form against a test database and checks three outcomes of each
 * attempt: the message shown, the stored account, and the 'PC' row in keno_trans_log. The fixture
 * sets one shift, one writer and the station globals. Each test then fills the three boxes and
 * calls the Enter handler, or works the touch pad, and reads the results back. The refusal and
 * failure tests also check that the old password still works and that the writer station was not
 * shown. The last test makes the same change through a component host running in the test process.
 */
#include <core/screens/frmChangePassword.h>

#include "StationFixture.h"

#include <core/rules/ServerLogOn.h>
#include <core/screens/TouchPad.h>
#include <core/security/WriterPasswords.h>

#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <testsupport/SiteTls.h>

#include <QLineEdit>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

class ChangePassword : public StationFixture {
protected:
    // The base set-up must run first, because the rows below go into its database. The form takes
    // no id from the user, so the new writer's id reaches it through g_strLogId, which has to
    // match the row just added.
    void SetUp() override
    {
        StationFixture::SetUp();
        sitetest::addShift(db, 4);
        id = sitetest::addWriter(db, "1111", 200);
        core::g_strLogId = std::to_string(id);
        core::g_strGameLocation = "MAIN";
        core::g_strTerminalNum = "3";
    }

    // Fills all three boxes on every call, so nothing left by an earlier attempt is reused. The
    // handler is called directly, and its messages and rows can be checked as soon as this
    // returns.
    void enter(QString oldPassword, QString newPassword, QString confirm)
    {
        form.txtOldPassword->setText(oldPassword);
        form.txtNewPassword->setText(newPassword);
        form.txtConfirm->setText(confirm);
        form.cmdEnter_Click();
    }

    // True only for exactly one matching account. Two matching rows give false just as none does,
    // so a test with duplicate accounts has to count the records itself.
    bool stored(const std::string &password)
    {
        return core::accountsWithPassword(std::to_string(id), password, "MAIN").RecordCount() == 1;
    }

    // Counts 'PC' rows of shift 4 only, the shift added in SetUp. A row written under another
    // shift would not show up here.
    long passwordRows()
    {
        return static_cast<long>(
            db.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'PC' AND shift = 4").integer());
    }

    long id = 0;
    core::frmChangePassword form;
};

TEST_F(ChangePassword, ACompletedChangeStoresTheNewPasswordWritesItsRowAndShowsTheWriterStation)
{
    enter("1111", "2222", "2222");
    EXPECT_EQ(texts(), std::vector<std::string>{"Password update successful."});
    EXPECT_TRUE(stored("2222"));
    // The old password must stop matching as well; otherwise both would open the account.
    EXPECT_FALSE(stored("1111"));
    EXPECT_EQ(passwordRows(), 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(writerShown, 1);
}

TEST_F(ChangePassword, RefusalsEmptyTheBoxesAndChangeNothing)
{
    // All cases run on one form and one account, so each relies on the one before having changed
    // nothing. The confirmation is compared untrimmed: "2222 " with its trailing space does not
    // match "2222". Only the last two cases give a wrong old password, and the single wait of 1000
    // expected at the end comes from that pair.
    const struct {
        const char *oldPassword, *newPassword, *confirm, *message;
    } cases[] = {
        // A password the log-on could never take would lock its writer out.
        {"1111", "", "", "The password must be numeric."},
        {"1111", "22a2", "22a2", "The password must be numeric."},
        {"1111", "2222", "22222", "The new password does not match the confirmation."},
        {"1111", "2222", "2222 ", "The new password does not match the confirmation."},
        {"9999", "2222", "2222", "Invalid Old password."},
        {"", "2222", "2222", "Invalid Old password."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Messages accumulate in the script, and each case expects exactly one.
        script.clear();
        enter(c.oldPassword, c.newPassword, c.confirm);
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(form.txtOldPassword->text(), "");
        EXPECT_EQ(form.txtNewPassword->text(), "");
        EXPECT_EQ(form.txtConfirm->text(), "");
        EXPECT_TRUE(stored("1111"));
        EXPECT_EQ(passwordRows(), 0);
        EXPECT_EQ(writerShown, 0);
    }
    // Two wrong old passwords slowed the checks after them.
    EXPECT_EQ(waits, (std::vector<std::int64_t>{1000}));
}

TEST_F(ChangePassword, AFailedUpdateWritesNoRowAndKeepsTheFormOpen)
{
    // The account can be read but not changed.
    if (db.isPostgreSQL()) {
        // PostgreSQL triggers can only call a function, so the refusal needs one; SQLite can raise
        // the error in the trigger body. Both fire on UPDATE alone, so the old password is still
        // read and accepted and only the write fails.
        db.exec("CREATE FUNCTION refuse_change() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                "LANGUAGE plpgsql");
        db.exec("CREATE TRIGGER no_change BEFORE UPDATE ON keno_writer FOR EACH ROW EXECUTE FUNCTION refuse_change()");
    } else {
        db.exec("CREATE TRIGGER no_change BEFORE UPDATE ON keno_writer BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    enter("1111", "2222", "2222");
    EXPECT_EQ(texts(),
              std::vector<std::string>{"Password updated failed in ValidateInput.  The update_password method failed."});
    EXPECT_EQ(passwordRows(), 0);
    EXPECT_EQ(writerShown, 0);
    EXPECT_EQ(form.txtOldPassword->text(), "");
    EXPECT_TRUE(stored("1111"));
}

// The change and its PC row stand or fall together: a change whose row cannot be written leaves the
// old password, says why, and keeps the form open.
TEST_F(ChangePassword, AChangeWhoseRowCannotBeWrittenLeavesTheOldPassword)
{
    // Each arrange step starts from the single shift 4 that the loop restores, and breaks the rule
    // that keno_shift holds exactly one row: the first leaves none, the second leaves shifts 4 and
    // 5.
    const struct {
        const char *name;
        std::function<void()> arrange;
        const char *message;
    } cases[] = {
        {"no shift", [this] { db.exec("DELETE FROM keno_shift"); }, "There is no record in the keno_shift table."},
        {"two shifts", [this] { sitetest::addShift(db, 5); },
         "There are multiple shift records in the keno_shift table."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        script.clear();
        // Without this reset the second case would start from the empty table left by the first,
        // end up with shift 5 alone, and the change would succeed.
        db.exec("DELETE FROM keno_shift");
        sitetest::addShift(db, 4);
        c.arrange();
        enter("1111", "2222", "2222");
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(stored("1111"));
        EXPECT_FALSE(stored("2222"));
        // Counted without a shift filter, since with two shifts a stray row could carry shift 5,
        // which passwordRows() would miss.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'PC'").integer(), 0);
        EXPECT_EQ(writerShown, 0);
        EXPECT_EQ(form.txtOldPassword->text(), "");
    }
}

TEST_F(ChangePassword, AnAccountPresentTwiceIsRefusedAndNothingIsStored)
{
    // keno_writer as a table that allows the same log id twice.
    db.exec("DROP TABLE keno_writer");
    db.exec("CREATE TABLE keno_writer (LogId INTEGER, password TEXT, SecurityLevel INTEGER, Active TEXT, "
            "GameLocation TEXT, TerminalNum INTEGER)");
    for (int copy = 0; copy < 2; ++copy)
        db.exec("INSERT INTO keno_writer (LogId, password, SecurityLevel, Active, GameLocation, TerminalNum) "
                "VALUES (?, ?, 200, 'A', 'MAIN', 0)",
                {id, core::hashPassword("1111")});
    enter("1111", "2222", "2222");
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "There are two records in the database for your logid.  Contact the system administrator."});
    EXPECT_EQ(form.txtOldPassword->text(), "");
    // Both copies must still hold the old password. stored() would be false here, as it wants
    // exactly one record.
    EXPECT_EQ(core::accountsWithPassword(std::to_string(id), "1111", "MAIN").RecordCount(), 2);
    EXPECT_EQ(passwordRows(), 0);
    EXPECT_EQ(writerShown, 0);
}

// Tab moves from the old password to the new one, to the confirmation and back to the first. The
// first box gets "1" and is cleared after the last Tab, the second gets "2" and a space, and the
// third gets 3, loses it to Backspace and keeps "4".
TEST_F(ChangePassword, ThePadTypesIntoTheFocusedMaskedBox)
{
    form.touchPad->cmdNumPad_Click(1);
    form.touchPad->cmdTab_Click();
    form.touchPad->cmdNumPad_Click(2);
    form.touchPad->cmdSpace_Click();
    form.touchPad->cmdTab_Click();
    form.touchPad->cmdNumPad_Click(3);
    form.touchPad->cmdBackSpace_Click();
    form.touchPad->cmdNumPad_Click(4);
    form.touchPad->cmdTab_Click();
    form.touchPad->cmdClear_Click();
    EXPECT_EQ(form.txtOldPassword->text(), "");
    EXPECT_EQ(form.txtNewPassword->text(), "2 ");
    EXPECT_EQ(form.txtConfirm->text(), "4");
    for (QLineEdit *box : {form.txtOldPassword, form.txtNewPassword, form.txtConfirm})
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
}

// A station of a site with a server changes the password through it: the station neither reads the
// stored hash nor writes the new one.
TEST_F(ChangePassword, AStationOfASiteWithAServerChangesThePasswordThroughIt)
{
    core::registerStationLogOn();
    std::mutex mutex;
    std::vector<std::string> reached;
    platform::ComponentHostOptions options;
    options.siteKey = "password-key";
    testsupport::useSiteTls(options);
    // Notes every call the host is asked to admit, with the station number taken from the caller's
    // identity. The mutex guards the list against calls arriving on the host's threads.
    options.admitCall = [&](const platform::PeerIdentity &caller, const std::string &progId,
                            const std::string &member, const platform::VariantList &, const std::string &) {
        const std::lock_guard lock(mutex);
        reached.push_back(progId + "." + member + " from station " +
                          (caller.station ? std::to_string(*caller.station) : std::string("none")));
    };
    auto host = std::make_unique<platform::ComponentHost>(options);
    platform::ComponentSettings settings;
    // The key must equal the host's. The 3 given to useStationTls below is the station number the
    // host later reports.
    settings.siteKey = "password-key";
    testsupport::useStationTls(settings, 3);
    platform::setComponentSettings(settings);
    core::g_strMTSServer = "127.0.0.1:" + std::to_string(host->start());

    enter("1111", "2222", "2222");
    EXPECT_EQ(texts(), std::vector<std::string>{"Password update successful."});
    EXPECT_TRUE(stored("2222"));
    EXPECT_EQ(passwordRows(), 1);
    // The host is destroyed before the list is read, because the checks below read it without the
    // lock.
    host.reset();
    // Then the password change's row asks the server's clock for its stamp.
    ASSERT_FALSE(reached.empty());
    EXPECT_EQ(reached.front(), "Keno.StationLogOn.ChangePassword from station 3");
    // The class registration, settings and server name are global to the process; left in place,
    // they would send a later test to a host that is gone.
    platform::unregisterClass("Keno.StationLogOn");
    platform::setComponentSettings({});
    core::g_strMTSServer.clear();
}

} // namespace
