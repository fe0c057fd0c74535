// The members around the ticket loop: the location's configuration and progressive list, the
// draw lookup and the game's rows, the progressive sharing, the aggregate cap, the big wins and the
// printed results.

#include "clsWinreckon.h"

#include "WinreckonCodes.h"
#include "winreckon_calc_p.h"
#include "winreckon_p.h"

#include <core/rules/SiteClock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace winreckon {

namespace {


// A log id as the schema keeps it (a number); text that is not one goes in as it is.
platform::Variant logIdParam(const std::string &logId)
{
    return vb::IsNumeric(logId) ? platform::Variant(static_cast<long>(vb::CLng(platform::Variant(logId))))
                                : platform::Variant(logId);
}

} // namespace

// ---- Configuration and progressive counts ------------------------------------------------------

void clsWinreckon::PopulateGameConfiguration(const std::string &location)
{
    try {
        platform::Recordset rs = m_ado.OpenClientRecordSet(
            "select MinWinGMApproval, BallsDrawnPerGame, MinWinGMVideo, MinWinOfficialNotify, MaxAggregateWinAmount, "
            "MinAmountInAggregateCalc from keno_game_config where GameLocation = ?",
            {vb::Trim(location)});
        if (rs.RecordCount() == 0) {
            detail::notice("PopulateGameConfiguration: Could not find the Game Configuration  for location " + location + ".");
            return;
        }
        rs.MoveFirst();
        // Each limit is the number its text begins with; an empty column is a fault of the row.
        const auto value = [&](const char *column) {
            const platform::Variant &field = rs.field(column);
            if (field.isNull())
                throw platform::ComError(94, "clsWinreckon", "Invalid use of Null");
            return vb::Val(vb::Trim(vb::CStr(field)));
        };
        MinWinGMApproval = value("MinWinGMApproval");
        BallsDrawnPerGame = vb::CInt(value("BallsDrawnPerGame"));
        MinWinGMVideo = value("MinWinGMVideo");
        MinWinOfficialNotify = value("MinWinOfficialNotify");
        MaxAggregateWinAmount = value("MaxAggregateWinAmount");
        MinAmountInAggregateCalc = value("MinAmountInAggregateCalc");
        m_configuredLocation = vb::Trim(location);
    } catch (...) {
        raiseFrom("PopulateGameConfiguration");
    }
}

void clsWinreckon::populateProgressiveData()
{
    try {
        // The location's own progressive wager types: a code that is progressive at two locations
        // of the site must not be shared twice.
        platform::Recordset rs = m_ado.OpenClientRecordSet(
            "select wagertype from keno_wager_type where progressiveflag = 'Y' and GameLocation = ?", {pstrGameLocation});
        ProgressiveCounts.clear();
        progressiveWays.clear();
        for (const auto &row : rs.rows())
            ProgressiveCounts.push_back({row[0].isNull() ? std::string() : vb::CStr(row[0]), 0});
    } catch (...) {
        raiseFrom("populateProgressiveData");
    }
}

void clsWinreckon::updateProgressiveData(const std::string &wagerType)
{
    try {
        for (ProgressiveCount &entry : ProgressiveCounts) {
            if (entry.WagerType != wagerType)
                continue;
            if (entry.WinnerCount == std::numeric_limits<std::int16_t>::max())
                throw platform::ComError(6, "clsWinreckon", "Overflow");
            ++entry.WinnerCount;
        }
    } catch (...) {
        raiseFrom("updateProgressiveData");
    }
}

// ---- Draw, game status and the VG row ----------------------------------------------------------

std::string clsWinreckon::getBallDrawString(std::int32_t game, const std::string &location)
{
    try {
        platform::Recordset rs = m_ado.OpenClientRecordSet(
            "SELECT BallDrawString FROM KENO_BALL_DRAW WHERE absGameNumber = ? and GameLocation = ?",
            {static_cast<long>(game), location});
        const platform::Variant &draw = rs.field("BallDrawString"); // no row: "Either BOF or EOF is True"
        if (draw.isNull())
            throw platform::ComError(94, "clsWinreckon", "Invalid use of Null");
        return vb::CStr(draw);
    } catch (...) {
        if (platform::ObjectContext *context = platform::ObjectContext::current())
            context->SetAbort();
        raiseFrom("getBallDrawString");
    }
}

