/*
 * Checks what an operator types at the keypad, from raw text to a number, a list of games or a
 * refusal. A check answers nullopt for an accepted entry, else a KeypadRefusal whose text and flag
 * are both compared. Modes arrive as doubles and choose which rule an entry must pass, while the
 * conversions answer nullopt when the result does not fit their integer type. The tests lean on
 * values at either side of each limit.
 */
#include <core/screens/KeypadRules.h>

#include <gtest/gtest.h>

namespace {

using core::KeypadCheck;
using core::KeypadRefusal;

// Refusals are compared as whole texts, so the double blanks between sentences count too.
const char kTooShort[] = "The length of the ticket number must be at least 6 characters.  The first four must be the "
                         "terminal number, which should be followed by a space.  The sequence number should "
                         "immediately follow the space.";
const char kNotNumeric[] = "The input is not a numeric value.  Please enter a numeric value.";
const char kNoBlank[] = "There must be one space between the terminal number and the ticket number.";

// Where an entry breaks one rule but meets another, the expected text shows which check answers:
// 00124711 is long enough and numeric, so only the missing blank is reported, while 0012 followed
// by a blank has five characters and is refused for its length.
TEST(KeypadRules, TicketNumberNeedsTerminalBlankAndSequence)
{
    const struct { const char *input; KeypadCheck expected; } cases[] = {
        {"0012 4711", std::nullopt},
        {"0012 4", std::nullopt},                         // six characters: the shortest ticket
        {"00124711", KeypadRefusal{kNoBlank, false}},     // digits pass, the blank is missing
        {"0012", KeypadRefusal{kTooShort, false}},
        {"0012 ", KeypadRefusal{kTooShort, false}},
        {"00A2 4711", KeypadRefusal{kNotNumeric, true}},
        {"0012 47X1", KeypadRefusal{kNotNumeric, true}},
        // Numbers to the numeric test, yet no serial: each would reach the server as another text.
        {"0012 +4711", KeypadRefusal{kNotNumeric, true}},
        {"0012 47.1", KeypadRefusal{kNotNumeric, true}},
        {"12.5 4711", KeypadRefusal{kNotNumeric, true}},
        {"0012  4711", KeypadRefusal{kNoBlank, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(core::checkTicketNumber(c.input), c.expected);
    }
}

// The same text can pass in one mode and fail in another: 0012 is a plain number for mode 22 but
// too short a ticket for mode 18, and 0012 4711 is a ticket for mode 19 but no number for mode 38.
// An empty entry passes in mode 16 and fails in mode 15.
TEST(KeypadRules, EachModeChecksItsKindOfEntry)
{
    const struct { double mode; const char *input; bool accepted; } cases[] = {
        {16, "", true},          // no number: one group
        {16, "2.7", true},
        {16, "two", false},
        {15, "", false},
        {15, "3.9", true},
        {21, "12a", false},
        {27, " 12.50 ", true},
        {18, "0012", false},     // the ticket modes take a ticket number...
        {19, "0012 4711", true},
        {20, "00124711", false},
        {29, "0012 4711", true},
        {30, "0012", false},
        {34, "0012", false},
        {22, "0012", true},      // ...a saved ticket is asked by its number alone
        {38, "0012 4711", false},
        {15.5, "abc", false},    // no such mode: still a number is wanted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.input) + " in mode " + std::to_string(c.mode));
        // Only acceptance is compared here; the wording of refusals is left to the other tests.
        EXPECT_EQ(!core::checkEntry(c.mode, c.input).has_value(), c.accepted);
    }
}

// The range applies after the floor, not before: 32767.9 becomes 32767 and fits. The floor goes
// down rather than towards zero, so -0.5 gives -1.
TEST(KeypadRules, WholePartIsTheFloorAndMustFitSixteenBits)
{
    const struct { const char *input; std::optional<std::int16_t> expected; } cases[] = {
        {"3.9", 3}, {"2.7", 2}, {" 12 ", 12}, {"-0.5", -1}, {"32767", 32767}, {"32767.9", 32767},
        {"-32768", -32768}, {"32768", std::nullopt}, {"-32769", std::nullopt}, {"1e10", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(core::wholePart(c.input), c.expected);
    }
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. By the same rule 32767.5
    // becomes 32768, one too many for sixteen bits.
    EXPECT_EQ(core::roundedInteger(2.5), std::int16_t{2});
    EXPECT_EQ(core::roundedInteger(3.5), std::int16_t{4});
    EXPECT_EQ(core::roundedInteger(32767.5), std::nullopt);
    // The fraction is rounded away before the 32-bit limit is applied, so .4 above the largest
    // value still fits.
    EXPECT_EQ(core::roundedLong(2147483647.4), 2147483647);
    EXPECT_EQ(core::roundedLong(2147483648.0), std::nullopt);
    EXPECT_EQ(core::integerOutOfRange("40000"),
              (KeypadRefusal{"The number 40000 is out of range.  Please enter a number between -32768 and 32767.", true}));
}

TEST(KeypadRules, LimitsNameTheirMaximumAndKeepTheEntry)
{
    // The maximum itself is allowed; the first refusal comes at one above it.
    EXPECT_EQ(core::checkNumberOfGames(3, 3), std::nullopt);
    EXPECT_EQ(core::checkNumberOfGames(4, 3), (KeypadRefusal{"Number of games cannot exceed 3.", false}));
    EXPECT_EQ(core::checkQuickPickCount(10, 10), std::nullopt);
    EXPECT_EQ(core::checkQuickPickCount(11, 10), (KeypadRefusal{"You cannot select more than 10 numbers.", false}));

    const KeypadRefusal oneGame{"Cannot auto ball draw for one game.", false};
    EXPECT_EQ(core::checkAutoDrawGames("1"), oneGame);
    // The entry is judged by its value, not its spelling, so 1.0 is one game as well.
    EXPECT_EQ(core::checkAutoDrawGames("1.0"), oneGame);
    EXPECT_EQ(core::checkAutoDrawGames("2"), std::nullopt);
    EXPECT_EQ(core::checkAutoDrawGames("40000"), core::integerOutOfRange("40000"));
}

TEST(KeypadRules, NoReadBallMustBeNewAndOnTheBoard)
{
    // Slots count from zero and positions from one: slot 0 is position 1 with ball 41, slot 19 is
    // position 20 with ball 60. The 255 in slot 2 replaces ball 43.
    std::array<int, 21> blower{};
    for (int entry = 0; entry < 20; ++entry)
        blower[entry] = entry + 41;  // positions 1 to 20 reported balls 41 to 60...
    blower[2] = 255;                 // ...except position 3, which was not read
    blower[20] = 7;                  // past the twentieth position: not a reported ball
    const struct { const char *input; KeypadCheck expected; } cases[] = {
        {"7", std::nullopt},
        {"1", std::nullopt},
        {"80", std::nullopt},
        {"41", KeypadRefusal{"Number 41 was already selected.  Please enter the correct ball for position 3.", true}},
        {"60", KeypadRefusal{"Number 60 was already selected.  Please enter the correct ball for position 3.", true}},
        {"0", KeypadRefusal{"0 is not a valid number.", true}},
        {"81", KeypadRefusal{"81 is not a valid number.", true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        // The 80 passed last is the highest ball allowed, hence 80 passes and 81 is refused.
        EXPECT_EQ(core::checkNoReadBall(c.input, blower, 3, 80), c.expected);
    }
}

TEST(KeypadRules, RangePrintsAtMostTwentyGames)
{
    std::vector<int> fiveTo24;
    for (int game = 5; game <= 24; ++game)
        fiveTo24.push_back(game);
    // Both ends are included, so twenty games from 5 end at 24, and the 76 games after that are
    // cut off.
    EXPECT_EQ(core::ballDrawRange(5, 100), fiveTo24);
    EXPECT_EQ(core::ballDrawRange(5, 24), fiveTo24);
    EXPECT_EQ(core::ballDrawRange(5, 5), std::vector<int>{5});
    EXPECT_TRUE(core::ballDrawRange(6, 5).empty());
    // The largest 16-bit game number must be listed once and end the range; a 16-bit counter could
    // not step past it.
    EXPECT_EQ(core::ballDrawRange(32767, 32767), std::vector<int>{32767});
}

// Fractions are not rounded to a neighbouring mode: 15.5 gives -1, as a negative mode does, while
// 0 remains a mode.
TEST(KeypadRules, OnlyWholeModesAct)
{
    EXPECT_EQ(core::keypadMode(15.0), 15);
    EXPECT_EQ(core::keypadMode(0.0), 0);
    EXPECT_EQ(core::keypadMode(15.5), -1);
    EXPECT_EQ(core::keypadMode(-1.0), -1);
}

} // namespace
