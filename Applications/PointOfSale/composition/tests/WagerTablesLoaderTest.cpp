/*
 * Checks what is loaded from the wager type and pay table rows that a test inserts. The helpers
 * write the rows, and the tests read them back through PopulateWagerTables for one location and
 * CountActiveWagerTypes, which takes no location. The database is created ahead of the ADOUtility,
 * which is not handed it.
 */
#include <composition/WagerTablesLoader.h>

#include <core/data/ADOUtility.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

namespace composition {
namespace {

// The arguments are not in column order: location comes first here but is bound last.
void addType(testsupport::TestDatabase &db, const char *location, const char *code, const char *ticketType,
             const char *special, const char *description, double base, const char *active)
{
    db.exec("INSERT INTO keno_wager_type (WagerType, TicketType, SpecialType, Description, BaseUOM, ProgressiveFlag,"
            " Active, GameLocation) VALUES (?, ?, ?, ?, ?, 'N', ?, ?)",
            {code, ticketType, special, description, base, active, location});
}

void addPays(testsupport::TestDatabase &db, const char *location, const char *code, int spots)
{
    for (const int posted : {0, spots}) // two lines of one pay table: one pair
        db.exec("INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, GameLocation)"
                " VALUES (?, ?, ?, ?)",
                {code, spots, posted, location});
}

TEST(WagerTablesLoader, LoadsTheLocationsActiveTypesAndTheirPayTablePairs)
{
    testsupport::TestDatabase db;
    addType(db, "Reno", "RG", "S", "N", "Regular", 1, "A");
    addType(db, "Reno", "PA", "P", "N", "Parlay", 2.5, "A");
    addType(db, "Reno", "SB", "S", "B", "Bottom", 1, "A");   // a region: no pairs
    addType(db, "Reno", "OL", "S", "N", "Old", 1, "I");      // inactive
    addType(db, "Elko", "EL", "S", "N", "Elko only", 1, "A"); // another location
    // RG's 2 spots go in before its 1 spot, so the expected RG1, RG2 shows sorting rather than
    // insertion order.
    addPays(db, "Reno", "RG", 2);
    addPays(db, "Reno", "RG", 1);
    addPays(db, "Reno", "PA", 4);
    // SB and OL get pay lines too, so their absence from the pairs comes from the type and not
    // from missing rows.
    addPays(db, "Reno", "SB", 10);
    addPays(db, "Reno", "OL", 3);

    core::ADOUtility data;
    const auto tables = PopulateWagerTables(data, "Reno");
    // Bottom, Parlay and Regular remain. An ASSERT, because the lines below index into the vector.
    ASSERT_EQ(tables.types.size(), 3u);
    EXPECT_EQ(tables.types[0].description, "Bottom"); // by description
    EXPECT_EQ(tables.types[1].code, "PA");
    EXPECT_EQ(tables.types[1].ticketType, "P");
    EXPECT_EQ(tables.types[1].baseUOM, 2.5);
    std::vector<std::string> pairs;
    for (const auto &pair : tables.info)
        pairs.push_back(pair.code + std::to_string(pair.spots) + " " + pair.description);
    EXPECT_EQ(pairs, (std::vector<std::string>{"PA4 Parlay", "RG1 Regular", "RG2 Regular"}));

    EXPECT_EQ(CountActiveWagerTypes(data), 4); // every location's active types
}

TEST(WagerTablesLoader, EmptyDatabaseHasNoActiveWagerType)
{
    testsupport::TestDatabase db;
    core::ADOUtility data;
    EXPECT_EQ(CountActiveWagerTypes(data), 0);
    EXPECT_TRUE(PopulateWagerTables(data, "Reno").types.empty());
}

} // namespace
} // namespace composition
