/*
 * Checks how clsWriterModifications logs writers on and creates, changes and deletes their
 * accounts. The first fixture covers logon and password change; the second builds on it and adds
 * the print recorder for the audited changes. Validating a logon is also the tool for checking the
 * rest: after a change the tests log on with the old and the new password instead of comparing
 * hashes. Rows that the class itself refuses to make, such as administrators, are put into
 * keno_writer directly.
 */
#include "PrintRecorder.h"

#include <administration/clsWriterModifications.h>

#include <core/security/PasswordHash.h>
#include <testsupport/TestDatabase.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Password hashing is slow by design, so these tests run it at its lowest cost. That setting lives
// outside the fixture, so TearDown has to take it back or it would last into later tests.
class WriterAccounts : public ::testing::Test {
protected:
    void SetUp() override { core::setPasswordCostForTests(core::minimumPasswordCost()); }
    void TearDown() override { core::setPasswordCostForTests(std::nullopt); }

    // Writes the row past the class under test, which allows inactive accounts and levels that
    // create_Writer refuses. The password is hashed all the same, so that validate_writer can
    // match it.
    long addWriter(const std::string &password, const std::string &active, const std::string &location,
                   int level = 200)
    {
        db.exec("INSERT INTO keno_writer (password, FirstName, LastName, UserName, SecurityLevel, Active, "
                "GameLocation, TerminalNum) VALUES (?, 'F', 'L', 'u', ?, ?, ?, 0)",
                {core::hashPassword(password), level, active, location});
        // The highest id is the row just added, which holds as long as nobody else inserts
        // meanwhile.
        return static_cast<long>(db.scalar("SELECT max(LogId) FROM keno_writer").integer());
    }

    testsupport::TestDatabase db;
    administration::clsWriterModifications writers;
};

TEST_F(WriterAccounts, ValidateWriterKeepsOnlyActiveAccountsOfTheLocationWhoseHashMatches)
{
    // All three accounts share one password, so a refusal of the other two can only come from the
    // inactive flag or the location. Level 300 marks the one that may log on.
    const long active = addWriter("1234", "A", "MAIN", 300);
    const long inactive = addWriter("1234", "I", "MAIN");
    const long elsewhere = addWriter("1234", "A", "EAST");
    const std::string id = std::to_string(active);
    // An id must be a plain whole number: "abc" or one ending in ".0" finds no account and raises
    // no error.
    const struct {
        std::string logId, password;
        long rows;
    } cases[] = {
        {id, "1234", 1},
        {"  " + id + " ", "1234", 1},          // blanks around the id are ignored
        {id, "12345", 0},
        {id, "", 0},
        {id, " 1234", 0},                        // the password is compared as typed
        {std::to_string(inactive), "1234", 0},
        {std::to_string(elsewhere), "1234", 0},
        {"abc", "1234", 0},
        {id + ".0", "1234", 0},
        {"1 OR 1=1", "1234", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.logId + "/" + c.password);
        platform::Recordset rows = writers.validate_writer(c.logId, c.password, "MAIN");
        ASSERT_EQ(rows.RecordCount(), c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(rows.field("SecurityLevel").integer(), 300);
        }
    }
}

// The result is 0 with or without a matching account, so it does not prove a change; only the
// logons that follow do.
TEST_F(WriterAccounts, UpdatePasswordStoresANewHashOnlyOnTheAccountOfTheLocation)
{
    const std::string id = std::to_string(addWriter("1111", "A", "MAIN"));
    EXPECT_EQ(writers.update_password(id, "2222", "EAST"), 0);   // no account there: nothing changes
    EXPECT_EQ(writers.validate_writer(id, "1111", "MAIN").RecordCount(), 1);

    EXPECT_EQ(writers.update_password(" " + id, "2222", "MAIN"), 0);
    EXPECT_EQ(writers.validate_writer(id, "1111", "MAIN").RecordCount(), 0);
    EXPECT_EQ(writers.validate_writer(id, "2222", "MAIN").RecordCount(), 1);
    // The stored text must not contain the password, and rfind with position 0 checks that it
    // begins with the Argon2id prefix.
    const std::string stored = db.scalar("SELECT password FROM keno_writer WHERE LogId = ?", {std::stoll(id)}).text();
    EXPECT_EQ(stored.find("2222"), std::string::npos);
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u);
}

