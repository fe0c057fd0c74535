/*
 * Drives the configuration options screen from code: text goes into its fields, the save handler
 * is called directly, and the outcome is read from the message boxes, the stored row, the
 * program's globals and the recorded audit lines. The fixture seeds keno_game_config before the
 * form loads, so expected values trace back to that seed. The tests cover loading, refusal of a
 * bad field, saving with and without an edit, the size of the tick boxes, and saves that fail at
 * different stages. New times written to the table reach the screen only through a newly loaded
 * form.
 */
#include "ScreenFixture.h"

#include <administration/frmConfigOptions.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>

#include <memory>

#include <core/screens/Globals.h>
#include <core/screens/WriterGlobals.h>
#include <vb/Conversions.h>

namespace {

using administration::frmConfigOptions;

// Owns the form under test. The base fixture is set up first and torn down last, because the
// seeding here and the form itself work while its database is open.
class OptionsScreen : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // There is no WHERE clause, so the seed reaches whatever rows the base fixture made.
        // Parlay_Active is lower case and Permutation_Active upper case; the load, unedited save
        // and audit tests depend on that difference.
        db.exec("UPDATE keno_game_config SET MinWinGMApproval = 1500, MinWinGMVideo = 1000, MinWinOfficialNotify = "
                "1200, MinGameTimeOpen = 300, MinAmountInAggregateCalc = 10, MinWaysFifty = 4, MinWaysQuarter = 8, "
                "MinWaysDime = 20, LatePayLimit = 30, LatePayLimitMulti = 60, MinGamesOnMulti = 2, DaysTransArchived "
                "= 90, MaxGamesOnTicket = 20, MaxWinSatelite = 600, MaxWager = 100, MaxAggregateWinAmount = 50000, "
                "GameRange = 999, Shift = 3, NumOfPaidsGenerated = 2, NumOfVoidsGenerated = 1, FiscalYearStartMonth "
                "= 7, CasinoName = 'Old', WhereDrawTicketPrinted = 5, BallsDrawnPerGame = 20, GameStartTime = "
                "'08:30:00', GameFinishTime = '02:00:00', NumberOfBalls = 80, MaxNumsInGroup = 15, Parlay_Active = "
                "'y', Permutation_Active = 'Y', LatePayAuthRequired = 'Y', GamesNotArchived = 10, Inkrolling = 'N', "
                "BallDrawDelaySecs = 4, OffSiteArchive = 'N', DaysBeforeArchive = 45");
        // These globals outlive a test. With a clearing time of 0 the board-clear rule accepts the
        // seeded 300 and refuses 14.5, and the 0 in g_intMinGameTimeOpen shows later whether a
        // save has published a new value.
        core::g_intAutoBoardClear = 0;
        core::g_intMinGameTimeOpen = 0;
        form = std::make_unique<frmConfigOptions>();
        form->Form_Load();
        form->show();
        // Drops whatever boxes the load raised, so a test sees those of its own steps.
        script.clear();
    }
    void TearDown() override
    {
        form.reset();
        core::g_intAutoBoardClear = 0;
        core::g_intMinGameTimeOpen = 0;
        ScreenFixture::TearDown();
    }
    // The column name is joined into the SQL as it stands, so pass a literal column name. The
    // value comes back as text, which lets numeric columns be compared with strings.
    std::string stored(const std::string &column)
    {
        return vb::CStr(db.scalar("SELECT " + column + " FROM keno_game_config WHERE GameLocation = 'MAIN'"));
    }

    std::unique_ptr<frmConfigOptions> form;
};

TEST_F(OptionsScreen, FillsEveryFieldAndShowsTheTimesAsStored)
{
    EXPECT_EQ(form->txtMinWinGameManagerApproval->text().toStdString(), "1500");
    EXPECT_EQ(form->txtCasinoName->text().toStdString(), "Old");
    EXPECT_EQ(form->txtGameStartTime->text().toStdString(), "08:30:00");
    EXPECT_EQ(form->txtGameFinishTime->text().toStdString(), "02:00:00");
    EXPECT_EQ(form->txtDaysBeforeArchive->text().toStdString(), "45");
    EXPECT_TRUE(form->txtDaysBeforeArchive->isReadOnly());
    EXPECT_FALSE(form->chkParlayActive->isChecked()); // "y" is not "Y"
    EXPECT_TRUE(form->chkPermutationActive->isChecked());
    EXPECT_TRUE(boxes().empty());
}

