/*
 * Drives the wager type screen through its own widgets and checks the messages it raises, the
 * state of its controls and the rows left in keno_wager_type. Each test opens the screen through
 * the fixture, after any rows it needs are in place. Reading texts() also empties it: each
 * expectation lists just the messages raised since the previous one, so the order of clicks and
 * checks matters.
 */
#include "ScreenFixture.h"

#include <masterdata/frmWagerType.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using masterdata::frmWagerType;

class WagerTypeEditor : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Inserted out of order on purpose: the list expected below is 0, 1, 5, which proves that
        // the screen sorts the percentages instead of showing them as stored.
        for (int percentage : {0, 5, 1})
            db.exec("INSERT INTO keno_progressive_percentages (Percentage) VALUES (?)", {percentage});
    }
};

TEST_F(WagerTypeEditor, OpensInNewModeWithDeletionOutOfReach)
{
    auto &screen = open<frmWagerType>();
    EXPECT_TRUE(screen.optNew->isChecked());
    // isHidden() reports an explicit hide of the widget itself, whereas isVisible() would also be
    // false because a parent window is not shown.
    EXPECT_TRUE(screen.cboCurrentWagerTypes->isHidden());
    EXPECT_TRUE(screen.optDelete->isHidden());
    EXPECT_TRUE(screen.cmdDelete->isHidden());
    EXPECT_TRUE(screen.chkStraight->isChecked());
    EXPECT_EQ(screen.txtDailyDouble->text(), "0");
    EXPECT_EQ(entries(screen.cboProgressive), (std::vector<std::string>{"0", "1", "5"}));
    // The list is filled but nothing is preselected, so a test that creates a type has to set the
    // percentage itself.
    EXPECT_EQ(screen.cboProgressive->currentText(), "");
}

TEST_F(WagerTypeEditor, CreateShowsTheStatementThenTheResult)
{
    auto &screen = open<frmWagerType>();
    screen.txtWagerType->setText(" qp");
    screen.txtDescription->setText("quick");
    screen.cboProgressive->setEditText("0");
    screen.txtBaseUom->setText("2");
    screen.chkActive->setChecked(true);
    screen.cmdCreate->click();
    // The statement carries the code trimmed and in capitals (" qp" becomes 'QP'), while the
    // result message repeats the raw entry, hence the two blanks before "qp".
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "insert into keno_wager_type (WagerType, Description, Active, Progressive,GameLocation, "
                           "TicketType, SpecialType, ProgressiveFlag, DDCONSOLATION,baseUOM) Values "
                           "('QP','QUICK','A',0,'MAIN','S','N','N',0,2)",
                           "Wager Type  qp has been created."}));
    EXPECT_EQ(db.scalar("SELECT Description FROM keno_wager_type WHERE WagerType = 'QP'").text(), "QUICK");
    EXPECT_EQ(screen.txtWagerType->text(), " qp");   // the screen keeps what was entered

    // The same code again, however typed, is refused at the code box.
    screen.txtWagerType->setText("qp");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Wager Type qp already exists."});
    // focusWidget() on the screen gives the child that last took the focus within it, so the check
    // does not depend on the window being active.
    EXPECT_EQ(screen.focusWidget(), screen.txtWagerType);

    // A failed check moves the focus to its control and saves nothing.
    screen.txtWagerType->setText("Z1");
    // Z1 is a new code, so the duplicate check passes and the zero base unit is what stops the
    // save.
    screen.txtBaseUom->setText("0");
    screen.cmdCreate->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"The Base Unit of Measure must be a numeric value greater than zero."});
    EXPECT_EQ(screen.focusWidget(), screen.txtBaseUom);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_wager_type WHERE WagerType = 'Z1'").integer(), 0);
}

TEST_F(WagerTypeEditor, ChangeModeFindsAndModifiesTheStationsOwnTypes)
{
    // Set before the screen opens, and chosen to differ from the new-mode defaults: 'L' must tick
    // Lottery and also clear the Straight box that starts out ticked.
    db.exec("UPDATE keno_wager_type SET TicketType = 'L', SpecialType = 'P', Progressive = 5 WHERE WagerType = 'PR'");
    auto &screen = open<frmWagerType>();
    screen.optChange->click();
    EXPECT_FALSE(screen.cboCurrentWagerTypes->isHidden());
    EXPECT_TRUE(screen.txtWagerType->isHidden());
    EXPECT_EQ(entries(screen.cboCurrentWagerTypes),
              (std::vector<std::string>{"DB D", "DB D", "NG D", "NU D", "PA D", "PR D", "ST D"}));

    pick(screen.cboCurrentWagerTypes, "PR ");
    screen.cmdFind->click();
    // A successful find raises no message; the filled controls are the only sign of it.
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(screen.txtWagerType->text(), "PR");
    EXPECT_EQ(screen.cboProgressive->currentText(), "5");
    EXPECT_TRUE(screen.chkLottery->isChecked());
    EXPECT_FALSE(screen.chkStraight->isChecked());
    EXPECT_TRUE(screen.chkPermutation->isChecked());
    EXPECT_TRUE(screen.chkProgressive->isChecked());
    EXPECT_TRUE(screen.chkActive->isChecked());

    screen.txtDescription->setText("jackpot");
    screen.cmdModify->click();
    // The message names the list entry, "PR D", although the description has just changed to
    // "jackpot".
    EXPECT_EQ(texts(), std::vector<std::string>{"Wager Type PR D has been updated."});
    EXPECT_EQ(db.scalar("SELECT Description FROM keno_wager_type WHERE WagerType = 'PR' AND GameLocation = 'MAIN'")
                  .text(),
              "JACKPOT");

    // Typed text that matches no entry: with no row to update, the screen reports failure instead
    // of success.
    screen.cboCurrentWagerTypes->setEditText("XY gone");
    screen.cmdModify->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Wager Type Update Failed"});

    // Blanks alone count as no selection, so the find stops with a prompt and puts the focus on
    // the list.
    screen.cboCurrentWagerTypes->setEditText("  ");
    screen.cmdFind->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"Please select a Wager Type"});
    EXPECT_EQ(screen.focusWidget(), screen.cboCurrentWagerTypes);
}

TEST_F(WagerTypeEditor, HiddenDeleteRefusesATypeWithPayTables)
{
    db.exec("INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, GameLocation) "
            "VALUES ('PR', 1, 1, 'MAIN')");
    auto &screen = open<frmWagerType>();
    screen.optDelete->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called directly to bring the screen
    // into delete mode.
    screen.optDelete_Click();
    pick(screen.cboCurrentWagerTypes, "PR ");
    // The answer has to be queued before the call, because the confirmation is asked while
    // cmdDelete_Click() runs.
    script.answer(platform::vbYes);
    screen.cmdDelete_Click();
    pick(screen.cboCurrentWagerTypes, "ST ");
    script.answer(platform::vbYes);
    screen.cmdDelete_Click();
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "You are about to delete Wager Type PR.  Do you want to delete this Wager Type?",
                           "Delete Failed.  You may have pay tables using this wager type. You must delete those pay "
                           "tables first.",
                           "You are about to delete Wager Type ST.  Do you want to delete this Wager Type?",
                           "ST D has been deleted"}));
    // Of the two codes only ST was deleted, so one row is left: PR, held back by its pay table.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM keno_wager_type WHERE WagerType IN ('PR', 'ST')").integer(), 1);
}

} // namespace
