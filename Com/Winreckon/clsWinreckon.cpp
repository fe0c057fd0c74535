#include "clsWinreckon.h"

#include "WinreckonCodes.h"
#include "winreckon_calc_p.h"
#include "winreckon_p.h"

#include <core/KenoHome.h>
#include <core/Timing.h>
#include <core/modINIRdWr.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/ObjectContext.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <optional>

namespace winreckon {

namespace {

constexpr auto kRequired = platform::TransactionAttribute::Required;
constexpr int kLockResetAttempts = 10;
constexpr int kLockResetWaitSecs = 3;
// Tickets are read in slices of this many ways, so a day of open tickets never sits in memory whole.
constexpr long kWaysPerSlice = 20000;
constexpr std::size_t kTicketsPerFinish = 400;

// A terminal number or log id: digits only, blanks around them allowed, within a Long.
std::optional<std::int32_t> wholeNumber(const std::string &text)
{
    const std::string t = vb::Trim(text);
    if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long long value = std::stoll(t);
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void setAbort()
{
    if (platform::ObjectContext *context = platform::ObjectContext::current())
        context->SetAbort();
}

} // namespace

clsWinreckon::clsWinreckon()
    : DebugPath(core::ReadIniValue(core::iniFile().string(), "General", "DebugPath",
                                   (core::kenoHome() / "debug" / "").string()))
{
}

void clsWinreckon::raiseFrom(const char *member)
{
    try {
        throw;
    } catch (const platform::ComError &error) {
        m_lngErrNum = error.number();
        m_strErrDesc = error.description();
    } catch (const std::bad_alloc &) {
        m_lngErrNum = 7;
        m_strErrDesc = "Out of memory";
    } catch (const std::exception &error) {
        m_lngErrNum = 51;
        m_strErrDesc = error.what();
    }
    throw platform::ComError(m_lngErrNum, std::string("clsWinreckon.") + member, m_strErrDesc);
}

void clsWinreckon::appendDebugLine(const std::string &file, const std::string &line)
{
    // Debug lines are files, not rows: they stay whatever becomes of the calculation.
    std::ofstream out(DebugPath + file, std::ios::app | std::ios::binary);
    if (!out)
        throw platform::ComError(76, "clsWinreckon", "Path not found");
    out << line << "\r\n";
    if (!out.flush())
        throw platform::ComError(57, "clsWinreckon", "Device I/O error");
}

// ---- CalculateTickets ------------------------------------------------------------------------

std::string clsWinreckon::CalculateTickets(const std::string &pstrGameLocation, const std::string &pstrTerminalNumber,
                                           const std::string &pstrLogId, const std::string &pstrMTSServer,
                                           std::int16_t pintGameRange, const std::string &pstrInkrolling)
{
    Calculation calc;
    calc.location = pstrGameLocation;
    calc.terminalText = pstrTerminalNumber;
    calc.logIdText = pstrLogId;
    calc.server = pstrMTSServer;
    calc.gameRange = pintGameRange;
    calc.inkrolling = pstrInkrolling;
    try {
        return platform::runInContext(kRequired, [&] { return platform::Variant(calculate(calc)); }).text();
    } catch (const CalculationFailure &failure) {
        m_lngErrNum = failure.code;
        m_strErrDesc = std::string(codes::kFailurePrefix) + "  "
            + (failure.text.empty() ? codes::failureText(failure.code) : failure.text);
        throw platform::ComError(m_lngErrNum, "clsWinreckon.CalculateTickets", m_strErrDesc);
    } catch (...) {
        raiseFrom("CalculateTickets");
    }
}

std::string clsWinreckon::calculate(Calculation &calc)
{
    try {
        setUp(calc);
        evaluateTickets(calc);
        settle(calc);
        return "0";
    } catch (...) {
        // Nothing of the calculation may stay: the whole transaction goes, the caller's included.
        setAbort();
        throw;
    }
}

void clsWinreckon::checkCaller(Calculation &calc)
{
    // The terminal and the log id are written into the game's rows: they must name a station and
    // an active writer of this location, checked here rather than believed.
    const auto terminal = wholeNumber(calc.terminalText);
    if (!terminal
        || m_ado.OpenClientRecordSet("select TerminalNum from keno_terminal_config where GameLocation = ? and TerminalNum = ?",
                                     {calc.location, static_cast<long>(*terminal)})
               .RecordCount() == 0)
        throw CalculationFailure{codes::NotAStationOrWriter, codes::kNotAStationText};
    const auto logId = wholeNumber(calc.logIdText);
    if (!logId
        || m_ado.OpenClientRecordSet("select LogId from keno_writer where GameLocation = ? and LogId = ? and Active = 'A'",
                                     {calc.location, static_cast<long>(*logId)})
               .RecordCount() == 0)
        throw CalculationFailure{codes::NotAStationOrWriter, codes::kNotAWriterText};
    calc.terminal = *terminal;
    calc.logId = *logId;
}

void clsWinreckon::setUp(Calculation &calc)
{
    calc.startDate = detail::currentDateText();
    calc.startTime = detail::currentTimeText();

    // Calculations of one location run one after the other: the first statement takes the
    // location's configuration row (on SQLite the transaction holds the write lock already), so a
    // second verification of the same game waits and then finds the first one's VG row.
    m_ado.ExecuteSQL("update keno_game_config set GameLocation = GameLocation where GameLocation = ?", {calc.location});
    checkCaller(calc);

    pstrGameLocation = calc.location;
    populateProgressiveData();
    PopulateGameConfiguration(calc.location);
    if (m_configuredLocation != vb::Trim(calc.location))
        throw CalculationFailure{codes::NoGameConfiguration, "PopulateGameConfiguration: Could not find the Game Configuration "
                                                             " for location " + calc.location + "."};

    resetGameCloseLock(calc);

    platform::Recordset station = m_ado.OpenClientRecordSet(
        "select rng from keno_terminal_config where gamelocation = ? and terminalNum = ?",
        {calc.location, static_cast<long>(calc.terminal)});
    const std::string rng = detail::trimmedText(station.field(std::size_t{0}));
    platform::Recordset config =
        m_ado.OpenClientRecordSet("select AutoGame from keno_game_config where gamelocation = ?", {calc.location});
    const std::string autoGame = detail::trimmedText(config.field(std::size_t{0}));
    calc.ballDrawSource = autoGame == "1" ? "Ball Draw Automated Ball Blower."
        : rng == "1"                      ? "Ball Draw RNG."
                                          : "Ball Draw Manual.";

    platform::Recordset open = m_ado.OpenClientRecordSet(
        "select absGameNumber from keno_ball_draw where GameLocation = ? and GameStatus = 'O'", {calc.location});
    if (open.RecordCount() > 1)
        throw CalculationFailure{codes::TwoGamesOpen, ""};
    if (open.RecordCount() == 0)
        throw CalculationFailure{codes::NoGameOpen, ""};
    calc.openGame = vb::CLng(open.field(std::size_t{0}));
    const std::int64_t modulus = static_cast<std::int64_t>(calc.gameRange) + 1;
    if (modulus == 0)
        throw platform::ComError(11, "clsWinreckon", "Division by zero");
    // The absolute number displayed as 0 is never played: the game before displayed game 1 lies
    // two numbers back.
    calc.gameToVerify = calc.openGame % modulus == 1 ? calc.openGame - 2 : calc.openGame - 1;
    calc.verifiedGameNumber = static_cast<std::int32_t>(calc.gameToVerify % modulus);

    if (m_ado.OpenClientRecordSet("select trans_type from keno_trans_log where GameLocation = ? and absGameNumber = ? "
                                  "and trans_type = 'VG'",
                                  {calc.location, static_cast<long>(calc.gameToVerify)})
            .RecordCount()
        > 0)
        throw CalculationFailure{codes::AlreadyVerified, ""};

    platform::Recordset shift = m_ado.OpenClientRecordSet("select Shift from keno_shift where GameLocation = ?", {calc.location});
    if (shift.RecordCount() > 1)
        throw CalculationFailure{codes::ShiftRowTwice, ""};
    if (shift.RecordCount() == 0)
        throw CalculationFailure{codes::NoShiftRow, ""};
    calc.shift = vb::CInt(shift.field(std::size_t{0}));

    calc.ballDrawString = getBallDrawString(calc.gameToVerify, calc.location);
    loadDraw(calc.ballDrawString);
    calc.bottomCount = EvaluateBottom();
    calc.topCount = EvaluateTop();
    calc.leftCount = EvaluateLeft();
    calc.rightCount = EvaluateRight();
    calc.edgeCount = EvaluateEdge();

    platform::Recordset payTable = m_ado.OpenClientRecordSet(
        "select a.BaseUom, a.LastBallBonus, a.NumofSpotsPlayed, a.NumOfSpotsPosted, a.PayoutPerUOM, "
        "a.PayoutPerUOMSecondary, a.RolloverValue, a.WagerType, b.DDConsolation "
        "from keno_pay_table a, keno_wager_type b "
        "where a.GameLocation = ? and b.GameLocation = a.GameLocation and a.wagertype = b.wagertype",
        {vb::Trim(calc.location)});
    if (payTable.RecordCount() == 0)
        throw CalculationFailure{codes::NoPayTable, ""};
    for (const auto &row : payTable.rows()) {
        PayRow pay;
        pay.baseUom = detail::optionalNumber(row[0]);
        pay.lastBallBonus = detail::optionalNumber(row[1]);
        pay.spotsPlayed = row[2].isNull() ? -1 : static_cast<std::int64_t>(vb::CDbl(row[2]));
        pay.spotsPosted = row[3].isNull() ? -1 : static_cast<std::int64_t>(vb::CDbl(row[3]));
        pay.payoutPerUom = detail::optionalNumber(row[4]);
        pay.payoutPerUomSecondary = detail::optionalNumber(row[5]);
        pay.rolloverValue = detail::optionalNumber(row[6]);
        pay.ddConsolation = detail::optionalNumber(row[8]);
        const std::string wagerType = row[7].isNull() ? std::string() : vb::CStr(row[7]);
        calc.payTable[{wagerType, pay.spotsPlayed, pay.spotsPosted}].push_back(pay);
    }
}

void clsWinreckon::resetGameCloseLock(Calculation &calc)
{
    // The close of a game holds the unsettled tickets with 'G'; they come back for this draw. Each
    // attempt runs under a savepoint: PostgreSQL takes no further statement in a transaction after
    // one failed, and a failed attempt must leave nothing behind.
    for (int attempt = 1;; ++attempt) {
        m_ado.ExecuteSQL("savepoint winreckon_lock_reset");
        std::string failedTable;
        if (m_ado.ExecuteSQL("update keno_parent set status = NULL where GameLocation = ? and status = 'G'", {calc.location}))
            failedTable = "keno_parent";
        // The win of this game starts at 0 for every unsettled way; the evaluation writes the
        // ways that win.
        else if (m_ado.ExecuteSQL("update keno_child set ValueThisGame = 0 where GameLocation = ? and ValueThisGame <> 0 "
                                  "and exists (select 1 from keno_parent p where p.GameLocation = keno_child.GameLocation "
                                  "and p.TerminalNum = keno_child.TerminalNum and p.SeqNumber = keno_child.SeqNumber "
                                  "and p.status is null)",
                                  {calc.location}))
            failedTable = "keno_child";
        if (failedTable.empty()) {
            m_ado.ExecuteSQL("release savepoint winreckon_lock_reset");
            return;
        }
        m_ado.ExecuteSQL("rollback to savepoint winreckon_lock_reset");
        if (attempt >= kLockResetAttempts)
            throw CalculationFailure{codes::LockResetFailed, ""};
        core::WaitSecs(kLockResetWaitSecs);
        appendDebugLine("winreckon.txt", "Error -22 updating " + failedTable + ".");
    }
}

// ---- The ticket loop ---------------------------------------------------------------------------

void clsWinreckon::finishTicket(Calculation &calc, std::int64_t terminal, std::int64_t sequence)
{
    calc.toFinish.emplace_back(terminal, sequence);
    if (calc.toFinish.size() >= kTicketsPerFinish)
        finishTickets(calc, codes::ChildUpdateFailed);
}

void clsWinreckon::finishTickets(Calculation &calc, long childFailureCode)
{
    // A day's tickets finish in a few statements, not two for every ticket: each names up to
    // kTicketsPerFinish sequence numbers of one terminal.
    auto &keys = calc.toFinish;
    std::sort(keys.begin(), keys.end());
    for (std::size_t first = 0; first < keys.size();) {
        std::size_t last = first;
        platform::VariantList params{static_cast<long>(calc.gameToVerify), calc.location,
                                     static_cast<long long>(keys[first].first)};
        std::string list;
        while (last < keys.size() && keys[last].first == keys[first].first && last - first < kTicketsPerFinish) {
            list += list.empty() ? "?" : ", ?";
            params.emplace_back(static_cast<long long>(keys[last].second));
            ++last;
        }
        if (m_ado.ExecuteSQL("update keno_parent set prevstatus = status, status = 'F', lastgamecalculated = ? "
                             "where GameLocation = ? and TerminalNum = ? and SeqNumber in (" + list + ")",
                             params))
            throw CalculationFailure{codes::ParentUpdateFailed, ""};
        // Each way keeps the catch and the win of this game that its evaluation wrote.
        if (m_ado.ExecuteSQL("update keno_child set lastgamecalculated = ? "
                             "where GameLocation = ? and TerminalNum = ? and SeqNumber in (" + list + ")",
                             params))
            throw CalculationFailure{childFailureCode, ""};
        first = last;
    }
    keys.clear();
}

void clsWinreckon::evaluateTickets(Calculation &calc)
{
    std::int64_t afterTerminal = -1;
    std::int64_t afterSequence = -1;
    long waysPerSlice = kWaysPerSlice;
    for (;;) {
        // Each slice walks the tickets' (GameLocation, TerminalNum, SeqNumber) index from where the
        // last one stopped, so the slices together read the open tickets once. The unary plus
        // keeps SQLite from carrying the key's range over to keno_child through the join, which
        // would search a range of ways for every ticket instead of its own.
        platform::Recordset slice = m_ado.OpenClientRecordSet(
            "select a.TerminalNum, a.SeqNumber, a.absGameNumber, a.NumberOfGames, a.TicketType, a.SpecialType, "
            "a.Progressive, b.NumbersPlayed, b.NumOfNums, b.Price, b.ValueOfTicket, b.RolloverValue, b.WagerType "
            "from keno_parent a, keno_child b "
            "where a.GameLocation = ? and b.TerminalNum = +a.TerminalNum and b.GameLocation = a.GameLocation "
            "and b.SeqNumber = a.SeqNumber and a.Status is null and a.absGameNumber <= ? "
            "and (a.TerminalNum, a.SeqNumber) > (?, ?) "
            "order by a.TerminalNum, a.SeqNumber limit " + std::to_string(waysPerSlice),
            {vb::Trim(calc.location), static_cast<long>(calc.gameToVerify), static_cast<long long>(afterTerminal),
             static_cast<long long>(afterSequence)});
        const auto &rows = slice.rows();
        if (rows.empty())
            return;
        calc.anyTicket = true;
        const bool full = static_cast<long>(rows.size()) == waysPerSlice;
        // In a full slice the last ticket's ways may go on in the next: it is read again there,
        // whole, unless it is the only ticket of the slice.
        std::size_t end = rows.size();
        if (full) {
            const auto lastKey = std::make_pair(rows.back()[0].integer(), rows.back()[1].integer());
            while (end > 0 && std::make_pair(rows[end - 1][0].integer(), rows[end - 1][1].integer()) == lastKey)
                --end;
            if (end == 0) {
                // One ticket of more ways than a slice holds: read it again in a larger one.
                waysPerSlice *= 2;
                continue;
            }
        }
        std::size_t first = 0;
        while (first < end) {
            const std::int64_t terminal = rows[first][0].integer();
            const std::int64_t sequence = rows[first][1].integer();
            std::size_t last = first;
            while (last < end && rows[last][0].integer() == terminal && rows[last][1].integer() == sequence)
                ++last;

            // A new ticket: the one held before it is finished when this game was its last.
            if (calc.holdsTicket && calc.ticketLastGame <= calc.gameToVerify)
                finishTicket(calc, calc.terminalNum, calc.seqNumber);
            const auto &head = rows[first];
            const std::int16_t numberOfGames = vb::CInt(head[3]);
            const std::int32_t firstGame = vb::CLng(head[2]);
            calc.holdsTicket = true;
            calc.terminalNum = terminal;
            calc.seqNumber = sequence;
            calc.ticketLastGame = CalcLastGame(firstGame, numberOfGames, calc.gameRange);
            if (calc.ticketLastGame < calc.gameToVerify)
                detail::notice("Ticket " + vb::CStr(static_cast<long long>(terminal)) + " "
                               + vb::CStr(static_cast<long long>(sequence)) + " of location " + calc.location
                               + " was still unsettled after its last game " + vb::CStr(static_cast<long>(calc.ticketLastGame))
                               + "; it is evaluated with game " + vb::CStr(static_cast<long>(calc.gameToVerify))
                               + " and finished.");

            // Identical ways (numbers, wager type and price) are evaluated once; their one update
            // changes each of them.
            std::vector<Way> ways;
            std::map<std::tuple<std::string, std::string, std::string>, std::size_t> seen;
            for (std::size_t r = first; r < last; ++r) {
                const auto &row = rows[r];
                const std::string numbers = row[7].isNull() ? std::string() : vb::CStr(row[7]);
                const std::string wagerType = row[12].isNull() ? std::string() : vb::CStr(row[12]);
                const auto key = std::make_tuple(numbers, wagerType, vb::CStr(row[9]));
                if (const auto found = seen.find(key); found != seen.end()) {
                    ++ways[found->second].rows;
                    continue;
                }
                seen.emplace(key, ways.size());
                Way way;
                way.terminal = terminal;
                way.sequence = sequence;
                way.firstGame = firstGame;
                way.numberOfGames = numberOfGames;
                way.ticketType = detail::trimmedText(row[4]);
                way.specialType = detail::trimmedText(row[5]);
                way.progressive = detail::trimmedText(row[6]);
                way.numbersPlayed = numbers;
                way.numOfNums = vb::CInt(row[8]);
                way.price = row[9];
                way.valueOfTicket = row[10];
                way.rolloverValue = row[11];
                way.wagerType = wagerType;
                ways.push_back(std::move(way));
            }

            for (const Way &way : ways) {
                Outcome outcome;
                if (way.ticketType == "S")
                    outcome = evaluateStraight(calc, way);
                else if (way.ticketType == "P")
                    outcome = evaluateParlay(calc, way, false);
                else if (way.ticketType == "D")
                    outcome = evaluateParlay(calc, way, true);
                else if (way.ticketType == "L")
                    outcome = evaluateLottery(calc, way);
                else
                    throw CalculationFailure{codes::BadTicketType, ""};

                // A progressive way that caught all its spots in its ticket's last game shares the
                // jackpot; a lottery way left unevaluated caught nothing.
                if (outcome.evaluated && way.progressive == "Y" && way.numOfNums == outcome.postedCatch
                    && calc.ticketLastGame == calc.gameToVerify) {
                    bool listed = false;
                    for (const auto &entry : ProgressiveCounts)
                        listed = listed || entry.WagerType == way.wagerType;
                    for (long i = 0; i < way.rows; ++i)
                        updateProgressiveData(way.wagerType);
                    if (listed)
                        progressiveWays[way.wagerType].push_back(
                            WayKey{way.terminal, way.sequence, way.numbersPlayed, way.wagerType, way.price});
                }
            }
            first = last;
        }
        if (!full)
            return;
        afterTerminal = rows[end - 1][0].integer();
        afterSequence = rows[end - 1][1].integer();
    }
}

// ---- Settlement ------------------------------------------------------------------------------

void clsWinreckon::settle(Calculation &calc)
{
    std::string date;
    std::string time;
    bool vgWritten = false;
    const std::string gameText = vb::CStr(static_cast<long>(calc.gameToVerify));
    if (calc.anyTicket) {
        updateGameStatus(calc.location);
        date = detail::currentDateText();
        time = detail::currentTimeText();
        insertTransaction(calc.gameToVerify, date, time, "VG", calc.location, calc.terminal, calc.shift, calc.logIdText,
                          calc.inkrolling, calc.server, calc.ballDrawSource, calc.gameRange);
        vgWritten = true;
        if (calc.holdsTicket && calc.ticketLastGame <= calc.gameToVerify)
            calc.toFinish.emplace_back(calc.terminalNum, calc.seqNumber);
        finishTickets(calc, codes::ChildUpdateAfterLoopFailed);

        for (const ProgressiveCount &entry : ProgressiveCounts) {
            if (entry.WinnerCount <= 0)
                continue;
            switch (updateprogressivewinners(entry.WagerType, entry.WinnerCount, calc.gameToVerify)) {
            case -1: throw CalculationFailure{codes::PayTableRowTwice, ""};
            case -2: throw CalculationFailure{codes::SharingChildUpdateFailed, ""};
            case -3: throw CalculationFailure{codes::SharingWagerTypeUpdateFailed, ""};
            case -5: throw CalculationFailure{codes::BigWinInsertFailed, ""};
            default: break; // -4: no way found to share with; the game goes on
            }
        }
        switch (AggregateWinCheck(calc.gameToVerify)) {
        case -1: throw CalculationFailure{codes::AggregateSumFailed, ""};
        case -2: throw CalculationFailure{codes::AggregateChildUpdateFailed, ""};
        case -3: throw CalculationFailure{codes::AggregateBigWinUpdateFailed, ""};
        default: break;
        }
        if (InsertKenoBigWins(calc.location, gameText) != 0)
            throw CalculationFailure{codes::BigWinInsertFailed, ""};
    }

    date = detail::currentDateText();
    time = detail::currentTimeText();
    if (!vgWritten) {
        updateGameStatus(calc.location);
        insertTransaction(calc.gameToVerify, date, time, "VG", calc.location, calc.terminal, calc.shift, calc.logIdText,
                          calc.inkrolling, calc.server, calc.ballDrawSource, calc.gameRange);
    }
    // The GP row carries the start of the calculation: a game verified across midnight belongs to
    // the day it was started in.
    if (m_ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, T_stamp_date, absGameNumber, GameNumber, Trans_Type, "
                         "GameLocation, t_stamp_time, amount, logid, shift) values (?, ?, ?, ?, 'GP', ?, ?, ?, ?, ?)",
                         {static_cast<long>(calc.terminal), calc.startDate, static_cast<long>(calc.gameToVerify),
                          static_cast<long>(calc.verifiedGameNumber), calc.location, calc.startTime,
                          detail::dollars(calc.gamePayoutCents), static_cast<long>(calc.logId),
                          static_cast<long>(calc.shift)}))
        throw CalculationFailure{codes::GamePayoutInsertFailed, ""};

