#include <core/rules/OwedLogOuts.h>

#include "SiteRows.h"

#include <core/data/DataSource.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

namespace {

using sitetest::addShift;
using sitetest::addWriter;
using sitetest::terminalOf;
using sitetest::transRows;
using Db = testsupport::TestDatabase;
constexpr std::chrono::milliseconds kShortWait{300};

// Another program's write transaction on the SQLite site database (a component host held inside a
// sale's transaction): every other writer waits for it.
class WriteLockHeld {
public:
    WriteLockHeld()
    {
        const std::string file = core::resolveDataSource("FILEDSN=KENO.DSN").databaseFile;
        EXPECT_EQ(sqlite3_open(file.c_str(), &m_db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
    }
    ~WriteLockHeld() { release(); }
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
};

class OwedLogOuts : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::setPasswordCostForTests(core::minimumPasswordCost());
        addShift(db, 1);
        writer = addWriter(db, "1", 200, "MAIN", 3);
        id = std::to_string(writer);
    }
    void TearDown() override { core::setPasswordCostForTests(std::nullopt); }

    long logOuts() { return static_cast<long>(db.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'LO'").integer()); }

    // The end's log-out while the database is held: refused within the grace and owed.
    void endWhileHeld()
    {
        WriteLockHeld held;
        const auto begun = std::chrono::steady_clock::now();
        const auto refused = core::writeLogOutOrOwe("3", id, "MAIN", kShortWait, "ended by signal 15");
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find("owed and will be written at this station's next start"), std::string::npos) << *refused;
    }

    Db db{testsupport::Engine::SQLite};
    long writer = 0;
    std::string id;
};

TEST_F(OwedLogOuts, ALogOutHeldPastTheGraceIsWrittenOnceAtTheNextStartAndNamedInTheLog)
{
    endWhileHeld();
    EXPECT_EQ(logOuts(), 0);
    EXPECT_EQ(terminalOf(db, writer), 3);

    const auto lines = core::writeOwedLogOuts("drawhall");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("drawhall: wrote the log-out of writer " + id + " at terminal 3, owed since ", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("(ended by signal 15)"), std::string::npos) << lines[0];
    EXPECT_EQ(transRows(db), "LO|3|" + id + "|1|-\n");
    EXPECT_EQ(terminalOf(db, writer), 0);
    // Written once: the start after has nothing owed.
    EXPECT_TRUE(core::writeOwedLogOuts("drawhall").empty());
    EXPECT_EQ(logOuts(), 1);
}

TEST_F(OwedLogOuts, AnAccountNoLongerAtTheTerminalIsNotLoggedOutAgain)
{
    endWhileHeld();
    // The log-out stood after all (the program ended between its commit and the removal of what
    // it owed): the account is logged in nowhere.
    db.exec("UPDATE keno_writer SET TerminalNum = 0 WHERE LogId = ?", {writer});
    const auto lines = core::writeOwedLogOuts("drawhall");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("was written before that end after all"), std::string::npos) << lines[0];
    EXPECT_EQ(logOuts(), 0);
    EXPECT_TRUE(core::writeOwedLogOuts("drawhall").empty());
}

TEST_F(OwedLogOuts, ALogOutWrittenWithinTheGraceOwesNothing)
{
    EXPECT_EQ(core::writeLogOutOrOwe("3", id, "MAIN", kShortWait, "ended by signal 15"), std::nullopt);
    EXPECT_EQ(transRows(db), "LO|3|" + id + "|1|-\n");
    EXPECT_TRUE(core::writeOwedLogOuts("drawhall").empty());
    EXPECT_EQ(logOuts(), 1);
}

} // namespace
