/*
 * Checks how a Recordset finds fields and moves through rows, which error numbers it raises for a
 * bad read, and how Variants holding recordsets or numbers compare.
 */
#include <component/Recordset.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

using platform::ComError;
using platform::Recordset;
using platform::Variant;

TEST(Recordset, FindsFieldsByNameWithoutRegardToCaseAndWalksTheRows)
{
    Recordset rs({"GameLocation", "Shift"}, {{Variant("A1"), Variant(2)}, {Variant("B2"), Variant(5)}});
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.field("gamelocation").text(), "A1");
    EXPECT_EQ(rs.field("SHIFT").integer(), 2);
    rs.MoveNext();
    // Columns count from 0, so 1 is Shift, which holds 5 in the second row.
    EXPECT_EQ(rs.field(1).integer(), 5);
    rs.MoveNext();
    EXPECT_TRUE(rs.eof());
}

TEST(Recordset, RefusesReadsWithoutACurrentRowOrAKnownColumn)
{
    // Without rows the recordset stands at both ends at once, and even a known column cannot be
    // read.
    Recordset empty({"Shift"}, {});
    EXPECT_TRUE(empty.eof());
    EXPECT_TRUE(empty.bof());
    try {
        (void)empty.field("Shift");
        FAIL() << "read of an empty result must raise";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 3021);
    }
    Recordset one({"Shift"}, {{Variant(1)}});
    try {
        (void)one.field("NoSuchColumn");
        FAIL() << "an unknown column must raise";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 3265);
    }
}

TEST(Variant, RecordsetsCompareByContent)
{
    const Variant a(Recordset({"x"}, {{Variant(1.5)}}));
    const Variant b(Recordset({"x"}, {{Variant(1.5)}}));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(Variant(1) == Variant(1.0)); // integer and double are distinct types
    // Text is not converted to a number, even where it reads as one.
    EXPECT_THROW((void)Variant("1").integer(), ComError);
}
