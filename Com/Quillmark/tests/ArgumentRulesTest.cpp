// Every text argument of every member is checked against its rule before the member runs: a bad
// value is refused with the member's own code, on either engine alike, and nothing is written.
#include "QuillmarkFixture.h"

#include <vb/Conversions.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class ArgumentRulesTest : public QuillmarkTest {
protected:
    // Everything a member could have written or changed.
    long long footprint()
    {
        return ticketRows() + count("select count(*) from keno_parent_saved") +
               count("select count(*) from keno_original_group_saved") +
               count("select count(*) from keno_ways_played_saved") +
               static_cast<long long>(number("select ProgressiveAmount from keno_wager_type where WagerType = 'BI'"));
    }

    // The answer a refusal gives: the code enciphered under the location where the member enciphers
    // its answers and the location can key the cipher, else the code itself.
    std::string refusal(const std::string &code, bool enciphered, const std::string &location)
    {
        const bool keyed = !location.empty() && location.find_first_of("\0\x01 "s) == std::string::npos &&
                           location.size() <= 20;
        if (!enciphered || !keyed)
            return code;
        core::CryptAll crypt;
        return crypt.Encrypt(code, location);
    }
};

// A member's call that the stations make, the code for a refused text at each place (nullptr where
// the argument is typed), and the place of the location.
struct MemberCall {
    const char *member;
    platform::VariantList args;
    std::vector<const char *> codes;
    bool enciphered;
    std::size_t locationAt;
};

std::string enciphered(const std::string &text)
{
    core::CryptAll crypt;
    return crypt.Encrypt(text, QuillmarkTest::kLocation);
}

std::vector<MemberCall> memberCalls()
{
    const std::string ticket = enciphered("0012 1");
    const char *n = nullptr;
    return {
        {"write_ticket",
         {1, enciphered(QuillmarkTest::kOneWayGCA), 3, enciphered(QuillmarkTest::kOneWayOG), 15,
          enciphered(QuillmarkTest::kOneWayEG), 0, "12", "N", "A1", "5", 999, "S", "C1", "", "Y", "", "N"},
         {n, "-22", n, "-22", n, "-22", n, "-22", "-22", "-22", "-22", n, "-22", "-22", "-22", "-22", "-22", "-22"},
         true,
         9},
        {"replay_ticket",
         {ticket, "N", "A1", "12", "5", "999", "C1"},
         {"-3", "-3", "-3", "-3", "-3", "-3", "-3"},
         true,
         2},
        {"save_ticket",
         {1, enciphered(QuillmarkTest::kOneWayGCA), 3, enciphered(QuillmarkTest::kOneWayOG), 15, "N",
          "A1", "12", "5", "S"},
         {n, "-1", n, "-1", n, "-1", "-1", "-1", "-1", "-1"},
         false,
         6},
        {"recall_ticket",
         {ticket, "A1", "P", "N", "12", "5", ""},
         {"-3", "-3", "-3", "-4", "-4", "-4", "-4"},
         true,
         1},
        {"recall_preprogram_ticket", {enciphered("1"), "A1"}, {"-1", "-1"}, true, 1},
        {"write_hand_ticket",
         {"5", "30", "12.50", "HP", "N", "A1", "2"},
         {"-3", "-3", "-3", "-3", "-3", "-3", "-3"},
         false,
         5},
        {"WriteCoupon", {"-3", "12", "5", "N", "A1"}, {"-1", "-1", "-5", "-1", "-1"}, false, 4},
        {"WriteCheck", {"75.25", "2", "5", "N", "A1", "30"}, {"-1", "-1", "-5", "-1", "-1", "-1"}, false, 4},
        {"WriteAdjustment",
         {"-20", "CO", "12", "5", "N", "A1", "5"},
         {"-1", "-1", "-1", "-5", "-1", "-1", "-1"},
         false,
         5},
        {"paid_ticket",
         {ticket, "5", 999, "12", "N", "N", "A1", 1e9, "M", "", 1e9, 1e9},
         {"-24", "-24", n, "-24", "-24", "-24", "-24", n, "-24", "-24", n, n},
         true,
         6},
        {"void_ticket",
         {ticket, "5", 999, "12", "N", 1e9, 1e9, 1e9, "M", "A1"},
         {"-3", "-3", n, "-3", "-3", n, n, n, "-3", "-3"},
         true,
         9},
        {"gmauthorize_ticket", {ticket, "30", "12", 300, "A1"}, {"-3", "-3", "-3", n, "-3"}, false, 4},
    };
}

