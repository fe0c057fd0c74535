#include <core/data/ADOUtility.h>

#include <core/data/Connection.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DatabaseConnection.h>
#include <core/data/ForwardReader.h>
#include <core/data/PgConnection.h>

#include <component/ComError.h>
#include <component/ObjectContext.h>
#include <component/SiteCertificates.h>

#include <testsupport/SiteTls.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using core::ADOUtility;
using core::Deliverable;
using platform::ComError;
using platform::Variant;

constexpr long kCommandText = -2147217900L;
constexpr long kEFail = -2147467259L;

// A scratch table of our own, so these tests depend on no table of the site schema.
class ADOUtilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string key = db.isPostgreSQL() ? "id SERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY";
        db.exec("CREATE TABLE scratch_item (" + key
                + ", name TEXT NOT NULL UNIQUE, amount NUMERIC(12,2), big BIGINT, note TEXT)");
    }

    long count() { return db.scalar("select count(*) from scratch_item").integer(); }

    void writeDsn(const std::string &fileName, const std::string &text)
    {
        std::ofstream(db.dsnFolder() / fileName) << text;
    }

    testsupport::TestDatabase db;
};

TEST_F(ADOUtilityTest, ExecuteSqlAnswersFalseOnSuccessAndTrueForStatementErrorsInEveryStyle)
{
    for (const auto deliverable : {Deliverable::drawhall, Deliverable::Tapedeck, Deliverable::Winreckon,
                                   Deliverable::Pulsewatch}) {
        SCOPED_TRACE(static_cast<int>(deliverable));
        db.exec("DELETE FROM scratch_item");
        ADOUtility ado(deliverable);
        std::vector<std::string> messages;
        ado.setMessageCallback([&](const std::string &text) { messages.push_back(text); });
        long affected = -1;

        EXPECT_FALSE(ado.ExecuteSQL("insert into scratch_item (name) values (?)", {"a"}, nullptr, affected));
        EXPECT_EQ(affected, 1);
        EXPECT_FALSE(ado.ExecuteSQL("update scratch_item set note = 'x' where name = 'nobody'", nullptr, affected));
        EXPECT_EQ(affected, 0);

        EXPECT_TRUE(ado.ExecuteSQL("insert into scratch_item (name) values (?)", {"a"}, nullptr, affected))
            << "a broken unique key is a failure";
        EXPECT_EQ(ado.LastErrorNumber(), kCommandText);
        EXPECT_TRUE(ado.ExecuteSQL("insert into scratch_itemz values (1)", nullptr, affected));
        EXPECT_EQ(ado.LastErrorNumber(), kCommandText);
        EXPECT_TRUE(ado.ExecuteSQL("insert into scratch_item (name) values (NULL)", {}));
        EXPECT_EQ(ado.LastErrorNumber(), kCommandText);
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(messages.size(), deliverable == Deliverable::Pulsewatch ? 3u : 0u);
    }
}

TEST_F(ADOUtilityTest, UnreachableSourceIsReportedByEveryStyleAndNeverPassesForSuccess)
{
    // A missing data-source file, and one naming a server that is not running.
    writeDsn("DEAD.DSN", "[ODBC]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort="
                             + std::to_string(testsupport::freeTcpPort()) + "\nDatabase=keno\nUsername=keno\n");
    const std::string networkDown = "Appears the network is down.  You should check your connection and reboot "
                                    "your computer.  If the Automated Ball Blower is in use, the blower must be "
                                    "powered down.";
    // A missing file is no network fault: every style names the file and the folder it was looked
    // for in; the stations that show the network text keep it and add that cause.
    const std::string missing = "There is no data-source file NOSUCH.DSN (nor NOSUCH.DSN.dsn, in any case) in the "
                                "folder " + db.dsnFolder().string() + ".";
    for (const std::string dsn : {"FILEDSN=NOSUCH.DSN", "FILEDSN=DEAD.DSN"}) {
        SCOPED_TRACE(dsn);
        const bool fileMissing = dsn == "FILEDSN=NOSUCH.DSN";
        const struct {
            Deliverable deliverable;
            bool executeRaises;
            bool networkText;
        } cases[] = {
            {Deliverable::drawhall, false, true},   {Deliverable::Vaultkeeper, false, false},
            {Deliverable::BALL_BOARD, false, false}, {Deliverable::Tapedeck, false, false},
            {Deliverable::Quillmark, true, false},  {Deliverable::Inkroll, true, false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(static_cast<int>(c.deliverable));
            ADOUtility ado(c.deliverable);
            ado.DSN(dsn);
            long affected = 0;
            if (c.executeRaises) {
                try {
                    ado.ExecuteSQL("delete from scratch_item", nullptr, affected);
                    ADD_FAILURE() << "no error raised";
                } catch (const ComError &e) {
                    EXPECT_EQ(e.number(), kEFail);
                    EXPECT_EQ(e.source(), "ADOUtility.ExecuteSQL");
                }
            } else {
                EXPECT_TRUE(ado.ExecuteSQL("delete from scratch_item", nullptr, affected));
                EXPECT_EQ(ado.LastErrorNumber(), kEFail);
            }
            try {
                ado.OpenClientRecordSet("select * from scratch_item");
                ADD_FAILURE() << "no error raised";
            } catch (const ComError &e) {
                EXPECT_EQ(e.number(), kEFail);
                EXPECT_EQ(e.source(), "ADOUtility.OpenClientRecordSet");
                if (c.networkText) {
                    // A server that refuses the connection: the operator's text, then the
                    // database's own reason, which names the server asked.
                    if (fileMissing) {
                        EXPECT_EQ(e.description(), networkDown + "  " + missing);
                    } else {
                        EXPECT_EQ(e.description().rfind(networkDown + "  ", 0), 0u) << e.description();
                        EXPECT_NE(e.description().find("Connection refused"), std::string::npos) << e.description();
                    }
                } else {
                    EXPECT_EQ(e.description().find("Appears the network"), std::string::npos);
                    if (fileMissing) {
                        EXPECT_EQ(e.description(), missing);
                    }
                }
                EXPECT_FALSE(e.description().empty());
            }
        }

        ADOUtility pulsewatch(Deliverable::Pulsewatch);
        pulsewatch.DSN(dsn);
        std::vector<std::string> messages;
        pulsewatch.setMessageCallback([&](const std::string &text) { messages.push_back(text); });
        EXPECT_TRUE(pulsewatch.ExecuteSQL("delete from scratch_item"));
        EXPECT_EQ(pulsewatch.OpenClientRecordSet("select * from scratch_item").RecordCount(), 0);
        ASSERT_EQ(messages.size(), 2u);
        if (fileMissing) {
            EXPECT_EQ(messages, std::vector<std::string>(2, missing));
        }
    }
}

// What is wrong with a data source is said with the file it concerns, so that the site's
// administrator knows which file to put back or mend.
TEST_F(ADOUtilityTest, DataSourceFaultsNameTheFile)
{
    writeDsn("NODRIVER.DSN", "[ODBC]\nDatabase=keno.db\n");
    const std::string absent = (db.homeFolder() / "elsewhere" / "KENO.DSN").string();
    const struct {
        std::string dsn;
        std::string description;
    } cases[] = {
        {"FILEDSN=" + absent, "The data-source file " + absent + " does not exist (nor " + absent + ".dsn)."},
        {"FILEDSN=NODRIVER.DSN",
         "The data-source file " + (db.dsnFolder() / "NODRIVER.DSN").string() + " names no Driver in its [ODBC] section."},
        {"FILEDSN=", "The connection string names no data-source file (FILEDSN is empty)."},
        {"Database=keno.db", "The connection string names no Driver."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dsn);
        ADOUtility ado(Deliverable::Winreckon);
        ado.DSN(c.dsn);
        try {
            ado.OpenClientRecordSet("select * from scratch_item");
            ADD_FAILURE() << "no error raised";
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), kEFail);
            EXPECT_EQ(e.description(), c.description);
        }
    }
}

