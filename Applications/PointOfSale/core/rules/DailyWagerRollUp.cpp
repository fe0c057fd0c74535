#include "DailyWagerRollUp.h"

#include <core/data/ADOUtility.h>

#include <vb/Conversions.h>

namespace core {

std::string rollUpDailyWagers(ADOUtility &ado, const std::string &location, const RollUpRules &rules)
{
    if (ado.ExecuteSQL("delete from Keno_RolledUp_DailyWagers where GameLocation = ?", {location}))
        return "-1";
    if (ado.ExecuteSQL("delete from keno_ExpectedReturn where GameLocation = ?", {location}))
        return "-8";
    // Sold tickets are the child rows whose ticket has a sale (CT) or replay (RT) row in today's log
    // (counted once however many it has); a ticket sold on an earlier day and still running no
    // longer has one. A voided ticket keeps its sale row beside its void (VT) row, but its price was
    // given back: it is no sale, as the drawer reports and the day's handle count it. A ticket quit
    // after some of its games (QR) was given back the price of the games it did not play: it counts
    // the games it kept, so the roll-up's sales agree with the drawer's handle. The day's sales drive
    // the join, so the cost follows the day, not the tables.
    const std::string sale = rules.salesTimesGames ? "c.Price * (p.NumberOfGames - t.quitGames)" : "c.Price";
    const std::string parentJoin = rules.salesTimesGames
                                       ? " join keno_parent p on p.GameLocation = c.GameLocation and "
                                         "p.TerminalNum = c.TerminalNum and p.SeqNumber = c.SeqNumber"
                                       : "";
    // The refund of a quit ticket is its price per game (the sum of its ways' prices) for each game
    // it gave up.
    const std::string quitGames =
        rules.salesTimesGames
            ? ", case when q.refunded > 0 then round(q.refunded / (select sum(k.Price) from keno_child k "
              "where k.GameLocation = ? and k.TerminalNum = q.TerminalNum and k.SeqNumber = q.SeqNumber)) "
              "else 0 end as quitGames"
            : "";
    platform::VariantList params{location};
    if (rules.salesTimesGames)
        params.push_back(location);
    params.insert(params.end(), {location, location});
    if (ado.ExecuteSQL("insert into Keno_RolledUp_DailyWagers (WagerType, NumOfNums, sales, wins, netsales, "
                       "GameLocation, PercentOfSales) "
                       "select c.WagerType, c.NumOfNums, sum(" + sale + "), sum(coalesce(c.ValueOfTicket, 0)), "
                       "sum(" + sale + " - coalesce(c.ValueOfTicket, 0)), ?, 0 "
                       "from (select q.TerminalNum, q.SeqNumber" + quitGames + " from "
                       "(select TerminalNum, SeqNumber, "
                       "-sum(case when Trans_Type = 'QR' then amount else 0 end) as refunded "
                       "from keno_trans_log where GameLocation = ? and Trans_Type in ('CT', 'RT', 'VT', 'QR') "
                       "group by TerminalNum, SeqNumber "
                       "having sum(case when Trans_Type in ('CT', 'RT') then 1 else 0 end) > 0 "
                       "and sum(case when Trans_Type = 'VT' then 1 else 0 end) = 0) q) t "
                       "join keno_child c on c.GameLocation = ? and c.TerminalNum = t.TerminalNum "
                       "and c.SeqNumber = t.SeqNumber" + parentJoin +
                       " group by c.WagerType, c.NumOfNums",
                       params))
        return "-2";
    platform::Recordset total = ado.OpenClientRecordSet(
        "select sum(sales) as total from Keno_RolledUp_DailyWagers where GameLocation = ?", {location});
    if (total.RecordCount() > 1)
        return "-3";
    if (total.RecordCount() < 1)
        return "-4";
    total.MoveFirst();
    const platform::Variant &sum = total.field(0);
    const double totalSales = sum.isNull() ? 0.0 : vb::CDbl(sum);
    if (totalSales > 0) {
        if (ado.ExecuteSQL("update Keno_RolledUp_DailyWagers set PercentOfSales = sales * 100.0 / ? "
                           "where GameLocation = ?",
                           {totalSales, location}))
            return "-5";
    } else {
        if (rules.noSalesIsFailure)
            return "-6";
        if (ado.ExecuteSQL("update Keno_RolledUp_DailyWagers set PercentOfSales = 0 where GameLocation = ?",
                           {location}))
            return "-6";
    }
    if (ado.ExecuteSQL("insert into keno_ExpectedReturn (WagerType, NumofSpotsPlayed, GameLocation, "
                       "ExpectedReturn) select WagerType, NumofSpotsPlayed, GameLocation, "
                       "sum(ExpectedReturn) + 1 from keno_pay_table where GameLocation = ? "
                       "group by WagerType, NumofSpotsPlayed, GameLocation",
                       {location}))
        return "-7";
    return "0";
}

} // namespace core
