#include "clsTicketCreate.h"

#include "ArgumentRules.h"
#include "QuillmarkCodes.h"
#include "quillmark_p.h"
#include "ticketframe_p.h"
#include "TicketNumbering.h"

#include <core/rules/CallOutcomes.h>
#include <core/rules/GameHours.h>
#include <core/rules/GameLock.h>
#include <core/rules/SaleEnd.h>
#include <core/KenoCodes.h>
#include <core/KenoHome.h>
#include <core/rules/SiteClock.h>
#include <core/modINIRdWr.h>

#include <clock/Clock.h>
#include <component/CallJournal.h>
#include <component/ComponentRegistry.h>
#include <vb/Conversions.h>

#include <chrono>
#include <thread>

namespace quillmark {

namespace detail {

core::ADOUtility ticketDataAccess()
{
    core::ADOUtility ado(core::Deliverable::Quillmark);
    ado.DSN("FILEDSN=KENO.DSN");
    ado.setStatementSavepoints(false);
    return ado;
}

namespace {

// A game hour as a time of day in whole minutes. A text the configuration screen would not store
// refuses the sale with the setting named: the manager corrects it there.
int minutesOfDay(const std::string &setting, const std::string &text)
{
    if (const auto minute = core::gameHourMinute(text))
        return *minute;
    throw platform::ComError(13, "Quillmark", core::unreadableGameHour(setting, vb::Trim(text)));
}

// The game-hours check's answer from the location's keno_game_config rows (shutdowngame,
// gamestarttime, gamefinishtime): "1" open, "0" wagering shut down, "-4" outside the hours, "-1"
// several rows, "-2" none. The hours run past midnight: open at or before the finish or at or
// after the start, in whole minutes, each night's hours ending once whatever the clock repeats.
std::string gameHoursAnswer(platform::Recordset &rs)
{
    // The site's clock, as the engine's close reads the hours: a step back of this machine's clock
    // opens no hours the site's clock has left.
    const std::time_t now = platform::Clock::to_time_t(core::siteNow());
    if (rs.RecordCount() >= 2)
        return "-1";
    if (rs.RecordCount() == 0)
        return "-2";
    rs.MoveFirst();
    const std::string shutdown = fieldText(rs, "shutdowngame");
    const int start = minutesOfDay("Game Start Time", fieldText(rs, "gamestarttime")) * 60;
    const int finish = minutesOfDay("Game Finish Time", fieldText(rs, "gamefinishtime")) * 60;
    if (vb::Trim(shutdown) == "Y")
        return "0";
    if (core::withinGameHours(start, finish, now))
        return "1";
    return "-4";
}

// The station of a lookup's rows (active, TerminalType), its row current when there is one.
Station stationOf(platform::Recordset &rs)
{
    Station station;
    station.rows = rowsOf(rs);
    if (station.rows == Rows::One) {
        rs.MoveFirst();
        station.inactive = vb::CStr(rs.field("active")) == "N";
        station.satellite = vb::Trim(vb::CStr(rs.field("TerminalType"))) == core::kTerminalSatellite;
    }
    return station;
}

WriterAccount accountOf(Rows rows, const platform::Variant &active, const platform::Variant &terminal)
{
    WriterAccount account;
    account.rows = rows;
    if (rows == Rows::One) {
        account.active = !active.isNull() && vb::Trim(vb::CStr(active)) == core::kActive;
        account.terminal = terminal.isNull() ? 0 : vb::CLng(terminal);
    }
    return account;
}

// The location's limits from its keno_game_config rows (GameRange, MaxGamesOnTicket,
// MaxNumsInGroup, MaxWager, BallsDrawnPerGame, TransLogNum), read only when there is exactly one.
SaleLimits limitsOf(platform::Recordset &rs)
{
    SaleLimits limits;
    limits.rows = rowsOf(rs);
    if (limits.rows != Rows::One)
        return limits;
    rs.MoveFirst();
    const auto orNothing = [&](const char *name) {
        const platform::Variant &value = rs.field(name);
        return value.isNull() ? platform::Variant(0) : value;
    };
    // A range the row leaves empty is no range: counting games on it fails the call (error 11).
    limits.gameRange = rs.field("GameRange").isNull() ? std::int16_t{-1} : vb::CInt(rs.field("GameRange"));
    limits.maxGamesOnTicket = vb::CLng(orNothing("MaxGamesOnTicket"));
    limits.maxNumsInGroup = vb::CInt(orNothing("MaxNumsInGroup"));
    limits.maxWagerUnits = vb::CLng(orNothing("MaxWager"));
    limits.maxWager = rs.field("MaxWager");
    // A row that leaves the draw out draws the 20 balls of every game.
    const platform::Variant &drawn = rs.field("BallsDrawnPerGame");
    if (!drawn.isNull() && vb::CInt(drawn) > 0)
        limits.ballsDrawn = vb::CInt(drawn);
    limits.day = dayNumberOf(rs.field("TransLogNum"));
    return limits;
}

// The open game from its lookup's rows and its absGameNumber, trimmed as results return it.
OpenGameLookup openGameOf(Rows rows, const platform::Variant &absGameNumber, const platform::Variant &finish,
                          const platform::Variant &saleEnd)
{
    OpenGameLookup lookup;
    lookup.rows = rows;
    if (rows == Rows::One) {
        lookup.absText = vb::Trim(textOf(absGameNumber));
        lookup.absGame = vb::CLng(platform::Variant(lookup.absText));
        // The server's own end of the game's clock stops the sale even while the console, which
        // stamps the finish, is late to.
        lookup.salesStopped = (!finish.isNull() && !vb::Trim(textOf(finish)).empty()) ||
                              core::saleEnded(saleEnd);
    }
    return lookup;
}

ShiftLookup shiftOf(Rows rows, const platform::Variant &shift)
{
    ShiftLookup lookup;
    lookup.rows = rows;
    if (rows == Rows::One)
        lookup.shift = vb::CInt(shift);
    return lookup;
}

} // namespace

ShiftLookup lookUpShift(core::ADOUtility &ado, const std::string &location)
{
    platform::Recordset rs = ado.OpenClientRecordSet("select Shift from keno_shift where GameLocation = ?", {location});
    const Rows rows = rowsOf(rs);
    if (rows == Rows::One)
        rs.MoveFirst();
    return shiftOf(rows, rows == Rows::One ? rs.field("Shift") : platform::Variant());
}

Station lookUpStation(core::ADOUtility &ado, const std::string &location, std::int32_t terminal)
{
    platform::Recordset rs = ado.OpenClientRecordSet(
        "select active, TerminalType from keno_terminal_config where GameLocation = ? and TerminalNum = ?",
        {location, terminal});
    return stationOf(rs);
}

core::BoundStatement stationAndWriterStatement(const std::string &location, std::int32_t terminal, std::int32_t logId)
{
    // Both keys are primary keys, so the join finds one row at most: the station's, with the
    // account's columns empty when the location has no such account.
    return {"select t.active, t.TerminalType, w.LogId as WriterLogId, w.Active as WriterActive, "
            "w.TerminalNum as WriterTerminal from keno_terminal_config t left join keno_writer w "
            "on w.GameLocation = t.GameLocation and w.LogId = ? where t.GameLocation = ? and t.TerminalNum = ?",
            {logId, location, terminal}};
}

StationAndWriter stationAndWriterOf(platform::Recordset rs)
{
    StationAndWriter found;
    found.station = stationOf(rs);
    if (found.station.rows == Rows::One) {
        const bool account = !rs.field("WriterLogId").isNull();
        found.writer = accountOf(account ? Rows::One : Rows::None, rs.field("WriterActive"),
                                 rs.field("WriterTerminal"));
    }
    return found;
}

StationAndWriter lookUpStationAndWriter(core::ADOUtility &ado, const std::string &location, std::int32_t terminal,
                                        std::int32_t logId)
{
    const core::BoundStatement read = stationAndWriterStatement(location, terminal, logId);
    return stationAndWriterOf(ado.OpenClientRecordSet(read.text, read.params));
}

namespace {

OpenGameLookup openGameRead(core::ADOUtility &ado, const std::string &location)
{
    platform::Recordset rs = ado.OpenClientRecordSet(
        "select absGameNumber, t_stamp_finish, t_stamp_sale_end from keno_ball_draw where GameLocation = ? and "
        "GameStatus = 'O'",
        {location});
    const Rows rows = rowsOf(rs);
    if (rows == Rows::One)
        rs.MoveFirst();
    return rows == Rows::One ? openGameOf(rows, rs.field("absGameNumber"), rs.field("t_stamp_finish"),
                                          rs.field("t_stamp_sale_end"))
                             : openGameOf(rows, platform::Variant(), platform::Variant(), platform::Variant());
}

bool locksGames(core::ADOUtility &ado)
{
    return ado.dialect() == core::Dialect::PostgreSQL;
}

} // namespace

OpenGameLookup lookUpOpenGame(core::ADOUtility &ado, const std::string &location)
{
    return openGameRead(ado, location);
}

OpenGameLookup lookUpOpenGameToSell(core::ADOUtility &ado, const std::string &location)
{
    core::holdForMoneyCall(ado, location);
    return openGameRead(ado, location);
}

SaleLimits lookUpSaleLimits(core::ADOUtility &ado, const std::string &location)
{
    platform::Recordset rs = ado.OpenClientRecordSet(
        "select GameRange, MaxGamesOnTicket, MaxNumsInGroup, MaxWager, BallsDrawnPerGame, TransLogNum "
        "from keno_game_config where GameLocation = ?",
        {location});
    return limitsOf(rs);
}

namespace {

// The lookups of other tables are counted beside their values, so each still tells none, one and
// several rows apart; with no keno_game_config row there is nothing to sell anyway. They count 1
// rather than *: the data layer keeps no statement with a * in it prepared. Each table is read
// once, its count and values together (a subquery for each took the server twice the time).
const std::string saleReading =
    "select c.shutdowngame, c.gamestarttime, c.gamefinishtime, c.GameRange, c.MaxGamesOnTicket, "
    "c.MaxNumsInGroup, c.MaxWager, c.BallsDrawnPerGame, c.TransLogNum, s.Shifts, s.Shift, b.OpenGames, "
    "b.OpenGame, b.OpenGameFinish, b.OpenGameSaleEnd from keno_game_config c "
    "cross join (select count(1) as Shifts, max(Shift) as Shift from keno_shift where GameLocation = ?) s "
    "cross join (select count(1) as OpenGames, max(absGameNumber) as OpenGame, max(t_stamp_finish) as "
    "OpenGameFinish, max(t_stamp_sale_end) as OpenGameSaleEnd from keno_ball_draw where GameLocation = ? and "
    "GameStatus = 'O') b "
    "where c.GameLocation = ?";

} // namespace

std::vector<core::BoundStatement> saleReadingStatements(core::ADOUtility &ado, const std::string &location)
{
    std::vector<core::BoundStatement> reads;
    if (locksGames(ado)) {
        reads.push_back(core::moneyCallLockWithinBound(location));
        // The call's identity is claimed behind the lock, in the same round trip.
        if (const platform::IdentityClaim *claim = platform::IdentityClaim::pending())
            reads.push_back(core::CallOutcomes::claimStatement(claim->call()));
    }
    reads.push_back({saleReading, {location, location, location}});
    return reads;
}

SaleReading readForSale(core::ADOUtility &ado, core::ReadAhead &ahead, const std::string &location)
{
    if (locksGames(ado)) {
        try {
            ahead.next(); // the game's lock within the call's bound, taken before its row is read
        } catch (const platform::ComError &error) {
            if (!core::isLockTimeout(error))
                throw;
            throw core::locationHeldForMoneyCall(ado.DSN(), location);
        }
        if (platform::IdentityClaim *claim = platform::IdentityClaim::pending())
            claim->claimedAs(core::CallOutcomes::claimed(claim->call(), ahead.next(), ado.DSN()));
    } else {
        platform::claimCallIdentity(); // the transaction's first statement takes the database's write lock
    }
    platform::Recordset rs = ahead.next();
    SaleReading reading;
    reading.hours = gameHoursAnswer(rs);
    if (reading.hours != "1")
        return reading; // a location that sells nothing now: nothing more is read of its row
    reading.limits = limitsOf(rs);
    const auto counted = [&](const char *count) {
        const std::int64_t n = vb::CLng(rs.field(count));
        return n == 0 ? Rows::None : (n == 1 ? Rows::One : Rows::Many);
    };
    reading.game = openGameOf(counted("OpenGames"), rs.field("OpenGame"), rs.field("OpenGameFinish"),
                             rs.field("OpenGameSaleEnd"));
    reading.shift = shiftOf(counted("Shifts"), rs.field("Shift"));
    return reading;
}

namespace {

// The ticket's number as the station prints it, for a message that sends the writer to it.
std::string printedTicketNumber(std::int32_t terminal, std::int64_t sequence)
{
    std::string text = std::to_string(terminal);
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), '0');
    return text + " " + std::to_string(sequence);
}

void checkOutcomeBy(std::string statement, platform::VariantList params, std::string ticket)
{
    platform::ObjectContext *context = platform::ObjectContext::current();
    if (!context)
        return;
    // The component layer waits for the lost link's transaction to end and asks again while the
    // database restarts; the call's own rows are what tell.
    context->setOutcomeCheck({[statement = std::move(statement), params = std::move(params)] {
                                  core::ADOUtility ado = ticketDataAccess();
                                  return ado.OpenClientRecordSet(statement, params).RecordCount() > 0;
                              },
                              core::commitCheckSetting(),
                              // What the writer does when the outcome stays unknown: the ticket's rows tell.
                              " Recall ticket " + ticket + " to see whether it was kept before trying again."});
}

} // namespace