TEST_F(ADOUtilityTest, ServerStyleRaisesEveryFailureButAnErrorInTheCommandText)
{
    ADOUtility ado(Deliverable::Winreckon);
    long affected = 0;
    EXPECT_TRUE(ado.ExecuteSQL("delete from no_such_table", nullptr, affected));
    try {
        ado.OpenClientRecordSet("select * from no_such_table");
        ADD_FAILURE() << "no error raised";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), kCommandText);
        EXPECT_EQ(e.source(), "ADOUtility.OpenClientRecordSet");
        EXPECT_NE(e.description().find("no_such_table"), std::string::npos) << e.description();
    }
}

TEST_F(ADOUtilityTest, EmptyResultIsAnOpenRecordsetWithNoRows)
{
    const auto rs = ADOUtility().OpenClientRecordSet("select id, name from scratch_item where name = ?", {"x"});
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.hasColumn("NAME"));
}

TEST_F(ADOUtilityTest, BoundValuesComeBackWithTheirTypes)
{
    const long long big = 9007199254740993LL; // not representable as a double
    ADOUtility ado;
    EXPECT_FALSE(ado.ExecuteSQL("insert into scratch_item (name, amount, big, note) values (?, ?, ?, ?)",
                                {"O'Brien; drop table scratch_item --", 1234.56, big, nullptr}));
    EXPECT_FALSE(ado.ExecuteSQL("insert into scratch_item (name, amount, big, note) values (?, ?, ?, ?)",
                                {"flag", -0.5, true, "Ünïcode ü"}));
    auto rs = ado.OpenClientRecordSet("select name AS ItemName, amount, big, note from scratch_item "
                                      "where big = ? or name = ? order by name", {big, "flag"});
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.field("itemname").text(), "O'Brien; drop table scratch_item --");
    EXPECT_DOUBLE_EQ(rs.field("AMOUNT").real(), 1234.56);
    EXPECT_EQ(rs.field("big").integer(), big);
    EXPECT_TRUE(rs.field("note").isNull());
    rs.MoveNext();
    EXPECT_EQ(rs.field("ItemName").text(), "flag");
    EXPECT_DOUBLE_EQ(rs.field("amount").real(), -0.5);
    EXPECT_EQ(rs.field("big").integer(), 1);
    EXPECT_EQ(rs.field("note").text(), "Ünïcode ü");

    const auto sums = ado.OpenClientRecordSet("select count(*) as n, sum(big) as total from scratch_item");
    EXPECT_EQ(sums.field("n").integer(), 2);
}

// The reader that streams a long result binds its values as the statements of the data layer do:
// a flag once failed the read there with a type mismatch.
TEST_F(ADOUtilityTest, AForwardReaderBindsEveryKindOfValueAsTheDataLayerDoes)
{
    ADOUtility ado;
    ASSERT_FALSE(ado.ExecuteSQL("insert into scratch_item (name, amount, big) values (?, ?, ?)", {"flag", 2.5, true}));
    ASSERT_FALSE(ado.ExecuteSQL("insert into scratch_item (name, amount, big) values (?, ?, ?)", {"other", 2.5, 7}));
    core::ForwardReader reader(ado);
    std::vector<std::string> names;
    reader.read("select name from scratch_item where big = ? and amount = ? and name = ? and coalesce(note, ?) is null",
                {true, 2.5, "flag", nullptr}, [&](const platform::VariantList &row) { names.push_back(row[0].text()); });
    EXPECT_EQ(names, std::vector<std::string>{"flag"});
}

// A reader's caller may keep the rows it is handed by taking them: each row comes whole all the same.
TEST_F(ADOUtilityTest, AForwardReadersRowsMayBeTakenAndTheNextOnesStillComeWhole)
{
    ADOUtility ado;
    for (const auto &[name, big] : {std::pair{"a", 1}, {"b", 2}, {"c", 3}})
        ASSERT_FALSE(ado.ExecuteSQL("insert into scratch_item (name, big) values (?, ?)", {name, big}));
    core::ForwardReader reader(ado);
    std::vector<platform::VariantList> kept;
    reader.read("select name, big from scratch_item order by name", {},
                [&](platform::VariantList &row) { kept.push_back(std::move(row)); });
    ASSERT_EQ(kept.size(), 3u);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].size(), 2u);
        EXPECT_EQ(kept[i][0].text(), std::string(1, static_cast<char>('a' + i)));
        EXPECT_EQ(kept[i][1].integer(), static_cast<long long>(i) + 1);
    }
}

