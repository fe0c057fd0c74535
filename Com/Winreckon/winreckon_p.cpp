/*
 * Holds the small rules the calculation leans on: the text for each failure code, shape checks on
 * callers' arguments, the reading of stored values, money arithmetic and notices. Stored values
 * come in as Variants, and a Null either raises at once or is carried as an empty optional until
 * need asks for it. perUnit works in doubles, winCents turns an amount into whole cents, and
 * dollars turns cents back. Apart from the notice sink, which a mutex guards, the functions keep
 * no state between calls.
 */
#include "winreckon_p.h"

#include "WinreckonCodes.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/rules/SiteClock.h>
#include <vb/Conversions.h>

#include <syslog.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace winreckon {

namespace codes {

// A code without a case gives "", so a new code needs its sentence here as well.
std::string failureText(long code)
{
    switch (code) {
    case TwoGamesOpen: return "There are two games open.  Calculate tickets failed.";
    case NoGameOpen: return "There are no games open.  Calculate tickets failed.";
    case NoPayTable: return "No pay table data returned.  Calculate tickets failed.";
    case ChildUpdateFailed: return "Update to keno child failed.  Calculate tickets failed.";
    case ParentUpdateFailed: return "Update to keno parent failed.  Calculate tickets failed.";
    case ChildUpdateAfterLoopFailed: return "Update to keno child failed after while loop.  Calculate tickets failed.";
    case UnknownSpecialType:
        return "Special Type was written but not accounted for in the case statement.  Calculate tickets failed.";
    case BadTicketType: return "Parent had bad ticket type.  Calculate tickets failed.";
    case NoPayTableRow: return "Could not find the wager type in the pay table.  Calculate tickets failed.";
    // One blank before "Calculate": the text has always read so.
    case PayTableRowTwice:
        return "Selection of Progressive Amount from keno_wager_type returned more than one row. Calculate tickets failed.";
    case SharingChildUpdateFailed: return "Update to keno_child failed.  Calculate tickets failed.";
    case SharingWagerTypeUpdateFailed: return "Update to keno_wager_type failed.  Calculate tickets failed.";
    case BigWinInsertFailed: return "Insert into keno_big_wins failed.  Calculate tickets failed.";
    case AggregateSumFailed: return "Select statement in AggregateWinCheck calculation failed.  Calculate tickets failed.";
    case AggregateChildUpdateFailed: return "Update to keno child in AggregateWinCheck failed.  Calculate tickets failed.";
    case AggregateBigWinUpdateFailed:
        return "Update to keno_big_wins in AggregateWinCheck failed.  Calculate tickets failed.";
    case GamePayoutInsertFailed: return "Insert into keno_trans_log failed.  Calculate tickets failed.";
    case ShiftRowTwice: return "There are multiple shift records in the keno_shift table.  Calculate tickets failed.";
    case NoShiftRow: return "There is no record in the keno_shift table for this location.  Calculate tickets failed.";
    case LockResetFailed: return "First update to keno_parent failed.";
    // The folder named is the one operators have always been told to look in; the file itself is
    // written to the server's debug folder.
    case SpecialTypeDisagrees:
        return "Special Type does not agree with wager type.  Look in c:\\debug\\badtickets.txt for ticket number.";
    case AlreadyVerified: return "This game has already been verified.  Calculate tickets failed.";
    case ResultsNotPrinted:
        return "The game is verified, but its results were not printed in the day's transaction file.  They are "
               "printed with the next calculation or the end of day.";
    case BadArgument: return kBadArgumentText;
    default: return "";
    }
}

} // namespace codes