void checkOutcomeByLogRow(const std::string &location, std::int32_t ticketTerminal, std::int64_t sequence,
                          const std::string &transCode, std::int32_t logId, const Stamp &stamp)
{
    checkOutcomeBy("select 1 from keno_trans_log where GameLocation = ? and TerminalNum = ? and SeqNumber = ? "
                   "and Trans_Type = ? and logid = ? and T_stamp_date = ? and t_stamp_time = ?",
                   {location, ticketTerminal, static_cast<long long>(sequence), transCode, logId, stamp.date,
                    stamp.time},
                   printedTicketNumber(ticketTerminal, sequence));
}

void checkOutcomeByPaidTicket(const std::string &location, std::int32_t ticketTerminal, std::int64_t sequence)
{
    checkOutcomeBy("select 1 from keno_parent where GameLocation = ? and TerminalNum = ? and SeqNumber = ? "
                   "and status = 'P'",
                   {location, ticketTerminal, static_cast<long long>(sequence)},
                   printedTicketNumber(ticketTerminal, sequence));
}

double cashRowLimit()
{
    const std::string text = core::ReadIniValue(core::iniFile().string(), "General", "MaxCashRowAmount", "100000");
    const auto limit = parseAmount(text);
    return limit && *limit > 0 ? *limit : 100000;
}

