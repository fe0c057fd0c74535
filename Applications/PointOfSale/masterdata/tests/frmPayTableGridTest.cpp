#include "ScreenFixture.h"

#include <masterdata/frmPayTableGrid.h>

#include <core/screens/ConsoleSession.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

using masterdata::frmPayTableGrid;

constexpr const char *kNoProgressiveOnCreate =
    "Pay Table Creation Failed!!You attempted to make a progressive wager for a wager type that does not allow "
    "progressive wagers.  It is recommended that the pay table for this wager be deleted.  You should attempt to "
    "recreate the wager without the progressive aspect or modify the wager type to allow progressive wagers.";

// What a table created whole says.
std::vector<std::string> storedTable(const std::string &code, int spots)
{
    return {"The pay table for Wager Type " + code + " and " + std::to_string(spots) + " spots has been stored."};
}

class PayTableEditor : public ScreenFixture {
protected:
    frmPayTableGrid &editor(const std::string &code, int spots)
    {
        auto &screen = open<frmPayTableGrid>();
        choose(screen, code, spots);
        return screen;
    }
    void choose(frmPayTableGrid &screen, const std::string &code, int spots)
    {
        pick(screen.cboWagerType, code + " ");
        screen.cboNumOfSpots->setCurrentIndex(spots - 1);
        screen.cboNumOfSpots_Click();
    }
    // A cell typed into the grid, as the grid hands it back.
    static void type(frmPayTableGrid &screen, int row, int column, const char *text)
    {
        QAbstractItemModel *model = screen.TDBGrid1->model();
        ASSERT_TRUE(model->setData(model->index(row, column), text, Qt::EditRole));
    }
    static std::string shown(frmPayTableGrid &screen, int row, int column)
    {
        QAbstractItemModel *model = screen.TDBGrid1->model();
        return model->data(model->index(row, column), Qt::DisplayRole).toString().toStdString();
    }
};

TEST_F(PayTableEditor, ListsTheActiveWagerTypesOfTheStationsLocation)
{
    db.exec("UPDATE keno_wager_type SET Active = 'I' WHERE WagerType = 'NG'");
    auto &screen = open<frmPayTableGrid>();
    EXPECT_EQ(entries(screen.cboWagerType),
              (std::vector<std::string>{"DB D", "DB D", "NU D", "PA D", "PR D", "ST D"}));
    EXPECT_TRUE(texts().empty());
}

TEST_F(PayTableEditor, CreateSavesTheRowsUpToTheSpotCountAndResets)
{
    auto &screen = editor("ST", 3);
    EXPECT_EQ(shown(screen, 3, 0), "3");
    EXPECT_EQ(shown(screen, 3, 2), "$0.00");
    EXPECT_EQ(shown(screen, 4, 0), "");
    type(screen, 3, 1, "42");
    type(screen, 4, 0, "4");   // past the spot count: never read
    type(screen, 4, 1, "x");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), storedTable("ST", 3));
    EXPECT_EQ(payouts("ST", 3), "0:0:0 1:0:0 2:0:0 3:42:0");
    EXPECT_EQ(auditRows().size(), 4u);
    EXPECT_EQ(RecordingPrint::lines().size(), 4u);
    EXPECT_EQ(screen.cboNumOfSpots->currentText(), "");
    EXPECT_EQ(shown(screen, 0, 0), "");

}

