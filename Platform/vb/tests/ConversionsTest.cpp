/*
 * Checks the conversions between numbers and text by running tables of inputs through them and
 * comparing the results with literal expected values. Table loops name the current row with
 * `SCOPED_TRACE` and use the non-fatal `EXPECT` checks, so a failing row is identified and the
 * rest still run. Error cases go through `errorNumberOf`, which turns a thrown `ComError` into a
 * number to compare. The tests share no state and can run in any order.
 */
#include <vb/Conversions.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns 0 when the call completes, so 0 stands for "no error" in the checks below. Only
// `ComError` is caught; another exception type escapes and fails the test.
long errorNumberOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const platform::ComError &e) {
        return e.number();
    }
    return 0;
}

TEST(Conversions, DoublesAsStrAndCStrText)
{
    // The rows cover the 15-digit limit from both sides: 0.1 + 0.2 is stored as
    // 0.30000000000000004 and must give .3, while the 18-digit value is rounded to 15 digits and
    // padded with zeros to keep its magnitude. Negative zero must lose its sign and, in `Str`, get
    // the leading blank.
    const struct { double value; const char *str; const char *cstr; } cases[] = {
        {15, " 15", "15"},
        {0.5, " .5", ".5"},
        {-0.5, "-.5", "-.5"},
        {-3, "-3", "-3"},
        {0, " 0", "0"},
        {-0.0, " 0", "0"},
        {0.1 + 0.2, " .3", ".3"},
        {1e15, " 1000000000000000", "1000000000000000"},
        {1e20, " 100000000000000000000", "100000000000000000000"},
        {123456789012345678.0, " 123456789012346000", "123456789012346000"},
        {1.0 / 3, " .333333333333333", ".333333333333333"},
        {0.000012, " .000012", ".000012"},
        {1234.5, " 1234.5", "1234.5"},
        {2.675, " 2.675", "2.675"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cstr);
        EXPECT_EQ(vb::Str(c.value), c.str);
        EXPECT_EQ(vb::CStr(c.value), c.cstr);
    }
    EXPECT_EQ(vb::Str(15LL), " 15");
    EXPECT_EQ(vb::Str(-3LL), "-3");
    EXPECT_EQ(vb::CStr(0LL), "0");
}

TEST(Conversions, VariantAsText)
{
    EXPECT_EQ(vb::CStr(platform::Variant()), "");
    EXPECT_EQ(vb::CStr(platform::Variant(true)), "True");
    EXPECT_EQ(vb::CStr(platform::Variant(false)), "False");
    EXPECT_EQ(vb::CStr(platform::Variant(42)), "42");
    EXPECT_EQ(vb::CStr(platform::Variant(2.5)), "2.5");
    EXPECT_EQ(vb::CStr(platform::Variant(" x ")), " x ");
}

