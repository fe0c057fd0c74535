/*
 * Checks validateAutomation from both sides: entries it must refuse, with the field and message it
 * names, and entries it must accept, with the values to be saved. Both tests build their entries
 * with entry() and run through a table of cases. The result is a variant, so each loop first
 * asserts which alternative it holds and then reads it.
 */
#include <balldraw/AutomationSettings.h>

#include <gtest/gtest.h>

namespace {

using balldraw::AutomationEntry;
using balldraw::AutomationField;
using balldraw::AutomationRefusal;
using balldraw::AutomationValues;

const std::string kClearNumeric =
    "The seconds related to Automatic Clearing of the Board must be numeric and must greater than or equal to zero.";
const std::string kStartNumeric =
    "The seconds related to Automatic Starting of the Game must be numeric and must greater than or equal to zero.";
const std::string kCloseNumeric =
    "The seconds related to Automatic Closing of the Board must be numeric and must greater than or equal to zero.";
// The messages are compared character for character, so the two spaces before "minimum" are part
// of what is expected. The 300 in the text is the minGameTimeOpen that entry() sets.
const std::string kClearTooLong = "The Auto Clear time cannot be set to a value greater than the  minimum time "
                                  "between games.  The minimum seconds between games is 300.";
const std::string kStartTooShort = "The Auto Start time cannot be set to a value less than the  minimum time "
                                   "between games.  The minimum seconds between games is 300.";

// Switches clearing and starting on with the given texts and leaves the close row at its defaults;
// a test that needs that row sets it itself.
AutomationEntry entry(const std::string &clear, const std::string &start)
{
    AutomationEntry e;
    e.autoBoardClear = true;
    e.boardClearSeconds = clear;
    e.autoStartGame = true;
    e.startGameSeconds = start;
    e.minGameTimeOpen = 300;
    return e;
}

TEST(AutomationSettings, RefusesSecondsOutsideTheRulesWithTheRowsMessage)
{
    // Each case breaks one field only, so the field reported is unambiguous. With a minimum of
    // 300, a clear of 301 is one too long and a start of 299 one too short, while 300 is valid for
    // both. 32768 is one above the largest 16-bit value and gets the numeric message, not one of
    // its own.
    const struct { const char *clear; const char *start; AutomationField field; const std::string &message; } cases[] = {
        {"301", "300", AutomationField::BoardClear, kClearTooLong},
        {"abc", "300", AutomationField::BoardClear, kClearNumeric},
        {"-1", "300", AutomationField::BoardClear, kClearNumeric},
        {"300", "299", AutomationField::StartGame, kStartTooShort},
        {"300", "", AutomationField::StartGame, kStartNumeric},
        {"300", "-5", AutomationField::StartGame, kStartNumeric},
        {"300", "32768", AutomationField::StartGame, kStartNumeric},
        {"300", "32767.5", AutomationField::StartGame, kStartNumeric}, // rounds past the 16-bit setting
        {"300", "1e9", AutomationField::StartGame, kStartNumeric},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.clear) + " / " + c.start);
        const auto result = validateAutomation(entry(c.clear, c.start));
        // An assertion that ends the test, because std::get on the wrong alternative would throw.
        ASSERT_TRUE(std::holds_alternative<AutomationRefusal>(result));
        EXPECT_EQ(std::get<AutomationRefusal>(result).field, c.field);
        EXPECT_EQ(std::get<AutomationRefusal>(result).message, c.message);
    }
    // The close seconds are checked when their switch is on, even though the next test shows that
    // a valid value is saved as 0.
    AutomationEntry close = entry("300", "300");
    close.autoCloseBoard = true;
    close.closeBoardSeconds = "x";
    EXPECT_EQ(std::get<AutomationRefusal>(validateAutomation(close)).message, kCloseNumeric);
}

TEST(AutomationSettings, SavesWholeSecondsAndZeroForStepsSwitchedOff)
{
    // Expected values are the texts for clear, close, start and game mode, followed by the three
    // numbers. Halves go to the even second: 120.5 becomes 120 here, while 32767.5 in the test
    // above goes up to 32768 and is refused.
    const struct { AutomationEntry entry; AutomationValues expected; } cases[] = {
        {entry("300", "300"), {"300", "0", "300", "2", 300, 0, 300}},
        {entry(" 0 ", "1e3"), {"0", "0", "1000", "2", 0, 0, 1000}},   // "1e3" is saved as the seconds it means
        {entry("120.5", "32767"), {"120", "0", "32767", "2", 120, 0, 32767}},
        {entry("abc", "-4"), {"0", "0", "0", "1", 0, 0, 0}},          // both unchecked: not looked at
    };
    auto &unchecked = const_cast<AutomationEntry &>(cases[3].entry);
    unchecked.autoBoardClear = false;
    unchecked.autoStartGame = false;
    // With automatic starting off and the blower on, the expected game mode is "1"; the cases that
    // start automatically expect "2".
    unchecked.autoBlower = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry.boardClearSeconds + " / " + c.entry.startGameSeconds);
        auto withClose = c.entry;
        withClose.autoCloseBoard = true;  // the hidden close row keeps nothing
        withClose.closeBoardSeconds = "45";
        const auto result = validateAutomation(withClose);
        ASSERT_TRUE(std::holds_alternative<AutomationValues>(result));
        const auto &v = std::get<AutomationValues>(result);
        EXPECT_EQ(v.boardClear, c.expected.boardClear);
        EXPECT_EQ(v.closeBoard, "0");
        EXPECT_EQ(v.startGame, c.expected.startGame);
        EXPECT_EQ(v.autoGame, c.expected.autoGame);
        EXPECT_EQ(v.boardClearSeconds, c.expected.boardClearSeconds);
        EXPECT_EQ(v.closeBoardSeconds, 0);
        EXPECT_EQ(v.startGameSeconds, c.expected.startGameSeconds);
    }
}

} // namespace