// PostgreSQL is sent texts as C strings and would keep "Y\0" as "Y", where SQLite keeps it whole:
// both engines refuse such a text alike, by every road a value is bound, and store nothing.
TEST_F(ADOUtilityTest, ATextHoldingANulByteIsRefusedAlikeOnBothEnginesAndNothingIsStored)
{
    const std::string withNul("Y\0 34", 5);
    ADOUtility ado;
    std::string description;
    long affected = -1;
    EXPECT_TRUE(ado.ExecuteSQL("insert into scratch_item (name, note) values (?, ?)", {"a", withNul}, nullptr,
                               affected));
    EXPECT_EQ(ado.LastErrorNumber(), kCommandText);
    EXPECT_NE(ado.LastErrorDescription().find("NUL"), std::string::npos) << ado.LastErrorDescription();
    EXPECT_FALSE(ado.InsertReturningKey("insert into scratch_item (name) values (?)", {withNul}, "id"));
    EXPECT_EQ(count(), 0);

    ASSERT_FALSE(ado.ExecuteSQL("insert into scratch_item (name, note) values (?, ?)", {"Y", "Y"}));
    // A lookup with such a text would find the row of the text before the NUL on PostgreSQL.
    try {
        ado.OpenClientRecordSet("select name from scratch_item where note = ?", {withNul});
        ADD_FAILURE() << "a lookup with a NUL byte in its text was run";
    } catch (const ComError &error) {
        description = error.description();
    }
    EXPECT_NE(description.find("NUL"), std::string::npos) << description;
    EXPECT_TRUE(ado.ExecuteSQL("update scratch_item set note = ? where name = ?", {"changed", withNul}));
    EXPECT_EQ(db.scalar("select note from scratch_item").text(), "Y");

    core::ForwardReader reader(ado);
    EXPECT_THROW(reader.read("select name from scratch_item where note = ?", {withNul},
                             [](const platform::VariantList &) {}),
                 ComError);
}

TEST_F(ADOUtilityTest, CallersOpenConnectionStaysOpenAndAClosedOneIsReplaced)
{
    ADOUtility ado(Deliverable::Winreckon);
    core::Connection open;
    open.Open();
    // A temporary table lives on one connection only: seeing it proves the call used ours.
    long affected = 0;
    EXPECT_FALSE(ado.ExecuteSQL("create temporary table mine (x integer)", &open, affected));
    EXPECT_FALSE(ado.ExecuteSQL("insert into mine (x) values (?)", {7}, &open, affected));
    EXPECT_TRUE(open.isOpen());
    EXPECT_EQ(ado.OpenClientRecordSet("select x from mine", &open).field("x").integer(), 7);
    EXPECT_TRUE(open.isOpen());

    core::Connection closed;
    EXPECT_FALSE(ado.ExecuteSQL("insert into scratch_item (name) values (?)", {"c"}, &closed, affected));
    EXPECT_EQ(ado.OpenClientRecordSet("select name from scratch_item", &closed).RecordCount(), 1);
    EXPECT_FALSE(closed.isOpen());
    open.Close();
    EXPECT_FALSE(open.isOpen());
}

TEST_F(ADOUtilityTest, DataSourceNameIsFoundWithoutRegardToCase)
{
    std::ofstream(db.dsnFolder() / "keno.dsn") << db.dataSourceText();
    std::filesystem::remove(db.dsnFile());
    for (const std::string &dsn : std::vector<std::string>{"FILEDSN=KENO.DSN", "FILEDSN=keno.DSN", "FILEDSN=KENO",
                                                          "FILEDSN=kEnO.dSn",
                                                          "FILEDSN=" + (db.dsnFolder() / "keno.dsn").string()}) {
        SCOPED_TRACE(dsn);
        ADOUtility ado(Deliverable::Winreckon);
        ado.DSN(dsn);
        EXPECT_EQ(ado.OpenClientRecordSet("select count(*) as n from scratch_item").field("n").integer(), 0);
        EXPECT_EQ(ado.dialect(), db.dialect());
    }
    EXPECT_EQ(ADOUtility(Deliverable::Quillmark).DSN(), "FILEDSN=keno.DSN");
    EXPECT_EQ(ADOUtility(Deliverable::drawhall).DSN(), "FILEDSN=KENO.DSN");
}

TEST_F(ADOUtilityTest, SqliteRunsWithWalAndABusyTimeoutEvenWhenTheFileLacksThem)
{
    if (db.isPostgreSQL())
        GTEST_SKIP() << "SQLite only";
    writeDsn("BARE.DSN", "[ODBC]\nDriver=SQLite3\nDatabase=../keno.db\n"); // beside the data-source folder
    ADOUtility ado(Deliverable::Winreckon);
    ado.DSN("FILEDSN=BARE.DSN");
    EXPECT_EQ(ado.OpenClientRecordSet("PRAGMA journal_mode").field(std::size_t{0}).text(), "wal");

    // Another program holds the write lock for a moment: the insert waits for it instead of
    // failing at once with "database is locked".
    core::Connection other;
    other.Open();
    other.database().execute("BEGIN IMMEDIATE");
    other.database().execute("insert into scratch_item (name) values ('other')");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.database().execute("COMMIT");
    });
    const bool failed = ado.ExecuteSQL("insert into scratch_item (name) values ('mine')");
    release.join();
    EXPECT_FALSE(failed) << ado.LastErrorDescription();
    EXPECT_EQ(count(), 2);
}

TEST_F(ADOUtilityTest, InsertReturnsTheKeyOfItsOwnRow)
{
    ADOUtility ado;
    const auto first = ado.InsertReturningKey("insert into scratch_item (name) values (?)", {"one"}, "id");
    const auto second = ado.InsertReturningKey("insert into scratch_item (name) values (?)", {"two"}, "id");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(db.scalar("select name from scratch_item where id = ?", {*second}).text(), "two");
    EXPECT_FALSE(ado.InsertReturningKey("insert into scratch_item (name) values (?)", {"one"}, "id"));
    EXPECT_EQ(ado.LastErrorNumber(), kCommandText);
    EXPECT_FALSE(ado.InsertReturningKey("insert into scratch_item (name) values (?)", {"x"}, "id; drop"));
    EXPECT_EQ(count(), 2);
}

TEST_F(ADOUtilityTest, ComponentTransactionKeepsOrDropsEveryStatementOfTheCall)
{
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        db.exec("DELETE FROM scratch_item");
        platform::runInContext(platform::TransactionAttribute::Required, [&] {
            ADOUtility ado;
            EXPECT_FALSE(ado.ExecuteSQL("insert into scratch_item (name) values (?)", {"a"}));
            // A refused statement does not spoil the rest of the transaction.
            EXPECT_TRUE(ado.ExecuteSQL("insert into scratch_item (name) values (?)", {"a"}));
            EXPECT_FALSE(ADOUtility().ExecuteSQL("insert into scratch_item (name) values (?)", {"b"}));
            EXPECT_EQ(ado.OpenClientRecordSet("select name from scratch_item").RecordCount(), 2)
                << "the call sees its own rows";
            complete ? platform::ObjectContext::current()->SetComplete()
                     : platform::ObjectContext::current()->SetAbort();
            return Variant();
        });
        EXPECT_EQ(count(), complete ? 2 : 0);
    }
}

