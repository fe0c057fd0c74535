/*
 * Runs the entry checks of locations, customers and wager types on plain structs, without a
 * database or a screen. The table-driven tests start from an entry that passes, spoil a copy of it
 * and expect a certain field and message, so a moved limit or a changed order of checks shows up
 * as the wrong refusal. The wager type check returns either a refusal or the values to store, and
 * it takes a function that tells whether a code exists, which the tests replace with lambdas.
 */
#include <masterdata/MasterDataChecks.h>

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using namespace masterdata;

TEST(LocationChecks, LimitsCountTheTextAsTyped)
{
    // Name, address, city, state, zip, phone and contact all sit exactly at their longest accepted
    // length, so a single added character is enough to be refused. The values are positional and
    // must follow the member order of LocationEntry.
    const LocationEntry good{std::string(30, 'n'), std::string(30, 'a'), std::string(20, 'c'), "NV",
                             "ABCDE12345",         std::string(12, '5'), std::string(30, 'p')};
    EXPECT_FALSE(checkLocation(good));
    const struct {
        const char *name;
        // The lambdas capture nothing, which lets them convert to this plain function pointer. The
        // cases show two rules for the name: three blanks are refused as empty, and 3 blanks plus
        // 28 letters are refused because 31 characters count, not the 28 left after trimming.
        void (*change)(LocationEntry &);
        LocationField field;
        const char *message;
    } cases[] = {
        {"name 31", [](LocationEntry &e) { e.name += "n"; }, LocationField::Name,
         "Please enter a location name of less than 30 chararcters."},
        {"name of blanks", [](LocationEntry &e) { e.name = "   "; }, LocationField::Name,
         "Please enter a location name of less than 30 chararcters."},
        {"name 28 after 3 blanks", [](LocationEntry &e) { e.name = "   " + std::string(28, 'n'); }, LocationField::Name,
         "Please enter a location name of less than 30 chararcters."},
        {"address 31", [](LocationEntry &e) { e.address += "a"; }, LocationField::Address,
         "Please enter an Address of 30 characters or less."},
        {"city 21", [](LocationEntry &e) { e.city += "c"; }, LocationField::City,
         "Please enter a City of less than 20 characters."},
        {"state 3", [](LocationEntry &e) { e.state = "NVX"; }, LocationField::State,
         "Please enter a two character state abbreviation."},
        {"zip 11", [](LocationEntry &e) { e.zipCode += "9"; }, LocationField::ZipCode,
         "Please enter a Zip Code of less than 10 digits."},
        {"phone empty", [](LocationEntry &e) { e.phone.clear(); }, LocationField::Phone,
         "Please enter a Phone number of 12 characters or less."},
        {"phone 13", [](LocationEntry &e) { e.phone += "5"; }, LocationField::Phone,
         "Please enter a Phone number of 12 characters or less."},
        {"contact 31", [](LocationEntry &e) { e.contactName += "p"; }, LocationField::ContactName,
         "Please enter a Contact Name of 30 characters or less."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one change from leaking into the next.
        LocationEntry entry = good;
        c.change(entry);
        const auto refusal = checkLocation(entry);
        // A passing entry gives an empty result, so the test has to stop here before the refusal
        // is dereferenced.
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->field, c.field);
        EXPECT_EQ(refusal->message, c.message);
    }
    // One-letter state and blank-only phone and contact pass; every field empty names the name.
    LocationEntry loose = good;
    loose.state = "N";
    loose.phone = "  ";
    loose.contactName = " ";
    EXPECT_FALSE(checkLocation(loose));
    // With all fields empty several checks would refuse; the name is reported because the first
    // failing check decides.
    EXPECT_EQ(checkLocation({})->field, LocationField::Name);
}