bool amountAllowed(double amount, bool negative, double limit)
{
    const std::int64_t cents = vb::ToCents(amount);
    if (cents == 0 || (cents < 0) != negative)
        return false;
    return (cents < 0 ? -cents : cents) <= vb::ToCents(limit);
}

bool mayWriteCash(core::ADOUtility &ado, const std::string &location, std::int32_t logId, bool writerItself)
{
    platform::Recordset rs = ado.OpenClientRecordSet(
        "select SecurityLevel, Active from keno_writer where GameLocation = ? and LogId = ?", {location, logId});
    if (rs.RecordCount() != 1)
        return false;
    rs.MoveFirst();
    const platform::Variant &active = rs.field("Active");
    const platform::Variant &level = rs.field("SecurityLevel");
    if (active.isNull() || level.isNull() || vb::Trim(vb::CStr(active)) != core::kActive)
        return false;
    return writerItself || vb::CLng(level) > core::kApprovalGameManager;
}

WriterAccount lookUpWriter(core::ADOUtility &ado, const std::string &location, std::int32_t logId)
{
    platform::Recordset rs = ado.OpenClientRecordSet(
        "select Active, TerminalNum from keno_writer where GameLocation = ? and LogId = ?", {location, logId});
    const Rows rows = rowsOf(rs);
    if (rows != Rows::One)
        return accountOf(rows, {}, {});
    rs.MoveFirst();
    return accountOf(rows, rs.field("Active"), rs.field("TerminalNum"));
}