// The calculation needs the row of every catch a way can make: a table that leaves one out is
// refused, naming what it lacks, and nothing of it is saved. A table of more spots than a game
// draws balls (a region's 40) needs its catches up to the 20 drawn.
TEST_F(PayTableEditor, ATableIsSavedOnlyWithARowForEveryCatch)
{
    const std::string refused = "Pay Table Creation Failed!!  A pay table needs a row for every number of Spots "
                                "Selected from 0 to ";
    auto &screen = editor("ST", 4);
    type(screen, 2, 0, ""); // an emptied catch: the rows below it are still there
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{refused + "4, also where it pays nothing.  Missing: 2."});
    EXPECT_EQ(screen.focusWidget(), screen.TDBGrid1);
    EXPECT_EQ(payouts("ST", 4), "");
    type(screen, 3, 0, "");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{refused + "4, also where it pays nothing.  Missing: 2, 3."});

    // Only the paying catch typed, the others renumbered.
    type(screen, 2, 0, "3");
    type(screen, 0, 0, "3");
    type(screen, 1, 0, "3");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{refused + "4, also where it pays nothing.  Missing: 0, 1, 2."});
    EXPECT_EQ(payouts("ST", 4), "");
    EXPECT_TRUE(auditRows().empty());

    choose(screen, "ST", 40);
    for (int row = 20; row <= 40; ++row)
        type(screen, row, 0, "");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{refused + "20, also where it pays nothing.  Missing: 20."});
    EXPECT_EQ(payouts("ST", 40), "");
    // The catch of 20 typed below an empty row is saved with the others.
    type(screen, 22, 0, "20");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), storedTable("ST", 40));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_pay_table WHERE WagerType = 'ST' AND NumofSpotsPlayed = 40")
                  .integer(),
              21);
}

// A second table for a spot count that has one is refused with its reason, before any row; a new
// table starts from blank rows, whatever a Find loaded before.
TEST_F(PayTableEditor, ANewTableIsRefusedWhereOneExistsAndStartsBlank)
{
    auto &screen = editor("ST", 2);
    type(screen, 2, 1, "12");
    screen.cmdCreate->click();
    ASSERT_EQ(texts(), storedTable("ST", 2));
    choose(screen, "ST", 2);
    type(screen, 2, 1, "30");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Pay Table Creation Failed!!  The pay table for Wager Type ST and 2 "
                                                "spots exists already: choose \"Change Existing Pay Table\", Find "
                                                "it and Modify it."});
    EXPECT_EQ(payouts("ST", 2), "0:0:0 1:0:0 2:12:0");

    screen.optChange->setChecked(true);
    pick(screen.cboWagerType, "ST ");
    screen.cboNumOfSpots->setEditText("2");
    screen.cmdFind->click();
    ASSERT_EQ(shown(screen, 2, 1), "12");
    screen.cboNumOfSpots->setCurrentIndex(2);
    screen.optNew->setChecked(true);
    EXPECT_EQ(shown(screen, 2, 1), "0");
    EXPECT_EQ(shown(screen, 3, 0), "3");
    EXPECT_EQ(shown(screen, 4, 0), "");
    EXPECT_TRUE(texts().empty());
}

TEST_F(PayTableEditor, RefusalsStopTheWalkWithTheirMessages)
{
    auto &screen = editor("ST", 2);
    type(screen, 1, 2, "$5");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"The Secondary Payout must be numeric."});
    EXPECT_EQ(screen.focusWidget(), screen.TDBGrid1);
    EXPECT_EQ(payouts("ST", 2), "");   // every row is checked before the first is written

    // A share on a type without the progressive: refused before the first row.
    choose(screen, "ST", 3);
    screen.chkProgressive->setChecked(true);
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{kNoProgressiveOnCreate});
    EXPECT_EQ(payouts("ST", 3), "");

    // The wrong mode is checked first; Delete checks its mode after the choices.
    screen.optChange->setChecked(true);
    screen.cmdCreate->click();
    screen.cboWagerType->setEditText("");
    screen.cmdDelete->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"New radio button not set.", "Please select a Wager Type."}));
    EXPECT_EQ(screen.focusWidget(), screen.cboWagerType);
}

// An order-matters type pays a catch in order from its top row's secondary payout: a table
// without one is refused before its first row, so no part of it is saved.
TEST_F(PayTableEditor, AnOrderMattersTableWithoutItsInOrderPayoutIsRefusedBeforeItsFirstRow)
{
    db.exec("UPDATE keno_wager_type SET SpecialType = 'P' WHERE WagerType = 'ST'");
    auto &screen = editor("ST", 2);
    type(screen, 2, 1, "10");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Pay Table Creation Failed!!  An order-matters wager type needs the "
                                                "Secondary Pay Out of the row that catches every spot."});
    EXPECT_EQ(payouts("ST", 2), "");
    type(screen, 2, 2, "25");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), storedTable("ST", 2));
    EXPECT_EQ(payouts("ST", 2), "0:0:0 1:0:0 2:10:0");
    EXPECT_EQ(db.scalar("SELECT PayoutPerUOMSecondary FROM keno_pay_table WHERE WagerType = 'ST' AND "
                        "NumOfSpotsPosted = 2").real(),
              25);
}