// A NUL byte in any text: PostgreSQL would keep what comes before it and SQLite the whole, so a
// progressive flag of "Y\0" fed no pool and was then paid from it. Every such value is refused.
TEST_F(ArgumentRulesTest, ANulByteInAnyTextOfAnyMemberIsRefusedWithItsCodeAndNothingIsWritten)
{
    logOn(5, 12);
    for (const MemberCall &c : memberCalls()) {
        for (std::size_t at = 0; at < c.args.size(); ++at) {
            if (!c.codes[at])
                continue;
            SCOPED_TRACE(std::string(c.member) + " argument " + std::to_string(at + 1));
            platform::VariantList args = c.args;
            const std::string poisoned = args[at].text() + "\0 34"s;
            args[at] = poisoned;
            const long long before = footprint();
            const std::string location = args[c.locationAt].text();
            EXPECT_EQ(call(c.member, args).text(), refusal(c.codes[at], c.enciphered, location));
            EXPECT_EQ(footprint(), before);
        }
    }
    EXPECT_EQ(dayFile(), "");
    EXPECT_EQ(footprint(), 0);

    // The same calls without the NUL byte are sold, saved and written.
    const auto calls = memberCalls();
    for (const char *member : {"write_ticket", "save_ticket", "write_hand_ticket", "WriteCoupon", "WriteCheck",
                               "WriteAdjustment"}) {
        SCOPED_TRACE(member);
        for (const MemberCall &c : calls)
            if (std::string(c.member) == member) {
                const std::string answer = call(c.member, c.args).text();
                EXPECT_NE(answer, refusal(c.codes[1], c.enciphered, "A1"));
                EXPECT_NE(answer, refusal("-5", c.enciphered, "A1"));
            }
    }
    EXPECT_EQ(count("select count(*) from keno_parent where progressive = 'Y' and customer = 'C1'"), 1);
    EXPECT_GT(number("select ProgressiveAmount from keno_wager_type where WagerType = 'BI'"), 0);
}

// The typed members answer numbers: an unusable location or wager type finds nothing.
TEST_F(ArgumentRulesTest, TheLookupsOfALocationOrAWagerTypeWithANulByteFindNothing)
{
    EXPECT_EQ(call("GetGameNumber", {"A1"}).integer(), 10);
    EXPECT_EQ(call("GetGameNumber", {"A1\0"s}).integer(), -2);
    EXPECT_EQ(call("GetGameNumber", {""}).integer(), -2);
    EXPECT_EQ(call("IsWagerTypeActive", {"A1", "BI"}).integer(), 0);
    EXPECT_EQ(call("IsWagerTypeActive", {"A1", "BI\0"s}).integer(), -3);
    EXPECT_EQ(call("IsWagerTypeActive", {"A1\0"s, "BI"}).integer(), -3);
}

// Values of the right characters that no station sends, each refused with the member's code.
struct BadValue {
    const char *name;
    const char *member;
    platform::VariantList args;
    const char *expected;
    bool enciphered;
};

void PrintTo(const BadValue &value, std::ostream *out)
{
    *out << value.name;
}

class BadValueTest : public ArgumentRulesTest, public testing::WithParamInterface<BadValue> {};

TEST_P(BadValueTest, IsRefusedWithTheMembersCodeAndNothingWritten)
{
    const BadValue &c = GetParam();
    m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) values "
              "(9999, 'B2', 'A', 'W')");
    // A ticket of the location, for the members that settle or copy one ("enc:TICKET").
    const std::string sold = "0012 " + sequenceOf(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0));
    const long long before = footprint();
    const std::string day = dayFile();
    platform::VariantList args = c.args;
    for (platform::Variant &arg : args)
        if (arg.type() == platform::Variant::Type::Text && arg.text().rfind("enc:", 0) == 0)
            arg = enc(arg.text() == "enc:TICKET" ? sold : arg.text().substr(4));
    EXPECT_EQ(call(c.member, args).text(), c.enciphered ? enc(c.expected) : std::string(c.expected));
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(dayFile(), day);
}