bool loggedOnAt(const WriterAccount &account, std::int32_t terminal)
{
    return account.rows == Rows::One && account.active && terminal != 0 && account.terminal == terminal;
}

bool writerLoggedOnAt(core::ADOUtility &ado, const std::string &location, std::int32_t logId, std::int32_t terminal)
{
    return loggedOnAt(lookUpWriter(ado, location, logId), terminal);
}

} // namespace detail

using detail::Rows;

std::string clsTicketCreate::GameOpen(const std::string &pstrGameLocation)
{
    return guarded<std::string>("GameOpen", false, [&]() -> std::string {
        platform::Recordset rs = m_ado.OpenClientRecordSet(
            "select shutdowngame, gamestarttime, gamefinishtime from keno_game_config where GameLocation = ?",
            {pstrGameLocation});
        return detail::gameHoursAnswer(rs);
    });
}

// The settlement members' reading of the game-hours check: outside the hours a ticket can still be
// paid, voided and approved.
std::string clsTicketCreate::gameStateCode(const std::string &pstrGameLocation)
{
    const std::string state = vb::Trim(GameOpen(pstrGameLocation));
    if (state == "0")
        return codes::settle::ShutDown;
    if (state == "-1")
        return codes::settle::HoursConfigDoubled;
    if (state == "-2")
        return codes::settle::HoursConfigMissing;
    if (state.rfind("-3", 0) == 0)
        return codes::settle::CheckFailed;
    return "";
}