// A program that ends (kenohost on SIGTERM) cuts a call's long statement short whatever the call
// does with the failure: raises it, or takes it as an answer and returns, whose commit is refused.
TEST_F(ADOUtilityTest, StoppedWorkEndsARunningCallAndRollsItBack)
{
    const std::string endless = "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000000000) ";
    for (const bool raises : {true, false}) {
        SCOPED_TRACE(raises);
        db.exec("DELETE FROM scratch_item");
        std::string refusal;
        std::thread call([&] {
            try {
                platform::runInContext(platform::TransactionAttribute::Required, [&] {
                    ADOUtility ado;
                    EXPECT_FALSE(ado.ExecuteSQL("insert into scratch_item (name) values ('started')"));
                    if (raises)
                        ado.OpenClientRecordSet(endless + "select count(*) from n");
                    else
                        ado.ExecuteSQL("insert into scratch_item (name) " + endless + "select 'x' from n where i < 0");
                    ado.ExecuteSQL("insert into scratch_item (name) values ('after')");
                    return Variant();
                });
            } catch (const ComError &error) {
                refusal = error.description();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto stopped = std::chrono::steady_clock::now();
        core::DatabaseConnection::stopAllWork();
        call.join();
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
        core::DatabaseConnection::resumeAllWork();
        EXPECT_FALSE(refusal.empty());
        EXPECT_EQ(count(), 0);
    }
    EXPECT_FALSE(ADOUtility().ExecuteSQL("insert into scratch_item (name) values ('a')")) << "work resumed";
    EXPECT_EQ(count(), 1);
}

TEST_F(ADOUtilityTest, ErrorEscapingTheCallRollsItsStatementsBack)
{
    EXPECT_THROW(platform::runInContext(platform::TransactionAttribute::Required,
                                        [&]() -> Variant {
                                            ADOUtility().ExecuteSQL("insert into scratch_item (name) values ('a')");
                                            throw ComError(5, "test", "boom");
                                        }),
                 ComError);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(ADOUtility().ExecuteSQL("insert into scratch_item (name) values ('a')"))
        << "the connection went back to the pool in autocommit";
    EXPECT_EQ(count(), 1);
}

TEST_F(ADOUtilityTest, LostConnectionIsReportedAndNeverReused)
{
    if (!db.isPostgreSQL())
        GTEST_SKIP() << "needs a server that can end a connection";
    core::Connection victim;
    victim.Open();
    ADOUtility ado;
    const auto pid = ado.OpenClientRecordSet("select pg_backend_pid()", &victim).field(std::size_t{0}).integer();
    db.exec("select pg_terminate_backend(cast(? as integer))", {pid});
    EXPECT_TRUE(ado.ExecuteSQL("insert into scratch_item (name) values ('x')", {}, &victim));
    EXPECT_FALSE(victim.isOpen()) << "a broken connection counts as closed";
    victim.Close();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ado.ExecuteSQL("insert into scratch_item (name) values (?)", {"y" + std::to_string(i)}));
    EXPECT_EQ(count(), 3);
}

TEST_F(ADOUtilityTest, TransactionBegunWithoutStatementSavepointsEndsInARollbackOnceAStatementIsRefused)
{
    const auto transaction = [](const std::function<void()> &body) {
        platform::runInContext(platform::TransactionAttribute::Required, [&] {
            body();
            platform::ObjectContext::current()->SetComplete();
            return Variant();
        });
    };
    ADOUtility guarded;
    ADOUtility unguarded;
    unguarded.setStatementSavepoints(false);
    const std::string insert = "insert into scratch_item (name) values (?)";

    // Refused in a transaction begun without savepoints: nothing of it stays, on either engine.
    transaction([&] {
        EXPECT_FALSE(unguarded.ExecuteSQL(insert, {"a"}));
        EXPECT_TRUE(unguarded.ExecuteSQL(insert, {"a"}));
        EXPECT_EQ(unguarded.ExecuteSQL(insert, {"b"}), db.isPostgreSQL())
            << "PostgreSQL has aborted the transaction: no savepoint was taken";
    });
    EXPECT_EQ(count(), 0);

    // A caller that counts on going on after its own refused statement still can, in such a
    // transaction too: its statements get a savepoint of their own.
    transaction([&] {
        EXPECT_FALSE(unguarded.ExecuteSQL(insert, {"a"}));
        EXPECT_TRUE(guarded.ExecuteSQL(insert, {"a"}));
        EXPECT_FALSE(guarded.ExecuteSQL(insert, {"b"}));
        EXPECT_EQ(unguarded.OpenClientRecordSet("select name from scratch_item").RecordCount(), 2);
    });
    EXPECT_EQ(count(), 2);

    EXPECT_FALSE(unguarded.ExecuteSQL(insert, {"c"})) << "the connections went back to the pool clean";
    EXPECT_EQ(count(), 3);
}

// The BEGIN of a transaction goes to the server with its first statement: that statement is
// answered as if it had run alone after it, whatever becomes of it.
TEST_F(ADOUtilityTest, ATransactionsFirstStatementIsAnsweredAsAfterABeginOfItsOwn)
{
    ADOUtility ado;
    ado.setStatementSavepoints(false);
    const std::string insert = "insert into scratch_item (name) values (?)";
    ASSERT_FALSE(ado.ExecuteSQL(insert, {"a"}));
    const auto transaction = [](const std::function<void()> &body) {
        platform::runInContext(platform::TransactionAttribute::Required, [&] {
            body();
            platform::ObjectContext::current()->SetComplete();
            return Variant();
        });
    };

    transaction([&] {
        EXPECT_EQ(ado.OpenClientRecordSet("select name from scratch_item").RecordCount(), 1) << "a first read";
        EXPECT_FALSE(ado.ExecuteSQL(insert, {"b"}));
    });
    EXPECT_EQ(count(), 2);

    transaction([&] {
        EXPECT_TRUE(ado.ExecuteSQL(insert, {"a"})) << "a first statement the server refuses";
        EXPECT_EQ(ado.ExecuteSQL(insert, {"c"}), db.isPostgreSQL()) << "and the transaction it failed";
    });
    EXPECT_EQ(count(), 2);

    transaction([] {}); // nothing ran, and nothing is left open
    EXPECT_FALSE(ado.ExecuteSQL(insert, {"d"}));
    EXPECT_EQ(count(), 3);

    if (!db.isPostgreSQL())
        return;
    // The link the server closed while the connection sat in the pool (a restart, a killed server
    // process): the connection is found dead before the call sends anything, and the call goes on
    // with a new one.
    ADOUtility server(Deliverable::Quillmark);
    server.setStatementSavepoints(false);
    transaction([&] { server.OpenClientRecordSet("select 1"); }); // the connection the next one takes
    db.exec("select pg_terminate_backend(pid) from pg_stat_activity "
            "where datname = current_database() and pid <> pg_backend_pid()");
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (db.scalar("select count(*) from pg_stat_activity where datname = current_database() and "
                     "pid <> pg_backend_pid()")
                   .integer() > 0 &&
           std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    transaction([&] { EXPECT_FALSE(server.ExecuteSQL(insert, {"e"})); });
    EXPECT_FALSE(ado.ExecuteSQL(insert, {"f"}));
    EXPECT_EQ(db.scalar("select count(*) from scratch_item where name in ('e', 'f')").integer(), 2);
}

// Reads sent ahead (on PostgreSQL in one round trip, behind the transaction's BEGIN) are each
// answered as the statement alone would be, in their order; one the database refuses raises what
// it would alone, and a transaction in which the server refused one is rolled back.
TEST_F(ADOUtilityTest, ReadsSentAheadAreAnsweredEachAsItWouldBeAlone)
{
    ASSERT_FALSE(ADOUtility().ExecuteSQL("insert into scratch_item (name, big) values ('a', 1), ('b', 2)"));
    ADOUtility ado(Deliverable::Quillmark);
    ado.setStatementSavepoints(false);
    const auto transaction = [](const std::function<void()> &body) {
        platform::runInContext(platform::TransactionAttribute::Required, [&] {
            body();
            platform::ObjectContext::current()->SetComplete();
            return Variant();
        });
    };
    const std::string byBig = "select name from scratch_item where big = ?";
    const std::string insert = "insert into scratch_item (name) values (?)";

    // Twice: the reads the first round prepared are kept for the second.
    for (const std::string name : {"c", "d"}) {
        transaction([&] {
            core::ReadAhead ahead(ado, {{byBig, {1}},
                                        {"select count(*) as n from scratch_item where big is not null", {}},
                                        {byBig, {7}},
                                        {byBig, {2}},
                                        {"select name from scratch_item where big in (?, ?) order by name", {2, 1}}});
            EXPECT_EQ(ahead.next().field("name").text(), "a");
            EXPECT_EQ(ahead.next().field("n").integer(), 2) << "a text with a * in it, never kept";
            EXPECT_EQ(ahead.next().RecordCount(), 0);
            EXPECT_EQ(ahead.next().field("name").text(), "b");
            platform::Recordset both = ahead.next();
            ASSERT_EQ(both.RecordCount(), 2);
            EXPECT_EQ(both.rows()[1][0].text(), "b");
            EXPECT_FALSE(ado.ExecuteSQL(insert, {name})) << "the transaction goes on";
        });
    }
    EXPECT_EQ(count(), 4);

    struct Refused {
        const char *why;
        core::BoundStatement read;
        bool byServer; // refused by the server, not before it was sent
    };
    std::vector<Refused> refusals{
        {"a text that does not prepare", {"select nonsense from scratch_item where big = ?", {1}}, true},
        {"a value that cannot be sent", {"select big from scratch_item where name = ?", {std::string("a\0b", 3)}},
         false},
    };
    if (db.isPostgreSQL())
        refusals.push_back({"refused as it runs", {"select cast(? as integer) as n", {"x"}}, true});
    for (const Refused &refused : refusals) {
        SCOPED_TRACE(refused.why);
        long alone = 0;
        transaction([&] {
            try {
                ado.OpenClientRecordSet(refused.read.text, refused.read.params);
                ADD_FAILURE() << "not refused alone";
            } catch (const ComError &error) {
                alone = error.number();
            }
        });
        transaction([&] {
            EXPECT_FALSE(ado.ExecuteSQL(insert, {"e"}));
            core::ReadAhead ahead(ado, {{byBig, {1}}, refused.read, {byBig, {2}}});
            EXPECT_EQ(ahead.next().field("name").text(), "a");
            try {
                ahead.next();
                ADD_FAILURE() << "not refused among others";
            } catch (const ComError &error) {
                EXPECT_EQ(error.number(), alone);
                EXPECT_EQ(error.source(), "ADOUtility.OpenClientRecordSet");
            }
        });
        EXPECT_EQ(count(), 4) << "nothing of the transaction stays";

        // A refused read that is never taken: on PostgreSQL the server refused it with the others,
        // and the transaction it failed is not committed; on SQLite it never ran, nor was a value
        // the client refused ever sent.
        transaction([&] {
            EXPECT_FALSE(ado.ExecuteSQL(insert, {"f"}));
            core::ReadAhead ahead(ado, {{byBig, {2}}, refused.read});
            EXPECT_EQ(ahead.next().field("name").text(), "b");
        });
        EXPECT_EQ(count(), db.isPostgreSQL() && refused.byServer ? 4 : 5);
        ASSERT_FALSE(ADOUtility().ExecuteSQL("delete from scratch_item where name = 'f'"));
    }

    // Outside a transaction each read runs alone, in autocommit.
    core::ReadAhead alone(ado, {{byBig, {2}}, {byBig, {1}}});
    EXPECT_EQ(alone.next().field("name").text(), "b");
    EXPECT_EQ(alone.next().field("name").text(), "a");
}

// Writes sent ahead (on PostgreSQL in one round trip) are each answered as ExecuteSQL would answer
// the statement alone, in their order; one the database refuses answers, or raises, as it would
// alone, and nothing of the transaction its caller then gives up stays.
TEST_F(ADOUtilityTest, WritesSentAheadAreAnsweredEachAsTheyWouldBeAlone)
{
    ADOUtility ado(Deliverable::Quillmark);
    ado.setStatementSavepoints(false);
    // The member keeps its work only when the body says so, as a sale that met a refusal does not.
    const auto transaction = [](const std::function<bool()> &body) {
        platform::runInContext(platform::TransactionAttribute::Required, [&] {
            if (body())
                platform::ObjectContext::current()->SetComplete();
            else
                platform::ObjectContext::current()->SetAbort();
            return Variant();
        });
    };
    const std::string insert = "insert into scratch_item (name, big) values (?, ?)";
    transaction([&] {
        core::WriteAhead ahead(ado, {{insert, {"a", 1}},
                                     {insert, {"b", 2}},
                                     {"update scratch_item set big = big + 10 where name = ?", {"a"}}});
        EXPECT_FALSE(ahead.next());
        EXPECT_FALSE(ahead.next());
        EXPECT_FALSE(ahead.next());
        return true;
    });
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(db.scalar("select big from scratch_item where name = 'a'").integer(), 11);

    struct Outcome {
        bool failed = false;
        long number = 0; // raised: its number and source
        std::string source;
    };
    const auto outcomeOf = [](const std::function<bool()> &write) {
        Outcome outcome;
        try {
            outcome.failed = write();
        } catch (const ComError &error) {
            outcome = {true, error.number(), error.source()};
        }
        return outcome;
    };
    const struct {
        const char *why;
        core::BoundStatement write;
    } refusals[] = {
        {"a name another row holds", {insert, {"a", 3}}},
        {"a text that does not prepare", {"insert into scratch_item (nonsense) values (?)", {1}}},
        {"a value that cannot be sent", {insert, {std::string("c\0d", 3), 4}}},
    };
    for (const auto &refused : refusals) {
        SCOPED_TRACE(refused.why);
        Outcome alone;
        transaction([&] {
            alone = outcomeOf([&] { return ado.ExecuteSQL(refused.write.text, refused.write.params); });
            return !alone.failed;
        });
        EXPECT_TRUE(alone.failed);
        Outcome together;
        transaction([&] {
            core::WriteAhead ahead(ado, {{insert, {"e", 5}}, refused.write, {insert, {"f", 6}}});
            EXPECT_FALSE(ahead.next());
            together = outcomeOf([&] { return ahead.next(); });
            return !together.failed;
        });
        EXPECT_EQ(together.failed, alone.failed);
        EXPECT_EQ(together.number, alone.number);
        EXPECT_EQ(together.source, alone.source);
        EXPECT_EQ(count(), 2) << "nothing of the given-up transaction stays";
    }

    // Outside a transaction each write runs alone, in autocommit.
    core::WriteAhead alone(ado, {{insert, {"g", 7}}, {insert, {"a", 8}}});
    EXPECT_FALSE(alone.next());
    EXPECT_EQ(outcomeOf([&] { return alone.next(); }).failed, true);
    EXPECT_EQ(count(), 3);
}

TEST_F(ADOUtilityTest, StatementsArePreparedOnceAndRunWithTheValuesOfEachCall)
{
    core::Connection connection;
    connection.Open();
    core::DatabaseConnection &odbc = connection.database();
    ADOUtility ado;
    const std::size_t before = odbc.preparedCount();
    const std::string insert = "insert into scratch_item (name, big) values (?, ?)";
    const std::string select = "select name from scratch_item where big = ?";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ado.ExecuteSQL(insert, {"n" + std::to_string(i), i}, &connection));
    EXPECT_TRUE(ado.ExecuteSQL(insert, {"n0", 9}, &connection)) << "refused by the unique name";
    EXPECT_FALSE(ado.ExecuteSQL(insert, {"n9", Variant()}, &connection)) << "a refusal leaves the statement usable";
    const std::string longName(300, 'x'); // outgrows the buffer the earlier names were bound from
    EXPECT_FALSE(ado.ExecuteSQL(insert, {longName, 7}, &connection));
    EXPECT_FALSE(ado.ExecuteSQL(insert, {"n8", 8.0}, &connection));
    EXPECT_EQ(ado.OpenClientRecordSet(select, {7}, &connection).field("name").text(), longName);
    EXPECT_EQ(ado.OpenClientRecordSet(select, {8}, &connection).field("name").text(), "n8");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ado.OpenClientRecordSet(select, {i}, &connection).field("name").text(), "n" + std::to_string(i));
    EXPECT_EQ(ado.OpenClientRecordSet(select, {9}, &connection).RecordCount(), 0);
    EXPECT_EQ(odbc.preparedCount(), before + 2);

    EXPECT_TRUE(ado.ExecuteSQL("insert into scratch_item (nonsense) values (?)", {1}, &connection));
    EXPECT_EQ(ado.LastErrorNumber(), kCommandText);

    // The connection keeps the most recently used texts only; one dropped is prepared again.
    for (std::size_t i = 0; i < core::DatabaseConnection::kMaxPreparedStatements + 5; ++i)
        EXPECT_EQ(ado.OpenClientRecordSet("select " + std::to_string(i) + " as n, name from scratch_item "
                                          "where big = ?", {1}, &connection).RecordCount(), 1);
    EXPECT_EQ(odbc.preparedCount(), core::DatabaseConnection::kMaxPreparedStatements);
    EXPECT_EQ(ado.OpenClientRecordSet(select, {2}, &connection).field("name").text(), "n2");
}

TEST_F(ADOUtilityTest, DataSourceFileReplacedOrRemovedCountsFromTheNextStatement)
{
    ADOUtility ado(Deliverable::Winreckon);
    const auto rows = [&] { return ado.OpenClientRecordSet("select count(*) as n from scratch_item").field("n").integer(); };
    db.exec("insert into scratch_item (name) values ('a')");
    ASSERT_EQ(rows(), 1);
    const std::string original = db.dataSourceText();
    const auto other = db.isPostgreSQL() ? std::string("keno_no_such_database") : (db.homeFolder() / "other.db").string();

    // A station switched to another environment: the file is written over in place.
    std::ofstream(db.dsnFile(), std::ios::trunc) << db.dataSourceText(other);
    EXPECT_THROW(rows(), ComError) << "the other database has no scratch table, or is not there";
    std::ofstream(db.dsnFile(), std::ios::trunc) << original;
    EXPECT_EQ(rows(), 1);

    std::filesystem::remove(db.dsnFile());
    try {
        rows();
        ADD_FAILURE() << "a removed data-source file still served";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), kEFail);
        EXPECT_EQ(error.description(), "There is no data-source file KENO.DSN (nor KENO.DSN.dsn, in any case) in the "
                                       "folder " + db.dsnFolder().string() + ".");
    }
    std::ofstream(db.dsnFile()) << original;
    EXPECT_EQ(rows(), 1);
}

