#include "clsWinreckon.h"

#include "WinreckonCodes.h"
#include "winreckon_calc_p.h"
#include "winreckon_p.h"

#include <core/data/ForwardReader.h>
#include <core/KenoCodes.h>
#include <core/KenoHome.h>
#include <core/rules/SiteClock.h>
#include <core/Timing.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/ObjectContext.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <spool/SiteFile.h>

namespace winreckon {

namespace {

constexpr auto kRequired = platform::TransactionAttribute::Required;
// The close's hold is taken over in up to this many attempts, this long apart.
constexpr int kHoldAttempts = 10;
constexpr int kHoldWaitSecs = 3;
// Where a result comes whole, tickets are read in slices of this many ways, so a day of open tickets
// never sits in memory whole.
constexpr long kWaysPerSlice = 20000;
// Rows of the settlement's own tables a statement.
constexpr std::size_t kRowsPerInsert = 200;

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
    : DebugPath(core::siteFolderSetting("DebugPath", "debug"))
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
    platform::prepareSiteFile(DebugPath + file);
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
        // A game verified before, by a calculation whose host was killed before it printed, still
        // gets its results into the day's file. Where they still cannot be printed (the disk is
        // still full), that is the answer: the game is verified, its results are not in the file.
        if (failure.code == codes::AlreadyVerified) {
            try {
                PrintMissingResults(pstrGameLocation, pstrInkrolling, pstrMTSServer);
            } catch (const std::exception &error) {
                const platform::ComError notPrinted = resultsNotPrinted(error);
                detail::notice(notPrinted.description());
                m_lngErrNum = notPrinted.number();
                m_strErrDesc = notPrinted.description();
                throw notPrinted;
            }
        }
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
        const std::vector<std::string> planner = joinOnIndexes({"off", "off", "0"});
        evaluateTickets(calc);
        joinOnIndexes(planner);
        settle(calc);
        return "0";
    } catch (...) {
        // Nothing of the calculation may stay: the whole transaction goes, the caller's included.
        setAbort();
        throw;
    }
}

std::vector<std::string> clsWinreckon::joinOnIndexes(const std::vector<std::string> &settings)
{
    // PostgreSQL's planner, costing each index probe as a read from disk, joins a game's tickets to
    // their ways (in the slices, and in the statements that finish them) by reading keno_child whole
    // into a hash: every way the day has sold, for each statement. The ways are found by their key
    // instead while those run; the caller's own settings come back after them. Nor does a query of
    // the calculation share its work out to parallel workers: once the day's tables are large the
    // planner starts them for each slice, and waiting for them took longer than the slice's own
    // walk of a few thousand keys.
    if (m_ado.dialect() != core::Dialect::PostgreSQL)
        return {};
    static constexpr const char *kNames[] = {"enable_hashjoin", "enable_mergejoin", "max_parallel_workers_per_gather",
                                             "enable_seqscan"};
    std::string sql = "select ";
    platform::VariantList params;
    for (std::size_t i = 0; i < settings.size() && i < std::size(kNames); ++i) {
        sql += std::string(i == 0 ? "" : ", ") + "current_setting('" + kNames[i] + "'), set_config('" + kNames[i] +
               "', ?, true)";
        params.emplace_back(settings[i]);
    }
    const platform::Recordset before = m_ado.OpenClientRecordSet(sql, params);
    std::vector<std::string> previous;
    for (std::size_t i = 0; i < params.size(); ++i)
        previous.push_back(vb::CStr(before.rows().at(0).at(2 * i)));
    return previous;
}

