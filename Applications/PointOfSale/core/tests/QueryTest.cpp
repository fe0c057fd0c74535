/*
 * Checks the two entry points for free SQL text: one takes selects and returns rows, the other
 * runs the remaining statements. Each has a guard that refuses text before it reaches the
 * database, and whatever the database itself refuses must come out as an error under the method's
 * own source name. Rows written through the test database are visible to the query object and the
 * other way round.
 */
#include <core/data/Query.h>

#include <component/ComError.h>

#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using platform::ComError;

class QueryTest : public ::testing::Test {
protected:
    // The UNIQUE name lets a test provoke a refusal by the database by inserting the same name
    // twice.
    void SetUp() override { db.exec("CREATE TABLE scratch_note (name TEXT NOT NULL UNIQUE, note TEXT)"); }

    testsupport::TestDatabase db;
    core::Query query;
};

// An empty description means the text is not compared, which suits errors worded by the database.
// A call that raises nothing fails the test.
void expectError(const std::function<void()> &call, long number, const std::string &source,
                 const std::string &description)
{
    try {
        call();
        ADD_FAILURE() << "no error raised";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.source(), source);
        if (!description.empty()) {
            EXPECT_EQ(e.description(), description);
        }
    }
}

TEST_F(QueryTest, QryGenericSqlTakesSelectsOnly)
{
    const long nullSql = platform::vbObjectError + 17017;
    const long invalidSql = platform::vbObjectError + 17018;
    // The cast to int makes the hex value negative first; a 64-bit long would otherwise keep it
    // positive and never match.
    EXPECT_EQ(nullSql, static_cast<long>(static_cast<int>(0x80044279)));
    // Blanks alone count as no SQL, yet blanks before the keyword are not skipped: the last text
    // is a proper select and is still refused.
    const struct {
        const char *sql;
        long number;
        const char *description;
    } refused[] = {
        {"   ", nullSql, "Null SQL string passed to Query Class."},
        {"", nullSql, "Null SQL string passed to Query Class."},
        {"update scratch_note set note = 'x'", invalidSql, "Invalid SQL passed to Query Class."},
        {"SELEC", invalidSql, "Invalid SQL passed to Query Class."},
        {"  SELECT name from scratch_note", invalidSql, "Invalid SQL passed to Query Class."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.sql);
        expectError([&] { query.QryGenericSQL(c.sql); }, c.number, "QueryInternal.QryGenericSQL", c.description);
    }
    db.exec("insert into scratch_note (name) values ('a')");
    EXPECT_EQ(query.QryGenericSQL("select name from scratch_note").RecordCount(), 1);
    // The keyword is matched in any case, and the value in braces fills the question mark.
    EXPECT_EQ(query.QryGenericSQL("SeLeCt name from scratch_note where name = ?", {"a"}).RecordCount(), 1);
    expectError([&] { query.QryGenericSQL("select * from no_such_table"); }, -2147217900L,
                "QueryInternal.QryGenericSQL", "");
}

TEST_F(QueryTest, ExecGenericSqlRunsOtherStatementsAndRaisesWhatTheDatabaseRefused)
{
    expectError([&] { query.ExecGenericSQL(" "); }, platform::vbObjectError + 17017,
                "QueryInternal.ExecGenericSQL", "Null SQL string passed to Query Class.");
    expectError([&] { query.ExecGenericSQL("Select * from scratch_note"); }, platform::vbObjectError + 17018,
                "QueryInternal.ExecGenericSQL", "Invalid Select Statement.");
    // Only a text that starts with the keyword is a select to the guard.
    EXPECT_TRUE(query.ExecGenericSQL(" select name from scratch_note"));

    EXPECT_TRUE(query.ExecGenericSQL("insert into scratch_note (name, note) values (?, ?)", {"a", "it's"}));
    // The apostrophe comes back unchanged because the value was passed as a parameter and not
    // written into the SQL.
    EXPECT_EQ(db.scalar("select note from scratch_note where name = 'a'").text(), "it's");
    // The refused insert must not pass for a written row.
    expectError([&] { query.ExecGenericSQL("insert into scratch_note (name) values (?)", {"a"}); },
                -2147217900L, "QueryInternal.ExecGenericSQL", "");
    expectError([&] { query.ExecGenericSQL("update no_such_table set x = 1"); }, -2147217900L,
                "QueryInternal.ExecGenericSQL", "");
}

} // namespace