int clsWinreckon::typedBallCount(std::int32_t game, const std::string &location)
{
    static constexpr std::string_view kBallNumber = "Ball Number =";
    platform::Recordset rows = m_ado.OpenClientRecordSet(
        "select notes from keno_trans_log where GameLocation = ? and absGameNumber = ? and trans_type = 'NR'",
        {location, static_cast<long>(game)});
    std::vector<int> typed;
    for (; !rows.eof(); rows.MoveNext()) {
        const std::string notes = detail::trimmedText(rows.field(std::size_t{0}));
        const std::size_t at = notes.find(kBallNumber);
        if (at != std::string::npos)
            typed.push_back(detail::leadingNumber(std::string_view(notes).substr(at + kBallNumber.size())));
    }
    const int balls = BallsDrawnPerGame;
    return static_cast<int>(std::count_if(intBallsDrawn.begin(), intBallsDrawn.begin() + std::max(balls, 0), [&](int ball) {
        return ball > 0 && std::find(typed.begin(), typed.end(), ball) != typed.end();
    }));
}

bool clsWinreckon::updateGameStatus(const std::string &location)
{
    try {
        // A refused update would leave the engine believing a game is in progress: it fails the
        // calculation with the database's own message.
        if (m_ado.ExecuteSQL("UPDATE KENO_BDRAWPARAM2 SET gamestatus = 0 WHERE gamelocation = ?", {location}))
            throw platform::ComError(m_ado.LastErrorNumber(), "clsWinreckon", m_ado.LastErrorDescription());
        return true;
    } catch (...) {
        raiseFrom("updateGameStatus");
    }
}

bool clsWinreckon::insertTransaction(std::int32_t game, const std::string &date, const std::string &time,
                                     const std::string &code, const std::string &location, std::int32_t terminal,
                                     std::int16_t shift, const std::string &logId, const std::string & /*inkrolling*/,
                                     const std::string & /*server*/, const std::string &notes, std::int16_t gameRange)
{
    try {
        const std::int64_t modulus = static_cast<std::int64_t>(gameRange) + 1;
        if (modulus == 0)
            throw platform::ComError(11, "clsWinreckon", "Division by zero");
        const std::int16_t displayed = vb::CInt(static_cast<double>(game % modulus));
        if (m_ado.ExecuteSQL("INSERT INTO KENO_TRANS_LOG (TerminalNum, SeqNumber, GameNumber, absGameNumber, t_stamp_date, "
                             "t_stamp_time, trans_type, GameLocation, Shift, logid, notes, t_stamp_offset) "
                             "VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {static_cast<long>(terminal), static_cast<long>(displayed), static_cast<long>(game), date,
                              time, code, location, static_cast<long>(shift), logIdParam(logId), notes, core::stampOffset(date, time)}))
            throw platform::ComError(m_ado.LastErrorNumber(), "clsWinreckon", m_ado.LastErrorDescription());
        return true;
    } catch (...) {
        raiseFrom("insertTransaction");
    }
}

bool clsWinreckon::WriteTransaction(std::int32_t game, const std::string & /*date*/, const std::string & /*time*/,
                                    const std::string &code, const std::string &location, std::int32_t terminal,
                                    std::int16_t /*shift*/, const std::string &logId, const std::string &inkrolling,
                                    const std::string &server, const std::string &notes, std::int16_t /*gameRange*/)
{
    try {
        detail::printTransactionLine(game, code, location, terminal, logId, inkrolling, server, notes);
        return true;
    } catch (...) {
        raiseFrom("WriteTransaction");
    }
}

namespace detail {

platform::Recordset transactionLines(std::int32_t game, const std::string &code, std::int32_t terminal,
                                     const std::string &logId, const std::string &notes)
{
    return platform::Recordset({"TransType", "Time", "LogId", "TerminalNum", "GameNumber", "Notes"},
                               {{code, currentTimeText(), logId, vb::CStr(static_cast<long>(terminal)),
                                 vb::CStr(static_cast<long>(game)), notes}});
}

void printTransactionLine(std::int32_t game, const std::string &code, const std::string &location, std::int32_t terminal,
                          const std::string &logId, const std::string &inkrolling, const std::string &server,
                          const std::string &notes)
{
    std::shared_ptr<platform::ComObject> printer = platform::CreateObject("Inkroll.clsPrint", server);
    printer->call("PrintTrans", {code, currentTimeText(), logId, vb::CStr(static_cast<long>(terminal)), location,
                                 inkrolling, vb::CStr(static_cast<long>(game)), platform::Variant(), platform::Variant(),
                                 platform::Variant(), platform::Variant(), notes});
}

} // namespace detail