TEST_F(ADOUtilityTest, StatementsFollowTablesAlteredDroppedOrMadeAgainUnderThem)
{
    core::Connection connection;
    connection.Open();
    ADOUtility ado;
    const auto columns = [&] { return ado.OpenClientRecordSet("select * from scratch_item", &connection).columns().size(); };
    EXPECT_EQ(columns(), 5u);
    db.exec("ALTER TABLE scratch_item ADD COLUMN extra TEXT");
    // A connection may describe the first statement after another connection changed the schema by
    // the schema it knew (the SQLite ODBC driver did); the statement after it sees the change.
    columns();
    EXPECT_EQ(columns(), 6u);

    // A kept statement whose table went runs again once the table is back.
    const auto names = [&] { return ado.OpenClientRecordSet("select name, extra from scratch_item", &connection).RecordCount(); };
    EXPECT_EQ(names(), 0);
    db.exec("DROP TABLE scratch_item");
    EXPECT_THROW(names(), ComError);
    SetUp();
    db.exec("ALTER TABLE scratch_item ADD COLUMN extra TEXT");
    db.exec("insert into scratch_item (name) values ('back')");
    EXPECT_EQ(names(), 1);
}

TEST_F(ADOUtilityTest, ARunReportsTheRowsItChangedAndNoneForAStatementThatChangesNoRows)
{
    core::Connection connection;
    connection.Open();
    core::DatabaseConnection &database = connection.database();
    EXPECT_EQ(database.execute("insert into scratch_item (name, big) values ('a', 1)"), 1);
    EXPECT_EQ(database.execute("insert into scratch_item (name, big) values ('b', 1)"), 1);
    EXPECT_EQ(database.execute("update scratch_item set note = 'x' where big = ?", {1}), 2);
    // The count of the update before must not be given for a statement that changes no rows.
    EXPECT_EQ(database.execute("create table scratch_other (a integer)"), 0);
    EXPECT_EQ(database.execute("delete from scratch_item where big = ?", {2}), 0);
    EXPECT_EQ(database.execute("delete from scratch_item"), 2);
}

