#include <administration/clsWriterModifications.h>

#include <core/PasswordHash.h>
#include <testsupport/TestDatabase.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class WriterAccounts : public ::testing::Test {
protected:
    void SetUp() override { core::setPasswordCostForTests(core::minimumPasswordCost()); }
    void TearDown() override { core::setPasswordCostForTests(std::nullopt); }

    long addWriter(const std::string &password, const std::string &active, const std::string &location,
                   int level = 200)
    {
        db.exec("INSERT INTO keno_writer (password, FirstName, LastName, UserName, SecurityLevel, Active, "
                "GameLocation, TerminalNum) VALUES (?, 'F', 'L', 'u', ?, ?, ?, 0)",
                {core::hashPassword(password), level, active, location});
        return static_cast<long>(db.scalar("SELECT max(LogId) FROM keno_writer").integer());
    }

    testsupport::TestDatabase db;
    administration::clsWriterModifications writers;
};

TEST_F(WriterAccounts, ValidateWriterKeepsOnlyActiveAccountsOfTheLocationWhoseHashMatches)
{
    const long active = addWriter("1234", "A", "MAIN", 300);
    const long inactive = addWriter("1234", "I", "MAIN");
    const long elsewhere = addWriter("1234", "A", "EAST");
    const std::string id = std::to_string(active);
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

TEST_F(WriterAccounts, UpdatePasswordStoresANewHashOnlyOnTheAccountOfTheLocation)
{
    const std::string id = std::to_string(addWriter("1111", "A", "MAIN"));
    EXPECT_EQ(writers.update_password(id, "2222", "EAST"), 0);   // no account there: nothing changes
    EXPECT_EQ(writers.validate_writer(id, "1111", "MAIN").RecordCount(), 1);

    EXPECT_EQ(writers.update_password(" " + id, "2222", "MAIN"), 0);
    EXPECT_EQ(writers.validate_writer(id, "1111", "MAIN").RecordCount(), 0);
    EXPECT_EQ(writers.validate_writer(id, "2222", "MAIN").RecordCount(), 1);
    const std::string stored = db.scalar("SELECT password FROM keno_writer WHERE LogId = ?", {std::stoll(id)}).text();
    EXPECT_EQ(stored.find("2222"), std::string::npos);
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u);
}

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
