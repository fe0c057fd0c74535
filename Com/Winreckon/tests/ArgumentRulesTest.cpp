// Every argument a caller hands the pay calculation keeps the rules of its table: anything else is
// refused with the calculation's number before anything is written or printed, on either engine.

#include "WinreckonFixture.h"

#include <Winreckon/WinreckonCodes.h>

#include <component/ComError.h>

#include <string_view>

namespace {

using platform::ComError;
using platform::Variant;
using platform::VariantList;

// Builds a string with a NUL in its middle: withNul("A1") is four characters long, A, 1, NUL and
// x. The NUL is appended as a counted string because a plain literal would end at it. A check that
// stopped reading at the NUL would see only the good value "A1" and let the rest through.
std::string withNul(const std::string &text) { return text + std::string(1, '\0') + "x"; }

// One spoiled call: the member to call by name, its whole argument list and the error number it
// must raise. The name is more than a label, since the test picks the expected description by it
// for the three game range rows; renaming one of those changes what is checked.
struct ArgumentCase {
    const char *name;
    const char *member;
    VariantList arguments;
    long code;
};

// The good calls: CalculateTickets {"A1", "5", "7", "", 999, "N"}; PrintGameResults {"A1", "N", "10",
// the draw, "", 20, ""}; InsertKenoBigWins {"A1", "10"}. Each case spoils one argument.
VariantList calculation(std::size_t at, const Variant &value)
{
    // The positions are location, terminal, log id, server, game range and inkrolling flag, so
    // calculation(4, 9) gives {"A1", "5", "7", "", 9, "N"}. The index isn't checked and must stay
    // below 6.
    VariantList arguments{"A1", "5", "7", "", 999, "N"};
    arguments[at] = value;
    return arguments;
}

VariantList printing(std::size_t at, const Variant &value)
{
    // Seven positions here: location, inkrolling flag, game number, draw, server, balls per game
    // and re-evaluation flag; the index must stay below 7.
    VariantList arguments{"A1", "N", "10", WinreckonTest::kDraw, "", 20, ""};
    arguments[at] = value;
    return arguments;
}

// The number depends on the argument and the member. A malformed location gives -27, but the
// well-formed "B1" gives -26 from CalculateTickets and -25 from PrintGameResults. A bad terminal
// or log id gives -26 even when it is empty, overlong or holds a NUL.
const ArgumentCase kCases[] = {
    {"LocationWithNul", "CalculateTickets", calculation(0, withNul("A1")), -27},
    {"LocationEmpty", "CalculateTickets", calculation(0, ""), -27},
    {"LocationOverLong", "CalculateTickets", calculation(0, std::string(21, 'A')), -27},
    {"LocationWithLineBreak", "CalculateTickets", calculation(0, "A1\n"), -27},
    {"LocationUnknown", "CalculateTickets", calculation(0, "B1"), -26}, // no station of the caller there either
    {"TerminalUnknown", "CalculateTickets", calculation(1, "9999"), -26},
    {"TerminalWithNul", "CalculateTickets", calculation(1, withNul("5")), -26},
    {"TerminalEmpty", "CalculateTickets", calculation(1, ""), -26},
    {"LogIdZero", "CalculateTickets", calculation(2, "0"), -26},
    {"LogIdOverLong", "CalculateTickets", calculation(2, std::string(100000, '7')), -26},
    {"ServerWithNul", "CalculateTickets", calculation(3, withNul("host")), -27},
    {"ServerWithSemicolon", "CalculateTickets", calculation(3, "host;x"), -27},
    {"ServerOverLong", "CalculateTickets", calculation(3, std::string(256, 'h')), -27},
    {"GameRangeNotTheLocations", "CalculateTickets", calculation(4, 9), -27},
    {"GameRangeNegative", "CalculateTickets", calculation(4, -1), -27},
    {"InkrollingWithNul", "CalculateTickets", calculation(5, withNul("Y")), -27},
    {"InkrollingLowerCase", "CalculateTickets", calculation(5, "y"), -27},
    {"RecalculationServer", "ReCalculateTickets", {"A1", "5", "7", 11, "a b", 999, "N"}, -27},
    {"RecalculationGameRange", "ReCalculateTickets", {"A1", "5", "7", 11, "", 99, "N"}, -27},
    {"PrintLocationUnknown", "PrintGameResults", printing(0, "B1"), -25},
    {"PrintLocationWithNul", "PrintGameResults", printing(0, withNul("A1")), -27},
    {"PrintInkrolling", "PrintGameResults", printing(1, "Yes"), -27},
    {"PrintGameNumberNotDigits", "PrintGameResults", printing(2, "10 or 1=1"), -27},
    {"PrintGameNumberEmpty", "PrintGameResults", printing(2, ""), -27},
    {"PrintDrawWithLineBreak", "PrintGameResults", printing(3, "1,2\r\nForged line"), -27},
    {"PrintDrawBallOutOfRange", "PrintGameResults", printing(3, "1,2,81"), -27},
    {"PrintDrawEmpty", "PrintGameResults", printing(3, ""), -27},
    {"PrintServer", "PrintGameResults", printing(4, "h/x"), -27},
    {"PrintBallsPerGame", "PrintGameResults", printing(5, 0), -27},
    {"PrintReEvalFlag", "PrintGameResults", printing(6, "RE\n"), -27},
    {"BigWinsGameWithNul", "InsertKenoBigWins", {"A1", withNul("10")}, -27},
    {"BigWinsGameNotANumber", "InsertKenoBigWins", {"A1", "ten"}, -27},
    {"BigWinsLocationEmpty", "InsertKenoBigWins", {"", "10"}, -27},
};

class ArgumentRulesTest : public WinreckonTest, public testing::WithParamInterface<ArgumentCase> {};

// The ticket wins and the approval limit is lowered to 0.5, so a call that slipped through would
// have a payout to write and results to print. Without them the unchanged tables would prove
// little.
TEST_P(ArgumentRulesTest, RefusedWithItsNumberAndNothingWritten)
{
    const ArgumentCase &c = GetParam();
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}}});
    m_db.exec("update keno_game_config set MinWinGMApproval = 0.5");
    // Taken after the ticket and the limit are in place, so that only the refused call can make a
    // difference.
    const std::string before = snapshot();
    try {
        platform::CreateObject("Winreckon.clsWinreckon")->call(c.member, c.arguments);
        FAIL() << "the call must be refused";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), c.code) << error.description();
        EXPECT_EQ(error.source(), std::string("clsWinreckon.") + c.member);
        // The text is compared only for this code; the other rows are held to number and source.
        // The names go through string_view because == on two char pointers would compare
        // addresses.
        if (c.code == winreckon::codes::BadArgument) {
            EXPECT_EQ(error.description(), std::string(winreckon::codes::kFailurePrefix) + "  "
                                               + (c.name == std::string_view("GameRangeNotTheLocations")
                                                          || c.name == std::string_view("GameRangeNegative")
                                                          || c.name == std::string_view("RecalculationGameRange")
                                                      ? winreckon::codes::kGameRangeText
                                                      : winreckon::codes::kBadArgumentText));
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dayFile(), "");
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentRulesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ArgumentCase> &info) { return std::string(info.param.name); });

// The calls the cases spoil are sound as they stand: each is answered.
TEST_F(WinreckonTest, TheUnspoiledCallsAreAnswered)
{
    // If a base call were itself refused, the spoiled cases could pass for the wrong reason; this
    // test rules that out. Putting "A1" at position 0 leaves the good lists unchanged.
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}}});
    m_db.exec("update keno_game_config set MinWinGMApproval = 0.5");
    auto server = platform::CreateObject("Winreckon.clsWinreckon");
    EXPECT_EQ(server->call("CalculateTickets", calculation(0, "A1")), Variant("0"));
    EXPECT_EQ(server->call("InsertKenoBigWins", {"A1", "10"}), Variant(0));
    EXPECT_EQ(server->call("PrintGameResults", printing(0, "A1")), Variant(""));
    EXPECT_NE(dayFile(), "");
}

} // namespace