// SQLite: values read as the ODBC driver the data layer first used gave them, which every caller
// reads by: a declared INTEGER column as a whole number, NUMERIC and REAL as a real, TEXT as
// text, a column without a declared type (an expression) by its value in the first row; a name
// without what comes up to its last point.
TEST_F(ADOUtilityTest, SqliteValuesReadAsTheirDeclaredTypeOrAsTheFirstRowsValue)
{
    if (db.isPostgreSQL())
        GTEST_SKIP() << "SQLite only";
    db.exec("CREATE TABLE scratch_kinds (i INTEGER, n NUMERIC(12,2), r REAL, t TEXT, b BLOB, d DATE, "
            "dc DECIMAL(10,2), u)");
    db.exec("INSERT INTO scratch_kinds VALUES (1, 100, 4, '12', X'00FF41', '2026-12-13', 1.5, 7)");
    db.exec("INSERT INTO scratch_kinds VALUES (NULL, 2.5, 3.25, 'a', NULL, NULL, 100, 'z')");
    const auto rs = ADOUtility().OpenClientRecordSet("SELECT i, n, r, t, b, d, dc, u, i * 1 AS e, count(*) OVER () "
                                                     "AS c, upper(t.t) FROM scratch_kinds t ORDER BY i DESC");
    struct Expected {
        const char *column;
        Variant first, second;
    };
    const std::vector<Expected> expected = {
        {"i", Variant(1), Variant()},
        {"n", Variant(100.0), Variant(2.5)},
        {"r", Variant(4.0), Variant(3.25)},
        {"t", Variant(std::string("12")), Variant(std::string("a"))},
        {"b", Variant(std::string("X'00FF41'")), Variant()},
        {"d", Variant(std::string("2026-12-13")), Variant()},
        {"dc", Variant(std::string("1.5")), Variant(std::string("100"))},
        {"u", Variant(7), Variant(std::string("z"))},
        {"e", Variant(1), Variant()},
        {"c", Variant(2), Variant(2)},
        {"t)", Variant(std::string("12")), Variant(std::string("A"))},
    };
    ASSERT_EQ(rs.RecordCount(), 2);
    ASSERT_EQ(rs.columns().size(), expected.size());
    for (std::size_t row = 0; row < 2; ++row)
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Variant &want = row == 0 ? expected[i].first : expected[i].second;
            const Variant &got = rs.rows()[row][i];
            EXPECT_EQ(rs.columns()[i], expected[i].column);
            EXPECT_EQ(got.type(), want.type()) << expected[i].column << " in row " << row;
            EXPECT_EQ(got, want) << expected[i].column << " in row " << row;
        }

    // An expression's first value decides: a null first reads every value of it as text.
    const auto nullFirst = ADOUtility().OpenClientRecordSet("SELECT i * 1 AS e FROM scratch_kinds ORDER BY i");
    EXPECT_TRUE(nullFirst.rows()[0][0].isNull());
    EXPECT_EQ(nullFirst.rows()[1][0].type(), Variant::Type::Text);
}

