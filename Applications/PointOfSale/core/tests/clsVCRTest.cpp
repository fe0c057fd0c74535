/*
 * Checks how core::clsVCR reads and writes the two flags of a location in keno_vcr. Rows go in
 * through plain SQL, the class answers from them, and the last test removes the table to show how
 * reads and updates differ when the database refuses.
 */
#include <core/data/clsVCR.h>

#include <component/ComError.h>

#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

namespace {

class clsVCRTest : public ::testing::Test {
protected:
    void addRow(const platform::Variant &shouldBeOn, const platform::Variant &isOn, const char *location = "A1")
    {
        db.exec("insert into keno_vcr (GameLocation, VCRShouldBeOn, VCRIsOn) values (?, ?, ?)",
                {location, shouldBeOn, isOn});
    }

    testsupport::TestDatabase db;
    core::clsVCR vcr;
};

TEST_F(clsVCRTest, FlagReadsTrueOnlyForOneRowHoldingUpperCaseY)
{
    const struct {
        platform::Variant stored;
        // The stored text is compared exactly: lower case, a leading space and NULL all read as
        // false.
        bool expected;
    } cases[] = {{"Y", true}, {"y", false}, {"N", false}, {" Y", false}, {nullptr, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.isNull() ? std::string("NULL") : c.stored.text());
        db.exec("DELETE FROM keno_vcr");
        addRow(c.stored, c.stored);
        EXPECT_EQ(vcr.ShouldTheVCRBeOn("A1"), c.expected);
        EXPECT_EQ(vcr.IsTheVCROn("A1"), c.expected);
    }
    EXPECT_FALSE(vcr.IsTheVCROn("B2")) << "no row";
    // A1 now has two rows, both "Y". The flag still reads false, because the answer needs exactly
    // one row.
    addRow("Y", "Y");
    EXPECT_FALSE(vcr.IsTheVCROn("A1")) << "two rows";
    EXPECT_FALSE(vcr.ShouldTheVCRBeOn("A1")) << "two rows";
}

TEST_F(clsVCRTest, UpdatesWriteTheirOwnFlagOfTheLocation)
{
    addRow("N", "N");
    addRow("N", "N", "B2");
    EXPECT_TRUE(vcr.updateVCRShouldBeOnStatus("Y", "A1"));
    EXPECT_TRUE(vcr.updateVCRIsOnStatus("Y", "B2"));
    EXPECT_TRUE(vcr.ShouldTheVCRBeOn("A1"));
    EXPECT_FALSE(vcr.IsTheVCROn("A1"));
    EXPECT_TRUE(vcr.IsTheVCROn("B2"));
    EXPECT_FALSE(vcr.ShouldTheVCRBeOn("B2"));

    // An update that matches no row counts as success and inserts nothing, so the table keeps its
    // two rows.
    EXPECT_TRUE(vcr.updateVCRIsOnStatus("Y", "C3")) << "no row: nothing to change, nothing refused";
    EXPECT_EQ(db.scalar("select count(*) from keno_vcr").integer(), 2);
}

TEST_F(clsVCRTest, RefusedUpdateAnswersFalseAndFailedReadRaisesWithItsSource)
{
    db.exec("DROP TABLE keno_vcr");
    // Updates turn a database error into false, while reads raise it, with the method named as
    // source.
    EXPECT_FALSE(vcr.updateVCRShouldBeOnStatus("Y", "A1"));
    EXPECT_FALSE(core::clsVCR(core::Deliverable::Tapedeck).updateVCRIsOnStatus("N", "A1"));
    try {
        vcr.IsTheVCROn("A1");
        ADD_FAILURE() << "no error raised";
    } catch (const platform::ComError &e) {
        EXPECT_EQ(e.number(), -2147217900L);
        EXPECT_EQ(e.source(), "clsVCR.IsTheVCROn");
    }
}

} // namespace