TEST(CustomerChecks, LimitsCountTheTextAsTyped)
{
    // The texts run in the order first name, last name, middle name, junior, address, city, state,
    // zip, email, birthday. Most are at their limit, such as 20 letters for a name and 3 for the
    // junior; the one-letter state shows that fewer than two characters pass.
    const clsCustomer::Person good{std::string(20, 'f'), std::string(20, 'l'), std::string(10, 'm'), "III",
                                   std::string(20, 'a'), std::string(20, 'c'), "N", "ABCDE12345",
                                   std::string(25, 'e'), ""};
    EXPECT_FALSE(checkCustomer(good));
    const struct {
        const char *name;
        // As for locations, blanks count towards the length: 19 letters and two blanks make 21 and
        // are refused. A last name of one blank is refused as empty.
        void (*change)(clsCustomer::Person &);
        CustomerField field;
        const char *message;
    } cases[] = {
        {"first 21", [](clsCustomer::Person &p) { p.firstName += "f"; }, CustomerField::FirstName,
         "Please enter a first name of less than 21 chararcters."},
        {"first 19 and two blanks", [](clsCustomer::Person &p) { p.firstName = std::string(19, 'f') + "  "; },
         CustomerField::FirstName, "Please enter a first name of less than 21 chararcters."},
        {"last blank", [](clsCustomer::Person &p) { p.lastName = " "; }, CustomerField::LastName,
         "Please enter a last name of less than 21 chararcters."},
        {"jr 4", [](clsCustomer::Person &p) { p.jr = "IIII"; }, CustomerField::Jr,
         "Please enter a Junior of less than 4 chararcters."},
        {"middle 11", [](clsCustomer::Person &p) { p.middleInit += "m"; }, CustomerField::MiddleInit,
         "Please enter a Middle Name of less than 11 chararcters."},
        {"address 21", [](clsCustomer::Person &p) { p.address += "a"; }, CustomerField::Address,
         "Please enter an Address of 20 characters or less."},
        {"city 21", [](clsCustomer::Person &p) { p.city += "c"; }, CustomerField::City,
         "Please enter a City of less than 20 characters."},
        {"state 3", [](clsCustomer::Person &p) { p.state = "NVX"; }, CustomerField::State,
         "Please enter a two character state abbreviation."},
        {"zip 11", [](clsCustomer::Person &p) { p.zipCode += "9"; }, CustomerField::ZipCode,
         "Please enter a Zip Code of less than 10 digits."},
        {"email 26", [](clsCustomer::Person &p) { p.emailAddress += "e"; }, CustomerField::EmailAddress,
         "Please enter an Email Address of 25 characters or less."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clsCustomer::Person person = good;
        c.change(person);
        const auto refusal = checkCustomer(person);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->field, c.field);
        EXPECT_EQ(refusal->message, c.message);
    }
    // Junior, middle name and email may be empty, unlike the names. The 100-character birthday
    // passes because the check puts no such limit on it.
    clsCustomer::Person optional = good;
    optional.jr = optional.middleInit = optional.emailAddress = "";
    optional.birthday = std::string(100, 'b');
    EXPECT_FALSE(checkCustomer(optional));
}

// Builds an entry that passes as a creation, from which the cases depart. The code has blanks and
// small letters to exercise trimming and upper-casing, and the list text starts with a different
// code, CD, so that a test can tell which of the two sources was used. The percentage of 0 agrees
// with the progressive flag being unset.
WagerTypeEntry goodWagerType()
{
    WagerTypeEntry e;
    e.newMode = true;
    e.code = " ab ";
    e.listText = "CD CHANGE";
    e.description = "straight";
    e.percentage = "0";
    e.straight = true;
    e.active = true;
    e.baseUom = "0.25";
    e.consolation = "0";
    return e;
}