TEST_F(ADOUtilityTest, SqliteRunsOneStatementACallAndRefusesASecondWithNothingRun)
{
    if (db.isPostgreSQL())
        GTEST_SKIP() << "SQLite only";
    ADOUtility ado;
    EXPECT_TRUE(ado.ExecuteSQL("insert into scratch_item (name) values ('a'); insert into scratch_item (name) values ('b')"));
    EXPECT_EQ(ado.LastErrorNumber(), kEFail);
    EXPECT_NE(ado.LastErrorDescription().find("only one SQL statement allowed"), std::string::npos)
        << ado.LastErrorDescription();
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(ado.ExecuteSQL("insert into scratch_item (name) values ('a'); -- the one statement"));
    EXPECT_EQ(count(), 1);
}

TEST_F(ADOUtilityTest, AQuestionMarkInQuotedTextOrACommentIsNoPlaceholder)
{
    ADOUtility ado;
    EXPECT_FALSE(ado.ExecuteSQL("insert into scratch_item (name, note) values (?, 'why?') -- which?\n", {"a"}));
    const auto rs = ado.OpenClientRecordSet(
        "select name, note, 'it''s ?' as q from scratch_item where /* by name? */ name = ?", {"a"});
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.field("note").text(), "why?");
    EXPECT_EQ(rs.field("q").text(), "it's ?");
}

} // namespace

namespace {

// A PostgreSQL server as libpq first meets it, that answers the client's request for TLS with "no".
class ServerWithoutTls {
public:
    ServerWithoutTls()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                if (client < 0)
                    return;
                char request[8];
                std::size_t got = 0;
                for (ssize_t n; got < sizeof request && (n = ::recv(client, request + got, sizeof request - got, 0)) > 0;)
                    got += static_cast<std::size_t>(n);
                m_asked += got == sizeof request ? 1 : 0; // the SSLRequest: a length and 80877103
                ::send(client, "N", 1, MSG_NOSIGNAL);
                char rest[512];
                while (::recv(client, rest, sizeof rest, 0) > 0)
                    ++m_sentInClear; // a startup message, which would carry the user in clear
                ::close(client);
            }
        });
    }
    ~ServerWithoutTls()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    int port() const { return m_port; }
    int asked() const { return m_asked; }
    int sentInClear() const { return m_sentInClear; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_asked{0};
    std::atomic<int> m_sentInClear{0};
    std::thread m_thread;
};

} // namespace

