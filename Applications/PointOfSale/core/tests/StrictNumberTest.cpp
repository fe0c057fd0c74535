/*
 * Runs a table of texts through the strict number reader, each paired with the number expected or
 * with none when the text must be refused.
 */
#include <core/data/StrictNumber.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::Variant;

TEST(StrictNumber, ReadsWholeTextsOnlyAndKeepsWholeNumbersWhole)
{
    // Blanks around a number are accepted but not inside it, and leading zeros stay decimal, so
    // 0012 is 12. The largest signed 64-bit value is read, while one more gives none instead of a
    // rounded fraction.
    const struct {
        std::string text;
        std::optional<Variant> number;
    } cases[] = {
        {"42", Variant(42)},
        {"  -7 ", Variant(-7)},
        {"+15", Variant(15)},
        {"0012", Variant(12)},
        {"9223372036854775807", Variant(9223372036854775807LL)},
        {"2.50", Variant(2.5)},
        {"-.5", Variant(-0.5)},
        {"3.", Variant(3.0)},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"12abc", std::nullopt},
        {"1,000", std::nullopt},
        {"1e3", std::nullopt},
        {"0x1F", std::nullopt},
        {"$5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"--1", std::nullopt},
        {"1 2", std::nullopt},
        {"inf", std::nullopt},
        {"0 or 1=1", std::nullopt},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto &c : cases) {
        // The quotes make empty and blank texts visible in a failure message.
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(core::strictNumber(c.text), c.number);
    }
}

} // namespace
