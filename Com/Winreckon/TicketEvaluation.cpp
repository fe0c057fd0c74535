// The evaluation of one way by its ticket type: straight, lottery, parlay and daily double.

#include "clsWinreckon.h"

#include "WinreckonCodes.h"
#include "winreckon_calc_p.h"
#include "winreckon_p.h"

#include <component/ComError.h>
#include <vb/Conversions.h>

namespace winreckon {

using detail::need;
using detail::numberOf;
using detail::perUnit;

const clsWinreckon::PayRow &clsWinreckon::payRow(Calculation &calc, const Way &way, std::int16_t spotsCaught)
{
    // Every catch a way can reach needs its row, also one that pays nothing.
    const auto found = calc.payTable.find({way.wagerType, way.numOfNums, spotsCaught});
    if (found == calc.payTable.end() || found->second.empty())
        throw CalculationFailure{codes::NoPayTableRow, ""};
    if (found->second.size() > 1)
        throw CalculationFailure{codes::PayTableRowTwice, ""};
    return found->second.front();
}

long clsWinreckon::writeWay(Calculation &calc, const Way &way, WayWrite write)
{
    // Keyed on everything that tells ways of a ticket apart: identical ways get the one write.
    write.terminal = way.terminal;
    write.sequence = way.sequence;
    write.numbersPlayed = way.numbersPlayed;
    write.wagerType = way.wagerType;
    write.price = way.price;
    calc.wayWrites.push_back(std::move(write));
    return way.rows;
}

std::int16_t clsWinreckon::regionOrOrderCatch(Calculation &calc, const Way &way, const std::string &specialType,
                                              std::int16_t &orderCatch, bool &lastBallHit, bool straight)
{
    orderCatch = 0;
    lastBallHit = false;
    if (specialType == "B")
        return calc.bottomCount;
    if (specialType == "T")
        return calc.topCount;
    if (specialType == "L")
        return calc.leftCount;
    if (specialType == "R")
        return calc.rightCount;
    if (specialType == "E")
        return calc.edgeCount;
    const detail::Draw draw{intBallsDrawn, intBallsSorted, BallsDrawnPerGame};
    if (specialType == "P") {
        const auto numbers = detail::wayNumbers(way.numbersPlayed, way.numOfNums);
        orderCatch = static_cast<std::int16_t>(detail::inOrderCatch(draw, numbers));
        return static_cast<std::int16_t>(detail::anyOrderCatch(draw, numbers));
    }
    if (specialType.empty() || specialType == "N" || specialType == "G") {
        // A region wager sold as a plain ticket would be paid on its numbers: refused, and the
        // ticket named for the administrator.
        if (detail::isRegionWagerType(way.wagerType)) {
            appendDebugLine("badtickets.txt", vb::CStr(static_cast<long long>(way.sequence)) + " Wager Type = "
                                                  + way.wagerType + " Special Type = " + specialType);
            throw CalculationFailure{codes::SpecialTypeDisagrees, ""};
        }
        const auto numbers = detail::wayNumbers(way.numbersPlayed, way.numOfNums);
        const auto caught = static_cast<std::int16_t>(detail::anyOrderCatch(draw, numbers));
        if (straight)
            lastBallHit = detail::lastBallHit(draw, numbers);
        return caught;
    }
    throw CalculationFailure{codes::UnknownSpecialType, ""};
}

clsWinreckon::Outcome clsWinreckon::evaluateStraight(Calculation &calc, const Way &way)
{
    std::int16_t orderCatch = 0;
    bool lastBallHit = false;
    const std::int16_t spotsCaught = regionOrOrderCatch(calc, way, way.specialType, orderCatch, lastBallHit, true);
    const bool orderMatters = way.specialType == "P";
    const Outcome outcome{true, orderMatters ? orderCatch : spotsCaught};
    const PayRow &pay = payRow(calc, way, spotsCaught);
    const double payout = need(pay.payoutPerUom);
    // A way played in order and caught in order is paid its row's in-order payout, also where the
    // row pays nothing for the same catch in any order.
    const bool inOrder = orderMatters && pay.spotsPlayed == orderCatch;
    const double inOrderPayout = inOrder ? need(pay.payoutPerUomSecondary) : 0;
    if (payout <= 0 && inOrderPayout <= 0)
        return outcome; // nothing won: the settlement puts an earlier game's ValueThisGame back to 0
    const double price = numberOf(way.price);
    const double base = need(pay.baseUom);
    double value = 0;
    double bonus = 0;
    if (orderMatters) {
        value = perUnit(inOrder ? inOrderPayout : payout, price, base);
    } else if (lastBallHit) {
        bonus = perUnit(need(pay.lastBallBonus), price, base);
        value = perUnit(payout, price, base) + bonus;
    } else {
        value = perUnit(payout, price, base);
    }
    const std::int64_t cents = detail::winCents(value);
    const double win = detail::dollars(cents);
    WayWrite write{.kind = WayWriteKind::AddWin, .thisGame = win, .value = win, .posted = outcome.postedCatch};
    if (!orderMatters)
        write.bonus = bonus;
    calc.gamePayoutCents += cents * writeWay(calc, way, std::move(write));
    return outcome;
}

clsWinreckon::Outcome clsWinreckon::evaluateLottery(Calculation &calc, const Way &way)
{
    // Only plain and order-matters lottery ways are played; any other is passed over, uncounted.
    const bool byPosition = way.specialType == "P";
    if (!byPosition && !way.specialType.empty() && way.specialType != "N")
        return Outcome{};
    const detail::Draw draw{intBallsDrawn, intBallsSorted, BallsDrawnPerGame};
    const auto numbers = detail::wayNumbers(way.numbersPlayed, way.numOfNums);
    const auto spotsCaught = static_cast<std::int16_t>(detail::anyOrderCatch(draw, numbers));
    const auto lotteryCatch = static_cast<std::int16_t>(byPosition ? detail::lotteryPositionCatch(draw, numbers)
                                                                   : detail::lotteryFirstBallsCatch(draw, numbers));
    const Outcome outcome{true, lotteryCatch};
    const PayRow &pay = payRow(calc, way, spotsCaught);
    const bool secondaryPrize = byPosition ? pay.spotsPlayed == lotteryCatch : way.numOfNums == lotteryCatch;
    double value = 0;
    if (secondaryPrize)
        value = perUnit(need(pay.payoutPerUomSecondary), numberOf(way.price), need(pay.baseUom));
    else if (need(pay.payoutPerUom) > 0)
        value = perUnit(*pay.payoutPerUom, numberOf(way.price), need(pay.baseUom));
    if (value <= 0)
        return outcome;
    const std::int64_t cents = detail::winCents(value);
    const double win = detail::dollars(cents);
    calc.gamePayoutCents += cents * writeWay(calc, way,
                                             {.kind = WayWriteKind::AddWin, .thisGame = win, .value = win,
                                              .posted = lotteryCatch});
    return outcome;
}

clsWinreckon::Outcome clsWinreckon::evaluateParlay(Calculation &calc, const Way &way, bool dailyDouble)
{
    enum class Position { First, Middle, Last };
    const Position position = way.firstGame == calc.gameToVerify ? Position::First
        : CalcLastGame(way.firstGame, way.numberOfGames, calc.gameRange) == calc.gameToVerify ? Position::Last
                                                                                              : Position::Middle;
    std::int16_t orderCatch = 0;
    bool lastBallHit = false; // a parlay never earns the last-ball bonus
    const std::int16_t spotsCaught = regionOrOrderCatch(calc, way, way.specialType, orderCatch, lastBallHit, false);
    const bool orderMatters = way.specialType == "P";
    const Outcome outcome{true, orderMatters ? orderCatch : spotsCaught};
    const PayRow &pay = payRow(calc, way, spotsCaught);
    // Only the full catch pays a parlay, whatever the row of a partial catch says.
    const bool allCaught = pay.spotsPlayed == pay.spotsPosted;

    double value = 0;
    double rollover = 0;
    if (allCaught) {
        const double price = numberOf(way.price);
        const double base = need(pay.baseUom);
        const bool inOrder = !orderMatters || pay.spotsPlayed == orderCatch;
        const auto rolloverIn = [&] { return numberOf(way.rolloverValue) > 0; };
        const auto primary = [&] { return perUnit(need(pay.payoutPerUom), price, base); };
        const auto onRollover = [&] {
            return perUnit(need(pay.payoutPerUomSecondary), numberOf(way.rolloverValue), base);
        };
        switch (position) {
        case Position::First:
            value = primary();
            rollover = inOrder ? perUnit(need(pay.rolloverValue), price, base) : 0;
            break;
        case Position::Middle:
            value = primary();
            rollover = inOrder && rolloverIn() ? onRollover() : 0;
            break;
        case Position::Last:
            if (inOrder && rolloverIn())
                value = onRollover();
            else
                value = dailyDouble ? perUnit(need(pay.ddConsolation), price, base) : primary();
            break;
        }
    }

    // The game's payout counts a parlay in its last game: the full catch's win, or else the value
    // its earlier games left.
    std::int64_t payoutCents = 0;
    if (position == Position::Last)
        payoutCents = allCaught ? vb::ToCents(value) : vb::ToCents(numberOf(way.valueOfTicket));

    const std::int64_t cents = detail::winCents(value);
    const double win = detail::dollars(cents);
    // A parlay way is written in every game of its run, won or not.
    WayWrite write{.kind = WayWriteKind::Parlay, .thisGame = win, .posted = outcome.postedCatch};
    if (allCaught)
        write.value = win;
    if (position != Position::Last)
        write.rollover = vb::RoundCents(rollover);
    const long rows = writeWay(calc, way, std::move(write));
    calc.gamePayoutCents += payoutCents * rows;
    return outcome;
}

} // namespace winreckon