void clsWinreckon::checkCaller(Calculation &calc)
{
    // The game range decides which game is verified: another than the location's own would settle
    // another game's tickets against its draw.
    const platform::Recordset range =
        m_ado.OpenClientRecordSet("select GameRange from keno_game_config where GameLocation = ?", {calc.location});
    if (range.RecordCount() == 1 && !range.field(std::size_t{0}).isNull()
        && vb::CLng(range.field(std::size_t{0})) != calc.gameRange)
        throw CalculationFailure{codes::BadArgument, codes::kGameRangeText};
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
    const core::SiteStamp started = core::siteStamp();
    calc.startDate = started.date;
    calc.startTime = started.time;
    calc.startOffset = started.offsetMinutes;
    // Texts no station sends are refused before the first statement.
    if (!detail::isLocationText(calc.location) || !detail::isServerText(calc.server)
        || !detail::isInkrollingFlag(calc.inkrolling))
        throw CalculationFailure{codes::BadArgument, ""};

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

    platform::Recordset station = m_ado.OpenClientRecordSet(
        "select rng from keno_terminal_config where gamelocation = ? and terminalNum = ?",
        {calc.location, static_cast<long>(calc.terminal)});
    const std::string rng = detail::trimmedText(station.field(std::size_t{0}));
    platform::Recordset config =
        m_ado.OpenClientRecordSet("select AutoGame from keno_game_config where gamelocation = ?", {calc.location});
    const std::string autoGame = detail::trimmedText(config.field(std::size_t{0}));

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
    calc.ballDrawSource = detail::drawSourceNotes(core::blowerDraws(autoGame), rng == "1", drawnBallCount(),
                                                  typedBallCount(calc.gameToVerify, calc.location));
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

// ---- The ticket loop ---------------------------------------------------------------------------

void clsWinreckon::evaluateTickets(Calculation &calc)
{
    // The open tickets' index (GameLocation, TerminalNum, SeqNumber) holds only the tickets not yet
    // settled: the ones the close of the game holds with 'G', and those sold without a close. Nothing
    // of the calculation has changed a ticket yet, so the reader may read them as they are committed.
    core::ForwardReader reader(m_ado);
    std::int64_t afterTerminal = -1;
    std::int64_t afterSequence = -1;

    // The ways of one ticket come one after the other; each ticket is evaluated once its last way has
    // been read.
    std::vector<platform::VariantList> ticketRows;
    long rowsRead = 0;
    bool evaluated = false;
    const auto evaluatePending = [&] {
        evaluateTicket(calc, ticketRows, 0, ticketRows.size());
        calc.anyTicket = evaluated = true;
        afterTerminal = ticketRows.front()[0].integer();
        afterSequence = ticketRows.front()[1].integer();
        ticketRows.clear();
    };
    const auto onWay = [&](platform::VariantList &row) {
        ++rowsRead;
        if (!ticketRows.empty()
            && (row[0].integer() != ticketRows.front()[0].integer() || row[1].integer() != ticketRows.front()[1].integer()))
            evaluatePending();
        ticketRows.push_back(std::move(row));
    };
    // The unary plus keeps SQLite from carrying the key's range over to keno_child through the join,
    // which would search a range of ways for every ticket instead of its own.
    const std::string ways =
        "select a.TerminalNum, a.SeqNumber, a.absGameNumber, a.NumberOfGames, a.TicketType, a.SpecialType, "
        "a.Progressive, b.NumbersPlayed, b.NumOfNums, b.Price, b.ValueOfTicket, b.RolloverValue, b.WagerType, "
        "b.ValueThisGame from keno_parent a, keno_child b "
        "where a.GameLocation = ? and (a.TerminalNum, a.SeqNumber) > (?, ?) "
        "and (a.Status is null or a.Status = 'G') and a.absGameNumber <= ? ";
    const std::string joinedInOrder = "and b.TerminalNum = +a.TerminalNum and b.GameLocation = a.GameLocation "
                                      "and b.SeqNumber = a.SeqNumber order by a.TerminalNum, a.SeqNumber";
    // The parameters of that text: the location, the ticket after which the read goes on, the game.
    const auto fromLastTicket = [&] {
        return platform::VariantList{vb::Trim(calc.location), static_cast<long long>(afterTerminal),
                                     static_cast<long long>(afterSequence), static_cast<long>(calc.gameToVerify)};
    };

    // Where the rows come one at a time as the database steps the join (SQLite), one read walks the
    // index once and holds no more than a ticket in memory.
    if (reader.streamsRows()) {
        reader.read(ways + joinedInOrder, fromLastTicket(), onWay);
        if (!ticketRows.empty())
            evaluatePending();
        return;
    }

    // Elsewhere a result comes whole, so the tickets are read in slices, each from where the last one
    // stopped: together they read the game's tickets once, whatever the day has settled before them.
    long waysPerSlice = kWaysPerSlice;
    for (;;) {
        const platform::VariantList from = fromLastTicket();
        // Each slice is first bounded by its last possible ticket (no slice holds more tickets than
        // ways), so the database walks the index over that range instead of joining and sorting
        // every open ticket to keep the first of them. The bound leaves the game out: open tickets of
        // later games within it only make the slice smaller.
        bool lastSlice = true;
        std::int64_t uptoTerminal = std::numeric_limits<std::int32_t>::max();
        std::int64_t uptoSequence = std::numeric_limits<std::int32_t>::max();
        reader.read("select TerminalNum, SeqNumber from keno_parent where GameLocation = ? "
                    "and (TerminalNum, SeqNumber) > (?, ?) and (Status is null or Status = 'G') "
                    "order by TerminalNum, SeqNumber limit 1 offset " + std::to_string(waysPerSlice - 1),
                    {from[0], from[1], from[2]}, [&](const platform::VariantList &row) {
                        lastSlice = false;
                        uptoTerminal = row[0].integer();
                        uptoSequence = row[1].integer();
                    });
        platform::VariantList params = from;
        params.emplace_back(static_cast<long long>(uptoTerminal));
        params.emplace_back(static_cast<long long>(uptoSequence));
        // In a full slice the last ticket's ways may go on in the next: it is read again there, whole.
        ticketRows.clear();
        rowsRead = 0;
        evaluated = false;
        reader.read(ways + "and (a.TerminalNum, a.SeqNumber) <= (?, ?) " + joinedInOrder + " limit "
                        + std::to_string(waysPerSlice),
                    params, onWay);
        if (rowsRead == waysPerSlice) {
            // One ticket of more ways than a slice holds: read it again in a larger one.
            if (!evaluated)
                waysPerSlice *= 2;
            continue;
        }
        if (!ticketRows.empty())
            evaluatePending();
        if (lastSlice)
            return;
        afterTerminal = uptoTerminal;
        afterSequence = uptoSequence;
    }
}

void clsWinreckon::evaluateTicket(Calculation &calc, const std::vector<platform::VariantList> &rows, std::size_t first,
                                  std::size_t last)
{
    const auto &head = rows[first];
    const std::int64_t terminal = head[0].integer();
    const std::int64_t sequence = head[1].integer();
    const std::int16_t numberOfGames = vb::CInt(head[3]);
    const std::int32_t firstGame = vb::CLng(head[2]);
    calc.ticketLastGame = CalcLastGame(firstGame, numberOfGames, calc.gameRange);
    if (calc.ticketLastGame < calc.gameToVerify)
        detail::notice("Ticket " + vb::CStr(static_cast<long long>(terminal)) + " " + vb::CStr(static_cast<long long>(sequence))
                       + " of location " + calc.location + " was still unsettled after its last game "
                       + vb::CStr(static_cast<long>(calc.ticketLastGame)) + "; it is evaluated with game "
                       + vb::CStr(static_cast<long>(calc.gameToVerify)) + " and finished.");
    // A ticket is finished when this game was its last; the settlement finishes every ticket read but
    // those named here.
    if (calc.ticketLastGame <= calc.gameToVerify)
        ++calc.finishedTickets;
    else
        calc.continuing.emplace_back(terminal, sequence);

    // Identical ways (numbers, wager type and price) are evaluated once; their one write changes each
    // of them.
    std::vector<Way> ways;
    std::vector<bool> wonBefore; // a way whose ValueThisGame still holds an earlier game's win
    std::map<std::tuple<std::string, std::string, std::string>, std::size_t> seen;
    for (std::size_t r = first; r < last; ++r) {
        const auto &row = rows[r];
        const std::string numbers = row[7].isNull() ? std::string() : vb::CStr(row[7]);
        const std::string wagerType = row[12].isNull() ? std::string() : vb::CStr(row[12]);
        const bool earlierWin = !row[13].isNull() && vb::CDbl(row[13]) != 0;
        const auto key = std::make_tuple(numbers, wagerType, vb::CStr(row[9]));
        if (const auto found = seen.find(key); found != seen.end()) {
            ++ways[found->second].rows;
            wonBefore[found->second] = wonBefore[found->second] || earlierWin;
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
        wonBefore.push_back(earlierWin);
    }

    for (std::size_t i = 0; i < ways.size(); ++i) {
        const Way &way = ways[i];
        const std::size_t writesBefore = calc.wayWrites.size();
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
        // The win of this game starts at 0 for every way read: a way that won nothing now loses the
        // win an earlier game left in it.
        if (calc.wayWrites.size() == writesBefore && wonBefore[i])
            writeWay(calc, way, {.kind = WayWriteKind::ResetOnly});

        // A progressive way that caught all its spots in its ticket's last game shares the
        // jackpot; a lottery way left unevaluated caught nothing.
        if (outcome.evaluated && way.progressive == "Y" && way.numOfNums == outcome.postedCatch
            && calc.ticketLastGame == calc.gameToVerify) {
            bool listed = false;
            for (const auto &entry : ProgressiveCounts)
                listed = listed || entry.WagerType == way.wagerType;
            for (long n = 0; n < way.rows; ++n)
                updateProgressiveData(way.wagerType);
            if (listed)
                progressiveWays[way.wagerType].push_back(
                    WayKey{way.terminal, way.sequence, way.numbersPlayed, way.wagerType, way.price});
        }
    }
}

// ---- Settlement ------------------------------------------------------------------------------

bool clsWinreckon::freshOwnTable(const std::string &table, const std::string &columns)
{
    // PostgreSQL's autovacuum never comes to a temporary table: rows deleted from it would stay in its
    // file for as long as the pooled connection lives, and every statement that reads the table would
    // pass the rows of each game the connection calculated before. A truncated table starts empty.
    // On PostgreSQL the table is made only where the connection has none: "create ... if not
    // exists" would have the server send a notice that it skipped it, and so log three lines for
    // every game a pooled connection calculates after its first.
    if (m_ado.dialect() == core::Dialect::PostgreSQL)
        return m_ado.ExecuteSQL("do $$ begin if to_regclass('pg_temp." + table + "') is null then "
                                "create temporary table " + table + " (" + columns + "); end if; end $$")
            || m_ado.ExecuteSQL("truncate table " + table);
    return m_ado.ExecuteSQL("create temporary table if not exists " + table + " (" + columns + ")")
        || m_ado.ExecuteSQL("delete from " + table);
}

void clsWinreckon::keyTable(const std::string &table, const std::string &columns, std::size_t width,
                            const std::function<void(std::size_t, platform::VariantList &)> &row, std::size_t count,
                            long failureCode)
{
    // A table of the connection's own, emptied for each calculation; its rows go in a few hundred to a
    // statement, each statement text prepared once on the connection.
    if (freshOwnTable(table, columns))
        throw CalculationFailure{failureCode, ""};
    std::string marks = "(";
    for (std::size_t i = 0; i < width; ++i)
        marks += i == 0 ? "?" : ", ?";
    marks += ")";
    for (std::size_t start = 0; start < count; start += kRowsPerInsert) {
        const std::size_t n = std::min(kRowsPerInsert, count - start);
        std::string sql = "insert into " + table + " values ";
        platform::VariantList params;
        params.reserve(n * width);
        for (std::size_t i = 0; i < n; ++i) {
            sql += i == 0 ? marks : ", " + marks;
            row(start + i, params);
        }
        if (m_ado.ExecuteSQL(sql, params))
            throw CalculationFailure{failureCode, ""};
    }
    // PostgreSQL plans the statements that read it by what it knows of it: a fresh table has no
    // statistics, and a guess of its size could have the whole of keno_child read for it.
    if (count > 0 && m_ado.dialect() == core::Dialect::PostgreSQL && m_ado.ExecuteSQL("analyze " + table))
        throw CalculationFailure{failureCode, ""};
}

void clsWinreckon::writeWays(Calculation &calc)
{
    // Every way this game changes is written by one statement, from the connection's own table of
    // their new columns: a statement for each winning way cost more than evaluating the game.
    const auto optional = [](const std::optional<double> &value) {
        return value ? platform::Variant(*value) : platform::Variant();
    };
    const auto &writes = calc.wayWrites;
    keyTable("winreckon_ways",
             "GameLocation text, TerminalNum integer, SeqNumber integer, NumbersPlayed text, WagerType text, "
             "Price numeric, Kind integer, ThisGame numeric, Value numeric, Posted integer, Bonus numeric, Rollover numeric",
             12,
             [&](std::size_t i, platform::VariantList &params) {
                 const WayWrite &w = writes[i];
                 params.insert(params.end(),
                               {calc.location, static_cast<long long>(w.terminal), static_cast<long long>(w.sequence),
                                w.numbersPlayed,
                                w.wagerType, w.price, static_cast<long>(w.kind), w.thisGame, optional(w.value),
                                static_cast<long>(w.posted), optional(w.bonus), optional(w.rollover)});
             },
             writes.size(), codes::ChildUpdateFailed);
    if (writes.empty())
        return;
    // A way that won nothing (kind 0) only has its ValueThisGame set back to 0; a straight or
    // lottery win (1) is added to ValueOfTicket; a parlay way (2) takes its value on a full catch and
    // moves its rollover on. Each right-hand side reads the row as it was before the statement. The
    // location is the table's own column, so that SQLite searches keno_child by each way's key rather
    // than the location's every way for each of them.
    if (m_ado.ExecuteSQL(
            "update keno_child set "
            "PrevValueOfTicket = case when w.Kind = 0 then keno_child.PrevValueOfTicket else keno_child.ValueOfTicket end, "
            "ValueOfTicket = case when w.Kind = 1 then keno_child.ValueOfTicket + w.Value "
            "when w.Kind = 2 and w.Value is not null then w.Value else keno_child.ValueOfTicket end, "
            "ValueThisGame = w.ThisGame, "
            "LastGameCalculated = case when w.Kind = 0 then keno_child.LastGameCalculated else ? end, "
            "NumbersPosted = case when w.Kind = 0 then keno_child.NumbersPosted else w.Posted end, "
            "LastBallBonus = coalesce(w.Bonus, keno_child.LastBallBonus), "
            "PrevRolloverValue = case when w.Kind = 2 then keno_child.RolloverValue else keno_child.PrevRolloverValue end, "
            "RolloverValue = coalesce(w.Rollover, keno_child.RolloverValue) "
            "from winreckon_ways w where keno_child.GameLocation = w.GameLocation "
            "and keno_child.TerminalNum = w.TerminalNum and keno_child.SeqNumber = w.SeqNumber "
            "and keno_child.NumbersPlayed = w.NumbersPlayed and keno_child.WagerType = w.WagerType "
            "and keno_child.Price = w.Price",
            {static_cast<long>(calc.gameToVerify)}))
        throw CalculationFailure{codes::ChildUpdateFailed, ""};
}

void clsWinreckon::finishTickets(Calculation &calc)
{
    const std::vector<std::string> planner = joinOnIndexes({"off", "off", "0"});
    finishReadTickets(calc);
    joinOnIndexes(planner);
}

void clsWinreckon::finishReadTickets(Calculation &calc)
{
    // Every ticket read is finished but those that go on to later games, named in the connection's
    // own table: statements over the whole game instead of lists of tickets. Each ticket is looked
    // up in that table by its key: SQLite tests a pair of columns "not in" a subquery by reading the
    // whole subquery for every ticket, which made a game of many multi-game tickets quadratic.
    const auto &continuing = calc.continuing;
    keyTable("winreckon_continuing", "TerminalNum integer, SeqNumber integer, primary key (TerminalNum, SeqNumber)", 2,
             [&](std::size_t i, platform::VariantList &params) {
                 params.insert(params.end(), {static_cast<long long>(continuing[i].first),
                                              static_cast<long long>(continuing[i].second)});
             },
             continuing.size(), codes::ChildUpdateAfterLoopFailed);
    const platform::VariantList game{static_cast<long>(calc.gameToVerify), calc.location,
                                     static_cast<long>(calc.gameToVerify)};
    // A game whose tickets all end with it (most games: few tickets play more than one) has none to
    // leave out, and the look-up in the empty table is left out with them: it cost an index probe for
    // every way and every ticket of the game.
    const auto continuingLeftOut = [&](const std::string &ticket) {
        return continuing.empty() ? std::string()
                                  : " and not exists (select 1 from winreckon_continuing c where c.TerminalNum = " +
                                        ticket + ".TerminalNum and c.SeqNumber = " + ticket + ".SeqNumber)";
    };
    // Each way keeps the catch and the win of this game that its write gave it. The unary plus keeps
    // SQLite from walking every way the day has sold at the location and finding each one's ticket by
    // its sequence number, instead of walking the open tickets and finding their ways.
    if (m_ado.ExecuteSQL("update keno_child set lastgamecalculated = ? from keno_parent p "
                         "where p.GameLocation = ? and (p.status is null or p.status = 'G') and p.absGameNumber <= ? "
                         "and keno_child.GameLocation = p.GameLocation and keno_child.TerminalNum = p.TerminalNum "
                         "and keno_child.SeqNumber = +p.SeqNumber" + continuingLeftOut("p"),
                         game))
        throw CalculationFailure{codes::ChildUpdateAfterLoopFailed, ""};

    // A finished ticket goes from the close's hold straight to settled. Its prevstatus is that of an
    // unsettled ticket, held or not: the undo of an edited game puts it back and holds it again.
    const std::string finish = "update keno_parent set prevstatus = NULL, status = 'F', lastgamecalculated = ? "
                               "where GameLocation = ? and absGameNumber <= ? and exists (select 1 from keno_child b "
                               "where b.GameLocation = keno_parent.GameLocation and b.TerminalNum = keno_parent.TerminalNum "
                               "and b.SeqNumber = keno_parent.SeqNumber)" + continuingLeftOut("keno_parent") + " and ";
    long held = 0;
    // The held tickets are the close's; the statements that take them from it are tried again while
    // the database refuses them, each attempt under a savepoint: PostgreSQL takes no further statement
    // in a transaction after one failed, and a failed attempt must leave nothing behind. The tickets
    // that go on to later games, and those of later games, are released for them.
    for (int attempt = 1;; ++attempt) {
        m_ado.ExecuteSQL("savepoint winreckon_hold");
        long released = 0;
        if (!m_ado.ExecuteSQL(finish + "status = 'G'", game, nullptr, held)
            && !m_ado.ExecuteSQL("update keno_parent set status = NULL where GameLocation = ? and status = 'G'",
                                 {calc.location}, nullptr, released)) {
            m_ado.ExecuteSQL("release savepoint winreckon_hold");
            break;
        }
        m_ado.ExecuteSQL("rollback to savepoint winreckon_hold");
        if (attempt >= kHoldAttempts)
            throw CalculationFailure{codes::LockResetFailed, ""};
        core::WaitSecs(kHoldWaitSecs);
        appendDebugLine("winreckon.txt", "Error -22 updating keno_parent.");
    }
    long unheld = 0;
    if (m_ado.ExecuteSQL(finish + "status is null", game, nullptr, unheld))
        throw CalculationFailure{codes::ParentUpdateFailed, ""};
    // The statements find the tickets the evaluation counted, or the game's tickets changed under the
    // calculation: nothing of it may stand then.
    if (held + unheld != calc.finishedTickets)
        throw CalculationFailure{codes::ParentUpdateFailed, ""};
}

void clsWinreckon::settle(Calculation &calc)
{
    std::string date;
    std::string time;
    bool vgWritten = false;
    const std::string gameText = vb::CStr(static_cast<long>(calc.gameToVerify));
    // A game calculated again after an edit of its draw gets its big-win rows anew: the rows of the
    // calculation it replaces would show each win twice.
    if (m_ado.ExecuteSQL("delete from keno_big_wins where GameLocation = ? and GameNumber = ?",
                         {calc.location, static_cast<long>(calc.gameToVerify)}))
        throw CalculationFailure{codes::BigWinInsertFailed, ""};
    if (calc.anyTicket) {
        writeWays(calc);
        updateGameStatus(calc.location);
        const core::SiteStamp stamp = core::siteStamp();
        date = stamp.date;
        time = stamp.time;
        insertTransaction(calc.gameToVerify, date, time, "VG", calc.location, calc.terminal, calc.shift, calc.logIdText,
                          calc.inkrolling, calc.server, calc.ballDrawSource, calc.gameRange);
        vgWritten = true;
        finishTickets(calc);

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
    } else {
        finishTickets(calc); // no ticket of this game: the close's hold of later games' tickets is released
    }

    const core::SiteStamp stamp = core::siteStamp();
    date = stamp.date;
    time = stamp.time;
    if (!vgWritten) {
        updateGameStatus(calc.location);
        insertTransaction(calc.gameToVerify, date, time, "VG", calc.location, calc.terminal, calc.shift, calc.logIdText,
                          calc.inkrolling, calc.server, calc.ballDrawSource, calc.gameRange);
    }
    // The GP row carries the start of the calculation: a game verified across midnight belongs to
    // the day it was started in.
    if (m_ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, T_stamp_date, absGameNumber, GameNumber, Trans_Type, "
                         "GameLocation, t_stamp_time, amount, logid, shift, t_stamp_offset) values (?, ?, ?, ?, 'GP', ?, ?, ?, ?, ?, ?)",
                         {static_cast<long>(calc.terminal), calc.startDate, static_cast<long>(calc.gameToVerify),
                          static_cast<long>(calc.verifiedGameNumber), calc.location, calc.startTime,
                          detail::dollars(calc.gamePayoutCents), static_cast<long>(calc.logId),
                          static_cast<long>(calc.shift), calc.startOffset}))
        throw CalculationFailure{codes::GamePayoutInsertFailed, ""};

    // Winners and totals are read now, inside the calculation; they are printed once it is
    // committed. A printed line cannot be taken back, and a log printer that is down must not undo
    // a correct calculation: the game stays verified, and the caller is told its results were not
    // printed. The VG line closes the game's block, so a block without it is known to be short.
    GameResults results = gatherGameResults(calc.location, " " + gameText);
    const std::int16_t ballsPerGame = BallsDrawnPerGame;
    const std::string location = calc.location;
    const std::string inkrolling = calc.inkrolling;
    const std::string server = calc.server;
    const std::string balls = calc.ballDrawString;
    const std::int32_t game = calc.gameToVerify;
    const std::int32_t terminal = calc.terminal;
    const std::string logId = calc.logIdText;
    const std::string source = calc.ballDrawSource;
    // The object may be gone by then (the caller commits after releasing it): nothing of it is used.
    platform::afterCommit([=] {
        try {
            printGameResults(results, location, inkrolling, " " + gameText, balls, server, ballsPerGame, "", {},
                             detail::transactionLines(game, "VG", terminal, logId, source));
            // Earlier games whose results a killed host or a full disk kept out of the file.
            clsWinreckon().PrintMissingResults(location, inkrolling, server);
        } catch (const std::exception &error) {
            throw resultsNotPrinted(error);
        }
    });
    if (platform::ObjectContext *context = platform::ObjectContext::current())
        context->SetComplete();
}

platform::ComError clsWinreckon::resultsNotPrinted(const std::exception &cause)
{
    const auto *com = dynamic_cast<const platform::ComError *>(&cause);
    const std::string why = com ? com->source() + ": " + std::to_string(com->number()) + " " + com->description()
                                : std::string(cause.what());
    return platform::ComError(codes::ResultsNotPrinted, "clsWinreckon.CalculateTickets",
                              codes::failureText(codes::ResultsNotPrinted) + "  (" + why + ")");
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
        .member("PrintMissingResults", &clsWinreckon::PrintMissingResults)
        .member("InsertKenoBigWins", &clsWinreckon::InsertKenoBigWins);
}

} // namespace winreckon