TEST_F(OptionsScreen, TheFirstFailingFieldIsReportedWithItsFocusAndNothingIsSaved)
{
    // Builds the wording most fields share: "Max Wager" and "Maximum" give "Please enter a numeric
    // value in the Max Wager on the Maximum Tab."
    const auto numeric = [](const char *field, const char *tab) {
        return std::string("Please enter a numeric value in the ") + field + " on the " + tab + " Tab.";
    };
    const std::string boardClear =
        "Minimum time a game must be open must be more than 15 seconds greater than the time allowed for clearing the "
        "board.   The time allowed to clear the board should be modified on the Automate Game screen.  The Automate "
        "Game screen can be accessed via the Gaming Manager screen.";
    // A pointer to member names the box in the table without needing a form; the loop applies it
    // to the current one. The values mark what counts as numeric: "1e3", "$5" and "1,000" are all
    // refused. 14.5 is numeric but below 0 + 15, so it gets the board-clear message instead.
    const struct {
        QLineEdit *frmConfigOptions::*field;
        std::string value, message;
    } cases[] = {
        {&frmConfigOptions::txtMinWinGameManagerApproval, "", numeric("Min Win Game Manager Approval", "Minimum")},
        {&frmConfigOptions::txtMinWinGameManagerVideo, "x", numeric("Min Win Game Manager Video", "Minimum")},
        {&frmConfigOptions::txtMinWinNotifyOfficial, "1e3", numeric("Min Win Notify Official", "Minimum")},
        {&frmConfigOptions::txtMinGameTimeOpen, " ", numeric("Min Game Time Open", "Minimum")},
        {&frmConfigOptions::txtMinGameTimeOpen, "14.5", boardClear},
        {&frmConfigOptions::txtMinAmountInAggregateCalculation, "$5",
         numeric("Min Amount In Aggregate Calculation", "Minimum")},
        {&frmConfigOptions::txtGamesNotArchived, "0.5",
         "Please enter a numeric value greater than zero in the Games Not Archived field."},
        {&frmConfigOptions::txtMinWaysFifty, "", numeric("Min Ways Fifty", "Minimum")},
        {&frmConfigOptions::txtMinWaysQuarter, "", numeric("Min Ways Quarter", "Minimum")},
        {&frmConfigOptions::txtMinWaysDime, "", numeric("Min Ways Dime", "Minimum")},
        {&frmConfigOptions::txtMinDaysUnpaidOnTransLog, "", numeric("Min Days Unpaid on Trans Log", "Minimum")},
        {&frmConfigOptions::txtMinDaysUnpaidMultiOnTransLog, "",
         numeric("Min Days Unpaid Multi On Trans Log", "Minimum")},
        {&frmConfigOptions::txtMinGamesOnMulti, "", numeric("Min Games On Multi", "Minimum")},
        {&frmConfigOptions::txtMinDaysTransArchived, "", numeric("Min Days Trans Archived", "Minimum")},
        {&frmConfigOptions::txtMaxGamesOnTicket, "", numeric("Max Games On Ticket", "Maximum")},
        {&frmConfigOptions::txtMaxWinSatellite, "", numeric("Max Win Satellite", "Maximum")},
        {&frmConfigOptions::txtMaxWager, "1,000", numeric("Max Wager", "Maximum")},
        {&frmConfigOptions::txtMaxAggregateWinAmount, "", numeric("Max Aggregate Win Amount", "Maximum")},
        {&frmConfigOptions::txtFinishRange, "", numeric("Game Range Finish", "Configuration")},
        {&frmConfigOptions::txtShiftsPerDay, "", numeric("Shifts Per Day", "Configuration")},
        {&frmConfigOptions::txtPaidsGenerated, "", numeric("Number of Paids Generated", "Configuration")},
        {&frmConfigOptions::txtVoidsGenerated, "", numeric("Number of Voids Generated", "Configuration")},
        {&frmConfigOptions::txtFirstFiscalMonth, "", numeric("First Fiscal Month of Year", "Configuration")},
        {&frmConfigOptions::txtCasinoName, "   ", "Please enter a name in the Casino Name on the Configuration Tab."},
        {&frmConfigOptions::txtWhereDrawPrinted, "", numeric("Terminal Number Where Draw Printed", "Configuration")},
        {&frmConfigOptions::txtBallsDrawnPerGame, "", numeric("Balls Drawn Per Game", "Configuration")},
        {&frmConfigOptions::txtGameStartTime, ":30",
         "A Start Time for the game must be entered as hours and minutes, such as 8:30 or 23:30:00."},
        {&frmConfigOptions::txtGameStartTime, "8.30",
         "A Start Time for the game must be entered as hours and minutes, such as 8:30 or 23:30:00."},
        {&frmConfigOptions::txtGameFinishTime, "",
         "A Finish Time for the game must be entered as hours and minutes, such as 8:30 or 23:30:00."},
        {&frmConfigOptions::txtGameFinishTime, ":00:00",
         "A Finish Time for the game must be entered as hours and minutes, such as 8:30 or 23:30:00."},
        {&frmConfigOptions::txtNumberOfBalls, "", numeric("Number of Balls", "Configuration")},
        {&frmConfigOptions::txtMaxNumsInGroup, "", numeric("Max Numbers in Group", "Maximums")},
        {&frmConfigOptions::txtSecondsBallDrawDelayed, "",
         "Please enter a numeric value in the Seconds Ball Draw Delayed field."},
    };
    for (const auto &c : cases) {
        QLineEdit *box = (*form).*c.field;
        SCOPED_TRACE(box->objectName().toStdString() + "=[" + c.value + "]");
        // All cases share one form, so the loaded text is kept and put back at the end of the
        // pass. Otherwise an earlier bad field would be reported in place of the next one.
        const QString before = box->text();
        box->setText(QString::fromStdString(c.value));
        // The name is changed in each pass so that a save slipping past the check would show as a
        // stored name other than "Old". When the name is itself the field under test, its bad
        // value has to stay.
        form->txtCasinoName->setText(box == form->txtCasinoName ? box->text() : QString("Changed"));
        form->cmdModify_Click();
        EXPECT_EQ(lastBox(), c.message);
        EXPECT_EQ(focusName(*form), box->objectName().toStdString());
        EXPECT_EQ(stored("CasinoName"), "Old");
        EXPECT_EQ(core::g_intMinGameTimeOpen, 0);
        box->setText(before);
    }
}