// The approval and satellite limits and the late-pay rule as the location has them: what a station
// passes for them is not trusted.
clsTicketCreate::Limits clsTicketCreate::readLimits(const std::string &location)
{
    platform::Recordset rs = m_ado.OpenClientRecordSet(
        "select LatePayAuthRequired, MinWinGMApproval, MinWinOfficialNotify, MaxWinSatelite, GameRange "
        "from keno_game_config where GameLocation = ?",
        {location});
    rs.MoveFirst();
    Limits limits;
    limits.latePayAuthRequired = vb::Trim(vb::CStr(rs.field("LatePayAuthRequired")));
    limits.minWinGMApprovalCents = detail::centsOf(rs.field("MinWinGMApproval"));
    limits.minWinOfficialNotifyCents = detail::centsOf(rs.field("MinWinOfficialNotify"));
    limits.maxWinSateliteCents = detail::centsOf(rs.field("MaxWinSatelite"));
    limits.gameRange = vb::CInt(rs.field("GameRange"));
    return limits;
}

std::int64_t clsTicketCreate::wonCents(const std::string &location, const detail::TicketNumber &ticket)
{
    platform::Recordset rs = m_ado.OpenClientRecordSet(
        "select ValueOfTicket from keno_child where GameLocation = ? and TerminalNum = ? and SeqNumber = ?",
        {location, ticket.terminal, static_cast<long long>(ticket.sequence)});
    std::vector<platform::Variant> values;
    if (rs.RecordCount() > 0)
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
            values.push_back(rs.field("ValueOfTicket"));
    return detail::sumInCents(values);
}

// Why a ticket cannot be paid when it is not finished: its status, or where it is not.
std::string clsTicketCreate::explainUnpaid(const std::string &location, const detail::TicketNumber &ticket)
{
    const platform::VariantList key{location, ticket.terminal, static_cast<long long>(ticket.sequence)};
    platform::Recordset rs = m_ado.OpenClientRecordSet(
        "select status from keno_parent where GameLocation = ? and TerminalNum = ? and SeqNumber = ?", key);
    if (rs.RecordCount() > 0) {
        rs.MoveFirst();
        const std::string status = vb::Trim(vb::CStr(rs.field("status")));
        if (status == "P")
            return std::string(codes::pay::AlreadyPaid) + "+" + detail::centsText(wonCents(location, ticket));
        if (status == "V")
            return codes::pay::Voided;
        if (status == "U")
            return codes::pay::Unclaimed;
        return std::string(codes::pay::NotFinished) + "+" + detail::centsText(wonCents(location, ticket));
    }
    platform::Recordset archived = m_ado.OpenClientRecordSet(
        "select status from keno_parent_archive where GameLocation = ? and TerminalNum = ? and SeqNumber = ?", key);
    return archived.RecordCount() > 0 ? codes::pay::Archived : codes::pay::UnknownTicket;
}

std::int32_t clsTicketCreate::GetGameNumber(const std::string &pstrGameLocation)
{
    if (!arguments::allowed(arguments::kLocation, pstrGameLocation))
        return -2; // no location has that name: none of its games is open
    return guarded<std::int32_t>("GetGameNumber", false, [&]() -> std::int32_t {
        const detail::OpenGameLookup open = detail::lookUpOpenGame(m_ado, pstrGameLocation);
        if (open.rows == Rows::Many)
            return -1;
        if (open.rows == Rows::None)
            return -2;
        return static_cast<std::int32_t>(open.absGame);
    });
}

