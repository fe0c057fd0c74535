/*
 * Drives frmCalculator, a keypad whose Enter key does what g_dblCalcMode says, without the screens
 * behind it. A test sets the mode and the entry, presses Enter, and compares the calls recorded by
 * FakeActions with the expected list, along with the globals and the text left in the entry.
 * ScriptedUi takes the message boxes and modal shows, so refusals can be read as texts and no
 * dialog waits for a user. Modes and results travel in globals, which the fixture resets; within a
 * test, one entry may prepare the next, as the first game of a range does for the last.
 */
#include <core/screens/frmCalculator.h>

#include <core/screens/Globals.h>
#include <core/screens/KeypadActions.h>
#include <core/screens/KeypadGlobals.h>

#include <component/ComError.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace core;
using Calls = std::vector<std::string>;

std::string captionName(WriterCaption control)
{
    switch (control) {
    case WriterCaption::cmdGames: return "cmdGames";
    case WriterCaption::lblCurrentTicketText: return "lblCurrentTicketText";
    case WriterCaption::cmdSpecialPrice: return "cmdSpecialPrice";
    case WriterCaption::lblPaidMessage: return "lblPaidMessage";
    }
    return {};
}

std::string fieldName(WriterField control)
{
    return control == WriterField::txtRecallTicket ? "txtRecallTicket" : "txtReplayTicket";
}

// Records every call as "member(arguments)"; the writer's recall and replay answer with the
// winner flag the test chose, as the real ones set it from the server's reply.
class FakeActions : public KeypadActions {
public:
    Calls calls;
    std::map<int, double> prices;          // g_GCA price per way by row
    // Steers what follows a recall or replay: "N" leads on to PaidTicket, "Y" to the message that
    // the ticket is not a winner, and an empty flag to neither.
    std::string winnerFlag = "N";
    // Answers for both printers' populate members. Zero means the draw was found and may be
    // printed; any other value the tests use makes the keypad skip the print.
    std::function<std::int16_t(const std::string &)> populate = [](const std::string &) { return std::int16_t{0}; };
    std::function<void()> onAction;        // runs inside the ticket members (a member may hide the keypad)
    bool failNext = false;

    // Notes the call before it may throw, so a failing member still appears in the list. The
    // failure is used up by one call: failNext is cleared before the throw, and the next call
    // succeeds again.
    void record(std::string call)
    {
        calls.push_back(std::move(call));
        if (failNext) {
            failNext = false;
            throw platform::ComError(-2147220991, "frmWriter.PaidTicket", "The ticket server is not answering.");
        }
    }

    void frmWriter_DisplayGCA() override { record("DisplayGCA"); }
    void frmWriter_cmdGroup_Click() override { record("cmdGroup_Click"); }
    void frmWriter_Generate_Quick_Pick(std::int16_t groups, std::int16_t &count) override
    {
        record("Generate_Quick_Pick(" + std::to_string(groups) + "," + std::to_string(count) + ")");
    }
    void frmWriter_ReplayOfTicket(const std::string &t) override { g_strWinnerFlag = winnerFlag; record("ReplayOfTicket(" + t + ")"); }
    void frmWriter_RecallOfTicket(const std::string &t, const std::string &copy) override
    {
        // The global is set before the call is recorded, so the keypad finds the flag when the
        // member returns. ReplayOfTicket does the same.
        g_strWinnerFlag = winnerFlag;
        record("RecallOfTicket(" + t + "," + copy + ")");
    }
    void frmWriter_PaidTicket(const std::string &t, std::int16_t flag) override
    {
        record("PaidTicket(" + t + "," + std::to_string(flag) + ")");
        // Runs after the call is recorded and before control returns to the keypad, which is the
        // moment at which a real member could hide it.
        if (onAction)
            onAction();
    }
    void frmWriter_VoidTicket(const std::string &t) override
    {
        record("VoidTicket(" + t + ")");
        if (onAction)
            onAction();
    }
    void frmWriter_RecallOfPreProgrammedTicket(const std::string &t) override { record("RecallOfPreProgrammedTicket(" + t + ")"); }
    void frmWriter_GMAuthorizeTicket(const std::string &t) override { record("GMAuthorizeTicket(" + t + ")"); }
    void frmWriter_WriteAdjustment(double amount, const platform::Variant &code) override
    {
        record("frmWriter.WriteAdjustment(" + vb::CStr(amount) + "," + code.text() + ")");
    }
    void frmWriter_setCaption(WriterCaption control, const std::string &caption) override
    {
        record(captionName(control) + "=" + caption);
    }
    void frmWriter_setText(WriterField control, const std::string &text) override { record(fieldName(control) + "=" + text); }
    void frmWriter_setFocus(WriterField control) override { record("focus " + fieldName(control)); }

