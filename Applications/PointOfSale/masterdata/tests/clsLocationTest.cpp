/*
 * Exercises the location store against a test database, where a location is known by its name
 * together with its game location. Create, update and delete return true on failure, and reads
 * return records or raise an error. The tests use the same name in two game locations and
 * different cities as markers, so a write that reaches the wrong row can be seen.
 */
#include <masterdata/clsLocation.h>

#include <testsupport/TestDatabase.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LocationStore : public ::testing::Test {
protected:
    // Fills in the fields that the tests do not vary and passes on the store's flag, so false
    // means the row was written. The city tells apart two attempts with the same name.
    bool create(const std::string &name, const std::string &gameLocation, const std::string &city = "Reno")
    {
        return store.create_location(name, "1 Main St", city, "NV", "89501", "775-555-0100", "Pat", gameLocation);
    }
    std::vector<std::string> names(const std::string &gameLocation)
    {
        std::vector<std::string> result;
        // Held in a variable so that the records live through the loop; a temporary could be gone
        // before its rows are read.
        const platform::Recordset list = store.load_location_Name(gameLocation);
        for (const auto &row : list.rows())
            result.push_back(row[0].text());
        return result;
    }
    std::string cityOf(const std::string &name, const std::string &gameLocation)
    {
        // Reads the table itself instead of going through the store, and matches the name exactly,
        // so the store's own trimming cannot hide a wrong row.
        const auto city = db.scalar("SELECT City FROM keno_terminal_location WHERE LocationName = ? AND "
                                    "GameLocation = ?", {name, gameLocation});
        return city.isNull() ? "<none>" : city.text();
    }

    testsupport::TestDatabase db;
    masterdata::clsLocation store;
};

TEST_F(LocationStore, ListsOnlyItsGameLocationSortedByName)
{
    EXPECT_TRUE(names("MAIN").empty());
    // Created out of alphabetical order, so the sorted result cannot come from the order of
    // insertion.
    for (const char *name : {"Sparks", "Airport", "Lounge"})
        ASSERT_FALSE(create(name, "MAIN"));
    ASSERT_FALSE(create("Bar", "EAST"));
    EXPECT_EQ(names("MAIN"), (std::vector<std::string>{"Airport", "Lounge", "Sparks"}));
    EXPECT_EQ(names("EAST"), (std::vector<std::string>{"Bar"}));
}

TEST_F(LocationStore, CreatesOnceAndStoresValuesAsTyped)
{
    // The blanks around the name are stored as typed, and the single and double quotes must
    // survive unchanged.
    EXPECT_FALSE(store.create_location(" O'Hara's ", "a'b", "c\"d", "N'", "z", "p", "Joe's", "MAIN"));
    const auto row = db.query("SELECT * FROM keno_terminal_location");
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.field("LocationName").text(), " O'Hara's ");
    EXPECT_EQ(row.field("LocationAddress").text(), "a'b");
    EXPECT_EQ(row.field("City").text(), "c\"d");
    EXPECT_EQ(row.field("ContactName").text(), "Joe's");
    EXPECT_EQ(row.field("GameLocation").text(), "MAIN");

    // The second creation of a name is refused, nothing doubled; another game location may hold it.
    ASSERT_FALSE(create("Lounge", "MAIN"));
    // The refused attempt carries another city. That the MAIN row still says Reno afterwards
    // proves that it was not overwritten.
    EXPECT_TRUE(create("Lounge", "MAIN", "Elko"));
    EXPECT_FALSE(create("Lounge", "EAST", "Elko"));
    // Two rows are right: one for MAIN and one for EAST.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_terminal_location WHERE LocationName = 'Lounge'").integer(), 2);
    EXPECT_EQ(cityOf("Lounge", "MAIN"), "Reno");
}

TEST_F(LocationStore, FindAndDeleteTrimTheNameChangeMatchesItExactly)
{
    ASSERT_FALSE(create("Lounge", "MAIN"));
    // The twin at EAST has its own city, which must remain Elko through the update and the delete
    // at MAIN.
    ASSERT_FALSE(create("Lounge", "EAST", "Elko"));

    auto found = store.find_location("  Lounge ", "MAIN");
    ASSERT_EQ(found.RecordCount(), 1);
    EXPECT_EQ(found.field("City").text(), "Reno");
    EXPECT_EQ(store.find_location("Nowhere", "MAIN").RecordCount(), 0);
    EXPECT_EQ(store.find_location("Lounge", "WEST").RecordCount(), 0);

    // A change that matches no row was lost: reported as a failure, nothing written.
    EXPECT_TRUE(store.Update_location(" Lounge", "2 Side St", "Ely", "NV", "1", "2", "3", "MAIN"));
    // The name exists, but not at WEST, so no row matches and the change counts as lost.
    EXPECT_TRUE(store.Update_location("Lounge", "2 Side St", "Ely", "NV", "1", "2", "3", "WEST"));
    EXPECT_EQ(cityOf("Lounge", "MAIN"), "Reno");
    EXPECT_FALSE(store.Update_location("Lounge", "2 Side St", "Ely", "NV", "1", "2", "3", "MAIN"));
    EXPECT_EQ(cityOf("Lounge", "MAIN"), "Ely");
    EXPECT_EQ(cityOf("Lounge", "EAST"), "Elko");

    // Deleting a name the game location does not hold loses nothing and is no failure.
    EXPECT_FALSE(store.delete_location("Nowhere", "MAIN"));
    // Delete trims the name, unlike the update, which did not match " Lounge" above.
    EXPECT_FALSE(store.delete_location(" Lounge  ", "MAIN"));
    EXPECT_EQ(cityOf("Lounge", "MAIN"), "<none>");
    EXPECT_EQ(cityOf("Lounge", "EAST"), "Elko");
}

TEST_F(LocationStore, RaisesReadFailuresWithItsOwnSource)
{
    // Without the table both the read and the later write must fail, each in its own way: the read
    // raises an error, the write returns true.
    db.exec("DROP TABLE keno_terminal_location");
    try {
        store.load_location_Name("MAIN");
        FAIL() << "no error raised";
    } catch (const platform::ComError &error) {
        // The source names class and method, which tells a caller which store call failed.
        EXPECT_EQ(error.source(), "clsLocation.load_location_Name");
        EXPECT_FALSE(error.description().empty());
    }
    EXPECT_TRUE(create("Lounge", "MAIN"));   // a refused write is a flag, not an error
}

} // namespace
