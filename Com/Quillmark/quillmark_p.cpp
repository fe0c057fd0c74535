/*
 * Turns the texts and stored values a ticket call works with into checked numbers, whole cents and
 * game numbers, and back into text. The parsers report bad input as an empty optional, while a
 * Null passed to textOf or an unusable game range is raised as a ComError. Game arithmetic shares
 * one cycle length, range + 1, and the region functions share one set of two-letter codes. Nothing
 * here is kept between calls except the hook stored by holdUpBeforePrintingForTests, which
 * beforePrinting runs.
 */
#include "quillmark_p.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/data/ADOUtility.h>
#include <core/data/ArgumentText.h>
#include <core/rules/RestoredDatabase.h>
#include <core/rules/SiteClock.h>
#include <vb/Conversions.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

namespace quillmark::detail {

namespace {

// Strips spaces only, so a tab or line break stays and makes digitsOnly refuse the text. The
// result points into the caller's characters and must not outlive them.
std::string_view trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

template <class T>
std::optional<T> digitsOnly(std::string_view text)
{
    text = trimBlanks(text);
    if (text.empty())
        return std::nullopt;
    // from_chars would take a leading minus by itself, so signs are ruled out here. Leading zeros
    // pass: "0012" gives 12.
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for T sets ec and ends as no value instead of wrapping.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// C++ division truncates toward zero, but counting multiples below zero needs rounding down: -1 /
// 81 is 0, while floorDiv(-1, 81) is -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

std::int64_t modulus(std::int64_t range)
{
    // A range of 0 still passes and gives a cycle of 1.
    if (range + 1 <= 0)
        throw platform::ComError(11, "Quillmark", "Division by zero");
    return range + 1;
}

} // namespace

std::optional<TicketNumber> parseTicketNumber(const std::string &text)
{
    if (!core::isTicketSerial(text))
        return std::nullopt;
    // The serial check must come first: substr(5) throws on a text shorter than five characters.
    // The character at index 4 is the separator and goes into neither part.
    TicketNumber number;
    number.terminalText = text.substr(0, 4);
    number.sequenceText = text.substr(5);
    const auto terminal = digitsOnly<std::int32_t>(number.terminalText);
    // The stored sequence numbers are Longs: a longer one names no ticket (PostgreSQL would refuse
    // to compare it with the column instead of finding nothing).
    const auto sequence = digitsOnly<std::int32_t>(number.sequenceText);
    if (!terminal || !sequence)
        return std::nullopt;
    number.terminal = *terminal;
    number.sequence = *sequence;
    return number;
}

std::optional<std::int32_t> parseWholeNumber(std::string_view text)
{
    return digitsOnly<std::int32_t>(text);
}

std::optional<double> parseAmount(const std::string &text)
{
    if (!vb::IsNumeric(text))
        return std::nullopt;
    const double value = vb::CDbl(platform::Variant(text));
    // The bound keeps amounts below 1e15 cents, which fits a 64-bit integer and which a double
    // still holds exactly.
    if (!std::isfinite(value) || std::fabs(value) >= 1e13)
        return std::nullopt;
    return value;
}

// The site's clock, which never goes back within a game whatever this machine's clock does.
Stamp currentStamp()
{
    const core::SiteStamp stamp = core::siteStamp();
    return {stamp.date, stamp.time, stamp.offsetMinutes};
}

std::string textOf(const platform::Variant &value)
{
    if (value.isNull())
        throw platform::ComError(94, "Quillmark", "Invalid use of Null");
    return vb::CStr(value);
}

std::string fieldText(const platform::Recordset &rs, const std::string &name)
{
    return textOf(rs.field(name));
}

std::int64_t centsOf(const platform::Variant &value)
{
    return vb::ToCents(vb::CDbl(value));
}

std::int64_t sumInCents(const std::vector<platform::Variant> &values)
{
    // Adding before rounding matters: three shares of 0.004 make 0.012, one cent, whereas rounded
    // one by one they would make nothing.
    double sum = 0;
    for (const platform::Variant &value : values)
        sum += vb::CDbl(value);
    return vb::ToCents(sum);
}

double dollars(std::int64_t cents)
{
    return static_cast<double>(cents) / 100.0;
}

std::string centsText(std::int64_t cents)
{
    return vb::CStr(dollars(cents));
}

std::int64_t displayedGame(std::int64_t absGame, std::int64_t range)
{
    const std::int64_t m = modulus(range);
    // With range 80 the cycle is 81: game 80 shows as 80 and game 82 as 1. Only the skipped
    // multiples, such as 81, give 0.
    const std::int64_t r = absGame % m;
    return r < 0 ? r + m : r;
}

std::int64_t gamesLeft(std::int64_t ticketAbs, std::int64_t numberOfGames, std::int64_t openAbs, std::int64_t range)
{
    const std::int64_t m = modulus(range);
    // Counts the multiples of m from ticketAbs up to but not including openAbs. With range 80, a
    // three-game ticket from 79 covers 79, 80 and 82; at open game 83 one number is skipped, 4 - 1
    // = 3 games are closed and 0 are left.
    const std::int64_t skipped = floorDiv(openAbs - 1, m) - floorDiv(ticketAbs - 1, m);
    const std::int64_t closed = (openAbs - ticketAbs) - skipped;
    return numberOfGames - closed;
}

// regionLetter and regionNumbers test the same codes separately, so a new code has to be added to
// all three.
bool isRegionWagerType(std::string_view wagerType)
{
    for (const std::string_view region : {"SB", "PB", "ST", "PT", "SR", "RT", "SL", "PL", "SE", "PE"})
        if (wagerType == region)
            return true;
    return false;
}

std::string regionLetter(std::string_view wagerType)
{
    if (wagerType == "SB" || wagerType == "PB")
        return "B";
    if (wagerType == "ST" || wagerType == "PT")
        return "T";
    if (wagerType == "SR" || wagerType == "RT")
        return "R";
    if (wagerType == "SL" || wagerType == "PL")
        return "L";
    if (wagerType == "SE" || wagerType == "PE")
        return "E";
    return "";
}

std::string withoutControlCharacters(std::string_view text)
{
    std::string clean(text);
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // would be blanked too. The length of the text does not change.
    for (char &c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return clean;
}

// The board is eight rows of ten, so 40 falls in column 10 and 41 in column 1. The edge codes take
// the outer rows and columns, 32 numbers; the others take 40. An unknown code gives just "?".
std::string regionNumbers(std::string_view wagerType)
{
    std::vector<int> numbers;
    for (int n = 1; n <= 80; ++n) {
        const int column = (n - 1) % 10 + 1;
        bool in = false;
        if (wagerType == "SB" || wagerType == "PB")
            in = n >= 41;
        else if (wagerType == "ST" || wagerType == "PT")
            in = n <= 40;
        else if (wagerType == "SR" || wagerType == "RT")
            in = column >= 6;
        else if (wagerType == "SL" || wagerType == "PL")
            in = column <= 5;
        else if (wagerType == "SE" || wagerType == "PE")
            in = n <= 10 || n >= 71 || column == 1 || column == 10;
        if (in)
            numbers.push_back(n);
    }
    std::string text;
    for (const int n : numbers)
        text += std::to_string(n) + ";";
    return text + "?";
}

bool lostByRestore(core::ADOUtility &ado, const std::string &location, std::int64_t sequence)
{
    // The table may not exist, and selecting from it then would fail, so the catalogue is asked
    // first in the database's own dialect.
    const bool recorded =
        ado.OpenClientRecordSet(ado.dialect() == core::Dialect::PostgreSQL
                                    ? "select case when to_regclass('keno_ticket_number_block') is null then 0 else 1 end"
                                    : "select count(*) from sqlite_master where type = 'table' and name = "
                                      "'keno_ticket_number_block'")
            .field(std::size_t{0})
            .integer()
        > 0;
    // A block starting at 1000 with 50 numbers covers 1000 to 1049.
    if (recorded &&
        ado.OpenClientRecordSet("select count(*) from keno_ticket_number_block where NumberedTable = 'keno_parent' "
                                "and ReservedBy like ? and ? between FirstNumber and FirstNumber + Numbers - 1",
                                {std::string(core::kRestoredNumbersBy) + "%", static_cast<long long>(sequence)})
                .field(std::size_t{0})
                .integer()
            > 0)
        return true;
    // A number from a block the backup held already, printed after it: the day's files are the witness.
    return core::printedBeforeRestore(ado, location, sequence);
}

namespace {
std::function<void()> &holdUp()
{
    static std::function<void()> instance;
    return instance;
}
} // namespace

void beforePrinting()
{
    // The first call fetches the stored function and the second runs it; running an empty one
    // would throw.
    if (holdUp())
        holdUp()();
}

void holdUpBeforePrintingForTests(std::function<void()> hold)
{
    holdUp() = std::move(hold);
}

} // namespace quillmark::detail
