/*
 * Exercises the customer store against a test database: creating, finding, changing and deleting
 * by id, and listing location names. Writes report through a flag where true means failure, while
 * a failed read raises an error that names its method. Tests read the table directly as well, so a
 * wrong flag and a wrong row are caught separately. The id arrives as text and is held to its game
 * location.
 */
#include <masterdata/clsCustomer.h>

#include <testsupport/TestDatabase.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using masterdata::clsCustomer;

clsCustomer::Person person(const std::string &first)
{
    // Positional, in the member order of Person: the two empty texts after the last name are
    // middle name and junior, and the last two are email and birthday.
    return {first, "Smith", "", "", "1 Main St", "Reno", "NV", "89501", "", "", };
}

class CustomerStore : public ::testing::Test {
protected:
    std::string newestId()
    {
        // The highest id belongs to the customer created last, so call this after a successful
        // create.
        return vb::CStr(db.scalar("SELECT max(custid) FROM keno_customer"));
    }
    std::string firstNameOf(const std::string &id)
    {
        const auto name = db.scalar("SELECT FirstName FROM keno_customer WHERE custid = " + id);
        return name.isNull() ? "<none>" : name.text();
    }

    testsupport::TestDatabase db;
    clsCustomer store;
};

TEST_F(CustomerStore, CreateNumbersTheCustomerAndStoresEmptyValuesAsEmpty)
{
    // The apostrophes and the comma must come back unchanged, so the values may not be read as
    // part of the statement.
    auto quoted = person("O'Brien");
    quoted.birthday = "May 1st, '70";
    EXPECT_FALSE(store.create_customer(quoted, "MAIN"));
    const std::string id = newestId();
    // The blanks around the id are trimmed before the lookup.
    const auto row = store.find_customer(" " + id + " ", "MAIN");
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.field("FirstName").text(), "O'Brien");
    EXPECT_EQ(row.field("Birthday").text(), "May 1st, '70");
    for (const char *column : {"MiddleInit", "Jr", "EmailAddress"})
        EXPECT_EQ(row.field(column).text(), "") << column;
    EXPECT_EQ(store.find_customer(id, "EAST").RecordCount(), 0);
    EXPECT_EQ(store.find_customer("999", "MAIN").RecordCount(), 0);
}

TEST_F(CustomerStore, AnIdThatIsNotAWholeNumberChangesNothing)
{
    ASSERT_FALSE(store.create_customer(person("Ann"), "MAIN"));
    ASSERT_FALSE(store.create_customer(person("Bob"), "EAST"));
    const std::string ann = vb::CStr(db.scalar("SELECT custid FROM keno_customer WHERE FirstName = 'Ann'"));
    const std::string bob = newestId();
    // The ids with "or 1=1" would match all rows if they were taken as a condition. Bob's id is a
    // valid number but belongs to EAST, so it must not be reachable from MAIN.
    const struct {
        std::string id;
        const char *location;
        bool updateFails; // the change was lost
    } cases[] = {
        {"7 or 1=1", "MAIN", true}, {ann + " or 1=1", "MAIN", true}, {"1.5", "MAIN", true},
        {"", "MAIN", true},         {bob, "MAIN", true},             {"999", "MAIN", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(store.update_customer(c.id, person("Changed"), c.location), c.updateFails);
        // Deleting nothing is no failure, whereas an update that reaches no row is reported as
        // lost.
        EXPECT_FALSE(store.delete_Customer(c.id, c.location));
        EXPECT_EQ(store.find_customer(c.id, c.location).RecordCount(), 0);
        // Both customers are read back after each case, since a change that spread to other rows
        // would show here.
        EXPECT_EQ(firstNameOf(ann), "Ann");
        EXPECT_EQ(firstNameOf(bob), "Bob");
    }
    EXPECT_FALSE(store.update_customer(" " + ann, person("Anne"), "MAIN"));
    EXPECT_EQ(firstNameOf(ann), "Anne");
    EXPECT_FALSE(store.delete_Customer(ann + " ", "MAIN"));
    EXPECT_EQ(firstNameOf(ann), "<none>");
}

TEST_F(CustomerStore, ListsTheLocationNamesOfTheGameLocation)
{
    EXPECT_EQ(store.load_customer_Name("MAIN").RecordCount(), 0);
    db.exec("INSERT INTO keno_terminal_location (LocationName, GameLocation) VALUES ('B', 'MAIN'), ('A', 'MAIN'), "
            "('C', 'EAST')");
    const auto names = store.load_customer_Name("MAIN");
    ASSERT_EQ(names.RecordCount(), 2);
    EXPECT_EQ(names.rows()[0][0].text(), "A");
    EXPECT_EQ(names.rows()[1][0].text(), "B");
}

TEST_F(CustomerStore, RaisesWithItsOwnSource)
{
    // Removing the table forces the next read to fail.
    db.exec("DROP TABLE keno_customer");
    try {
        store.find_customer("1", "MAIN");
        FAIL() << "no error raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsCustomer.find_customer");
    }
}

} // namespace