    std::int16_t frmWriter_PopulateEltronArrayBallDraw(const std::string &game, const std::string &flag) override
    {
        record("PopulateEltron(" + game + "," + flag + ")");
        return populate(game);
    }
    void frmWriter_EltronPrintBallDraw(std::int32_t game, const std::string &flag) override
    {
        record("EltronPrint(" + std::to_string(game) + "," + flag + ")");
    }
    void frmWriter_refresh_EltronArray() override { record("refresh_EltronArray"); }
    std::int16_t frmWriter_PopulateDataMaxArrayBallDraw(const std::string &game, const std::string &flag) override
    {
        record("PopulateDataMax(" + game + "," + flag + ")");
        return populate(game);
    }
    void frmWriter_DataMaxPrintBallDraw(std::int32_t game, const std::string &flag) override
    {
        record("DataMaxPrint(" + std::to_string(game) + "," + flag + ")");
    }
    void frmWriter_refresh_DataMaxArray() override { record("refresh_DataMaxArray"); }

    double g_GCA_pricePerWay(int row) const override
    {
        // A row without an entry reads as price 0.0, which the keypad takes as not played.
        const auto found = prices.find(row);
        return found == prices.end() ? 0.0 : found->second;
    }
    void g_GCA_setPricePerWay(int row, double price) override
    {
        prices[row] = price;
        record("price[" + std::to_string(row) + "]=" + vb::CStr(price));
    }
    void frmGCA_setPriceCaption(int index, const std::string &caption) override
    {
        record("cmdPrice(" + std::to_string(index) + ")=" + caption);
    }
    void frmQuickPick_Show() override { record("frmQuickPick.Show"); }
    void frmCoupon_WriteAdjustment(double amount, const platform::Variant &code) override
    {
        record("frmCoupon.WriteAdjustment(" + vb::CStr(amount) + "," + code.text() + ")");
    }
    void frmFill_WriteAdjustment(double amount, const platform::Variant &code) override
    {
        record("frmFill.WriteAdjustment(" + vb::CStr(amount) + "," + code.text() + ")");
    }
    void frmChecks_WriteCheck(double amount) override { record("frmChecks.WriteCheck(" + vb::CStr(amount) + ")"); }
    std::int16_t frmHandPayOrVoid_write_trans(const std::string &amount) override
    {
        record("write_trans(" + amount + ")");
        return 0;
    }
    void frmBallDraw_AkvBallDraw(std::int16_t &ballIndex, std::int16_t &position) override
    {
        record("AkvBallDraw(" + std::to_string(ballIndex) + "," + std::to_string(position) + ")");
    }
};

class Keypad : public ::testing::Test {
protected:
    // The members are built before this body runs, so the globals are reset after the keypad
    // exists. The values set here are the defaults the tests count on: 99 games, a closed group,
    // 10 numbers in a group and printer "E", which selects the Eltron members.
    Keypad()
    {
        resetGlobals();
        resetKeypadGlobals();
        g_intMaxGamesOnTicket = 99;
        g_intGroupState = 1;
        g_intMaxNumsInGroup = 10;
        g_strPrinterParameter = "E";
        keypad.show(); // up, as inside its caller's modal show
    }

    // Types the entry and presses Enter in the given mode.
    void enter(double mode, const std::string &input)
    {
        // The mode is set before Enter because the handler reads it from the global. The text is
        // put in directly, past the key handling, so blanks and letters reach the checks as
        // written.
        g_dblCalcMode = mode;
        keypad.txtInput->setText(QString::fromStdString(input));
        keypad.cmdEnter_Click();
    }
    std::string shown() const { return keypad.txtInput->text().toStdString(); }
    std::string prompt() const { return keypad.lblMessage->text().toStdString(); }

    platform::ScriptedUi ui;
    FakeActions actions;
    // The keypad keeps using actions, so actions is declared before it and destroyed after it.
    frmCalculator keypad{actions};
};

