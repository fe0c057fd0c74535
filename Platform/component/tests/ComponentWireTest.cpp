/*
 * Checks the JSON text that carries calls, answers and questions about a call's outcome, mostly by
 * encoding a value, decoding it and comparing the two. Hand-written bodies cover what the encoders
 * would not produce. Failures show in two ways: decodeCall and decodeOutcomeQuestion return an
 * empty result, the former with a reason, while encodeCall and decodeAnswer raise a ComError.
 */
#include <component/ComponentWire.h>

#include <component/ComError.h>
#include <component/Recordset.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using platform::ComError;
using platform::Recordset;
using platform::Variant;
using platform::VariantList;
namespace wire = platform::wire;

namespace {

// Builds an equal list on each call, so a test can send one and compare with another. A new kind
// of value added here is covered both as an argument and as a result.
VariantList everyKindOfValue()
{
    // The second row repeats the column types with their awkward values: a negative number, an
    // empty text, a zero double, and a text with quotes, a line break and a non-ASCII letter.
    const Recordset rows({"GameNumber", "Balls", "Payout", "Closed", "Note"},
                         {{Variant(1234), Variant("1,2,3"), Variant(12.5), Variant(true), Variant()},
                          {Variant(-1), Variant(""), Variant(0.0), Variant(false), Variant("Café \"A1\"\n")}});
    // The 64-bit limits catch integers that pass through a double, which would round
    // 9223372036854775807 up by one. " 15" must stay a text with its blank, and the last recordset
    // must keep its column though it has no rows.
    return {Variant(),
            Variant(true),
            Variant(false),
            Variant(0),
            Variant(std::numeric_limits<std::int64_t>::max()),
            Variant(std::numeric_limits<std::int64_t>::min()),
            Variant(2.0), // a whole double stays a double
            Variant(-0.1),
            Variant(1e300),
            Variant(""),
            Variant(" 15"),
            Variant("Café \"A1\"\\\r\n"),
            Variant(rows),
            Variant(Recordset({"Empty"}, {}))};
}

} // namespace

TEST(ComponentWire, CarriesEveryValueBothWaysUnchanged)
{
    std::string reason;
    const std::string callId = "0123456789abcdef0123456789abcdef";
    const auto decoded = wire::decodeCall(wire::encodeCall({"Quillmark.clsTicketCreate", "write_ticket",
                                                            everyKindOfValue(), callId}),
                                          reason);
    // Ends the test on failure, since the lines below dereference the result.
    ASSERT_TRUE(decoded) << reason;
    EXPECT_EQ(decoded->progId, "Quillmark.clsTicketCreate");
    EXPECT_EQ(decoded->method, "write_ticket");
    EXPECT_EQ(decoded->args, everyKindOfValue());
    EXPECT_EQ(decoded->callId, callId);

    for (const Variant &value : everyKindOfValue())
        EXPECT_EQ(wire::decodeAnswer(wire::encodeResult(value), "p"), value);
}

TEST(ComponentWire, RaisesAnAnsweredErrorUnchanged)
{
    // The source differs from the class name handed to decodeAnswer below, so the test shows that
    // the sender's source wins.
    const ComError sent(platform::vbObjectError + 513, "clsTerminalConfig.write_ticket", "Network is down");
    try {
        wire::decodeAnswer(wire::encodeError(sent), "Quillmark.clsTicketCreate");
        FAIL() << "an error answer must raise";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), sent.number());
        EXPECT_EQ(e.source(), sent.source());
        EXPECT_EQ(e.description(), sent.description());
    }
}

TEST(ComponentWire, RefusesMalformedCalls)
{
    // Beyond bad JSON and wrong types, these cover a recordset without rows, a row wider than its
    // columns and a cell that is itself a list. 18446744073709551615 is one less than 2 to the
    // 64th and does not fit a signed 64-bit integer. A repeated key is refused at both levels, as
    // choosing either value would be a guess.
    const char *bodies[] = {
        "",
        "not json",
        "[]",
        R"({"method": "m", "args": []})",
        R"({"progid": 5, "method": "m", "args": []})",
        R"({"progid": "p", "method": "m", "args": {}})",
        R"({"progid": "p", "method": "m", "args": [[1]]})",
        R"({"progid": "p", "method": "m", "args": [{"columns": ["a"]}]})",
        R"({"progid": "p", "method": "m", "args": [{"columns": ["a"], "rows": [[1, 2]]}]})",
        R"({"progid": "p", "method": "m", "args": [{"columns": ["a"], "rows": [[[1]]]}]})",
        R"({"progid": "p", "method": "m", "args": [18446744073709551615]})",
        R"({"progid": "p", "method": "m", "method": "n", "args": []})",
        R"({"progid": "p", "method": "m", "args": [], "args": [1]})",
        R"({"progid": "p", "method": "m", "args": [{"columns": ["a"], "rows": [], "rows": [[1]]}]})",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        // Declared afresh for each body, so a reason left by an earlier one cannot satisfy the
        // check.
        std::string reason;
        EXPECT_FALSE(wire::decodeCall(body, reason));
        EXPECT_FALSE(reason.empty());
    }
}

