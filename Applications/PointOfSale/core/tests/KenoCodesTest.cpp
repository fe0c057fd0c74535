/*
 * Holds the transaction code table to lists written out by hand, so a flag changed in the table
 * alone makes a test fail. Two sets name the exceptions: a code missing from a set is expected to
 * carry a shift, or to be printed. The remaining tests cover the form and number of the codes and
 * the two exact, case-sensitive lookups.
 */
#include <core/KenoCodes.h>

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

// The rows that carry no shift and the rows that are not printed, as the site's operators know them:
// administrative and ball-entry rows and the recall carry none, and log-on, audit, approval,
// payout-total and day rows are never printed.
const std::set<std::string> kWithoutShift = {"CP", "NT", "UT", "NW", "UW", "DW", "NP", "UP",
                                             "DP", "UC", "EW", "WD", "NR", "EB", "LP"};
// DW, DP and LP stand in both sets, so their rows must carry no shift and stay unprinted.
const std::set<std::string> kNotPrinted = {"LI", "LE", "LV", "LW", "LB", "LG", "LC", "LT", "LF",
                                           "LO", "PC", "DR", "GA", "BL", "GP", "RP", "SD", "ED",
                                           "DW", "DP", "LP"};

TEST(KenoCodes, ShiftAndPrintFlagsFollowTheRowKinds)
{
    for (const auto &entry : core::kTransCodes) {
        // The sets take only std::string keys, so the code is copied before the lookups.
        const std::string code(entry.code);
        SCOPED_TRACE(code);
        EXPECT_EQ(entry.carriesShift, !kWithoutShift.contains(code));
        EXPECT_EQ(entry.printed, !kNotPrinted.contains(code));
    }
}

TEST(KenoCodes, EveryCodeIsTwoCapitalLettersAndListedOnce)
{
    std::set<std::string_view> seen;
    for (const auto &entry : core::kTransCodes) {
        SCOPED_TRACE(std::string(entry.code));
        // Stops the test here on a wrong length, since the next checks index both characters.
        ASSERT_EQ(entry.code.size(), 2u);
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(entry.code[0])));
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(entry.code[1])));
        EXPECT_TRUE(seen.insert(entry.code).second);
    }
    // A code added to the table must raise this count, and needs an entry above if it lacks a
    // shift or is unprinted.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(KenoCodes, LooksCodesUpExactly)
{
    const struct { const char *code; bool known; } cases[] = {
        {"CT", true}, {"ED", true}, {"EV", true}, {"ct", false}, {"C", false}, {"CTX", false},
        {"", false}, {"XX", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const auto info = core::transCodeInfo(c.code);
        ASSERT_EQ(info.has_value(), c.known);
        if (c.known) {
            EXPECT_EQ(info->code, c.code);
        }
    }
}

TEST(KenoCodes, RegionSpecialTypesAreTheFiveBoardParts)
{
    for (const char *type : {"B", "T", "L", "R", "E"})
        EXPECT_TRUE(core::isRegionSpecialType(type)) << type;
    for (const char *type : {"N", "P", "G", "", "b", "BT"})
        EXPECT_FALSE(core::isRegionSpecialType(type)) << type;
}

} // namespace