// ---- Progressive sharing -------------------------------------------------------------------------

std::int16_t clsWinreckon::updateprogressivewinners(const std::string &wagerType, std::int16_t count, std::int32_t game)
{
    try {
        platform::Recordset pool = m_ado.OpenClientRecordSet(
            "select progressiveamount from keno_wager_type where wagertype = ? and gamelocation = ?",
            {wagerType, pstrGameLocation});
        if (pool.RecordCount() != 1)
            return -1;
        if (count == 0)
            throw platform::ComError(11, "clsWinreckon", "Division by zero");
        // Shares are whole cents; what does not divide evenly stays in the jackpot for the next
        // winners rather than being paid twice or lost.
        const std::int64_t poolCents = vb::ToCents(detail::numberOf(pool.field(std::size_t{0})));
        const std::int64_t shareCents = poolCents / count;
        const double share = detail::dollars(shareCents);
        const auto &ways = progressiveWays[wagerType];
        std::int64_t rowsShared = 0;
        for (const WayKey &way : ways) {
            long rows = 0;
            if (m_ado.ExecuteSQL("update keno_child set valueofticket = valueofticket + ?, ProgressiveImpact = ? "
                                 "where GameLocation = ? and TerminalNum = ? and SeqNumber = ? and NumbersPlayed = ? "
                                 "and WagerType = ? and Price = ? and lastgamecalculated = ?",
                                 {share, share, pstrGameLocation, static_cast<long long>(way.terminal),
                                  static_cast<long long>(way.sequence), way.numbersPlayed, way.wagerType, way.price,
                                  static_cast<long>(game)},
                                 nullptr, rows))
                return -2;
            rowsShared += rows;
        }
        // Taken off rather than set to 0: a sale committed meanwhile keeps what it added.
        if (m_ado.ExecuteSQL("update keno_wager_type set progressiveamount = round(cast(progressiveamount - ? as numeric), 2) "
                             "where wagertype = ? and gamelocation = ?",
                             {detail::dollars(shareCents * rowsShared), wagerType, pstrGameLocation}))
            return -3;
        bool found = false;
        for (const WayKey &way : ways) {
            platform::Recordset shared = m_ado.OpenClientRecordSet(
                "select TerminalNum, SeqNumber, valueofticket, prevvalueofticket from keno_child "
                "where GameLocation = ? and TerminalNum = ? and SeqNumber = ? and NumbersPlayed = ? and WagerType = ? "
                "and Price = ? and lastgamecalculated = ?",
                {pstrGameLocation, static_cast<long long>(way.terminal), static_cast<long long>(way.sequence),
                 way.numbersPlayed, way.wagerType, way.price, static_cast<long>(game)});
            for (const auto &row : shared.rows()) {
                found = true;
                // The way's whole win of the game: its pay-table win and its share.
                const std::int64_t winCents = vb::ToCents(detail::numberOf(row[2]) - detail::numberOf(row[3]));
                if (winCents < vb::ToCents(MinWinGMApproval))
                    continue;
                if (m_ado.ExecuteSQL("insert into keno_big_wins (GameNumber, TerminalNum, seqnumber, WinAmount, GameLocation) "
                                     "values (?, ?, ?, ?, ?)",
                                     {static_cast<long>(game), row[0], row[1], detail::dollars(winCents), pstrGameLocation}))
                    return -5;
            }
        }
        return found ? 0 : -4;
    } catch (...) {
        raiseFrom("updateprogressivewinners");
    }
}

std::int16_t clsWinreckon::updateKenoChild(double win, std::int32_t game, std::int16_t spotsCaught,
                                           const std::string &terminal, const std::string &sequence,
                                           const std::string &numbersPlayed)
{
    try {
        const long terminalNumber = vb::CLng(platform::Variant(terminal));
        const long sequenceNumber = vb::CLng(platform::Variant(sequence));
        if (m_ado.ExecuteSQL("update keno_child set PrevValueOfTicket = ValueOfTicket, ValueOfTicket = ValueOfTicket + ?, "
                             "LastGameCalculated = ?, NumbersPosted = ? "
                             "where GameLocation = ? and TerminalNum = ? and SeqNumber = ? and NumbersPlayed = ?",
                             {win, static_cast<long>(game), static_cast<long>(spotsCaught), pstrGameLocation,
                              terminalNumber, sequenceNumber, numbersPlayed}))
            return -5;
        if (vb::ToCents(win) >= vb::ToCents(MinWinGMApproval)
            && m_ado.ExecuteSQL("insert into keno_big_wins (GameNumber, TerminalNum, seqnumber, WinAmount, GameLocation) "
                                "values (?, ?, ?, ?, ?)",
                                {static_cast<long>(game), terminalNumber, sequenceNumber, win, pstrGameLocation}))
            return -14;
        return 0;
    } catch (...) {
        raiseFrom("updateKenoChild");
    }
}