// A new site's hours are midnight to midnight (00:00:00): the site's own options save as they
// stand, and so do hours typed in the hour 0.
TEST_F(OptionsScreen, ANewSitesMidnightHoursSaveAsTheyStand)
{
    db.exec("UPDATE keno_game_config SET GameStartTime = '00:00:00', GameFinishTime = '00:00:00'");
    // The form from SetUp still holds 08:30:00 and 02:00:00, so a fresh one must load the changed
    // row. The assignment builds the new form before it destroys the old one.
    form = std::make_unique<frmConfigOptions>();
    form->Form_Load();
    EXPECT_EQ(form->txtGameStartTime->text().toStdString(), "00:00:00");
    // An unrelated edit: the save has to accept the untouched midnight times and still write this
    // one.
    form->txtMaxWager->setText("50");
    form->cmdModify_Click();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Configuration Options have been updated."});
    EXPECT_EQ(stored("MaxWager"), "50");
    EXPECT_EQ(stored("GameStartTime"), "00:00:00");
    script.clear();

    // The text is stored as typed, with no zero put in front and no seconds added.
    form->txtGameFinishTime->setText("0:30");
    form->cmdModify_Click();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Configuration Options have been updated."});
    EXPECT_EQ(stored("GameFinishTime"), "0:30");
}

