/*
 * Steps a Marquee by hand, with no timer, and checks its text, alignment and line changes. Each
 * test loads rows with setRows, calls startNextLine to stand at the first line, then lets run()
 * step and record. The step numbers follow from a stored line: two alignment digits, the text,
 * three blanks.
 */
#include <BallBoard/Marquee.h>

#include <gtest/gtest.h>

namespace {

using ballboard::Marquee;
using Alignment = Marquee::Alignment;

// What the marquee shows after each step, from the first line's start on.
struct Shown {
    std::string text;
    Alignment alignment;
    bool newLine;
};

// Reads text and alignment after step() has returned, so an entry with newLine set already shows
// the line that begins. Entry 0 belongs to step 1.
std::vector<Shown> run(Marquee &marquee, int steps)
{
    std::vector<Shown> shown;
    for (int i = 0; i < steps; ++i) {
        const bool newLine = marquee.step();
        shown.push_back({marquee.text(), marquee.alignment(), newLine});
    }
    return shown;
}

TEST(BoardMarquee, ThreeRowsAreTypedLeftRightAndCentredThenFromTheFirstAgain)
{
    Marquee marquee;
    marquee.setRows({"A", "B", "C", "D"});
    // Index 0 stays empty, so lines count from 1; the fourth row takes prefix 01 again.
    EXPECT_EQ(marquee.strMarqueeLines, (std::vector<std::u32string>{U"", U"01A   ", U"02B   ", U"03C   ", U"01D   "}));

    marquee.setRows({"A", "B", "C"});
    marquee.startNextLine();
    EXPECT_EQ(marquee.text(), " ");
    const auto shown = run(marquee, 22);
    // Step by step (1-based): two alignment steps, the character, three blanks, the next line.
    const struct { int step; std::string text; Alignment alignment; bool newLine; } expected[] = {
        {1, " ", Alignment::Left, false},     {2, " ", Alignment::Left, false},
        {3, " A", Alignment::Left, false},    {6, " A   ", Alignment::Left, false},
        {7, " ", Alignment::Centre, true},    {8, " ", Alignment::Right, false},
        {10, " B", Alignment::Right, false},  {14, " ", Alignment::Centre, true},
        {15, " ", Alignment::Centre, false},  {17, " C", Alignment::Centre, false},
        {21, " ", Alignment::Centre, true},   {22, " ", Alignment::Left, false},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE("step " + std::to_string(e.step));
        const Shown &s = shown[static_cast<std::size_t>(e.step - 1)];
        EXPECT_EQ(s.text, e.text);
        EXPECT_EQ(s.alignment, e.alignment);
        EXPECT_EQ(s.newLine, e.newLine);
    }
    int newLines = 0;
    for (const Shown &s : shown)
        newLines += s.newLine;
    EXPECT_EQ(newLines, 3); // every line takes its 1 + 6 steps, no more
    EXPECT_EQ(marquee.intMarqueeLine, 1);
}

TEST(BoardMarquee, ALineTakesItsLengthAndSixSteps)
{
    // Steps are the characters plus six: 9 + 6 = 15 for "Good luck", and 4 + 6 = 10 for "Café",
    // whose é is two bytes in UTF-8 but one step.
    const struct { std::string value; int steps; std::string full; } cases[] = {
        {"", 6, "    "},
        {"Good luck", 15, " Good luck   "},
        {"Café", 10, " Café   "}, // typed by characters, never half of one
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        Marquee marquee;
        marquee.setRows({c.value, "next"});
        marquee.startNextLine();
        const auto shown = run(marquee, c.steps);
        for (int i = 0; i + 1 < c.steps; ++i)
            EXPECT_FALSE(shown[static_cast<std::size_t>(i)].newLine) << "step " << i + 1;
        // The line stands whole one step before the change, hence index steps - 2.
        EXPECT_EQ(shown[static_cast<std::size_t>(c.steps - 2)].text, c.full);
        EXPECT_TRUE(shown.back().newLine);
        EXPECT_EQ(marquee.intMarqueeLine, 2);
    }
}

TEST(BoardMarquee, WithoutRowsOnlyTheBlankShows)
{
    Marquee marquee;
    marquee.setRows({});
    marquee.startNextLine();
    // Ten steps outlast the six an empty row takes, so a line made from nothing would show as
    // newLine.
    for (const Shown &s : run(marquee, 10)) {
        EXPECT_EQ(s.text, " ");
        EXPECT_FALSE(s.newLine);
    }
    EXPECT_FALSE(marquee.hasLines());
}

} // namespace