TEST_F(Keypad, EachModeCallsItsMemberAndHidesOrStays)
{
    // For the price modes the mode is also the row: 3 sets price[3], 14 sets price[14]. Blanks
    // around the entry are dropped. Mode 31 passes the trimmed text on, so "12.50" keeps its zero,
    // while mode 27 passes a number and shows 12.5. Modes 20 and 30 stay up for the next ticket.
    const struct { double mode; const char *input; Calls calls; bool staysUp; } cases[] = {
        {3, " 1.5 ", {"price[3]=1.5", "DisplayGCA"}, false},
        {14, "2", {"price[14]=2", "DisplayGCA"}, false},
        {16, "", {"frmQuickPick.Show"}, false},
        {20, " 0012 4711", {"VoidTicket(0012 4711)"}, true},
        {21, " 123 ", {}, false},
        {22, "42", {"RecallOfPreProgrammedTicket(42)"}, false},
        {27, " 12.50 ", {"frmCoupon.WriteAdjustment(12.5,CO)"}, false},
        {28, "100", {"frmFill.WriteAdjustment(100,FI)"}, false},
        {29, "0012 4711", {"RecallOfTicket(0012 4711,P)"}, false},
        {30, "0012 4711", {"PaidTicket(0012 4711,0)"}, true},
        {31, " 12.50 ", {"write_trans(12.50)"}, false},
        {34, "0012 4711", {"GMAuthorizeTicket(0012 4711)"}, false},
        {35, "20", {"frmChecks.WriteCheck(20)"}, false},
        {37, "7.25", {"frmFill.WriteAdjustment(7.25,FO)"}, false},
        {39, "5", {"frmWriter.WriteAdjustment(5,CO)"}, false},
        {40, "5", {}, false},   // no such mode: nothing, and the keypad goes
        {2.5, "5", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.input);
        actions.calls.clear();
        // The previous case may have hidden the keypad, so it is shown again; otherwise a case
        // expected to stay up would fail for the wrong reason.
        keypad.show();
        enter(c.mode, c.input);
        EXPECT_EQ(actions.calls, c.calls);
        EXPECT_EQ(keypad.isVisible(), c.staysUp);
        EXPECT_EQ(shown(), "");
        EXPECT_TRUE(ui.texts().empty());
    }
    // Mode 21 calls no member; its result is the customer number, trimmed, in this global.
    EXPECT_EQ(g_strCustomerID, "123");
    EXPECT_EQ(g_fWriterBusy, 1);
    // Mode 16 with an empty entry stands for one group.
    EXPECT_EQ(g_intQuickPickGroups, 1);
}

TEST_F(Keypad, RefusalLeavesModeAndKeypadAndCallsNothing)
{
    g_intMaxGamesOnTicket = 3;
    g_intMaxNumsInGroup = 10;
    // What stays in the entry depends on the refusal. A ticket number of the wrong shape or a
    // count beyond a limit is left for correction; text that is no number, or a number too large
    // for its type, is cleared. The range is checked before the limit: 40000 in mode 15 gets the
    // range message, not the one about 3 games. Mode 24 has the 32-bit range, 15 and 25 the 16-bit
    // one.
    const struct { double mode; const char *input; const char *message; const char *left; } cases[] = {
        {18, "0012", "The length of the ticket number must be at least 6 characters.  The first four must be the "
                     "terminal number, which should be followed by a space.  The sequence number should "
                     "immediately follow the space.", "0012"},
        {30, "00124711", "There must be one space between the terminal number and the ticket number.", "00124711"},
        {19, "00A2 4711", "The input is not a numeric value.  Please enter a numeric value.", ""},
        {27, "12x", "The input is not a numeric value.  Please enter a numeric value.", ""},
        {16, "two", "The input is not a numeric value.  Please enter a numeric value.", ""},
        {15, "4", "Number of games cannot exceed 3.", "4"},
        {32, "11", "You cannot select more than 10 numbers.", "11"},
        {36, "1", "Cannot auto ball draw for one game.", "1"},
        {15, "40000", "The number 40000 is out of range.  Please enter a number between -32768 and 32767.", ""},
        {25, "99999", "The number 99999 is out of range.  Please enter a number between -32768 and 32767.", ""},
        {24, "9999999999", "The number 9999999999 is out of range.  Please enter a number between -2147483648 and "
                           "2147483647.", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.input);
        ui.clear();
        enter(c.mode, c.input);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(shown(), c.left);
        EXPECT_EQ(g_dblCalcMode, c.mode);
        EXPECT_TRUE(keypad.isVisible());
    }
    // Checked once after all cases: no refusal reached a member, and the number of games is still
    // 1.
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_EQ(g_intNumOfGames, 1);
}