// Opened and saved without an edit, the screen stores what it found, whatever form the times
// were stored in (the hour 0, with and without its leading zero) and the flags ("y" is unticked
// and stays "y"), and says so in one audit line.
TEST_F(OptionsScreen, SavedWithoutAnEditChangesNothing)
{
    // Reads each column rather than a chosen few, so a side effect of the save anywhere in the row
    // is caught. Null gets its own marker, because a null rewritten as empty text would otherwise
    // look unchanged.
    const auto row = [this] {
        const platform::Recordset rs = db.query("SELECT * FROM keno_game_config WHERE GameLocation = 'MAIN'");
        std::vector<std::string> values;
        for (const auto &field : rs.rows().at(0))
            values.push_back(field.isNull() ? "(null)" : vb::CStr(field));
        return values;
    };
    for (const char *time : {"0:30", "00:00:00", "0:00:00", "08:30", "23:59:59"}) {
        SCOPED_TRACE(time);
        db.exec("UPDATE keno_game_config SET GameStartTime = ?, GameFinishTime = ?", {time, time});
        form = std::make_unique<frmConfigOptions>();
        form->Form_Load();
        EXPECT_EQ(form->txtGameStartTime->text().toStdString(), time);
        // The recorder is reached through a static call and not through the fixture, so lines from
        // the previous time in the list must be dropped before the two saves are counted.
        PrintRecorder::lines().clear();
        script.clear();
        const auto before = row();
        // The second save starts from what the first one left on the screen, so a value altered by
        // the reload would show up here.
        for (int save = 0; save < 2; ++save) {
            form->cmdModify_Click();
            EXPECT_EQ(boxes(), std::vector<std::string>{"Configuration Options have been updated."});
            script.clear();
        }
        EXPECT_EQ(row(), before);
        // Two saves give two identical lines. Their fifth part is N, where the line for a changed
        // field has Y.
        EXPECT_EQ(PrintRecorder::lines(),
                  std::vector<std::string>(2, "UC|41|3|MAIN|N|Configuration Options saved without a change."));
    }
}

// The station is a 1024x768 touch screen: each tick box is large enough for a finger, as Automate
// Game's are, and stands whole on its tab with the screen's other fields.
TEST_F(OptionsScreen, EveryTickBoxIsFingerSizedAndWholeOnItsTab)
{
    // Any maximised state is cleared first, so that the resize decides the window's size.
    form->setWindowState(Qt::WindowNoState);
    form->resize(1024, 768);
    const auto ticks = form->findChildren<QCheckBox *>();
    // Pins the number of boxes, since the loops below would pass without checking anything if none
    // were found.
    ASSERT_EQ(ticks.size(), 5);
    for (int tab = 0; tab < form->tabConfigOptions->count(); ++tab) {
        // A tab page gets its real geometry once it is the current one and the pending layout
        // events have run, so both steps come before measuring.
        form->tabConfigOptions->setCurrentIndex(tab);
        QApplication::processEvents();
        QWidget *page = form->tabConfigOptions->widget(tab);
        for (QCheckBox *box : page->findChildren<QCheckBox *>()) {
            SCOPED_TRACE(box->objectName().toStdString());
            QStyleOptionButton option;
            option.initFrom(box);
            // Asks the style for the square alone; the widget's own rectangle includes the caption
            // and would hide a small tick.
            const QRect tick = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            EXPECT_GE(tick.width(), 40);
            EXPECT_GE(tick.height(), 40);
            EXPECT_GE(box->height(), 56);
            EXPECT_GE(box->width(), box->sizeHint().width()); // the caption whole
            EXPECT_TRUE(page->rect().contains(QRect(box->mapTo(page, QPoint(0, 0)), box->size())));
        }
    }
}

// With 30 seconds to clear the board the limit is 30 + 15 = 45: 44.5 is refused and exactly 45 is
// saved.
TEST_F(OptionsScreen, TheBoardClearRuleWantsFifteenSecondsMore)
{
    core::g_intAutoBoardClear = 30;
    form->txtMinGameTimeOpen->setText("44.5");
    form->cmdModify_Click();
    EXPECT_NE(lastBox().find("15 seconds greater"), std::string::npos);
    form->txtMinGameTimeOpen->setText("45");
    form->cmdModify_Click();
    EXPECT_EQ(lastBox(), "Configuration Options have been updated.");
    EXPECT_EQ(core::g_intMinGameTimeOpen, 45);
}