TEST_F(PayTableEditor, FindThenModifyChangesTheLoadedTable)
{
    {
        auto &screen = editor("PR", 2);
        screen.chkProgressive->setChecked(true);
        type(screen, 2, 1, "12");
        screen.cmdCreate->click();
        ASSERT_EQ(texts(), storedTable("PR", 2));
        ASSERT_EQ(payouts("PR", 2), "0:0:0 1:0:0 2:12:100");
    }
    // Under the manager of the console session.
    core::beginConsoleSession("77", 400);
    auto &screen = open<frmPayTableGrid>();
    pick(screen.cboWagerType, "PR ");
    screen.cboNumOfSpots->setEditText("2");
    screen.cmdFind->click();
    EXPECT_TRUE(screen.chkProgressive->isChecked());
    EXPECT_EQ(shown(screen, 2, 1), "12");
    type(screen, 2, 1, "15");
    screen.optChange->setChecked(true);
    screen.cmdModify->click();
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(payouts("PR", 2), "0:0:0 1:0:0 2:15:100");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'UP' AND logid = 77").integer(), 3);
    core::endConsoleSession();

    // A Find of a table without the share unticks the box; one of no table leaves the grid.
    db.exec("UPDATE keno_pay_table SET Progressive = '0'");
    pick(screen.cboWagerType, "PR ");
    screen.cboNumOfSpots->setEditText("2");
    screen.chkProgressive->setChecked(true);
    screen.cmdFind->click();
    EXPECT_FALSE(screen.chkProgressive->isChecked());
    pick(screen.cboWagerType, "PR ");
    screen.cboNumOfSpots->setEditText("9");
    screen.cmdFind->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"No records found"});
    EXPECT_EQ(shown(screen, 2, 1), "15");
    EXPECT_EQ(screen.focusWidget(), screen.cboWagerType);
}

TEST_F(PayTableEditor, ModifyOfATableInPlayIsRefused)
{
    {
        auto &screen = editor("ST", 1);
        screen.cmdCreate->click();
        ASSERT_EQ(texts(), storedTable("ST", 1));
    }
    addTicket("MAIN", "ST", 1, {});
    auto &screen = editor("ST", 1);
    screen.optChange->setChecked(true);
    screen.cmdModify->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"There is an active ticket against this pay table.  Cannot make a "
                                                "change to a to a table with an active ticket."});
}

TEST_F(PayTableEditor, DeleteAsksFirst)
{
    {
        auto &screen = editor("ST", 1);
        screen.cmdCreate->click();
        ASSERT_EQ(texts(), storedTable("ST", 1));
        ASSERT_EQ(payouts("ST", 1), "0:0:0 1:0:0");
    }
    auto &screen = editor("ST", 1);
    screen.optDelete->setChecked(true);
    script.answer(platform::vbNo);
    screen.cmdDelete->click();
    EXPECT_EQ(payouts("ST", 1), "0:0:0 1:0:0");
    script.answer(platform::vbYes);
    screen.cmdDelete->click();
    EXPECT_EQ(payouts("ST", 1), "");
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "You are about to delete the entire Pay Table Wager Type: ST Spots Selected: 1.  Do you "
                           "want to delete this Pay Table?",
                           "You are about to delete the entire Pay Table Wager Type: ST Spots Selected: 1.  Do you "
                           "want to delete this Pay Table?",
                           "Wager Type: ST Spots Selected: 1  has been deleted"}));
    EXPECT_EQ(script.boxes().size(), 0u);
}

} // namespace