namespace detail {

bool isInkrollingFlag(std::string_view text) { return text.empty() || text == "Y" || text == "N"; }

bool isGameNumberText(std::string_view text)
{
    // The limit of 10 digits comes before the conversion, so std::stoll cannot overflow.
    // 2147483647 passes and 2147483648 does not; signs and blanks are refused, while "0" and
    // leading zeros pass.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    return std::stoll(std::string(text)) <= 2147483647LL;
}

// Cuts the text at each comma and judges piece by piece. A trailing comma leaves an empty last
// piece, so "7," fails just as "7,,8" does. Repeated numbers pass, and so does "05", which reads
// as 5.
bool isBallDrawText(std::string_view text)
{
    int balls = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view ball = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (ball.empty() || ball.size() > 2 || ball.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        const int number = std::stoi(std::string(ball));
        if (number < 1 || number > 80 || ++balls > 80)
            return false;
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}


std::int64_t winCents(double amount)
{
    const std::string text = vb::CStr(amount);
    const auto point = text.find('.');
    if (point == std::string::npos || text.size() - point - 1 < 3)
        return vb::ToCents(amount); // whole cents already: the text is exact to the cent
    // The sign is set aside and put back at the end, so a negative amount is rounded by its size:
    // -7.125 gives -713 as 7.125 gives 713.
    const bool negative = text[0] == '-';
    const std::string whole = text.substr(negative ? 1 : 0, point - (negative ? 1 : 0));
    const std::string fraction = text.substr(point + 1);
    std::int64_t cents = 0;
    for (const char c : whole)
        cents = cents * 10 + (c - '0');
    cents = cents * 100 + (fraction[0] - '0') * 10 + (fraction[1] - '0');
    const char third = fraction[2];
    const bool restIsZero = fraction.find_first_not_of('0', 3) == std::string::npos;
    // 7.125 starts as 712, which is even, so the tie adds nothing and the extra cent below makes
    // 713. 7.375 goes from 737 to 738 and then 739. 7.1251 is past the tie, so it goes from 712 to
    // 713 and then 714. 7.126 only rounds, to 713.
    if (third > '5' || (third == '5' && !restIsZero) || (third == '5' && restIsZero && cents % 2 != 0))
        ++cents;
    // The extra cent the site has always paid on a third decimal of 5, after the rounding.
    if (third == '5')
        ++cents;
    return negative ? -cents : cents;
}

double dollars(std::int64_t cents)
{
    return static_cast<double>(cents) / 100.0;
}

double numberOf(const platform::Variant &value)
{
    if (value.isNull())
        throw platform::ComError(94, "clsWinreckon", "Invalid use of Null");
    return vb::CDbl(value);
}

// Together with need this puts off the error for a Null: a pay-table row with a gap can be read,
// and only a way that uses the gap fails.
std::optional<double> optionalNumber(const platform::Variant &value)
{
    if (value.isNull())
        return std::nullopt;
    return vb::CDbl(value);
}

double need(const std::optional<double> &value)
{
    if (!value)
        throw platform::ComError(94, "clsWinreckon", "Invalid use of Null");
    return *value;
}

std::string trimmedText(const platform::Variant &value)
{
    return value.isNull() ? std::string() : vb::Trim(vb::CStr(value));
}

std::string drawSourceNotes(bool blower, bool rng, int drawnBalls, int typedBalls)
{
    // drawnBalls includes the typed ones. Without the test for typedBalls > 0, a game with no
    // balls at all would count as typed by hand, since 0 >= 0. For a blower with 20 drawn and 17
    // typed, the last line gives 3 balls and 17 from the keypad.
    if (typedBalls > 0 && typedBalls >= drawnBalls)
        return "Ball Draw Manual.";
    const std::string source = blower ? "Ball Draw Automated Ball Blower" : rng ? "Ball Draw RNG" : "Ball Draw Manual";
    // A manual draw is typed or clicked by the operator, all of it one source.
    if (typedBalls == 0 || (!blower && !rng))
        return source + ".";
    const auto balls = [](int count) { return std::to_string(count) + (count == 1 ? " ball" : " balls"); };
    return source + ": " + balls(drawnBalls - typedBalls) + ", keypad: " + balls(typedBalls) + ".";
}

double perUnit(double payout, double price, double base)
{
    // A floating-point division by 0 would not raise by itself but give infinity or NaN, which
    // would travel on into the win.
    if (base == 0)
        throw platform::ComError(11, "clsWinreckon", "Division by zero");
    return payout * price / base;
}

namespace {

std::string formatNow(const char *format)
{
    const std::time_t t = platform::Clock::to_time_t(core::siteNow());
    std::tm local{};
    localtime_r(&t, &local);
    // The buffer has to hold the formatted text and its closing zero; the one format in use here
    // needs 9 bytes.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

std::mutex g_noticeMutex;
std::function<void(const std::string &)> g_noticeSink;

} // namespace

std::string currentTimeText()
{
    return formatNow("%H:%M:%S");
}

void notice(const std::string &text)
{
    std::function<void(const std::string &)> sink;
    {
        // The sink is copied under the lock and called after it is released, so a sink may itself
        // call notice or replace the sink without a deadlock.
        std::lock_guard lock(g_noticeMutex);
        sink = g_noticeSink;
    }
    if (sink)
        sink(text);
    else
        ::syslog(LOG_USER | LOG_NOTICE, "Winreckon: %s", text.c_str());
}

void setNoticeSinkForTests(std::function<void(const std::string &)> sink)
{
    // A notice that copied the old sink just before may still run it after this returns, so
    // whatever the sink captures must live that long.
    std::lock_guard lock(g_noticeMutex);
    g_noticeSink = std::move(sink);
}

} // namespace detail

} // namespace winreckon