TEST_F(Keypad, NumberOfGamesTakesTheWholePartAndPricesBySpecialType)
{
    g_intMaxGamesOnTicket = 3;
    // The fraction is cut off before the limit is applied: 3.9 becomes 3, which the maximum of 3
    // allows.
    enter(15, "3.9");
    EXPECT_EQ(g_intNumOfGames, 3);
    EXPECT_EQ(actions.calls, (Calls{"cmdGames=  Games  3", "DisplayGCA"}));

    // Region and bingo tickets keep their price in row 0: the ticket is worth games x that price.
    actions.calls.clear();
    actions.prices[0] = 2.5;
    // With this special type the price of row 0 decides, 3 x 2.5 = 7.5, and the total goes to the
    // ticket label in place of the DisplayGCA call.
    g_strSpecialType = "B";
    enter(15, "3");
    EXPECT_EQ(actions.calls, (Calls{"cmdGames=  Games  3", "lblCurrentTicketText=7.5"}));
}

TEST_F(Keypad, ReplaySameSerialTwiceIsRefusedUntilAnotherComesBetween)
{
    // The second entry of 4711 is stopped before ReplayOfTicket, so just the message appears.
    // Ticket 4712 then takes the place of the remembered serial, although it is no winner, and
    // 4711 is accepted again: the keypad remembers the last serial, not a list.
    enter(18, "0012 4711");
    enter(18, "0012 4711");
    actions.winnerFlag = "Y";
    enter(18, "0012 4712");
    actions.winnerFlag = "N";
    enter(18, "0012 4711");
    EXPECT_EQ(actions.calls, (Calls{"ReplayOfTicket(0012 4711)", "PaidTicket(0012 4711,0)",
                                    "lblPaidMessage=The ticket scanned has already been replayed.",
                                    "ReplayOfTicket(0012 4712)", "lblPaidMessage=Ticket not a winner.",
                                    "ReplayOfTicket(0012 4711)", "PaidTicket(0012 4711,0)"}));
    EXPECT_EQ(g_strLastReplayedTicket, "0012 4711");
    EXPECT_EQ(g_fWriterBusy, 1);
    EXPECT_TRUE(keypad.isVisible()); // ready for the next ticket
}

TEST_F(Keypad, RecallPaysOnlyALiveTicketAndKeepsItOnTheScreen)
{
    // A recall passes 1 to PaidTicket where a replay passes 0. It also empties and focuses the
    // recall field with either flag, and hides the keypad, while a replay leaves it up.
    enter(19, "0012 4711");
    actions.winnerFlag = "Y";
    enter(19, "0012 4712");
    EXPECT_EQ(actions.calls,
              (Calls{"RecallOfTicket(0012 4711,)", "PaidTicket(0012 4711,1)", "txtRecallTicket=", "focus txtRecallTicket",
                     "RecallOfTicket(0012 4712,)", "lblPaidMessage=Ticket not a winner.", "txtRecallTicket=",
                     "focus txtRecallTicket"}));
    EXPECT_FALSE(keypad.isVisible());
}

// A recall or replay the server refused has shown its own message and left no flag: nothing
// follows it, and a refused replay may be tried again with the same serial.
TEST_F(Keypad, NothingFollowsAFailedRecallOrReplay)
{
    actions.winnerFlag = "";
    enter(19, "0012 4711");
    enter(18, "0012 4711");
    enter(18, "0012 4711");
    EXPECT_EQ(actions.calls, (Calls{"RecallOfTicket(0012 4711,)", "txtRecallTicket=", "focus txtRecallTicket",
                                    "ReplayOfTicket(0012 4711)", "ReplayOfTicket(0012 4711)"}));
    // The serial is not remembered when the flag stayed empty. If it were, the second try would be
    // refused as already replayed.
    EXPECT_EQ(g_strLastReplayedTicket, "");
}

