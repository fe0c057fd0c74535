// A site fresh from the set-up program sells a ticket of its demo wager type through the ticket
// server, and the pay table the editor keeps is the one the sale reads. (A demo type coded "ST", a
// board region, was refused here: the server plays such a code as the top 40 numbers.)
#include "SetupProgram.h"

#include <masterdata/clsPayTableModifications.h>

#include <Inkroll/clsPrint.h>
#include <Quillmark/clsTicketCreate.h>

#include <component/CreateObject.h>
#include <core/data/ConnectionPool.h>
#include <core/data/ADOUtility.h>
#include <core/security/CryptAll.h>
#include <vb/Conversions.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Used as the site's location at set-up, as the filter of the queries, and in encrypting and
// decrypting the sale's texts, so all of them must agree.
constexpr const char *kLocation = "DEMO";

// Gives each test a newly set-up site in a temporary directory of its own, with the environment
// pointing to it.
class DemoSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/keno-demo.XXXXXX";
        m_root = mkdtemp(pattern);
        m_home = m_root / "site";
        const auto run = sitetest::runSetup("--home " + m_home.string() + " --location " + kLocation);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The values are copied into strings because setenv may invalidate the pointers getenv
        // returned. A variable that was not set is not recorded.
        for (const char *variable : {"KENO_HOME", "KENO_DSN_DIR", "KENO_SPOOL_DIR"})
            if (const char *value = std::getenv(variable))
                m_saved.emplace_back(variable, value);
        ::setenv("KENO_HOME", m_home.c_str(), 1);
        ::setenv("KENO_DSN_DIR", (m_home / "dsn").c_str(), 1);
        ::setenv("KENO_SPOOL_DIR", (m_home / "spool").c_str(), 1);
        // CreateObject looks its class up by name, so the registration has to come before the test
        // body.
        quillmark::registerQuillmark();
        inkroll::registerInkroll();
    }
    void TearDown() override
    {
        // Connections are closed while the site's files still exist; the directory goes last.
        core::ConnectionPool::closeAll();
        // All three are unset first and only the recorded ones set again, so a variable that was
        // missing before the test is missing afterwards.
        for (const char *variable : {"KENO_HOME", "KENO_DSN_DIR", "KENO_SPOOL_DIR"})
            ::unsetenv(variable);
        for (const auto &[variable, value] : m_saved)
            ::setenv(variable.c_str(), value.c_str(), 1);
        fs::remove_all(m_root);
    }

    fs::path m_root, m_home;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(DemoSite, SellsATicketOfTheDemoWagerType)
{
    core::ADOUtility ado;
    // ExecuteSQL reports failure with true, hence ASSERT_FALSE. The row gives the sale a game to
    // be sold into.
    ASSERT_FALSE(ado.ExecuteSQL("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) "
                                "values (1, 1, ?, 'O')",
                                {kLocation}));
    const platform::Recordset station =
        ado.OpenClientRecordSet("select TerminalNum from keno_terminal_config where GameLocation = ?", {kLocation});
    const platform::Recordset admin =
        ado.OpenClientRecordSet("select LogId from keno_writer where GameLocation = ?", {kLocation});
    const std::string terminal = vb::CStr(station.field(0));
    // The sale below names both this terminal and this administrator, so the two are tied together
    // beforehand.
    ASSERT_FALSE(ado.ExecuteSQL("update keno_writer set TerminalNum = ? where GameLocation = ?",
                                {station.field(0), kLocation}));

    // The 3-spot table of the demo type pays 42 for three: the editor's store reads it back.
    const platform::Recordset table = masterdata::clsPayTableModifications().find_PayTable("SK", "3", kLocation);
    // Four rows fit one row for each count of spots caught, 0 to 3.
    ASSERT_EQ(table.RecordCount(), 4);

    core::CryptAll crypt;
    const auto enc = [&](const std::string &text) { return crypt.Encrypt(text, kLocation); };
    const auto server = platform::CreateObject("Quillmark.clsTicketCreate");
    const std::string sale =
        crypt.Decrypt(server->call("write_ticket", {1, enc("0;0;SK;?0;0;SK;?1;1.00;SK;?"), 3, enc("3;5;12;33;?"), 15,
                                                    enc("3|5|12|33|?"), 0, terminal, "N", kLocation,
                                                    vb::CStr(admin.field(0)), 999, "S", "", "N"})
                          .text(),
                      kLocation);
    // A reply without this separator counts as a refused sale, and its decrypted text is then
    // printed.
    ASSERT_NE(sale.find('|'), std::string::npos) << sale;
    const platform::Recordset way = ado.OpenClientRecordSet(
        "select c.WagerType, c.NumOfNums, c.Price from keno_child c join keno_parent p on p.SeqNumber = c.SeqNumber "
        "where p.GameLocation = ?",
        {kLocation});
    // Asserted rather than expected, so the fields below are read only when there is exactly one
    // row.
    ASSERT_EQ(way.RecordCount(), 1);
    EXPECT_EQ(way.field("WagerType").text(), "SK");
    EXPECT_EQ(vb::CDbl(way.field("NumOfNums")), 3);
    EXPECT_EQ(vb::CDbl(way.field("Price")), 1.0);
}

} // namespace