TEST(Conversions, ValReadsTheLeadingNumber)
{
    // An incomplete exponent is dropped ("4e" gives 4), and a second point or sign ends the
    // number. A value too small for a double becomes 0, whereas one too large raises an error,
    // checked after the loop.
    const struct { const char *text; double expected; } cases[] = {
        {"4abc", 4},       {" 1 2", 12},     {"abc", 0},       {"", 0},
        {"-3.5x", -3.5},   {"+7", 7},        {"- 5", -5},      {".5", 0.5},
        {"1.2.3", 1.2},    {"--5", 0},       {"&H10", 0},      {"1e3", 1000},
        {"2E-2", 0.02},    {"4e", 4},        {"4e-", 4},       {"12,5", 12},
        {"\t 7\r\n", 7},   {"-", 0},         {".", 0},         {"1e-400", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(vb::Val(c.text), c.expected);
    }
    EXPECT_EQ(errorNumberOf([] { vb::Val("1e400"); }), 6);
}

TEST(Conversions, IsNumericAcceptsWhatCDblReads)
{
    // Exponents are numbers (as CDbl reads them); currency signs, thousands separators and hex are not.
    const struct { const char *text; bool numeric; double value; } cases[] = {
        {"15", true, 15},        {" 15 ", true, 15},     {"-2.5", true, -2.5},  {"+.5", true, 0.5},
        {"5.", true, 5},         {"1E3", true, 1000},    {"2.5e-1", true, 0.25}, {"0007", true, 7},
        {"", false, 0},          {" ", false, 0},        {"-", false, 0},       {".", false, 0},
        {"1 2", false, 0},       {"4abc", false, 0},     {"1e", false, 0},      {"$5", false, 0},
        {"1,000", false, 0},     {"&H10", false, 0},     {"1.2.3", false, 0},   {"1e400", false, 0},
        {"--1", false, 0},       {"1-", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vb::IsNumeric(c.text), c.numeric);
        EXPECT_EQ(vb::IsNumeric(platform::Variant(c.text)), c.numeric);
        // Refused rows only require some error, because the number differs by cause: "4abc" is a
        // type mismatch, but "1e400" is an overflow.
        if (c.numeric)
            EXPECT_DOUBLE_EQ(vb::CDbl(platform::Variant(c.text)), c.value);
        else
            EXPECT_NE(errorNumberOf([&] { vb::CDbl(platform::Variant(c.text)); }), 0);
    }
    EXPECT_TRUE(vb::IsNumeric(platform::Variant(3)));
    EXPECT_TRUE(vb::IsNumeric(platform::Variant(true)));
    EXPECT_FALSE(vb::IsNumeric(platform::Variant()));
}

TEST(Conversions, CDblRefusesWhatIsNotANumber)
{
    EXPECT_EQ(errorNumberOf([] { vb::CDbl(platform::Variant("abc")); }), 13);
    EXPECT_EQ(errorNumberOf([] { vb::CDbl(platform::Variant("1e400")); }), 6);
    // A null value has its own error number, 94, distinct from the 13 of unreadable text.
    EXPECT_EQ(errorNumberOf([] { vb::CDbl(platform::Variant()); }), 94);
    EXPECT_DOUBLE_EQ(vb::CDbl(platform::Variant(true)), -1);
    try {
        vb::CDbl(platform::Variant("x"));
        // Without this, a call that threw nothing would skip the handler and the test would pass.
        FAIL();
    } catch (const platform::ComError &e) {
        EXPECT_EQ(e.description(), "Type mismatch");
    }
}

TEST(Conversions, WholeNumbersRoundHalfToEven)
{
    // The range applies after rounding: -32768.5 is a tie that goes to the even -32768 and fits,
    // while 32767.5 in the next test goes to 32768 and overflows.
    const struct { double value; int expected; } cases[] = {
        {2.5, 2},   {3.5, 4},   {-2.5, -2},  {-3.5, -4}, {0.5, 0},  {1.5, 2},
        {2.4999, 2}, {2.5001, 3}, {-0.0, 0}, {32767.4, 32767}, {-32768.5, -32768},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(vb::CInt(c.value), c.expected);
        EXPECT_EQ(vb::CLng(c.value), c.expected);
        // Going through text must round exactly as the direct call does.
        EXPECT_EQ(vb::CInt(platform::Variant(vb::CStr(c.value))), c.expected);
    }
    EXPECT_EQ(vb::CLng(2147483647.4), 2147483647);
    EXPECT_EQ(vb::CInt(platform::Variant(true)), -1);
}

TEST(Conversions, WholeNumbersOverflowOutsideTheirRange)
{
    // NaN is listed because it compares false with both limits, so a plain "below minimum or above
    // maximum" test would let it through.
    const std::function<void()> calls[] = {
        [] { vb::CInt(32767.5); },
        [] { vb::CInt(-32768.6); },
        [] { vb::CInt(platform::Variant(40000)); },
        [] { vb::CInt(platform::Variant("32768")); },
        [] { vb::CLng(2147483647.5); },
        [] { vb::CLng(-2147483649.0); },
        [] { vb::CLng(platform::Variant(3000000000LL)); },
        [] { vb::CLng(std::numeric_limits<double>::quiet_NaN()); },
    };
    for (const auto &call : calls)
        EXPECT_EQ(errorNumberOf(call), 6);
    EXPECT_EQ(errorNumberOf([] { vb::CLng(platform::Variant("12x")); }), 13);
    EXPECT_EQ(errorNumberOf([] { vb::CInt(platform::Variant()); }), 94);
}

TEST(Conversions, CentsJudgeTheTieOnTheDecimalText)
{
    // Ties go away from zero here, unlike `CInt`: 0.005 gives 1 cent, not the even 0, and -1.005
    // gives -101.
    const struct { double amount; long long cents; const char *currency; } cases[] = {
        {1.005, 101, "$1.01"},          {-1.005, -101, "($1.01)"},    {2.675, 268, "$2.68"},
        {1.004999, 100, "$1.00"},       {0.1 + 0.2, 30, "$0.30"},     {1234.5, 123450, "$1,234.50"},
        {-5, -500, "($5.00)"},          {0, 0, "$0.00"},              {-0.0, 0, "$0.00"},
        {0.004, 0, "$0.00"},            {0.005, 1, "$0.01"},          {999999.995, 100000000, "$1,000,000.00"},
        {1e15, 100000000000000000LL, "$1,000,000,000,000,000.00"},    {123.0, 12300, "$123.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.currency);
        EXPECT_EQ(vb::ToCents(c.amount), c.cents);
        EXPECT_DOUBLE_EQ(vb::RoundCents(c.amount), static_cast<double>(c.cents) / 100);
        EXPECT_EQ(vb::FormatCurrency(c.amount), c.currency);
    }
    // 1e17 dollars are 1e19 cents, above the 64-bit maximum of about 9.22e18.
    EXPECT_EQ(errorNumberOf([] { vb::ToCents(1e17); }), 6);
}

TEST(Conversions, TrimTakesOnlyBlanksAndUCaseOnlyLetters)
{
    EXPECT_EQ(vb::Trim("  a b  "), "a b");
    // Tabs stay, although `Val` skips them.
    EXPECT_EQ(vb::Trim("\ta\t"), "\ta\t");
    EXPECT_EQ(vb::Trim("   "), "");
    // The last two bytes are one accented letter in UTF-8 and must pass through unchanged.
    EXPECT_EQ(vb::UCase("ab1;z\xc3\xa9"), "AB1;Z\xc3\xa9");
}

} // namespace