TEST(ComponentWire, RefusesTextThatCannotTravel)
{
    try {
        // The bytes FF and FE never occur in UTF-8, so encoding must raise before there is
        // anything to send.
        wire::encodeCall({"p", "m", {Variant(std::string("\xff\xfe"))}, {}});
        FAIL() << "a text that is not UTF-8 must not be sent altered";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 5);
    }
    // Valid JSON, but not an answer of a known shape; this decoder raises where decodeCall would
    // return empty.
    EXPECT_THROW(wire::decodeAnswer(R"({"answer": 1})", "p"), ComError);
}

// What became of an identified call travels whole, and only a well-formed identity is taken.
TEST(ComponentWire, CarriesTheOutcomeOfAnIdentifiedCall)
{
    const std::string callId = "fedcba9876543210fedcba9876543210";
    for (const std::string sent : {"", "2026-12-12T14:22:07Z"}) {
        // No age and an age of zero must stay distinct. The last value is 30 days and 123
        // milliseconds, too large for a signed 32-bit count.
        for (const auto age : {std::optional<std::chrono::milliseconds>(), std::optional(std::chrono::milliseconds(0)),
                               std::optional(std::chrono::milliseconds(2'592'000'123))}) {
            const auto question = wire::decodeOutcomeQuestion(wire::encodeOutcomeQuestion({callId, sent, age}));
            ASSERT_TRUE(question);
            EXPECT_EQ(question->callId, callId);
            EXPECT_EQ(question->sent, sent);
            EXPECT_EQ(question->age, age);
        }
    }
    // The answer is itself encoded JSON, so it travels as a message within a message and must come
    // back character for character.
    const std::string answer = wire::encodeResult(Variant(std::string("-1+0012 7160")));
    // The answer field holds the result for Kept, nothing for NotKept, and an explanation for
    // NotKnown.
    for (const wire::SettledCall &settled : {wire::SettledCall{wire::Outcome::Kept, answer},
                                             wire::SettledCall{wire::Outcome::NotKept, {}},
                                             wire::SettledCall{wire::Outcome::NotKnown, "still committing"}}) {
        const wire::SettledCall back = wire::decodeSettled(wire::encodeSettled(settled), "p");
        EXPECT_EQ(back.outcome, settled.outcome);
        EXPECT_EQ(back.answer, settled.answer);
        EXPECT_FALSE(back.final);
    }
    EXPECT_TRUE(wire::decodeSettled(wire::encodeSettled({wire::Outcome::NotKnown, "too old", true}), "p").final);
    wire::SettledCall held{wire::Outcome::NotKnown, "not known yet"};
    held.askFor = std::chrono::seconds(72);
    EXPECT_EQ(wire::decodeSettled(wire::encodeSettled(held), "p").askFor, held.askFor);
    // A longer wait than one day is cut to 86400 seconds rather than refused.
    EXPECT_EQ(wire::decodeSettled(R"({"notKnown": "held", "askFor": 999999999})", "p").askFor,
              std::chrono::seconds(86400));
    // An identity needs 32 lower-case hexadecimal digits, so capitals are refused too. The others
    // fail on an unknown key, a time with a blank for the T, and an age that is negative or a
    // text.
    for (const char *question : {R"({"call": "FEDCBA9876543210FEDCBA9876543210"})", R"({"call": "fedcba98"})",
                                 R"({"call": 5})", R"({"call": "fedcba9876543210fedcba9876543210", "x": 1})", "[]",
                                 R"({"call": "fedcba9876543210fedcba9876543210", "sent": "2026-12-12 14:22:07"})",
                                 R"({"call": "fedcba9876543210fedcba9876543210", "age": -5})",
                                 R"({"call": "fedcba9876543210fedcba9876543210", "age": "5"})"})
        EXPECT_FALSE(wire::decodeOutcomeQuestion(question)) << question;
    std::string reason;
    // The body has no args either, so the exact reason matters: it shows that the identity is what
    // gets reported.
    EXPECT_FALSE(wire::decodeCall(R"({"progid": "p", "method": "m", "call": "../x"})", reason));
    EXPECT_EQ(reason, "the call's identity is not 32 hexadecimal digits");
}