// A PostgreSQL site's programs reach their database over TLS only: a server that does not offer it
// is refused, with a message that says so, and is told nothing in clear, whatever the data source
// asks for.
TEST_F(ADOUtilityTest, ADatabaseThatDoesNotOfferTlsIsRefusedSayingSo)
{
    const ServerWithoutTls server;
    for (const std::string asked : {"", "SSLmode=disable\n"}) {
        SCOPED_TRACE(asked);
        writeDsn("PLAIN.DSN", "[ODBC]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" +
                                  std::to_string(server.port()) + "\nDatabase=keno\nUsername=keno\n" + asked);
        ADOUtility ado(Deliverable::Quillmark);
        ado.DSN("FILEDSN=PLAIN.DSN");
        long affected = 0;
        try {
            ado.ExecuteSQL("delete from scratch_item", nullptr, affected);
            ADD_FAILURE() << "no error raised";
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), kEFail);
            EXPECT_NE(e.description().find("The database server does not offer TLS"), std::string::npos)
                << e.description();
        }
    }
    EXPECT_GE(server.asked(), 2);
    EXPECT_EQ(server.sentInClear(), 0);
}

// A server that offers TLS but whose certificate the root certificate the data source names did
// not sign is refused as one that cannot be verified; the site's own root lets the same server in.
TEST_F(ADOUtilityTest, ADatabaseServerTheSitesRootDidNotSignIsRefusedSayingSo)
{
    if (!db.isPostgreSQL())
        GTEST_SKIP() << "a PostgreSQL server's certificate";
    std::string text;
    std::istringstream lines(db.dataSourceText());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("SSLrootcert=", 0) != 0)
            text += line + "\n";
    writeDsn("OTHER.DSN", text + "SSLrootcert=" + testsupport::siteTls().authority + "\n");
    ADOUtility ado(Deliverable::Quillmark);
    ado.DSN("FILEDSN=OTHER.DSN");
    long affected = 0;
    try {
        ado.ExecuteSQL("delete from scratch_item", nullptr, affected);
        ADD_FAILURE() << "no error raised";
    } catch (const ComError &e) {
        EXPECT_NE(e.description().find("could not be verified against the site's root certificate"), std::string::npos)
            << e.description();
    }
    EXPECT_EQ(count(), 0); // the test's own data source, which names the cluster's root, reaches it
}

// A database server the site's root did not let in is named by its case, read from the certificate
// it presents, with this machine's clock beside its dates: another authority's certificate (another
// site's site-ca.pem, the cluster's snakeoil one), one that ended (or a clock ahead), one not yet
// begun (made on a machine whose clock ran ahead, or a clock behind). A good one is no case: libpq's
// reason stands.
TEST(DatabaseCertificateCase, NamesTheCaseWithItsMend)
{
    const auto authority = platform::makeSiteAuthority("SITE", 30);
    const auto other = platform::makeSiteAuthority("OTHER", 30);
    const auto now = std::chrono::system_clock::now();
    const auto good = platform::makeServerCertificate(authority, {"10.0.0.5"}, 30);
    const auto ended = platform::makeServerCertificate(authority, {"10.0.0.5"}, -1);
    const std::string early =
        testsupport::postdated(good.certificate, authority.key, std::chrono::hours(24 * 3));
    const std::string renewal =
        "renew it on the server with sudo -u keno kenosetup database-certificate --home /var/lib/keno --server "
        "10.0.0.5 (in a root shell: runuser -u keno -- kenosetup database-certificate --home /var/lib/keno --server "
        "10.0.0.5), install /var/lib/keno/tls/postgresql.pem and /var/lib/keno/tls/postgresql.key as the cluster's "
        "ssl_cert_file and ssl_key_file and restart the cluster (the site guide's renewal of the database "
        "certificate); if not, set this machine's clock.";
    const std::string refused =
        "The database server 10.0.0.5 port 5432 could not be verified against the site's root certificate /k/site-ca.pem: ";
    const std::string clockReads = "; this machine's clock reads " + platform::utcMinute(now) + ".  ";
    const struct {
        const char *name;
        std::string presented;
        std::string root;
        std::optional<std::string> told;
    } cases[] = {
        {"another authority's", platform::makeServerCertificate(other, {"10.0.0.5"}, 30).certificate,
         authority.certificate,
         refused + "its certificate was not made by that authority.  If this machine's site-ca.pem is not a copy of "
                   "the server's, copy site-ca.pem from the server's site folder (/var/lib/keno/site-ca.pem) to "
                   "/k/site-ca.pem; if it is, the cluster serves a certificate of its own (the snakeoil one): set its "
                   "ssl_cert_file and ssl_key_file to the site's files (the site guide's \"The database\")."},
        {"the site's, under another root", good.certificate, other.certificate,
         refused + "its certificate was not made by that authority.  If this machine's site-ca.pem is not a copy of "
                   "the server's, copy site-ca.pem from the server's site folder (/var/lib/keno/site-ca.pem) to "
                   "/k/site-ca.pem; if it is, the cluster serves a certificate of its own (the snakeoil one): set its "
                   "ssl_cert_file and ssl_key_file to the site's files (the site guide's \"The database\")."},
        {"ended", ended.certificate, authority.certificate,
         refused + "its certificate ended on " +
             platform::utcMinute(platform::describeCertificate(ended.certificate, "", "")->notAfter) + clockReads +
             "If this machine's clock is right, " + renewal},
        {"not yet begun", early, authority.certificate,
         refused + "its certificate begins on " +
             platform::utcMinute(platform::describeCertificate(early, "", "")->notBefore) + clockReads +
             "If this machine's clock is right, the certificate was made on a machine whose clock was ahead: set the "
             "server's clock and " + renewal},
        {"good", good.certificate, authority.certificate, std::nullopt},
        {"none presented", "", authority.certificate, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto told = core::databaseCertificateCase(c.presented, c.root, "/k/site-ca.pem", "10.0.0.5", 5432, now);
        EXPECT_EQ(told, c.told);
        if (told) {
            EXPECT_EQ(told->find("Appears the network"), std::string::npos);
        }
    }
    // kenohost reads the server's own site folder: no copy is to be made into it.
    EXPECT_EQ(core::databaseCertificateCase(platform::makeServerCertificate(other, {"10.0.0.5"}, 30).certificate,
                                            authority.certificate, "/var/lib/keno/site-ca.pem", "10.0.0.5", 5432, now),
              "The database server 10.0.0.5 port 5432 could not be verified against the site's root certificate "
              "/var/lib/keno/site-ca.pem: its certificate was not made by that authority, the site's own: the cluster "
              "serves a certificate of its own (the snakeoil one): set its ssl_cert_file and ssl_key_file to the "
              "site's files (the site guide's \"The database\").");
}