// ---- Aggregate cap ---------------------------------------------------------------------------------

std::int16_t clsWinreckon::AggregateWinCheck(std::int32_t game)
{
    try {
        platform::Recordset sum = m_ado.OpenClientRecordSet(
            "select sum((ValueOfTicket - PrevValueOfTicket) - ProgressiveImpact) from keno_child "
            "where GameLocation = ? and ValueThisGame >= ? and ValueThisGame > 0 and lastgamecalculated = ?",
            {pstrGameLocation, MinAmountInAggregateCalc, static_cast<long>(game)});
        if (sum.RecordCount() == 0)
            return -1;
        const platform::Variant &value = sum.field(std::size_t{0});
        const double total = value.isNull() ? 0.0 : std::max(0.0, vb::CDbl(value));
        if (!(total > MaxAggregateWinAmount))
            return 0;
        if (total == 0)
            throw platform::ComError(11, "clsWinreckon", "Division by zero");
        const double ratio = MaxAggregateWinAmount / total;
        const double cut = 1 - ratio;
        // The cut and what it took are rounded to the cent in the statement, so that both engines
        // store the same amounts. Ways with a progressive share keep their whole win.
        if (m_ado.ExecuteSQL(
                "update keno_child set valueofticket = valueofticket - round(cast(ValueThisGame * ? as numeric), 2), "
                "AggregateImpact = round(cast((valueofticket - prevvalueofticket) * ? as numeric), 2) "
                "where ValueThisGame >= ? and ValueThisGame > 0 and gamelocation = ? and progressiveimpact = 0 "
                "and lastgamecalculated = ?",
                {cut, cut, MinAmountInAggregateCalc, pstrGameLocation, static_cast<long>(game)}))
            return -2;
        if (m_ado.ExecuteSQL("update keno_big_wins set winamount = round(cast(winamount * ? as numeric), 2) "
                             "where gamelocation = ? and GameNumber = ?",
                             {ratio, pstrGameLocation, static_cast<long>(game)}))
            return -3;
        const std::string percentage = vb::CStr(ratio * 100);
        detail::notice("An Aggregate Calculation has been completed.  The percentage returned was " + percentage
                       + "%.  The impacted  tickets received " + percentage + "% of their published value.");
        return 0;
    } catch (...) {
        raiseFrom("AggregateWinCheck");
    }
}

// ---- Big wins ------------------------------------------------------------------------------------

namespace {

[[noreturn]] void refuseArgument()
{
    throw platform::ComError(codes::BadArgument, "clsWinreckon",
                             std::string(codes::kFailurePrefix) + "  " + codes::kBadArgumentText);
}

} // namespace

