// The catch counts of a way against the verified game's draw, the sort that prepares the draw,
// and the last game of a multi-game ticket.

#include "clsWinreckon.h"

#include "winreckon_p.h"

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace winreckon {

namespace detail {

// Skips leading spaces, then reads digits up to the first other character. Text with no digit
// there gives 0, as does a signed one such as "-5", while " 12|" gives 12.
int leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so a long run of digits stops here well before the 64-bit value
        // could overflow.
        if (value > std::numeric_limits<std::int16_t>::max())
            throw platform::ComError(6, "clsWinreckon", "Overflow");
    }
    return static_cast<int>(value);
}

// Cuts the way's text at its bars; whatever stands before the first bar is skipped. With "|5|12|"
// and a count of 2 the pieces are "5" and "12|", giving 5 and 12. A count of 0 or less gives an
// empty list, and a count larger than the text has pieces for raises error 9.
std::vector<int> wayNumbers(std::string_view numbersPlayed, int count)
{
    std::vector<int> numbers;
    numbers.reserve(static_cast<std::size_t>(std::max(count, 0)));
    std::size_t start = numbersPlayed.find('|');
    for (int piece = 1; piece <= count; ++piece) {
        if (start == std::string_view::npos)
            throw platform::ComError(9, "clsWinreckon", "Subscript out of range");
        ++start;
        // The last piece keeps whatever follows it (a closing "|" among it) and still reads as
        // its number.
        const std::size_t end = piece == count ? std::string_view::npos : numbersPlayed.find('|', start);
        numbers.push_back(leadingNumber(numbersPlayed.substr(start, end == std::string_view::npos ? end : end - start)));
        start = end;
    }
    return numbers;
}

