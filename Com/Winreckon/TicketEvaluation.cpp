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

long clsWinreckon::writeWay(const std::string &setList, platform::VariantList values, const Way &way, long failureCode)
{
    // Keyed on everything that tells ways of a ticket apart: identical ways get the one update.
    values.insert(values.end(), {pstrGameLocation, static_cast<long long>(way.terminal),
                                 static_cast<long long>(way.sequence), way.numbersPlayed, way.wagerType, way.price});
    long rows = 0;
    if (m_ado.ExecuteSQL("update keno_child set " + setList
                             + " where GameLocation = ? and TerminalNum = ? and SeqNumber = ? and NumbersPlayed = ? "
                               "and WagerType = ? and Price = ?",
                         values, nullptr, rows))
        throw CalculationFailure{failureCode, ""};
    return rows;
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
    if (payout <= 0)
        return outcome; // nothing won: the way keeps the 0 the start of the calculation wrote
    const double price = numberOf(way.price);
    const double base = need(pay.baseUom);
    double value = 0;
    double bonus = 0;
    if (orderMatters) {
        value = pay.spotsPlayed == orderCatch ? perUnit(need(pay.payoutPerUomSecondary), price, base)
                                              : perUnit(payout, price, base);
    } else if (lastBallHit) {
        bonus = perUnit(need(pay.lastBallBonus), price, base);
        value = perUnit(payout, price, base) + bonus;
    } else {
        value = perUnit(payout, price, base);
    }
    const std::int64_t cents = detail::winCents(value);
    const double win = detail::dollars(cents);
    platform::VariantList values{win, win, static_cast<long>(calc.gameToVerify), static_cast<long>(outcome.postedCatch)};
    std::string setList = "PrevValueOfTicket = ValueOfTicket, ValueOfTicket = ValueOfTicket + ?, ValueThisGame = ?, "
                          "LastGameCalculated = ?, NumbersPosted = ?";
    if (!orderMatters) {
        setList += ", LastBallBonus = ?";
        values.emplace_back(bonus);
    }
    calc.gamePayoutCents += cents * writeWay(setList, std::move(values), way, codes::ChildUpdateFailed);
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
    calc.gamePayoutCents += cents * writeWay("PrevValueOfTicket = ValueOfTicket, ValueOfTicket = ValueOfTicket + ?, "
                                             "ValueThisGame = ?, LastGameCalculated = ?, NumbersPosted = ?",
                                             {win, win, static_cast<long>(calc.gameToVerify), static_cast<long>(lotteryCatch)},
                                             way, codes::ChildUpdateFailed);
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
    std::string setList = "PrevValueOfTicket = ValueOfTicket, PrevRolloverValue = RolloverValue, ";
    platform::VariantList values;
    if (allCaught) {
        setList += "ValueOfTicket = ?, ";
        values.emplace_back(win);
    }
    setList += "ValueThisGame = ?, ";
    values.emplace_back(win);
    if (position != Position::Last) {
        setList += "RolloverValue = ?, ";
        values.emplace_back(vb::RoundCents(rollover));
    }
    setList += "LastGameCalculated = ?, NumbersPosted = ?";
    values.emplace_back(static_cast<long>(calc.gameToVerify));
    values.emplace_back(static_cast<long>(outcome.postedCatch));
    const long rows = writeWay(setList, std::move(values), way, codes::ChildUpdateFailed);
    calc.gamePayoutCents += payoutCents * rows;
    return outcome;
}

} // namespace winreckon