std::int16_t clsWinreckon::InsertKenoBigWins(const std::string &location, const std::string &pstrGameNumber)
{
    try {
        return static_cast<std::int16_t>(
            platform::runInContext(platform::TransactionAttribute::Required, [&] {
                if (!detail::isLocationText(location) || !detail::isGameNumberText(vb::Trim(pstrGameNumber)))
                    refuseArgument();
                // Called on its own, the object loads the location's limit first: a threshold of 0
                // would make every winner a big win.
                if (m_configuredLocation != vb::Trim(location)) {
                    PopulateGameConfiguration(location);
                    if (m_configuredLocation != vb::Trim(location))
                        throw platform::ComError(codes::NoGameConfiguration, "clsWinreckon",
                                                 "PopulateGameConfiguration: Could not find the Game Configuration "
                                                 " for location " + location + ".");
                }
                const long game = vb::CLng(platform::Variant(vb::Trim(pstrGameNumber)));
                // Only tickets whose sale is still in the day's log are listed for the managers. The
                // game's winning tickets are summed first, from its ways with a value, and only the
                // few that reach the limit are looked up in keno_parent and the log, each by its key:
                // looked up for every way, as one join, PostgreSQL planning tables it had not yet
                // analysed searched the log through its index of a terminal's rows, every sale of the
                // ticket's terminal for each way, and the time grew with the square of the game's tickets.
                const std::vector<std::string> planner = joinOnIndexes({"off", "off", "0"});
                platform::Recordset winners = m_ado.OpenClientRecordSet(
                    "select w.TerminalNum, w.SeqNumber, b.absgamenumber, b.numberofgames, w.lastgamecalculated, w.won "
                    "from (select a.GameLocation, a.TerminalNum, a.SeqNumber, a.lastgamecalculated, "
                    "sum(a.valuethisgame) as won from keno_child a "
                    "where a.lastgamecalculated = ? and a.gamelocation = ? and a.valueofticket <> 0 "
                    "group by a.GameLocation, a.TerminalNum, a.SeqNumber, a.lastgamecalculated "
                    "having sum(a.valuethisgame) >= ?) w cross join keno_parent b "
                    "where b.GameLocation = w.GameLocation and b.TerminalNum = w.TerminalNum and b.SeqNumber = w.SeqNumber "
                    "and exists (select 1 from keno_trans_log t where t.GameLocation = w.GameLocation "
                    "and t.TerminalNum = w.TerminalNum and t.SeqNumber = w.SeqNumber) "
                    "order by w.TerminalNum, w.SeqNumber",
                    {game, location, MinWinGMApproval});
                joinOnIndexes(planner);
                for (const auto &row : winners.rows()) {
                    const double win = vb::RoundCents(detail::numberOf(row[5]));
                    // A row of this ticket and win is one an earlier call wrote: it is replaced, not
                    // doubled. The sharing's rows of the ticket carry the way's win and share.
                    if (m_ado.ExecuteSQL("delete from keno_big_wins where GameLocation = ? and GameNumber = ? "
                                         "and TerminalNum = ? and seqnumber = ? and round(WinAmount * 100) = ?",
                                         {location, game, row[0], row[1], vb::ToCents(win)}) ||
                        m_ado.ExecuteSQL("insert into keno_big_wins (GameNumber, TerminalNum, seqnumber, WinAmount, "
                                         "GameLocation) values (?, ?, ?, ?, ?)",
                                         {game, row[0], row[1], win, location})) {
                        // A row taken out and not written again would lose a win.
                        platform::ObjectContext::current()->SetAbort();
                        return platform::Variant(-1);
                    }
                }
                return platform::Variant(0);
            }).integer());
    } catch (...) {
        raiseFrom("InsertKenoBigWins");
    }
}

void clsWinreckon::BigWinNotification(std::int32_t game)
{
    try {
        platform::Recordset rs = m_ado.OpenClientRecordSet(
            "select WinAmount from keno_Big_Wins where GameLocation = ? and GameNumber = ?",
            {vb::Trim(pstrGameLocation), static_cast<long>(game)});
        for (const auto &row : rs.rows()) {
            const double win = detail::numberOf(row[0]);
            if (win < MinWinGMApproval)
                continue;
            if (win < MinWinGMVideo)
                detail::notice("Winner greater than " + vb::CStr(MinWinGMApproval) + " .  Paperwork must be completed.");
            else if (win < MinWinOfficialNotify)
                detail::notice("Winner greater than " + vb::CStr(MinWinGMVideo)
                               + " .  Video must be observed and paperwork completed.");
            else
                detail::notice("Winner greater than " + vb::CStr(MinWinOfficialNotify)
                               + " .  Video must be observed and paperwork completed."
                                 "  Email message will be sent to public official.  "
                                 "Code must be developed, when email installed on server.");
        }
    } catch (...) {
        raiseFrom("BigWinNotification");
    }
}

// ---- Printed game results ------------------------------------------------------------------------