TEST_F(OptionsScreen, SaveStoresTheScreenAndReloadsWhatIsStored)
{
    // The apostrophe would end a quoted SQL literal, so the name must come back from the table
    // whole.
    form->txtCasinoName->setText("O'Brien's");
    // The leading blank is trimmed before the time is stored and audited.
    form->txtGameStartTime->setText(" 09:00:00");
    form->txtDaysBeforeArchive->setText("7"); // shown only: a save never writes it
    form->chkInkrolling->setChecked(true);
    // Ticked after Inkrolling, yet its audit line comes first: the lines do not follow the order
    // of the edits. The stored "y" loaded as unticked, so ticking it counts as a change to "Y".
    form->chkParlayActive->setChecked(true);
    form->cmdModify_Click();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Configuration Options have been updated."});
    EXPECT_EQ(stored("CasinoName"), "O'Brien's");
    EXPECT_EQ(stored("GameStartTime"), "09:00:00");
    EXPECT_EQ(stored("Inkrolling"), "Y");
    EXPECT_EQ(stored("Parlay_Active"), "Y");
    EXPECT_EQ(stored("DaysBeforeArchive"), "45");
    // The typed 7 is gone because the save loads the screen again from the row.
    EXPECT_EQ(form->txtDaysBeforeArchive->text().toStdString(), "45");
    EXPECT_EQ(form->txtGameStartTime->text().toStdString(), "09:00:00");
    EXPECT_EQ(core::g_strInkrolling, "Y");
    EXPECT_EQ(core::g_intMinGameTimeOpen, 300);
    // What the manager changed, and nothing else.
    EXPECT_EQ(PrintRecorder::lines(),
              (std::vector<std::string>{"UC|41|3|MAIN|Y|Casino Name changed from \"Old\" to \"O'Brien's\".",
                                        "UC|41|3|MAIN|Y|Game Start Time changed from \"08:30:00\" to \"09:00:00\".",
                                        "UC|41|3|MAIN|Y|Parlay Active changed from \"y\" to \"Y\".",
                                        "UC|41|3|MAIN|Y|Log Priniting changed from \"N\" to \"Y\"."}));
}

// Takes the save through three failures: a value that cannot be converted, an update that finds no
// row, and a log write that fails after the update. The globals may change only in the last, where
// the row has been stored.
TEST_F(OptionsScreen, TheProgramKeepsItsFlagsWhenTheSaveFails)
{
    form->chkInkrolling->setChecked(true);
    form->txtMinGameTimeOpen->setText("40000"); // past the program's 16-bit seconds
    form->cmdModify_Click();
    // 40000 passes the numeric check, so the failure comes later, as an overflow error: a signed
    // 16-bit number ends at 32767.
    EXPECT_EQ(lastBox(), " 6 Overflow");
    EXPECT_EQ(core::g_strInkrolling, "N");
    EXPECT_EQ(stored("Inkrolling"), "N");

    form->txtMinGameTimeOpen->setText("200");
    db.exec("UPDATE keno_game_config SET GameLocation = 'GONE'"); // the row went meanwhile
    form->cmdModify_Click();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Update Failed", "No records found"}));
    EXPECT_EQ(core::g_strInkrolling, "N");
    EXPECT_EQ(core::g_intMinGameTimeOpen, 0);
    script.clear();

    db.exec("UPDATE keno_game_config SET GameLocation = 'MAIN'");
    // With the row back in place the update succeeds, and only the audit write has nowhere to go.
    db.exec("DROP TABLE keno_trans_log");
    form->txtMinGameTimeOpen->setText("200");
    form->cmdModify_Click();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Configuration Options have been updated.",
                                                 "Write to transaction log failed."}));
    // The failed log write does not undo the save, so the program takes on the stored values.
    EXPECT_EQ(core::g_strInkrolling, "Y");
    EXPECT_EQ(core::g_intMinGameTimeOpen, 200);
}

} // namespace
