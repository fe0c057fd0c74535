/*
 * Runs clsPayTableModifications against a test database, covering creation, update, deletion and
 * lookup of pay table rows. Most tests compare a method's result code with the traces a change
 * leaves: the keno_pay_table row, its keno_trans_log audit row and the line received by the
 * recording print class. Within create the order is pay row, audit row, printed line, so a failure
 * at one step shows in which traces exist. Result 0 means done; the negative codes tell the
 * refusals apart, and missing preconditions raise a ComError instead. The looping tests share one
 * database across their cases, so they clear or deliberately keep rows between them.
 */
#include "PayTableFixture.h"

#include <masterdata/clsPayTableModifications.h>

#include <component/ComError.h>

#include <atomic>
#include <thread>

namespace {

using masterdata::clsPayTableModifications;

class PayTableStore : public PayTableFixture {
protected:
    // The fixed "MAIN", "3" and "42" come back in the expected audit text ("3 42 MAIN") and
    // printed line ("42|3|MAIN"), so changing one here breaks those expectations. The "Y" ends up
    // as the last field of the printed line. Only the draw count stays open, for the test that
    // passes 0.
    std::int16_t create(const std::string &code, const std::string &spots, const std::string &caught,
                        const std::string &payout, const std::string &share = "0", std::int16_t drawn = 20)
    {
        return clsPayTableModifications().create_PayTable(code, spots, caught, payout, "0", "0", "0", share, "Y",
                                                          "MAIN", "3", "42", drawn, 80, "");
    }
    // Passes "N" where create passes "Y", which lets the printed lines of the two calls be told
    // apart by their last field.
    std::int16_t update(const std::string &code, const std::string &spots, const std::string &caught,
                        const std::string &payout, const std::string &share = "0")
    {
        return clsPayTableModifications().Update_PayTable(code, spots, caught, payout, "0", "0", "0", share, "N",
                                                          "MAIN", "3", "42", 20, 80, "");
    }
};

TEST_F(PayTableStore, CreateWritesTheRowItsAuditRowAndItsPrintedLine)
{
    const struct {
        const char *name, *code, *caught, *payout, *share;
        int expected;
        // The text is catch:payout:share:value. The value fits (payout - 1) times the chance of
        // the catch: with 20 of 80 drawn, one spot is hit with chance .25, so a payout of 3 gives
        // (3 - 1) * .25 = .5. An empty string means no row was stored.
        const char *table; // the 1-spot table afterwards
    } cases[] = {
        {"plain row", "ST", "1", "3", "0", 0, "1:3:0:.5"},
        {"progressive share on a type without it", "ST", "1", "3", "100", -2, ""},
        {"progressive share on a progressive type", "PR", "1", "3", "100", 0, "1:3:100:.5"},
        {"wager type not at the location", "EA", "1", "3", "0", -1, ""},
        {"wager type doubled", "DB", "1", "3", "0", -1, ""},
        {"payout that is not a number", "ST", "1", "3x", "0", -1, ""},
        {"catch that is not a number", "ST", "one", "3", "0", -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same spot count and catch, and a row left by an earlier case would
        // make the next creation fail as a duplicate. The audit rows and printed lines are cleared
        // too, so that each comparison sees one call only.
        db.exec("DELETE FROM keno_pay_table");
        db.exec("DELETE FROM keno_trans_log");
        RecordingPrint::lines().clear();
        EXPECT_EQ(create(c.code, "1", c.caught, c.payout, c.share), c.expected);
        EXPECT_EQ(table(c.code, 1), c.table);
        // Audit row and printed line are both tied to success: a refusal of either kind, -1 or -2,
        // must leave no trace at all.
        const bool written = c.expected == 0;
        EXPECT_EQ(auditRows(), written ? std::vector<std::string>{std::string("NP 1") + c.code + " 3 42 MAIN"}
                                       : std::vector<std::string>{});
        EXPECT_EQ(RecordingPrint::lines(),
                  written ? std::vector<std::string>{"NP|42|3|MAIN|Y"} : std::vector<std::string>{});
    }
}

// An order-matters wager type pays a catch of every spot in the order drawn from the top row's
// secondary payout: the game's calculation failed on a table without one.
TEST_F(PayTableStore, AnOrderMattersTableIsNotSavedWithoutTheInOrderPayoutOfItsTopRow)
{
    // This switch turns PR into an order-matters type, while ST stays a plain type to show that
    // the rule does not reach it.
    db.exec("UPDATE keno_wager_type SET SpecialType = 'P' WHERE WagerType = 'PR'");
    // The fixture's create and update helpers fix the secondary payout at "0", so the store is
    // called directly here to vary it.
    const auto save = [](bool update, const char *code, const char *caught, const char *secondary) {
        clsPayTableModifications store;
        return update ? store.Update_PayTable(code, "2", caught, "3", secondary, "0", "0", "0", "N", "MAIN", "3", "42",
                                              20, 80, "")
                      : store.create_PayTable(code, "2", caught, "3", secondary, "0", "0", "0", "N", "MAIN", "3", "42",
                                              20, 80, "");
    };
    // The order of these cases matters, because no rows are deleted between them. The fourth case
    // stores the PR top row with a secondary payout of 10, and the fifth tries to update that same
    // row to 0.
    const struct {
        const char *name;
        bool update;
        const char *code, *caught, *secondary;
        int expected;
    } cases[] = {
        {"top row of an order-matters type without it", false, "PR", "2", "0", -1},
        {"top row of an order-matters type with a negative one", false, "PR", "2", "-5", -1},
        {"a lower row of an order-matters type", false, "PR", "1", "0", 0},
        {"top row of an order-matters type with it", false, "PR", "2", "10", 0},
        {"its in-order payout taken away", true, "PR", "2", "0", -1},
        {"top row of a plain type", false, "ST", "2", "0", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the PR top rows of the 2-spot table that lack a secondary payout. The number must
        // be the same after each case, accepted or refused. The lower row saved with catch 1 does
        // not count, since the filter asks for a catch of 2.
        const long long before = db.scalar("SELECT count(*) FROM keno_pay_table WHERE PayoutPerUOMSecondary = 0 "
                                           "AND WagerType = 'PR' AND NumOfSpotsPosted = 2")
                                     .integer();
        EXPECT_EQ(save(c.update, c.code, c.caught, c.secondary), c.expected);
        EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_pay_table WHERE PayoutPerUOMSecondary = 0 "
                            "AND WagerType = 'PR' AND NumOfSpotsPosted = 2")
                      .integer(),
                  before);
    }
    // The 10 from the fourth case is still there, so the refused update did not overwrite it on
    // its way to -1.
    EXPECT_EQ(db.scalar("SELECT PayoutPerUOMSecondary FROM keno_pay_table WHERE WagerType = 'PR' AND "
                        "NumOfSpotsPosted = 2").real(),
              10);
}

TEST_F(PayTableStore, SecondCreationOfARowIsRefusedAndWritesNothing)
{
    ASSERT_EQ(create("ST", "1", "0", "0"), 0);
    EXPECT_EQ(create("ST", "1", "0", "5"), -1);
    // The row still holds the first payout: (0 - 1) * .75 = -.75, where .75 is the chance of
    // missing the single spot. Had the second call replaced it, the payout field would read 5.
    EXPECT_EQ(table("ST", 1), "0:0:0:-.75");
    EXPECT_EQ(auditRows().size(), 1u);
    EXPECT_EQ(RecordingPrint::lines().size(), 1u);
}

TEST_F(PayTableStore, RowWithoutItsAuditRowIsKeptAndNotPrinted)
{
    // With its table renamed away, the audit insert must fail while the pay table itself can still
    // be written.
    db.exec("ALTER TABLE keno_trans_log RENAME TO keno_trans_log_away");
    // Code -3 is a partial success: the pay row is not rolled back, and printing is skipped
    // because it comes after the audit step. A caller must not read every negative result as
    // "nothing stored".
    EXPECT_EQ(create("ST", "1", "1", "3"), -3);
    EXPECT_EQ(table("ST", 1), "1:3:0:.5");
    EXPECT_TRUE(RecordingPrint::lines().empty());
}

TEST_F(PayTableStore, NothingIsReadOrWrittenWithoutTheLogPrinterOrTheDraw)
{
    // Without the registered print class the call raises an error, although printing is the last
    // step of a creation. The printer is therefore obtained before the row is written, as the
    // empty table at the end confirms.
    platform::unregisterClass("Inkroll.clsPrint");
    EXPECT_THROW(create("ST", "1", "1", "3"), platform::ComError);
    // The print class is registered again so that the next call can fail only because of its draw
    // count of 0.
    platform::registerClass<RecordingPrint>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
        .member("PrintTrans", &RecordingPrint::PrintTrans);
    // A plain EXPECT_THROW would not show the error's source, which has to name the class and
    // method that raised it.
    try {
        create("ST", "1", "1", "3", "0", 0);
        FAIL() << "no error raised";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsPayTableModifications.create_PayTable");
    }
    EXPECT_EQ(table("ST", 1), "");
    EXPECT_TRUE(auditRows().empty());
}

TEST_F(PayTableStore, UpdateChangesOnlyAnExistingRow)
{
    ASSERT_EQ(create("ST", "1", "1", "3"), 0);
    EXPECT_EQ(update("ST", "1", "0", "1"), -1);      // no row for no catch: nothing said to be changed
    // The share rule holds for updates as for creations: ST does not allow a progressive share, so
    // the existing row is left alone.
    EXPECT_EQ(update("ST", "1", "1", "3", "100"), -2);
    EXPECT_EQ(update("ST", "1", "1", "7"), 0);
    // The value is recalculated along with the payout: (7 - 1) * .25 = 1.5.
    EXPECT_EQ(table("ST", 1), "1:7:0:1.5");
    // There is one audit row for the creation and one for the accepted update; the two refused
    // updates before it added none.
    EXPECT_EQ(auditRows(), (std::vector<std::string>{"NP 1ST 3 42 MAIN", "UP 1ST 3 42 MAIN"}));
    EXPECT_EQ(RecordingPrint::lines(), (std::vector<std::string>{"NP|42|3|MAIN|Y", "UP|42|3|MAIN|N"}));
}

TEST_F(PayTableStore, OnlyAnUnsettledTicketOfTheTableAtTheLocationBlocksAChange)
{
    ASSERT_EQ(create("ST", "8", "8", "25000"), 0);
    const struct {
        const char *name, *location, *code;
        int spots;
        // An empty Variant stands for a ticket without a status, which is the unsettled state.
        // Each of the letters G, F, P, V and U counts as settled.
        platform::Variant status;
        int expected;
    } cases[] = {
        {"settled G", "MAIN", "ST", 8, "G", 0}, {"settled F", "MAIN", "ST", 8, "F", 0},
        {"settled P", "MAIN", "ST", 8, "P", 0}, {"settled V", "MAIN", "ST", 8, "V", 0},
        {"settled U", "MAIN", "ST", 8, "U", 0}, {"other location", "EAST", "ST", 8, {}, 0},
        {"other spots", "MAIN", "ST", 7, {}, 0}, {"other wager type", "MAIN", "PR", 8, {}, 0},
        {"unsettled", "MAIN", "ST", 8, {}, -4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must see its own ticket only, or an unsettled one from a previous case would
        // block the update. Child rows go first, so a foreign key to the parent rows could not
        // object.
        db.exec("DELETE FROM keno_child");
        db.exec("DELETE FROM keno_parent");
        addTicket(c.location, c.code, c.spots, c.status);
        // Cleared just before the update, so the count below covers that call alone and not the
        // creation at the top of the test.
        db.exec("DELETE FROM keno_trans_log");
        EXPECT_EQ(update("ST", "8", "8", "30000"), c.expected);
        EXPECT_EQ(auditRows().size(), c.expected == 0 ? 1u : 0u);
    }
}

TEST_F(PayTableStore, DeleteNeedsAProgressiveAmountOfExactlyZero)
{
    const struct {
        const char *name, *code;
        // The 1 is a marker of this test and not a result code. A missing amount and a missing
        // wager type raise an error, while an amount other than zero is answered with -1.
        int expected; // 1: raised
    } cases[] = {
        {"amount 0", "PR", 0}, {"amount 5.5", "PA", -1}, {"negative amount", "NG", -1},
        {"no amount", "NU", 1}, {"wager type not at the location", "EA", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("DELETE FROM keno_trans_log");
        // The row is inserted directly because create refuses a wager type that is not at the
        // location, such as EA. Only the key columns are filled, which is why an undeleted table
        // reads "2:::" with empty payout, share and value.
        db.exec("INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, GameLocation) "
                "VALUES (?, 2, 2, 'MAIN')",
                {c.code});
        RecordingPrint::lines().clear();
        clsPayTableModifications store;
        if (c.expected == 1) {
            try {
                store.delete_PayTable(c.code, "2", "MAIN", "3", "42");
                ADD_FAILURE() << "no error raised";
            } catch (const platform::ComError &error) {
                EXPECT_EQ(error.source(), "clsPayTableModifications.delete_PayTable");
            }
        } else {
            // The padded spot count still matches the stored 2, yet the audit text keeps the
            // blanks as passed, giving "DP  2 PR" instead of "DP 2PR".
            EXPECT_EQ(store.delete_PayTable(c.code, " 2 ", "MAIN", "3", "42"), c.expected);
        }
        const bool deleted = c.expected == 0;
        EXPECT_EQ(table(c.code, 2), deleted ? "" : "2:::");
        EXPECT_EQ(auditRows(), deleted ? std::vector<std::string>{std::string("DP  2 ") + c.code + " 3 42 MAIN"}
                                       : std::vector<std::string>{});
        // Unlike create and update, a deletion sends nothing to the printer, even when it
        // succeeds.
        EXPECT_TRUE(RecordingPrint::lines().empty());
    }
    // A table with no rows left: still deleted, still recorded.
    db.exec("DELETE FROM keno_trans_log");
    EXPECT_EQ(clsPayTableModifications().delete_PayTable("PR", "2", "MAIN", "3", "42"), 0);
    EXPECT_EQ(auditRows(), std::vector<std::string>{"DP 2PR 3 42 MAIN"});
}

TEST_F(PayTableStore, FindReadsTheTableByCatch)
{
    // Stored in the order 2, 0, 1, so the ascending result further down must come from the
    // lookup's sorting and not from insertion order.
    for (const char *caught : {"2", "0", "1"})
        ASSERT_EQ(create("ST", "2", caught, "1"), 0);
    // A row of another spot count, which the lookup for 2 spots has to leave out; with it the
    // count would be 4.
    ASSERT_EQ(create("ST", "3", "0", "1"), 0);
    const platform::Recordset rows = clsPayTableModifications().find_PayTable(" ST ", " 2", "MAIN ");
    ASSERT_EQ(rows.RecordCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vb::CStr(rows.rows()[std::size_t(i)][std::size_t(rows.columnIndex("NumOfSpotsPosted"))]),
                  std::to_string(i));
    EXPECT_EQ(clsPayTableModifications().find_PayTable("ST", "4", "MAIN").RecordCount(), 0);
}

// Two administrators create the same table at once: the one whose first row lands keeps the
// table, the other stops at its first row with nothing of its own written.
TEST_F(PayTableStore, TwoEditorsCreatingOneTableLeaveOneWholeTable)
{
    constexpr int kSpots = 5;
    // Serves as a start gate: each thread raises it and then spins until both have, so that the
    // two creations really overlap.
    std::atomic<int> ready{0};
    int firstRefused[2] = {-1, -1};
    auto editor = [&](int who) {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        for (int caught = 0; caught <= kSpots; ++caught) {
            // Payout and log id are both who + 1, which marks every pay row and audit row with the
            // editor that wrote it.
            const auto result = clsPayTableModifications().create_PayTable(
                "ST", std::to_string(kSpots), std::to_string(caught), std::to_string(who + 1), "0", "0", "0", "0", "N",
                "MAIN", "3", std::to_string(who + 1), 20, 80, "");
            if (result != 0) {
                firstRefused[who] = caught;
                return;
            }
        }
    };
    std::thread a(editor, 0), b(editor, 1);
    a.join();
    b.join();
    // Exactly one editor must have been refused. Both running through, or both being stopped,
    // fails here before the winner is worked out.
    ASSERT_TRUE((firstRefused[0] == -1) != (firstRefused[1] == -1));
    const int winner = firstRefused[0] == -1 ? 0 : 1;
    EXPECT_EQ(firstRefused[1 - winner], 0);
    // A whole table for 5 spots has 6 rows, catches 0 to 5. All of them carry the winner's payout
    // and the total count is the same, so no row of the other editor is mixed in.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_pay_table WHERE PayoutPerUOM = ?", {winner + 1}).integer(),
              kSpots + 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_pay_table").integer(), kSpots + 1);
    // The loser's log id is 2 - winner: if editor 0 wins, the loser is editor 1 with log id 2; if
    // editor 1 wins, it is editor 0 with log id 1.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_trans_log WHERE logid = ?", {2 - winner}).integer(), 0);
}

} // namespace