clsWinreckon::GameResults clsWinreckon::gatherGameResults(const std::string &location, const std::string &gameNumber)
{
    const long game = vb::CLng(platform::Variant(vb::Trim(gameNumber)));
    GameResults results;
    // The winners are the tickets with a way this game settled and a way that holds a value, each with
    // its win in the game and its value so far over the ways that hold one. A ticket
    // the game finished had every way settled by it, so it is a winner when one of the game's own
    // ways holds a value: those are found from the game's settled ways alone. Only a ticket still
    // running (open, or voided while running) can hold its value in a way another game settled; those
    // are few, and each is looked at whole. On PostgreSQL the keys go into a table of the connection's
    // own first, so the day's other tickets are never walked, nor each of the game's tickets looked
    // up: in one statement PostgreSQL's planner, whose statistics were taken before the settlement and
    // count every ticket of the game as still open, would read keno_parent whole. For the same reason
    // it is kept to the indexes, and the offset keeps it from turning the look at each running ticket
    // into a walk of the game's ways.
    // The keys lead (a cross join keeps SQLite from walking the location's tickets to find them), and
    // each listed ticket's ways are summed by its key: a join would leave the planner free to walk the
    // location's ways with a value, which its statistics count as none. The unary plus keeps it from
    // the index of the ways with a value for those sums: that index leads with the game, so a ticket's
    // ways would be searched for through every valued way of the location.
    const std::string ways = "from keno_child a where a.GameLocation = b.GameLocation and a.TerminalNum = b.TerminalNum "
                             "and a.SeqNumber = b.SeqNumber and +a.valueofticket <> 0";
    const auto winnersOf = [&](const std::string &keys, const std::string &apart) {
        return "select TerminalNum, SeqNumber, absgamenumber, numberofgames, tickettype, won, value from "
               "(select b.TerminalNum, b.SeqNumber, b.absgamenumber, b.numberofgames, b.tickettype, "
               "(select sum(a.valuethisgame) " + ways + ") as won, (select sum(a.valueofticket) " + ways + ") as value "
               "from " + keys + " k cross join keno_parent b "
               "where b.GameLocation = ? and b.TerminalNum = k.TerminalNum and b.SeqNumber = k.SeqNumber" + apart + ") w "
               "where value is not null order by TerminalNum, SeqNumber";
    };
    const std::string settledValued = "select TerminalNum, SeqNumber from keno_child "
                                      "where GameLocation = ? and lastgamecalculated = ? and valueofticket <> 0";
    const auto runningSettled = [](const char *running) {
        return std::string("select p.TerminalNum, p.SeqNumber from keno_parent p where p.GameLocation = ? and p.") +
               running +
               " and exists (select 1 from keno_child d where d.GameLocation = p.GameLocation "
               "and d.TerminalNum = p.TerminalNum and d.SeqNumber = p.SeqNumber and d.lastgamecalculated = ? "
               "limit 1 offset 0)";
    };
    constexpr const char *kRunning[] = {"status is null", "status = 'G'", "status = 'V'"};
    if (m_ado.dialect() == core::Dialect::SQLite) {
        // SQLite takes the keys by one statement: the union keeps each ticket once, each part on its
        // index (EXPLAIN QUERY PLAN), without a table of them written and read back. The limit keeps
        // the winners' query whole, so each ticket's two sums are taken once rather than again for
        // the test of its value.
        std::string keys = "(" + settledValued;
        for (const char *running : kRunning)
            keys += " union " + runningSettled(running);
        keys += ")";
        static_assert(std::size(kRunning) == 3);
        results.winners = m_ado.OpenClientRecordSet(
            winnersOf(keys, " limit -1"), {location, game, location, game, location, game, location, game, location});
    } else {
        const std::vector<std::string> planner = joinOnIndexes({"off", "off", "0", "off"});
        const auto execute = [&](const std::string &sql, const platform::VariantList &params) {
            if (m_ado.ExecuteSQL(sql, params))
                throw platform::ComError(m_ado.LastErrorNumber(), "clsWinreckon", m_ado.LastErrorDescription());
        };
        if (freshOwnTable("winreckon_winners", "TerminalNum integer, SeqNumber integer"))
            throw platform::ComError(m_ado.LastErrorNumber(), "clsWinreckon", m_ado.LastErrorDescription());
        execute("insert into winreckon_winners " + settledValued, {location, game});
        for (const char *running : kRunning)
            execute("insert into winreckon_winners " + runningSettled(running), {location, game});
        execute("analyze winreckon_winners", {});
        // The table of keys is read whole: a sequential scan forbidden would cost the planner so much
        // that PostgreSQL compiles the statement first, which takes longer than running it.
        if (!planner.empty())
            joinOnIndexes({"off", "off", "0", planner.at(3)});
        results.winners = m_ado.OpenClientRecordSet(
            winnersOf("(select distinct TerminalNum, SeqNumber from winreckon_winners)", ""), {location});
        joinOnIndexes(planner);
    }
    const auto total = [&](const char *codes, std::int64_t &cents, long &count) {
        platform::Recordset rs = m_ado.OpenClientRecordSet(
            std::string("select sum(amount), count(trans_type) from keno_trans_log where gamelocation = ? "
                        "and absgamenumber = ? and (")
                + codes + ")",
            {location, game});
        const platform::Variant &sum = rs.field(std::size_t{0});
        const platform::Variant &rows = rs.field(std::size_t{1});
        cents = sum.isNull() ? 0 : vb::ToCents(vb::CDbl(sum));
        // A busy game sells more tickets than a 16-bit count holds.
        count = rows.isNull() ? 0 : vb::CLng(rows);
    };
    total("trans_type = 'CT' or trans_type = 'RT'", results.handleCents, results.ticketCount);
    total("trans_type = 'HP' or trans_type = 'PT'", results.paidsCents, results.paidCount);
    total("trans_type = 'HV' or trans_type = 'VT' or trans_type = 'QR'", results.voidsCents, results.voidCount);
    return results;
}