std::int16_t clsTicketCreate::GetGameStatus(const std::string &pstrGameLocation)
{
    if (!arguments::allowed(arguments::kLocation, pstrGameLocation))
        return -2;
    return guarded<std::int16_t>("GetGameStatus", false, [&]() -> std::int16_t {
        platform::Recordset rs = m_ado.OpenClientRecordSet(
            "select gamestatus from KENO_BDRAWPARAM2 where GameLocation = ?", {pstrGameLocation});
        if (rs.RecordCount() >= 2)
            return -1;
        if (rs.RecordCount() == 0)
            return -2;
        rs.MoveFirst();
        return vb::CInt(rs.field("gamestatus"));
    });
}

std::int16_t clsTicketCreate::IsWagerTypeActive(const std::string &pstrGameLocation, const std::string &pstrWagerType)
{
    if (!arguments::allowed(arguments::kLocation, pstrGameLocation) ||
        !arguments::allowed({"WagerType", arguments::Kind::WagerType}, pstrWagerType))
        return -3;
    return guarded<std::int16_t>("IsWagerTypeActive", false, [&]() -> std::int16_t {
        platform::Recordset rs = m_ado.OpenClientRecordSet(
            "select active from keno_wager_type where GameLocation = ? and wagertype = ?",
            {pstrGameLocation, pstrWagerType});
        if (rs.RecordCount() != 1)
            return -3;
        rs.MoveFirst();
        const platform::Variant &active = rs.field("active");
        return !active.isNull() && vb::Trim(vb::CStr(active)) == "A" ? 0 : -3;
    });
}

std::string clsTicketCreate::write_ticket_by_name(
    const platform::Variant &pintNumOfGames, const std::string &pstrGCArray, std::int16_t pintLargestGrouping,
    const std::string &pstrOGArray, std::int16_t pintMaxNumsInGroup, const std::string &pstrEGArray,
    std::int16_t pintEGArrayColCount, const std::string &pstrTerminalNum, const std::string &pstrInkrolling,
    const std::string &pstrGameLocation, const std::string &pstrLogId, std::int16_t pintGameRange,
    const std::string &pstrTicketType, const std::string &pstrCustomerID, const std::string &pstrSpecialType,
    const std::string &pstrProgressive, const std::string &pstrMTSServer, const std::string &pstrQuickPick)
{
    // A count that is no number at all, or out of range, raises the conversion's own error.
    const std::int16_t games = platform::detail::argumentInteger(pintNumOfGames);
    if (!pintNumOfGames.isNull() && vb::CDbl(pintNumOfGames) != static_cast<double>(games))
        return arguments::refusedAnswer(codes::sale::BadTicketDetail, pstrGameLocation);
    return write_ticket(games, pstrGCArray, pintLargestGrouping, pstrOGArray, pintMaxNumsInGroup, pstrEGArray,
                        pintEGArrayColCount, pstrTerminalNum, pstrInkrolling, pstrGameLocation, pstrLogId,
                        pintGameRange, pstrTicketType, pstrCustomerID, pstrSpecialType, pstrProgressive,
                        pstrMTSServer, pstrQuickPick);
}

void registerQuillmark()
{
    platform::registerClass<clsTicketCreate>("Quillmark.clsTicketCreate", platform::TransactionAttribute::Required)
        .member("GetGameNumber", &clsTicketCreate::GetGameNumber)
        .member("GetGameStatus", &clsTicketCreate::GetGameStatus)
        .member("IsWagerTypeActive", &clsTicketCreate::IsWagerTypeActive)
        .member("replay_ticket", &clsTicketCreate::replay_ticket, platform::optionalArguments(1))
        .member("write_hand_ticket", &clsTicketCreate::write_hand_ticket)
        .member("write_ticket", &clsTicketCreate::write_ticket_by_name, platform::optionalArguments(6))
        .member("save_ticket", &clsTicketCreate::save_ticket, platform::optionalArguments(1))
        .member("recall_ticket", &clsTicketCreate::recall_ticket, platform::optionalArguments(5))
        .member("recall_preprogram_ticket", &clsTicketCreate::recall_preprogram_ticket)
        .member("WriteCoupon", &clsTicketCreate::WriteCoupon)
        .member("WriteCheck", &clsTicketCreate::WriteCheck, platform::optionalArguments(1))
        .member("WriteAdjustment", &clsTicketCreate::WriteAdjustment, platform::optionalArguments(1))
        .member("void_ticket", &clsTicketCreate::void_ticket, platform::optionalArguments(1))
        .member("gmauthorize_ticket", &clsTicketCreate::gmauthorize_ticket)
        .member("paid_ticket", &clsTicketCreate::paid_ticket, platform::optionalArguments(3));
}

} // namespace quillmark