    // Winners and totals are read now, inside the calculation; they are printed once it is
    // committed. A printed line cannot be taken back, and a log printer that is down must not undo
    // a correct calculation: the game stays verified and the trouble goes to the system log.
    GameResults results = gatherGameResults(calc.location, " " + gameText);
    const std::int16_t ballsPerGame = BallsDrawnPerGame;
    const std::string location = calc.location;
    const std::string inkrolling = calc.inkrolling;
    const std::string server = calc.server;
    const std::string balls = calc.ballDrawString;
    platform::afterCommit([=] {
        try {
            printGameResults(results, location, inkrolling, " " + gameText, balls, server, ballsPerGame, "");
        } catch (const std::exception &error) {
            detail::notice("The results of game " + gameText + " of location " + location
                           + " were not printed: " + error.what());
        }
    });
    if (platform::ObjectContext *context = platform::ObjectContext::current())
        context->SetComplete();
    const std::int32_t game = calc.gameToVerify;
    const std::int32_t terminal = calc.terminal;
    const std::string logId = calc.logIdText;
    const std::string source = calc.ballDrawSource;
    // The object may be gone by then (the caller commits after releasing it): nothing of it is used.
    platform::afterCommit([=] {
        try {
            detail::printTransactionLine(game, "VG", location, terminal, logId, inkrolling, server, source);
        } catch (const std::exception &error) {
            detail::notice("The VG line of game " + gameText + " of location " + location
                           + " was not printed: " + error.what());
        }
    });
}

// ---- ReCalculateTickets and registration -------------------------------------------------------

std::string clsWinreckon::ReCalculateTickets(const std::string &pstrGameLocation, const std::string &pstrTerminalNumber,
                                             const std::string &pstrLogId, std::int32_t /*pintGameNumber*/,
                                             const std::string &pstrMTSServer, std::int16_t pintGameRange,
                                             const std::string &pstrInkrolling)
{
    // The game is the one before the open game, found by the calculation itself, as always.
    try {
        return CalculateTickets(pstrGameLocation, pstrTerminalNumber, pstrLogId, pstrMTSServer, pintGameRange,
                                pstrInkrolling);
    } catch (...) {
        raiseFrom("ReCalculateTickets");
    }
}

void registerWinreckon()
{
    platform::registerClass<clsWinreckon>("Winreckon.clsWinreckon", kRequired)
        .member("CalculateTickets", &clsWinreckon::CalculateTickets)
        .member("ReCalculateTickets", &clsWinreckon::ReCalculateTickets)
        .member("PrintGameResults", &clsWinreckon::PrintGameResults, platform::optionalArguments(1))
        .member("InsertKenoBigWins", &clsWinreckon::InsertKenoBigWins);
}

} // namespace winreckon