void clsWinreckon::printGameResults(const GameResults &results, const std::string &location,
                                    const std::string &inkrolling, const std::string &gameNumber,
                                    const std::string &ballsUnsorted, const std::string &server,
                                    std::int16_t ballsPerGame, const std::string &reEvalFlag,
                                    const platform::Recordset &linesBefore, const platform::Recordset &linesAfter)
{
    std::shared_ptr<platform::ComObject> printer = platform::CreateObject("Inkroll.clsPrint", server);
    // The net adds the three sums as the log holds them: paids and voids are stored negative.
    const std::int64_t netCents = results.paidsCents + results.voidsCents + results.handleCents;
    // One call: a disk that fills part way through leaves no lone heading or VG line in the file.
    printer->call("PrintResultsBlock",
                  {location, inkrolling, linesBefore, results.winners, gameNumber,
                   vb::CStr(detail::dollars(results.handleCents)), vb::CStr(results.ticketCount),
                   vb::CStr(detail::dollars(results.paidsCents)), vb::CStr(results.paidCount),
                   vb::CStr(detail::dollars(results.voidsCents)), vb::CStr(results.voidCount),
                   vb::CStr(detail::dollars(netCents)), reEvalFlag, ballsUnsorted, static_cast<int>(ballsPerGame),
                   linesAfter});
}

std::string clsWinreckon::PrintGameResults(const std::string &location, const std::string &pstrInkrolling,
                                           const std::string &pstrGameNumber, const std::string &pstrBallsDrawnUnsorted,
                                           const std::string &pstrMTSServer, std::int16_t pintBallsDrawnPerGame,
                                           const std::string &pstrReEvalFlag)
{
    try {
        platform::runInContext(platform::TransactionAttribute::Required, [&] {
            // The results go to the day's log and its printer: nothing is printed that no station sends.
            if (!detail::isLocationText(location) || !detail::isInkrollingFlag(pstrInkrolling)
                || !detail::isGameNumberText(pstrGameNumber) || !detail::isBallDrawText(pstrBallsDrawnUnsorted)
                || !detail::isServerText(pstrMTSServer) || pintBallsDrawnPerGame < 1 || pintBallsDrawnPerGame > 80
                || (pstrReEvalFlag != "" && pstrReEvalFlag != "RE"))
                refuseArgument();
            if (m_ado.OpenClientRecordSet("select GameLocation from keno_game_config where GameLocation = ?", {location})
                    .RecordCount()
                == 0)
                throw platform::ComError(codes::NoGameConfiguration, "clsWinreckon",
                                         "PopulateGameConfiguration: Could not find the Game Configuration "
                                         " for location " + location + ".");
            GameResults results = gatherGameResults(location, pstrGameNumber);
            // Printed once the caller's work is durable; a failure then still reaches the caller.
            platform::afterCommit([=] {
                try {
                    printGameResults(results, location, pstrInkrolling, pstrGameNumber, pstrBallsDrawnUnsorted,
                                     pstrMTSServer, pintBallsDrawnPerGame, pstrReEvalFlag);
                } catch (const platform::ComError &error) {
                    throw platform::ComError(error.number(), "clsWinreckon.PrintGameResults", error.description());
                }
            });
            return platform::Variant();
        });
        return "";
    } catch (...) {
        raiseFrom("PrintGameResults");
    }
}

} // namespace winreckon