// Pins the order of the steps, whose numbers open the case names. An entry that breaks a late step
// must pass the earlier ones, which is why the parlay case also clears the straight flag: with two
// ticket types set, step 6 would refuse it before step 7 is reached.
TEST(WagerTypeChecks, StepsRefuseInOrderWithMessageAndFocus)
{
    using F = WagerTypeField;
    const struct {
        const char *name;
        // Tells the check whether to create or to change. The base entry is in new mode, so a
        // change case has to set changeMode itself to get past step 1; the case that leaves the
        // entry untouched is refused there.
        bool create;
        void (*change)(WagerTypeEntry &);
        // None stands for a refusal that belongs to no input field, as when the mode button does
        // not fit the action.
        F field;
        const char *message;
    } cases[] = {
        {"1 create out of new mode", true, [](WagerTypeEntry &e) { e.newMode = false; e.changeMode = true; }, F::None,
         "New radio button not set."},
        {"1 change out of change mode", false, [](WagerTypeEntry &) {}, F::None,
         "Change existing Wager Type radio button not set."},
        {"2 code empty", true, [](WagerTypeEntry &e) { e.code = "  "; }, F::Code,
         "Please enter a two character Wager Type code."},
        {"2 code of three", true, [](WagerTypeEntry &e) { e.code = "ABC"; }, F::Code,
         "Please enter a two character Wager Type code."},
        {"2 list empty", false, [](WagerTypeEntry &e) { e.changeMode = true; e.listText = " "; }, F::CurrentWagerTypes,
         "Please select a two character Wager Type code."},
        {"3 code exists", true, [](WagerTypeEntry &e) { e.code = " st "; }, F::Code, "Wager Type  st  already exists."},
        {"4 description of 9", true, [](WagerTypeEntry &e) { e.description = "ABCDEFGHI"; }, F::Description,
         "The description cannot be blank.  Also, the description cannot be greater than 8 characters."},
        {"4 seven letters and two blanks", true, [](WagerTypeEntry &e) { e.description = "ABCDEFG  "; },
         F::Description,
         "The description cannot be blank.  Also, the description cannot be greater than 8 characters."},
        {"5 percentage empty", true, [](WagerTypeEntry &e) { e.percentage = ""; }, F::Progressive,
         "The progressive percentage must be populated with a number."},
        {"5 percentage not a number", true, [](WagerTypeEntry &e) { e.percentage = "5%"; }, F::Progressive,
         "The progressive percentage must be populated with a number."},
        {"6 no ticket type", true, [](WagerTypeEntry &e) { e.straight = false; }, F::Straight,
         "The ticket type must be Straight or Parlay or Lottery or Daily Double."},
        {"6 two ticket types", true, [](WagerTypeEntry &e) { e.lottery = true; }, F::Straight,
         "The ticket type can be Straight or Parlay or Lottery or Daily Double."},
        {"7 progressive parlay with order", true,
         [](WagerTypeEntry &e) { e.straight = false; e.parlay = e.orderMatters = e.progressive = true; }, F::Straight,
         "The system will not accept a progressive wager type  for a parlayed order matters wager."},
        {"8 percentage without the flag", true, [](WagerTypeEntry &e) { e.percentage = "5"; }, F::Progressive,
         "You have indicated a percentage to be set aside for a progressive wager, but have not set the progressive "
         "flag.  Either the percentage  must be set to zero or the progressive flag must be set."},
        {"9 base unit 0", true, [](WagerTypeEntry &e) { e.baseUom = "0"; }, F::BaseUom,
         "The Base Unit of Measure must be a numeric value greater than zero."},
        {"9 base unit -1", true, [](WagerTypeEntry &e) { e.baseUom = "-1"; }, F::BaseUom,
         "The Base Unit of Measure must be a numeric value greater than zero."},
        {"9 base unit letters", true, [](WagerTypeEntry &e) { e.baseUom = "one"; }, F::BaseUom,
         "The Base Unit of Measure must be a numeric value greater than zero."},
        {"10 consolation empty", true, [](WagerTypeEntry &e) { e.consolation = ""; }, F::DailyDouble,
         "The Daily Double consolation must be populated with a number."},
    };
    // Knows the code in capitals and without blanks. The entry " st " is therefore refused as
    // existing just when the check normalises it before asking, while the message still quotes the
    // text as typed, blanks included.
    const auto exists = [](const std::string &code) { return code == "ST"; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WagerTypeEntry entry = goodWagerType();
        c.change(entry);
        const auto result = checkWagerType(entry, c.create, "MAIN", exists);
        // get_if gives null when the check returned values instead of a refusal, and the assertion
        // below then ends the test before the pointer is used.
        const auto *refusal = std::get_if<Refusal<WagerTypeField>>(&result);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->field, c.field);
        EXPECT_EQ(refusal->message, c.message);
    }
}

TEST(WagerTypeChecks, ValuesAreUpperCasedTrimmedAndInOrder)
{
    // Records that the lookup ran; without it, a check that skipped the question would leave the
    // expectation inside the lambda untested.
    bool asked = false;
    const auto exists = [&](const std::string &code) {
        asked = true;
        EXPECT_EQ(code, "AB");
        return false;
    };
    WagerTypeEntry entry = goodWagerType();
    entry.straight = false;
    // Order matters on a parlay is accepted here because the progressive flag is off; step 7
    // refuses the three together.
    entry.parlay = entry.orderMatters = true;
    auto result = checkWagerType(entry, true, " MAIN ", exists);
    ASSERT_TRUE(asked);
    const auto &v = std::get<clsWagerType::Values>(result);
    EXPECT_EQ(v.code, "AB");
    EXPECT_EQ(v.description, "STRAIGHT");
    EXPECT_EQ(v.ticketType, "P");
    EXPECT_EQ(v.specialType, "P");
    EXPECT_EQ(v.progressiveFlag, "N");
    EXPECT_EQ(v.baseUOM, "0.25");
    // The location was passed as " MAIN ", so it comes back trimmed like the entered texts.
    EXPECT_EQ(v.gameLocation, "MAIN");

    // A change takes its code from the list entry and asks nothing.
    entry = goodWagerType();
    // Switches to a change: the code field still holds " ab ", yet the result must be CD, the
    // first two characters of "CD CHANGE". The percentage of 5 is accepted because the progressive
    // flag is set, and order matters is allowed because the ticket type is straight.
    entry.newMode = false;
    entry.changeMode = true;
    entry.progressive = true;
    entry.orderMatters = true;
    entry.percentage = "5";
    result = checkWagerType(entry, false, "MAIN", [](const std::string &) -> bool {
        ADD_FAILURE() << "looked up";
        return true;
    });
    // std::get throws if the check refused the entry, so an unexpected refusal fails the test
    // here.
    EXPECT_EQ(std::get<clsWagerType::Values>(result).code, "CD");
    EXPECT_EQ(std::get<clsWagerType::Values>(result).progressive, "5");
}

} // namespace