// Binary search over the first draw.balls entries of the sorted list, which must be in ascending
// order. Both branches leave the middle out of the next range, so the search ends even when the
// number is absent.
bool isDrawn(const Draw &draw, int number)
{
    int low = 0;
    int high = draw.balls - 1;
    while (low <= high) {
        // The middle is rounded to the nearest index, a half to the even one.
        const int sum = low + high;
        int middle = sum / 2;
        // A range of 0 to 3 sums to 3, and the middle 1 is raised to 2; a range of 0 to 5 sums to
        // 5, and the middle 2 stays.
        if (sum % 2 != 0 && middle % 2 != 0)
            ++middle;
        const int ball = draw.sorted[static_cast<std::size_t>(middle)];
        if (ball == number)
            return true;
        if (number < ball)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return false;
}

// Each number is looked up on its own, so a number that stands twice in the way counts twice.
int anyOrderCatch(const Draw &draw, const std::vector<int> &numbers)
{
    int count = 0;
    for (const int number : numbers)
        count += isDrawn(draw, number) ? 1 : 0;
    return count;
}

// Walks the draw once, and each number goes on from where the one before it stopped. With 5, 9, 3
// drawn, the way 9, 3 catches 2, but 3, 9 catches 1, because finding the 3 uses up the draw.
int inOrderCatch(const Draw &draw, const std::vector<int> &numbers)
{
    int count = 0;
    int position = 0;
    for (std::size_t i = 0; i < numbers.size() && position < draw.balls; ++i) {
        while (position < draw.balls) {
            const bool match = draw.drawn[static_cast<std::size_t>(position)] == numbers[i];
            // Moved on before the match is tested, so a caught ball cannot serve the next number
            // as well. A number that is not found runs through the rest of the draw and ends the
            // count.
            ++position;
            if (match) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Compares number and ball at the same index. With 5, 9, 3 drawn, the way 5, 3, 9 catches only the
// 5. A way longer than the draw raises error 9, whatever matched before.
int lotteryPositionCatch(const Draw &draw, const std::vector<int> &numbers)
{
    int count = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (static_cast<int>(i) >= draw.balls)
            throw platform::ComError(9, "clsWinreckon", "Subscript out of range");
        count += draw.drawn[i] == numbers[i] ? 1 : 0;
    }
    return count;
}

// Looks only at as many of the first drawn balls as the way has numbers, in any order among them.
// With 5, 9, 3 drawn, the way 9, 5 catches 2, while 3, 5 catches 1 because the 3 came third.
int lotteryFirstBallsCatch(const Draw &draw, const std::vector<int> &numbers)
{
    const std::size_t first = numbers.size();
    if (static_cast<int>(first) > draw.balls)
        throw platform::ComError(9, "clsWinreckon", "Subscript out of range");
    int count = 0;
    for (const int number : numbers) {
        for (std::size_t j = 0; j < first; ++j) {
            if (draw.drawn[j] == number) {
                ++count;
                break;
            }
        }
    }
    return count;
}

bool lastBallHit(const Draw &draw, const std::vector<int> &numbers)
{
    if (draw.balls < 1)
        throw platform::ComError(9, "clsWinreckon", "Subscript out of range");
    // Indexed by the ball count and not by the end of the list, since loadDraw leaves one extra 0
    // there.
    const int last = draw.drawn[static_cast<std::size_t>(draw.balls - 1)];
    for (const int number : numbers)
        if (number == last)
            return true;
    return false;
}

bool isRegionWagerType(const std::string &wagerType)
{
    static const char *const kRegions[] = {"SB", "ST", "SR", "SL", "PB", "PT", "RT", "PL", "SE", "PE"};
    for (const char *region : kRegions)
        if (wagerType == region)
            return true;
    return false;
}

} // namespace detail

namespace {

// Counts the balls for which the test holds. The order of the list has no effect on the result;
// the size check keeps the loop inside it.
int regionCount(const std::vector<std::string> &sorted, int balls, bool (*inRegion)(int))
{
    if (static_cast<int>(sorted.size()) < balls)
        throw platform::ComError(9, "clsWinreckon", "Subscript out of range");
    int count = 0;
    for (int i = 0; i < balls; ++i)
        count += inRegion(static_cast<int>(vb::Val(sorted[static_cast<std::size_t>(i)]))) ? 1 : 0;
    return count;
}

} // namespace

// Fills the four lists that the catch and region counts read, two as text and two as numbers. It
// must run after BallsDrawnPerGame is set and again if that changes, because the counts index the
// lists up to it.
void clsWinreckon::loadDraw(const std::string &ballDrawString)
{
    const int balls = BallsDrawnPerGame;
    // At most `balls` pieces: the last keeps any rest of the text.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Stops one piece short, so that the rest of the text goes in whole as the last piece: with 3
    // balls, "5,9,3,7" becomes "5", "9" and "3,7".
    while (static_cast<int>(pieces.size()) < balls - 1) {
        const std::size_t comma = ballDrawString.find(',', start);
        if (comma == std::string::npos)
            break;
        pieces.push_back(ballDrawString.substr(start, comma - start));
        start = comma + 1;
    }
    if (balls > 0)
        pieces.push_back(ballDrawString.substr(start));
    strBallsDrawn = pieces;
    strBallsSorted = pieces;
    // Only this copy is sorted. The in-order, lottery and last-ball checks need the balls as they
    // were drawn.
    SelectionSort(strBallsSorted);
    if (static_cast<int>(pieces.size()) < balls)
        throw platform::ComError(9, "clsWinreckon", "Subscript out of range");
    intBallsSorted.assign(static_cast<std::size_t>(balls) + 1, 0);
    intBallsDrawn.assign(static_cast<std::size_t>(balls) + 1, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(balls); ++i)
        intBallsSorted[i] = vb::CInt(vb::Val(strBallsSorted[i]));
    for (std::size_t i = 0; i < static_cast<std::size_t>(balls); ++i)
        intBallsDrawn[i] = vb::CInt(vb::Val(strBallsDrawn[i]));
}

int clsWinreckon::drawnBallCount() const
{
    // The extra slot at the end of the list holds 0 and is therefore not counted.
    return static_cast<int>(std::count_if(intBallsDrawn.begin(), intBallsDrawn.end(), [](int ball) { return ball > 0; }));
}

std::int16_t clsWinreckon::BinarySearch(const std::string &number) const
{
    return detail::isDrawn({intBallsDrawn, intBallsSorted, BallsDrawnPerGame}, detail::leadingNumber(number)) ? 1 : 0;
}

std::int16_t clsWinreckon::EvaluateOrderMattersNot(const std::string &numbersPlayed, std::int16_t numOfNums) const
{
    return static_cast<std::int16_t>(detail::anyOrderCatch({intBallsDrawn, intBallsSorted, BallsDrawnPerGame},
                                                           detail::wayNumbers(numbersPlayed, numOfNums)));
}

std::int16_t clsWinreckon::EvaluateOrderMatters(const std::string &numbersPlayed, std::int16_t numOfNums) const
{
    return static_cast<std::int16_t>(detail::inOrderCatch({intBallsDrawn, intBallsSorted, BallsDrawnPerGame},
                                                          detail::wayNumbers(numbersPlayed, numOfNums)));
}

std::int16_t clsWinreckon::EvaluateOrderMattersLottery(const std::string &numbersPlayed, std::int16_t numOfNums) const
{
    return static_cast<std::int16_t>(detail::lotteryPositionCatch({intBallsDrawn, intBallsSorted, BallsDrawnPerGame},
                                                                  detail::wayNumbers(numbersPlayed, numOfNums)));
}

std::int16_t clsWinreckon::EvaluateOrderMattersNotLottery(const std::string &numbersPlayed, std::int16_t numOfNums) const
{
    return static_cast<std::int16_t>(detail::lotteryFirstBallsCatch({intBallsDrawn, intBallsSorted, BallsDrawnPerGame},
                                                                    detail::wayNumbers(numbersPlayed, numOfNums)));
}

bool clsWinreckon::EvaluateLastBallBonus(const std::string &numbersPlayed, std::int16_t numOfNums) const
{
    return detail::lastBallHit({intBallsDrawn, intBallsSorted, BallsDrawnPerGame},
                               detail::wayNumbers(numbersPlayed, numOfNums));
}

std::int16_t clsWinreckon::EvaluateBottom() const
{
    return static_cast<std::int16_t>(regionCount(strBallsSorted, BallsDrawnPerGame, [](int v) { return v >= 41 && v <= 80; }));
}

std::int16_t clsWinreckon::EvaluateTop() const
{
    return static_cast<std::int16_t>(regionCount(strBallsSorted, BallsDrawnPerGame, [](int v) { return v >= 1 && v <= 40; }));
}

std::int16_t clsWinreckon::EvaluateLeft() const
{
    // Goes by the last digit: 45 counts here and 46 on the right, as do 50 and 80, which end in 0.
    return static_cast<std::int16_t>(
        regionCount(strBallsSorted, BallsDrawnPerGame, [](int v) { return v % 10 >= 1 && v % 10 <= 5; }));
}

std::int16_t clsWinreckon::EvaluateRight() const
{
    return static_cast<std::int16_t>(
        regionCount(strBallsSorted, BallsDrawnPerGame, [](int v) { return v % 10 == 0 || v % 10 >= 6; }));
}

std::int16_t clsWinreckon::EvaluateEdge() const
{
    return static_cast<std::int16_t>(regionCount(strBallsSorted, BallsDrawnPerGame, [](int v) {
        // The inner numbers of the first and last rows. Their corners 1, 10, 71 and 80 are in the
        // list of sides below.
        if ((v >= 2 && v <= 9) || (v >= 72 && v <= 79))
            return true;
        static const int kSides[] = {1, 10, 11, 20, 21, 30, 31, 40, 41, 50, 51, 60, 61, 70, 71, 80};
        for (const int side : kSides)
            if (v == side)
                return true;
        return false;
    }));
}

// With a gameRange of 999 the modulus is 1000. Five games from 998 give last 1003 and remainders
// 998 and 3, so the result is 1003: games 998, 999, 1001, 1002 and 1003. Five games from 995 give
// last 1000 with remainder 0, so the result is 999, as the span ends before the unplayed number.
std::int32_t clsWinreckon::CalcLastGame(std::int32_t firstGame, std::int16_t numberOfGames, std::int16_t gameRange)
{
    const std::int64_t modulus = static_cast<std::int64_t>(gameRange) + 1;
    if (modulus == 0)
        throw platform::ComError(11, "clsWinreckon.CalcLastGame", "Division by zero");
    const std::int64_t last = static_cast<std::int64_t>(firstGame) + numberOfGames;
    if (last > std::numeric_limits<std::int32_t>::max() || last < std::numeric_limits<std::int32_t>::min())
        throw platform::ComError(6, "clsWinreckon.CalcLastGame", "Overflow");
    const std::int64_t firstRemainder = firstGame % modulus;
    const std::int64_t lastRemainder = last % modulus;
    // A span that passes over an absolute number displayed as 0 (never played) ends one later.
    return static_cast<std::int32_t>(firstRemainder > lastRemainder && lastRemainder > 0 ? last : last - 1);
}

// Sorts in place, ascending by numeric value, so "9" comes before "10", and returns the list
// joined by commas. Each pass moves the largest remaining value to the end: "10", "9", "3" becomes
// "3", "9", "10". An empty list gives an empty text.
std::string clsWinreckon::SelectionSort(std::vector<std::string> &balls)
{
    for (std::size_t n = balls.size(); n-- > 0;) {
        std::size_t largest = n;
        double largestValue = vb::Val(balls[n]);
        for (std::size_t i = 0; i < n; ++i) {
            const double value = vb::Val(balls[i]);
            if (value > largestValue) {
                largest = i;
                largestValue = value;
            }
        }
        if (largest < n) {
            balls[largest] = balls[n];
            // The text that stood at the largest place is already overwritten, so it is written
            // back from its value. A moved entry thus takes the number's plain form, while one
            // that stays put keeps its own text.
            balls[n] = vb::CStr(largestValue);
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < balls.size(); ++i)
        joined += (i ? "," : "") + balls[i];
    return joined;
}

} // namespace winreckon