TEST_F(Keypad, RepeatedEntryComesBackWithItsPromptWhenTheActionTookItDown)
{
    // Stands for a member that hides the keypad while it works. After the call the keypad has to
    // notice this and show itself again.
    actions.onAction = [&] { keypad.hide(); };
    const struct { double mode; const char *prompt; } cases[] = {
        {20, "Enter Serial Number of Ticket to be Voided"},
        {30, "Enter Serial Number of Ticket to be Paid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Empties the list of modal shows, so the count of one below holds for the second case
        // too.
        ui.clear();
        std::string promptWhenShown;
        ui.onModal([&](QDialog &) {
            // The prompt is read while the dialog is being shown, since that is when the user
            // would see it. Answering Rejected ends the modal show at once.
            promptWhenShown = prompt();
            return int(QDialog::Rejected);
        });
        keypad.show();
        enter(c.mode, "0012 4711");
        ASSERT_EQ(ui.modals().size(), 1u);
        EXPECT_EQ(ui.modals()[0], &keypad);
        EXPECT_EQ(promptWhenShown, c.prompt);
    }
}

TEST_F(Keypad, RangeAsksForTheLastGameThenPrintsAtMostTwenty)
{
    // The first half of a range stores the game, moves the mode from 25 to 26 and asks again.
    // Nothing is printed yet, and the keypad stays up with an empty entry.
    enter(25, "5");
    EXPECT_EQ(g_dblCalcMode, 26);
    EXPECT_EQ(prompt(), "Enter Last Game Number");
    EXPECT_TRUE(keypad.isVisible());
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(actions.calls.empty());

    enter(26, "100");
    Calls expected;
    // Games 5 to 100 were asked for, but the run ends after twenty, at 5 + 19 = 24. The array is
    // refreshed after each game, so one draw does not run into the next.
    for (int game = 5; game <= 24; ++game) {
        expected.push_back("PopulateEltron(" + std::to_string(game) + ",)");
        expected.push_back("EltronPrint(" + std::to_string(game) + ",)");
        expected.push_back("refresh_EltronArray");
    }
    EXPECT_EQ(actions.calls, expected);
    EXPECT_FALSE(keypad.isVisible());
}

TEST_F(Keypad, RangePrintsOnlyTheGamesWhoseDrawWasFound)
{
    g_strPrinterParameter = "D";
    // Game 7 has no draw. Its print is skipped, its refresh is not, and the run goes on with game
    // 8.
    actions.populate = [](const std::string &game) { return std::int16_t(game == "7" ? -1 : 0); };
    enter(25, "6");
    enter(26, "8");
    EXPECT_EQ(actions.calls, (Calls{"PopulateDataMax(6,)", "DataMaxPrint(6,)", "refresh_DataMaxArray",
                                    "PopulateDataMax(7,)", "refresh_DataMaxArray",
                                    "PopulateDataMax(8,)", "DataMaxPrint(8,)", "refresh_DataMaxArray"}));
}

TEST_F(Keypad, BallDrawOfOneGamePrintsOnlyWhenTheDrawWasFound)
{
    // Both -1 and 3 suppress the print, so the test is for zero and not for a negative value. The
    // refresh follows in all four cases.
    const struct { const char *printer; std::int16_t populated; Calls calls; } cases[] = {
        {"E", 0, {"PopulateEltron(17,)", "EltronPrint(17,)", "refresh_EltronArray"}},
        {"E", -1, {"PopulateEltron(17,)", "refresh_EltronArray"}},
        {"D", 0, {"PopulateDataMax(17,)", "DataMaxPrint(17,)", "refresh_DataMaxArray"}},
        {"D", 3, {"PopulateDataMax(17,)", "refresh_DataMaxArray"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.printer) + std::to_string(c.populated));
        actions.calls.clear();
        g_strPrinterParameter = c.printer;
        actions.populate = [&](const std::string &) { return c.populated; };
        enter(24, " 17 ");
        Calls expected = c.calls;
        // After the print the replay field gets the focus and is emptied, in this order; hiding
        // the keypad does the same two steps the other way round.
        expected.insert(expected.end(), {"focus txtReplayTicket", "txtReplayTicket="});
        EXPECT_EQ(actions.calls, expected);
    }
}

TEST_F(Keypad, HideAbandonsARangeAndTheNextCallerStartsFresh)
{
    // Ask is static and works on the default instance, so this keypad is put there. It has to be
    // taken out again at the end, because the fixture destroys the keypad and the pointer would
    // outlive it.
    frmCalculator::setDefaultInstance(&keypad);
    enter(25, "5");
    keypad.cmdHide_Click();
    // The abandoned range had moved the mode to 26. Setting it to 0 keeps the next caller from
    // being taken for the second half of that range.
    EXPECT_EQ(g_dblCalcMode, 0);
    EXPECT_FALSE(keypad.isVisible());
    EXPECT_FALSE(keypad.isLoaded());
    EXPECT_EQ(actions.calls, (Calls{"txtReplayTicket=", "focus txtReplayTicket"}));

    // With a last ticket present, loading in mode 30 fills it into the entry. The empty entry
    // checked after Ask therefore shows that Ask clears it after loading.
    g_strLastTicketNumber = "0012 4711";
    frmCalculator::Ask(30, "Enter Serial Number of Ticket to be Paid");
    EXPECT_TRUE(keypad.isLoaded());
    EXPECT_EQ(ui.modals(), std::vector<QDialog *>{&keypad});
    EXPECT_EQ(prompt(), "Enter Serial Number of Ticket to be Paid");
    EXPECT_EQ(shown(), ""); // the caller empties what loading filled in

    keypad.reject(); // Escape abandons the entry as Hide does
    EXPECT_EQ(g_dblCalcMode, 0);
    EXPECT_FALSE(keypad.isLoaded());
    frmCalculator::setDefaultInstance(nullptr);
}

TEST_F(Keypad, LoadingFillsTheLastTicketForTicketModes)
{
    g_strLastTicketNumber = "0012 4711";
    // Modes 18, 19, 20 and 30 offer the last ticket, while 29 does not, although it takes a ticket
    // number too. Loading sets a prompt for 18 and 16; for the others the label ends up empty,
    // even right after a case that had filled it.
    const struct { double mode; const char *input; const char *prompt; } cases[] = {
        {18, "0012 4711", "Enter Serial Number of Ticket to be Replayed"},
        {19, "0012 4711", ""},
        {20, "0012 4711", ""},
        {30, "0012 4711", ""},
        {16, "", "Enter Number of Ways"},
        {29, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        g_dblCalcMode = c.mode;
        keypad.Form_Load();
        EXPECT_EQ(shown(), c.input);
        EXPECT_EQ(prompt(), c.prompt);
    }
}

TEST_F(Keypad, AmountForRowsClosesTheOpenGroupThenPricesEveryPlayedRow)
{
    // State 0 means that a group is still open, so cmdGroup_Click has to come first; the rows are
    // priced after it. Rows without a price, such as 1, are passed over.
    g_intGroupState = 0;
    g_intMaxNumsInGroup = 17;
    actions.prices = {{0, 1.0}, {2, 0.5}, {15, 2.0}, {16, 1.0}, {17, 4.0}};
    enter(23, " 3 ");
    // Rows 0 and 2 also get a new caption on their price button; rows 15 and 16 change the price
    // alone.
    EXPECT_EQ(actions.calls, (Calls{"cmdGroup_Click", "cmdPrice(0)=3", "price[0]=3", "cmdPrice(2)=3", "price[2]=3",
                                    "price[15]=3", "price[16]=3", "DisplayGCA"}));
    EXPECT_EQ(actions.prices[17], 4.0); // past the largest group: not a row of this ticket

    actions.calls.clear();
    actions.prices.clear();
    g_intGroupState = 1;
    enter(23, "3");
    // No row has a price and the group is closed, so the amount lands nowhere and just the display
    // is refreshed.
    EXPECT_EQ(actions.calls, (Calls{"DisplayGCA"}));
}

TEST_F(Keypad, NoReadBallGoesToTheConsoleOnlyWhenNewAndOnTheBoard)
{
    // Fills the board with balls 41 to 60, then marks entry 6 as not read. Positions count from 1,
    // so entry 6 is position 7.
    for (int entry = 0; entry < 20; ++entry)
        g_intBlowerBalls[entry] = entry + 41;
    g_intBlowerBalls[6] = 255;
    g_intNoReadPosition = 7;
    // Ball 41 already lies in entry 0 and is refused with the position to correct; 81 is refused
    // as a number. Both leave the keypad up for another try.
    enter(38, "41");
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"Number 41 was already selected.  Please enter the correct ball for position 7."});
    EXPECT_EQ(shown(), "");
    enter(38, "81");
    EXPECT_EQ(ui.texts().back(), "81 is not a valid number.");
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_TRUE(keypad.isVisible());

    enter(38, "12");
    // The ball goes out as an index counted from 0, so 12 becomes 11, while the position stays
    // counted from 1.
    EXPECT_EQ(actions.calls, (Calls{"AkvBallDraw(11,7)"}));
    EXPECT_FALSE(keypad.isVisible());
    // A cursor set during the draw has to be taken back; one left on the override stack would stay
    // over the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Keypad, QuickPickCountsUseTheGroupsAskedFor)
{
    // The three groups serve one quick pick: the first call gets 3, and the later entries in modes
    // 32 and 17 get 1. The count has to be asked for again with mode 16.
    g_intQuickPickGroups = 3;
    enter(17, "4");
    EXPECT_EQ(g_dblCalcMode, 0);
    enter(32, "5");
    enter(17, "6");
    EXPECT_EQ(actions.calls, (Calls{"Generate_Quick_Pick(3,4)", "Generate_Quick_Pick(1,5)", "Generate_Quick_Pick(1,6)"}));

    // The fraction is cut off, not rounded: 2.7 gives 2 groups, where rounding would give 3.
    enter(16, "2.7");
    EXPECT_EQ(g_intQuickPickGroups, 2);
}

TEST_F(Keypad, SpecialPriceShowsGamesTimesPrice)
{
    g_intNumOfGames = 4;
    enter(33, " 1.25 ");
    // The total is 4 games x 1.25 = 5, written without decimals. The price is stored in row 0
    // before the total is shown.
    EXPECT_EQ(actions.calls, (Calls{"cmdSpecialPrice=1.25", "price[0]=1.25", "lblCurrentTicketText=5"}));
}

TEST_F(Keypad, AutoDrawGamesRoundsToEven)
{
    // A half goes to the even neighbour, so 2.5 becomes 2.
    enter(36, "2.5");
    EXPECT_EQ(g_intAutoDrawGamesLeft, 2);
    enter(36, "12");
    EXPECT_EQ(g_intAutoDrawGamesLeft, 12);
}

TEST_F(Keypad, ScannerDashPerformsEnterAndNeverReachesTheEntry)
{
    g_dblCalcMode = 30;
    keypad.txtInput->clear();
    keypad.txtInput->setFocus();
    // Sends the keys as a scanner would, the dash last. The key code is 0 and just the text is
    // filled in, so the keypad has to recognise the dash by its text. The serial passed on has no
    // dash, and Enter empties the entry.
    for (const QChar c : QStringLiteral("0012 4711-")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(keypad.txtInput, &press);
    }
    EXPECT_EQ(actions.calls, (Calls{"PaidTicket(0012 4711,0)"}));
    EXPECT_EQ(shown(), "");
}

TEST_F(Keypad, KeysBuildTheEntry)
{
    keypad.txtInput->clear();
    // The buttons are indexed by their digit, so the list spells 0012. Clicking them tests the
    // wiring of the buttons as well as the text they build.
    for (int digit : {0, 0, 1, 2})
        keypad.cmdNumPad[digit]->click();
    keypad.cmdSpace->click();
    keypad.cmdNumPad[4]->click();
    keypad.cmdDecimal->click();
    keypad.cmdNumPad[9]->click();
    EXPECT_EQ(shown(), "0012 4.9");
    // The two presses take away the 9 and then the decimal point.
    keypad.cmdBackSpace->click();
    keypad.cmdBackSpace->click();
    EXPECT_EQ(shown(), "0012 4");
    keypad.cmdClear->click();
    // Backspace on an empty entry must do nothing; removing a character without checking the
    // length would go wrong here.
    keypad.cmdBackSpace->click(); // nothing left to remove
    EXPECT_EQ(shown(), "");
}

TEST_F(Keypad, FailureOfAMemberIsShownAndTheKeypadStays)
{
    // Makes PaidTicket throw. The keypad catches the error, shows its description and keeps the
    // entry, so the user can press Enter again; after a success the entry would be empty.
    actions.failNext = true;
    enter(30, "0012 4711");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"The ticket server is not answering."});
    EXPECT_TRUE(keypad.isVisible());
    EXPECT_EQ(shown(), "0012 4711");
}

} // namespace