// The two methods report a failing database differently: update_password gives -1, while
// validate_writer, which returns rows, raises an error naming itself.
TEST_F(WriterAccounts, FailuresCarryTheMembersSourceOrCode)
{
    db.exec("DROP TABLE keno_writer");
    EXPECT_EQ(writers.update_password("1", "2222", "MAIN"), -1);
    try {
        writers.validate_writer("1", "1234", "MAIN");
        FAIL() << "no error raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsWriterModifications.validate_writer");
    }
}

} // namespace

namespace {

// Google Test calls only the most derived SetUp and TearDown, so both pass on to the base class
// here; otherwise hashing would run at full cost. TearDown undoes the steps in reverse order.
class AccountChanges : public WriterAccounts {
protected:
    void SetUp() override
    {
        WriterAccounts::SetUp();
        PrintRecorder::install();
    }
    void TearDown() override
    {
        PrintRecorder::uninstall();
        WriterAccounts::TearDown();
    }
    // Everything but the level and the printer host is fixed: password 2468, user asmith, location
    // MAIN, done by log id 41 at terminal 3.
    std::int32_t create(const std::string &level, const std::string &mts = "")
    {
        return writers.create_Writer("2468", "ANN", "B", "SMITH", level, "asmith", "Y", "MAIN", "3", "41", "A", mts);
    }
    // The names differ from those in create, so one row with JONES is enough to show that an
    // update got through. An empty password means keep the stored one.
    std::int32_t update(const std::string &logId, const std::string &password, const std::string &level,
                        const std::string &location = "MAIN", const std::string &mts = "")
    {
        return writers.Update_writer(logId, password, "Ann", "C", "JONES", level, "ajones", "N", location, "3", "41",
                                     "A", mts);
    }
    long rows(const std::string &sql) { return static_cast<long>(db.scalar(sql).integer()); }
};

TEST_F(AccountChanges, CreateStoresAHashThatLogsOnAndAuditsTheUserName)
{
    const std::int32_t logId = create("200");
    ASSERT_GT(logId, 0);
    const std::string id = std::to_string(logId);
    EXPECT_EQ(writers.validate_writer(id, "2468", "MAIN").RecordCount(), 1);
    const std::string stored = db.scalar("SELECT password FROM keno_writer WHERE LogId = ?", {logId}).text();
    EXPECT_EQ(stored.find("2468"), std::string::npos);
    EXPECT_EQ(db.scalar("SELECT notes FROM keno_trans_log WHERE Trans_Type = 'NW'").text(), "asmith");
    EXPECT_EQ(PrintRecorder::lines(), std::vector<std::string>{"NW|41|3|MAIN|Y|"});
    // Ids run on by one, and level 300 is still allowed.
    EXPECT_EQ(create("300"), logId + 1);
}

TEST_F(AccountChanges, UpdateKeepsTheStoredPasswordUnlessANewOneIsTyped)
{
    const std::string id = std::to_string(create("200"));
    // A successful update answers with the account's id, not with 0.
    ASSERT_EQ(update(id, "", "300"), std::stoi(id));
    EXPECT_EQ(writers.validate_writer(id, "2468", "MAIN").RecordCount(), 1);
    EXPECT_EQ(db.scalar("SELECT SecurityLevel FROM keno_writer WHERE LogId = ?", {std::stoll(id)}).integer(), 300);
    // The audit note takes the user name as it is after the change.
    EXPECT_EQ(db.scalar("SELECT notes FROM keno_trans_log WHERE Trans_Type = 'UW'").text(), "ajones");
    ASSERT_EQ(update(id, "1357", "200"), std::stoi(id));
    EXPECT_EQ(writers.validate_writer(id, "2468", "MAIN").RecordCount(), 0);
    EXPECT_EQ(writers.validate_writer(id, "1357", "MAIN").RecordCount(), 1);
}

// Accounts of level 400 and above are out of reach: they cannot be changed or deleted, and no
// account can be given such a level. All refusals share the code -1.
TEST_F(AccountChanges, NoChangeReachesAnAdministratorOrAnotherLocation)
{
    // Has to be inserted directly, since create refuses level 400, as checked further down.
    const std::string admin = std::to_string(addWriter("9999", "A", "MAIN", 400));
    const std::string east = std::to_string(addWriter("9999", "A", "EAST", 200));
    const std::string mine = std::to_string(create("200"));
    db.exec("DELETE FROM keno_trans_log");
    // The 1000 shows that levels are compared as numbers: as texts, "1000" would sort before "400"
    // and pass.
    const struct {
        const char *name;
        std::string logId, level;
    } cases[] = {
        {"an administrator", admin, "200"},
        {"another location", east, "200"},
        {"a level of 400 given", mine, "400"},
        {"a level of 1000 given", mine, "1000"},
        {"a level that is no number", mine, "200 or 1=1"},
        {"an id that is no number", mine + " or 1=1", "200"},
        {"no such account", "99999", "200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(update(c.logId, "1111", c.level), -1);
    }
    for (const std::string &logId : {admin, east, mine + " or 1=1"}) {
        SCOPED_TRACE(logId);
        EXPECT_EQ(writers.delete_writer(logId, "MAIN", "3", "41"), -1);
    }
    EXPECT_EQ(create("400"), -1);
    // The administrator, the EAST account and the one created here: nothing was added or removed.
    EXPECT_EQ(rows("SELECT count(*) FROM keno_writer"), 3);
    EXPECT_EQ(rows("SELECT count(*) FROM keno_writer WHERE LastName = 'JONES'"), 0);
    // The administrator's password is still the old one and not the 1111 that the refused updates
    // carried.
    EXPECT_EQ(writers.validate_writer(admin, "9999", "MAIN").RecordCount(), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM keno_trans_log"), 0);
}

// A writer's row is really removed, unlike a station's, which is only retired. The audit note
// keeps the id as it was passed, leading blank included, though the blank is ignored when the
// account is looked up.
TEST_F(AccountChanges, DeleteRemovesTheAccountAndWritesAnUnprintedAuditRow)
{
    const std::string id = std::to_string(create("200"));
    PrintRecorder::lines().clear();
    EXPECT_EQ(writers.delete_writer(" " + id, "MAIN", "3", "41"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM keno_writer"), 0);
    EXPECT_EQ(db.scalar("SELECT notes FROM keno_trans_log WHERE Trans_Type = 'DW'").text(), " " + id);
    EXPECT_TRUE(PrintRecorder::lines().empty());
}

TEST_F(AccountChanges, AFailedAuditRowKeepsTheChangeAndAHostThatIsDownStopsIt)
{
    const std::string id = std::to_string(create("200"));
    const std::string down = "127.0.0.1:" + std::to_string(testsupport::freeTcpPort());
    // The host is tried before anything is written, so the count stays 1 and the level 200.
    EXPECT_THROW(create("200", down), platform::ComError);
    EXPECT_THROW(update(id, "", "300", "MAIN", down), platform::ComError);
    EXPECT_EQ(rows("SELECT count(*) FROM keno_writer"), 1);
    EXPECT_EQ(rows("SELECT SecurityLevel FROM keno_writer"), 200);

    db.exec("DROP TABLE keno_trans_log");
    PrintRecorder::lines().clear();
    EXPECT_EQ(create("200"), -2);
    EXPECT_EQ(update(id, "", "300"), -2);
    EXPECT_EQ(writers.delete_writer(id, "MAIN", "3", "41"), -2);
    // One account at the start, one added by the create and one removed by the delete leaves 1:
    // each change was kept although its audit failed with -2.
    EXPECT_EQ(rows("SELECT count(*) FROM keno_writer"), 1);
    EXPECT_TRUE(PrintRecorder::lines().empty());
}

// Fails if two stores could be given the same log id, or one the id of the other's new row.
TEST_F(AccountChanges, TwoStationsCreatingAtOnceEachGetTheirOwnLogId)
{
    constexpr int kPerStation = 4;
    // One list for each thread, read only after both have been joined.
    std::array<std::vector<std::int32_t>, 2> ids;
    const auto work = [&](int station) {
        administration::clsWriterModifications own;
        for (int i = 0; i < kPerStation; ++i)
            ids[station].push_back(own.create_Writer("2468", "A", "", "B", "200", "user" + std::to_string(station),
                                                     "N", "MAIN", std::to_string(station + 1), "41", "A", ""));
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    std::set<std::int32_t> distinct;
    for (int station = 0; station < 2; ++station) {
        for (const std::int32_t id : ids[station]) {
            ASSERT_GT(id, 0);
            distinct.insert(id);
            // The user name carries the thread's index, so the row behind an id must be the one
            // that this thread created.
            EXPECT_EQ(db.scalar("SELECT UserName FROM keno_writer WHERE LogId = ?", {id}).text(),
                      "user" + std::to_string(station));
            EXPECT_EQ(writers.validate_writer(std::to_string(id), "2468", "MAIN").RecordCount(), 1);
        }
    }
    EXPECT_EQ(distinct.size(), 2u * kPerStation);
    // Four accounts from each thread make eight audit rows, so none was lost.
    EXPECT_EQ(rows("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'NW'"), 2 * kPerStation);
}

} // namespace