const std::string kRulesGca = QuillmarkTest::kOneWayGCA;
const std::string kRulesOg = QuillmarkTest::kOneWayOG;
const std::string kRulesEg = QuillmarkTest::kOneWayEG;
const std::string kFifteenDigits = "enc:0012 123456789012345";

platform::VariantList saleArgs(const std::string &terminal, const std::string &location, const std::string &special,
                           const std::string &progressive, const std::string &ticketType = "S")
{
    return {1,   "enc:" + kRulesGca, 3,          "enc:" + kRulesOg, 15,      "enc:" + kRulesEg, 0, terminal, "N", location, "5",
            999, ticketType,    "",         special,      progressive};
}
platform::VariantList saveArgs(const std::string &og, const std::string &terminal, const std::string &logId,
                           const std::string &ticketType)
{
    return {1, "enc:" + kRulesGca, 3, og.empty() ? std::string() : "enc:" + og, 15, "N", "A1", terminal, logId, ticketType};
}

INSTANTIATE_TEST_SUITE_P(
    Members, BadValueTest,
    testing::Values(
        BadValue{"SaleOfAnEmptyLocation", "write_ticket", saleArgs("12", "", "", ""), "-22", false},
        BadValue{"SaleOfALowerCaseProgressiveFlag", "write_ticket", saleArgs("12", "A1", "", "y"), "-22", true},
        BadValue{"SaleOfAProgressiveFlagWithABlank", "write_ticket", saleArgs("12", "A1", "", "Y "), "-22", true},
        BadValue{"SaleOfAnUnknownSpecialType", "write_ticket", saleArgs("12", "A1", "X", ""), "-22", true},
        BadValue{"SaleOfAMillionCharacterTicketType", "write_ticket",
                 saleArgs("12", "A1", "", "", std::string(1000000, 'S')), "-22", true},
        BadValue{"SaveOfTicketTypeX", "save_ticket", saveArgs(kRulesOg, "12", "5", "X"), "-1", false},
        BadValue{"SaveOfNoTicketType", "save_ticket", saveArgs(kRulesOg, "12", "5", ""), "-1", false},
        BadValue{"SaveOfAMillionCharacterTicketType", "save_ticket", saveArgs(kRulesOg, "12", "5", std::string(1000000, 'S')),
                 "-1", false},
        BadValue{"SaveAtTerminal0", "save_ticket", saveArgs(kRulesOg, "0", "5", "S"), "-1", false},
        BadValue{"SaveAtTerminal2147483647", "save_ticket", saveArgs(kRulesOg, "2147483647", "5", "S"), "-1", false},
        BadValue{"SaveOfLogId0", "save_ticket", saveArgs(kRulesOg, "12", "0", "S"), "-1", false},
        BadValue{"SaveOfLogId2147483647", "save_ticket", saveArgs(kRulesOg, "12", "2147483647", "S"), "-1", false},
        BadValue{"SaveOfAWriterNotAtTheStation", "save_ticket", saveArgs(kRulesOg, "7", "5", "S"), "-1", false},
        BadValue{"SaveOfGroupsThatDecipherToNothing", "save_ticket", saveArgs("", "12", "5", "S"), "-1", false},
        BadValue{"CheckAtTerminal0", "WriteCheck", {"75.25", "0", "5", "N", "A1", "30"}, "-1", false},
        BadValue{"CheckAtAnotherLocationsTerminal", "WriteCheck", {"75.25", "9999", "5", "N", "A1", "30"}, "-1",
                 false},
        BadValue{"CheckOfThreeDecimals", "WriteCheck", {"12.345", "2", "5", "N", "A1", "30"}, "-1", false},
        BadValue{"AdjustmentAtTerminal0", "WriteAdjustment", {"20", "FI", "0", "5", "N", "A1", "30"}, "-1", false},
        BadValue{"AdjustmentAtAnotherLocationsTerminal", "WriteAdjustment", {"20", "FI", "9999", "5", "N", "A1", "30"},
                 "-1", false},
        BadValue{"AdjustmentOfThreeDecimals", "WriteAdjustment", {"12.345", "FI", "2", "5", "N", "A1", "30"}, "-1",
                 false},
        BadValue{"HandPayOfThreeDecimals", "write_hand_ticket", {"5", "30", "12.345", "HP", "N", "A1", "2"}, "-3",
                 false},
        BadValue{"CopyAtTerminal0", "recall_ticket", {"enc:TICKET", "A1", "P", "N", "0", "5", ""}, "-4", true},
        BadValue{"CopyAtAnotherLocationsTerminal", "recall_ticket", {"enc:TICKET", "A1", "P", "N", "9999", "5", ""},
                 "-4", true},
        // A sequence beyond a Long: PostgreSQL answered "out of range for type integer".
        BadValue{"RecallOfAFifteenDigitSequence", "recall_ticket", {kFifteenDigits, "A1"}, "-3", true},
        BadValue{"ReplayOfAFifteenDigitSequence", "replay_ticket", {kFifteenDigits, "N", "A1", "12", "5", "999"}, "-3",
                 true},
        BadValue{"VoidOfAFifteenDigitSequence", "void_ticket",
                 {kFifteenDigits, "5", 999, "12", "N", 1e9, 1e9, 1e9, "M", "A1"}, "-3", true},
        BadValue{"PaymentOfAFifteenDigitSequence", "paid_ticket",
                 {kFifteenDigits, "5", 999, "12", "N", "N", "A1", 1e9, "M", "", 1e9, 1e9}, "-24", true},
        BadValue{"ApprovalOfAFifteenDigitSequence", "gmauthorize_ticket", {kFifteenDigits, "30", "12", 300, "A1"}, "-3",
                 false},
        BadValue{"PaymentAtAnEmptyLocation", "paid_ticket",
                 {"enc:TICKET", "5", 999, "12", "N", "N", "", 1e9, "M", "", 1e9, 1e9}, "-24", false}),
    [](const testing::TestParamInfo<BadValue> &info) { return std::string(info.param.name); });

} // namespace

