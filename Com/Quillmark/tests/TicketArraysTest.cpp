/*
 * Checks how ticket strings are parsed and priced, and the server's rules for game numbers,
 * serials and board regions, with literal inputs and no site database. The first two tests fill a
 * TicketArrays from delimited text, then read back its rows, way count and cost, so parsing has to
 * come before pricing. The rest call free functions in quillmark::detail, which take all they need
 * as arguments. Most run a table of cases, traced so that a failure names its input.
 */
#include <Quillmark/TicketArrays.h>
#include <Quillmark/quillmark_p.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <algorithm>

using quillmark::TicketArrays;

TEST(TicketArrays, CountsPricedWaysAndCostsOneGameInCents)
{
    const struct {
        const char *gca;
        std::int16_t n;
        // Once all n rows are read, this is one less than the ways of the priced rows: 2 + 1 - 1 =
        // 2 in the first case, 1 - 1 = 0 in the last.
        std::int16_t waysCount;
        // Ways times price, summed over the rows: 2 x 100 + 1 x 200 = 400.
        std::int64_t costOfOneGame;
    } cases[] = {
        {"2;1.00;AA;?1;2.00;BB;?", 2, 2, 400},
        {"2;0;AA;?1;2.00;BB;?", 2, 0, 200},       // an unpriced row's ways do not count
        {"2;1.00;AA;?", 2, 2, 200},               // a missing row: no final subtraction
        {"2;1.00;AA;?1;x;BB;?", 2, 2, 200},       // a price that is not a number ends the parse
        {"2abc;1.00;AA;?x;2.00;BB;?", 2, 1, 200}, // letters after the ways; none before
        {"1;0.10;AA;?", 1, 0, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gca);
        TicketArrays arrays;
        arrays.ParseGCArray(c.n, c.gca);
        EXPECT_EQ(arrays.m_intWaysCount, c.waysCount);
        EXPECT_EQ(arrays.CalcGameCost(c.n), c.costOfOneGame);
    }
    TicketArrays arrays;
    arrays.ParseGCArray(2, "2;1.00;AA;?1;2.00;BB;?");
    EXPECT_EQ(arrays.m_GCARows[1].WagerType, "BB");
    // Asking for four rows when two were parsed costs 0, not the 400 of the rows present.
    EXPECT_EQ(arrays.CalcGameCost(4), 0);
}

TEST(TicketArrays, SplitsExplodedRowsAndRefusesNegativeCounts)
{
    TicketArrays arrays;
    // A first argument of 1 goes with two rows here, and each row keeps its closing question mark.
    arrays.ParseEGArray(1, "2|1|2|?2|3|4|?", 15);
    ASSERT_EQ(arrays.m_EGRows.size(), 2u);
    EXPECT_EQ(arrays.m_EGRows[1], "2|3|4|?");
    EXPECT_THROW(arrays.ParseEGArray(0, "2|1|2|?", -1), platform::ComError);
    EXPECT_THROW(arrays.ParseEGArray(-1, "", 15), platform::ComError);
}

TEST(ServerTicketRules, CountsGamesLeftAcrossTheSkippedNumbers)
{
    using quillmark::detail::gamesLeft;
    const struct {
        std::int64_t ticketAbs, games, openAbs, range, left;
    } cases[] = {
        {10, 1, 10, 999, 1},   {10, 1, 11, 999, 0},    {10, 1, 12, 999, -1},
        {998, 3, 1002, 999, 0}, // 998, 999, 1001: 1000 is no game
        {995, 10, 1003, 999, 3}, {995, 10, 1006, 999, 0}, {999, 5, 1002, 999, 3},
        {10, 1, 1010, 999, -998},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.ticketAbs) + " -> " + std::to_string(c.openAbs));
        // The open game itself still counts as left: from 995, ten games run to 999 and then 1001
        // to 1005, so at 1003 three remain. Below zero tells how far past the last game it is.
        EXPECT_EQ(gamesLeft(c.ticketAbs, c.games, c.openAbs, c.range), c.left);
    }
    EXPECT_EQ(quillmark::detail::displayedGame(1003, 999), 3);
}

TEST(ServerTicketRules, ReadsOnlyTheSerialsFormAsATicketNumber)
{
    const struct {
        const char *text;
        bool valid;
        std::int32_t terminal;
        std::int64_t sequence;
    } cases[] = {{"0012 345", true, 12, 345},  {"0012-345", false, 0, 0},   {"0012 ", false, 0, 0},
                 {"12 3456", false, 0, 0},     {"0012 3;4", false, 0, 0},   {"0012 1 or 1=1", false, 0, 0},
                 // Read loosely, these named other tickets: 0012 583, 0012 83, 0012 345.
                 {"00127583", false, 0, 0},    {"0012583", false, 0, 0},    {"0012  345", false, 0, 0},
                 {"0012 +345", false, 0, 0},   {"0012 345 ", false, 0, 0},  {"0012 2147483648", false, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto number = quillmark::detail::parseTicketNumber(c.text);
        // Fatal on a mismatch, so the fields below are not read from an empty optional.
        ASSERT_EQ(number.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(number->terminal, c.terminal);
            EXPECT_EQ(number->sequence, c.sequence);
        }
    }
}

TEST(ServerTicketRules, NamesTheNumbersOfEachRegion)
{
    EXPECT_EQ(quillmark::detail::regionNumbers("ST").substr(0, 6), "1;2;3;");
    const std::string edge = quillmark::detail::regionNumbers("PE");
    // The rim of eight rows of ten: 10 + 10 + 2 x 6 = 32.
    EXPECT_EQ(std::count(edge.begin(), edge.end(), ';'), 32);
    EXPECT_NE(edge.find(";11;20;21;30;"), std::string::npos);
    EXPECT_EQ(edge.substr(edge.size() - 7), "79;80;?");
    const std::string right = quillmark::detail::regionNumbers("RT");
    EXPECT_EQ(right.substr(0, 15), "6;7;8;9;10;16;1");
    EXPECT_EQ(quillmark::detail::regionNumbers("PR"), "?");
}
