/*
 * Checks how clsWagerType stores, finds, changes and deletes wager types per game location. The
 * store hands its statement text to a callback, which the fixture collects to compare with what
 * reached the database. Create, update and delete return true on failure, so EXPECT_FALSE marks
 * the successful calls here. Lookups return a recordset and raise a ComError when the query itself
 * fails.
 */
#include <masterdata/clsWagerType.h>

#include <testsupport/TestDatabase.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using masterdata::clsWagerType;

// The values are positional, so their order must follow the fields of Values. The base unit "1"
// comes before the consolation "0", whereas the insert statement names those two the other way
// round.
clsWagerType::Values straight(const std::string &code, const std::string &location = "X")
{
    return {code, "STRAIGHT", "A", "0", "S", "N", "N", "1", "0", location};
}

class WagerTypeStore : public ::testing::Test {
protected:
    // Every call builds a fresh store, so nothing carries over between calls except the database
    // and the texts gathered in shown. The callback holds this fixture, which outlives the
    // temporary store.
    clsWagerType store()
    {
        return clsWagerType([this](const std::string &text) { shown.push_back(text); });
    }
    std::string row(const std::string &code, const std::string &location)
    {
        const auto rows = db.query("SELECT Description, Active, Progressive, BaseUOM, DDConsolation, ProgressiveAmount "
                                   "FROM keno_wager_type WHERE WagerType = ? AND GameLocation = ?",
                                   {code, location});
        if (rows.RecordCount() == 0)
            return "<none>";
        std::string text;
        for (const auto &value : rows.rows()[0])
            text += vb::CStr(value) + "|";
        return text;
    }

    testsupport::TestDatabase db;
    std::vector<std::string> shown;
};

TEST_F(WagerTypeStore, CreateShowsItsStatementThenStoresTheValuesBound)
{
    EXPECT_FALSE(store().create_WagerType(straight("AB")));
    EXPECT_EQ(shown, std::vector<std::string>{
                         "insert into keno_wager_type (WagerType, Description, Active, Progressive,GameLocation, "
                         "TicketType, SpecialType, ProgressiveFlag, DDCONSOLATION,baseUOM) Values "
                         "('AB','STRAIGHT','A',0,'X','S','N','N',0,1)"});
    EXPECT_EQ(row("AB", "X"), "STRAIGHT|A|0|1|0|0|");

    auto quoted = straight("Q'");
    quoted.description = "O'NEIL'S";
    EXPECT_FALSE(store().create_WagerType(quoted));
    // The shown text doubles the apostrophes as a literal needs, while the stored row below has
    // them single. The bound values are therefore not the escaped ones.
    EXPECT_NE(shown.back().find("'Q''','O''NEIL''S'"), std::string::npos);
    EXPECT_EQ(row("Q'", "X"), "O'NEIL'S|A|0|1|0|0|");

    auto notANumber = straight("NN");
    // A base unit that is not a number as a whole makes the creation fail, and no row is left
    // behind.
    notANumber.baseUOM = "1; DROP TABLE keno_pay_table";
    EXPECT_TRUE(store().create_WagerType(notANumber));
    EXPECT_EQ(row("NN", "X"), "<none>");
}

TEST_F(WagerTypeStore, FindAndUpdateSeeOnlyTheirGameLocation)
{
    ASSERT_FALSE(store().create_WagerType(straight("AB")));
    // The same code at a second location is a separate wager type. The later update at X must
    // leave this one as it was.
    ASSERT_FALSE(store().create_WagerType(straight("AB", "Y")));
    EXPECT_EQ(store().find_WagerType(" AB ", "X").RecordCount(), 1);
    EXPECT_EQ(store().find_WagerType("CD", "X").RecordCount(), 0);
    EXPECT_EQ(store().find_WagerType("AB", "Z").RecordCount(), 0);

    auto changed = straight("AB");
    changed.description = "CHANGED";
    changed.baseUOM = "0.25";
    EXPECT_FALSE(store().Update_WagerType(changed));
    EXPECT_EQ(row("AB", "X"), "CHANGED|A|0|.25|0|0|");
    EXPECT_EQ(row("AB", "Y"), "STRAIGHT|A|0|1|0|0|");
    // A change that reaches no row was lost, and says so.
    changed.code = "CD";
    EXPECT_TRUE(store().Update_WagerType(changed));
    changed.code = "AB";
    // An empty number is refused too, and the row keeps the values of the last successful update.
    changed.progressive = "";
    EXPECT_TRUE(store().Update_WagerType(changed));
    EXPECT_EQ(row("AB", "X"), "CHANGED|A|0|.25|0|0|");
}

TEST_F(WagerTypeStore, DeleteIsRefusedWhilePayTablesOfItsLocationUseIt)
{
    ASSERT_FALSE(store().create_WagerType(straight("AB")));
    ASSERT_FALSE(store().create_WagerType(straight("CD")));
    // Code CD has its pay table at Y only, so it can still be deleted at X, while AB is held by a
    // pay table at its own location.
    db.exec("INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, GameLocation) "
            "VALUES ('AB', 1, 1, 'X'), ('CD', 1, 1, 'Y')");
    EXPECT_TRUE(store().delete_WagerType("AB", "X"));
    EXPECT_NE(row("AB", "X"), "<none>");
    EXPECT_FALSE(store().delete_WagerType(" CD ", "X "));
    EXPECT_EQ(row("CD", "X"), "<none>");
    // Deleting a code that does not exist counts as success, in contrast to an update that reaches
    // no row.
    EXPECT_FALSE(store().delete_WagerType("EF", "X"));
}

TEST_F(WagerTypeStore, RaisesWithItsOwnSource)
{
    // Without the table the query must fail, which brings out the error whose source is checked.
    db.exec("DROP TABLE keno_wager_type");
    try {
        store().find_WagerType("AB", "X");
        FAIL() << "no error raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsWagerType.find_WagerType");
    }
}

} // namespace