// A station passes the game count as an Integer; a count with a fraction was rounded to a whole
// number of games (1.5 sold 2), so a caller's error was charged as a sale of other games.
TEST_F(ArgumentRulesTest, AGameCountThatIsNoWholeNumberIsRefusedNotRounded)
{
    logOn(5, 12);
    const struct {
        platform::Variant games;
        const char *expected; // the code, or null when the ticket is sold for that many games
        long long soldGames;
    } cases[] = {
        {1.5, "-22", 0}, {"1.5", "-22", 0}, {2.5, "-22", 0}, {0.5, "-22", 0}, {2.0, nullptr, 2}, {"3", nullptr, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(vb::CStr(c.games));
        const long long before = footprint();
        const std::string answer = dec(call("write_ticket", {c.games, enc(kOneWayGCA), 3, enc(kOneWayOG), 15,
                                                             enc(kOneWayEG), 0, "12", "N", kLocation, "5", 999, "S"}));
        if (c.expected) {
            EXPECT_EQ(answer, c.expected);
            EXPECT_EQ(footprint(), before);
        } else {
            EXPECT_EQ(count("select NumberOfGames from keno_parent where SeqNumber = ?",
                            {std::stoll(sequenceOf(answer))}),
                      c.soldGames);
        }
    }
}

// A customer comes back to the stations inside enciphered answers; a character the cipher does not
// carry was dropped on the way, so the ticket was stored with its customer and recalled without.
TEST_F(ArgumentRulesTest, ACustomerIsFiftyCharactersTheCipherCarries)
{
    logOn(5, 12);
    const struct {
        std::string customer;
        bool sold;
    } cases[] = {
        {"Ann Lee #7", true},
        {std::string(50, 'A'), true},
        {std::string(51, 'A'), false},
        {"Zo\xc3\xab", false},               // a letter outside the alphabet
        {"\xe5\xb1\xb1\xe7\x94\xb0", false}, // nothing of it would come back
        {"O'Brien", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.customer);
        const long long before = footprint();
        const std::string answer = dec(call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG),
                                                             0, "12", "N", kLocation, "5", 999, "S", c.customer}));
        if (!c.sold) {
            EXPECT_EQ(answer, "-22");
            EXPECT_EQ(footprint(), before);
            continue;
        }
        const std::string recalled =
            dec(call("recall_ticket", {enc("0012 " + sequenceOf(answer)), kLocation}));
        EXPECT_NE(recalled.find("+" + c.customer + "+"), std::string::npos) << recalled;
    }
}
