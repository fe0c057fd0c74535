#pragma once

// The frame every member of clsTicketCreate runs in, and the lookups several members share.

#include "clsTicketCreate.h"
#include "TicketNumbering.h"
#include "quillmark_p.h"

#include <core/data/ADOUtility.h>
#include <core/security/CryptAll.h>
#include <core/rules/DayFileNoted.h>
#include <core/RaisedError.h>
#include <core/rules/RestoredDatabase.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <utility>
#include <vector>
#include <functional>

namespace quillmark {

// Every member reports an unexpected failure the one way the stations know: the call's work is
// rolled back and the error is raised again under the member's own source.
template <class Result, class Body>
Result clsTicketCreate::guarded(const char *member, bool takesContext, Body &&body)
{
    // The context lives only as long as this call; a private member run inside it keeps it.
    struct Release {
        platform::ObjectContext *&context;
        platform::ObjectContext *outer;
        ~Release() { context = outer; }
    } release{m_objContext, m_objContext};
    if (takesContext)
        m_objContext = platform::ObjectContext::current();
    // A member run inside another leaves the printing of the lines to the outermost one.
    struct Depth {
        int &depth;
        ~Depth() { --depth; }
    } depth{++m_guardDepth};
    if (m_guardDepth == 1)
        m_pendingLines.clear();
    try {
        Result result = body();
        if (m_guardDepth == 1)
            printPendingLines();
        return result;
    } catch (const platform::RunCallAgain &) {
        // The call runs again from its start in a fresh transaction: as it stands, so that the
        // component layer knows it. Nothing of this run is printed (its lines are dropped when the
        // next run begins).
        throw;
    } catch (const detail::NumberNotReserved &notReserved) {
        // Under its own source and words: the database's text alone tells a writer nothing.
        m_lngErrNum = notReserved.number();
        m_strErrDesc = notReserved.description();
        if (m_objContext)
            m_objContext->SetAbort();
        throw platform::ComError(notReserved.number(), notReserved.source(), notReserved.description());
    } catch (...) {
        core::RaisedError error = core::currentError();
        m_lngErrNum = error.number;
        m_strErrDesc = std::move(error.description);
    }
    if (m_objContext)
        m_objContext->SetAbort();
    throw platform::ComError(m_lngErrNum, std::string("clsTerminalConfig.") + member, m_strErrDesc);
}

inline void clsTicketCreate::printPendingLines()
{
    auto lines = std::move(m_pendingLines);
    m_pendingLines.clear();
    if (lines.empty() || (m_objContext && m_objContext->vote() == platform::ObjectContext::Vote::Abort))
        return;
    detail::beforePrinting();
    // A line stands for work that commits. Once the database has ended the call's transaction (its
    // session bound ran out while this process was held up), nothing of it ever will, and a station
    // told so must find no line of it in the day's file.
    core::refuseToPrintForEndedTransaction(m_ado, "clsTicketCreate");
    for (const auto &print : lines)
        print();
}

namespace detail {

// A lookup that must find exactly one row.
enum class Rows { None, One, Many };
inline Rows rowsOf(const platform::Recordset &rs)
{
    const long n = rs.RecordCount();
    return n == 0 ? Rows::None : (n == 1 ? Rows::One : Rows::Many);
}

// A station's row: whether it may write money (an active row of the location), and whether it is
// a satellite, as the database has it.
struct Station {
    Rows rows = Rows::None;
    bool inactive = false;
    bool satellite = false;
};
Station lookUpStation(core::ADOUtility &ado, const std::string &location, std::int32_t terminal);

// The location's current shift; none when the location has no keno_shift row or several (rows
// tells which).
struct ShiftLookup {
    Rows rows = Rows::None;
    std::int16_t shift = 0;
};
ShiftLookup lookUpShift(core::ADOUtility &ado, const std::string &location);

// The open game of the location (keno_ball_draw GameStatus 'O').
struct OpenGameLookup {
    Rows rows = Rows::None;
    std::string absText; // trimmed, as results return it
    std::int64_t absGame = 0;
    // The game's selling time is over: the ball-draw console stamped its finish when its clock ran
    // out and told the players the game is closed. Nothing is sold into it; its close opens the
    // next game, which sells.
    bool salesStopped = false;
};
OpenGameLookup lookUpOpenGame(core::ADOUtility &ado, const std::string &location);
// The same for a member that writes a ticket into the open game (a sale, a replay): on PostgreSQL
// it first takes the location's game lock shared (core::moneyCallLock) until the call's transaction
// ends, so the ticket either commits before the game's close, which waits for it and then holds
// it, or goes into the game the close opened. See engine::clsMain::holdOpenTickets, the close's
// side.
OpenGameLookup lookUpOpenGameToSell(core::ADOUtility &ado, const std::string &location);

// What the location allows a ticket, from its one keno_game_config row: a station's own idea of
// these is never taken. A limit the row leaves empty allows nothing.
struct SaleLimits {
    Rows rows = Rows::None;
    std::int16_t gameRange = 0;       // displayed game numbers run 1..gameRange
    std::int32_t maxGamesOnTicket = 0;
    std::int16_t maxNumsInGroup = 0;  // the most numbers of a way
    std::int16_t ballsDrawn = 20;     // balls a game draws: the most numbers any way can catch
    std::int32_t maxWagerUnits = 0;   // MaxWager in whole currency units, as the stations explode with it
    platform::Variant maxWager;       // as stored: one game of a ticket costs at most this
    // The location's day number (TransLogNum), which its day end raises: a ticket's number must come
    // from a block reserved on this day (detail::NumberClaim::take). Read under the location's lock
    // where the call writes a ticket.
    std::int64_t day = 0;
};
SaleLimits lookUpSaleLimits(core::ADOUtility &ado, const std::string &location);

// What a sale reads of its location before it checks the ticket, in one statement: every statement
// is a round trip to the database server and a statement's work in the ODBC driver and the data
// layer, and a sale is what the stations wait for. The rest of the row is taken only when the game
// hours allow a sale.
struct SaleReading {
    std::string hours; // the game-hours check's answer (GameOpen's "1", "0", "-1", "-2" or "-4")
    SaleLimits limits;
    OpenGameLookup game;
    ShiftLookup shift;
};
// The statements that read it, to go first among the sale's reads (core::ReadAhead), and the
// reading taken from them. The open game is read as lookUpOpenGameToSell does, after the location's
// game lock on PostgreSQL.
std::vector<core::BoundStatement> saleReadingStatements(core::ADOUtility &ado, const std::string &location);
SaleReading readForSale(core::ADOUtility &ado, core::ReadAhead &ahead, const std::string &location);

// The most one cash row may move where the location's limits name nothing that applies: the
// setting MaxCashRowAmount (General), so a site with bigger fills can raise it.
double cashRowLimit();
// An amount a row may carry: not nothing, negative exactly when it takes money from the drawer,
// and at most the limit either way.
bool amountAllowed(double amount, bool negative, double limit);
// Whether the log id names an active account of the location that may write a cash row: a game
// manager or above, or the writer itself where the row is that writer's own (a station's coupon).
bool mayWriteCash(core::ADOUtility &ado, const std::string &location, std::int32_t logId, bool writerItself);

// The account of a log id at the location, and the station its log-on took (0 while it is logged
// on nowhere): keno_writer.TerminalNum, which the station's log-on sets and its log-out clears.
struct WriterAccount {
    Rows rows = Rows::None;
    bool active = false;
    std::int32_t terminal = 0;
};
WriterAccount lookUpWriter(core::ADOUtility &ado, const std::string &location, std::int32_t logId);
// Whether money may be written against the account at that station: it is an active account of the
// location whose log-on is at that station. A station names its writer itself, so without this any
// caller could charge a sale, a payment or a void to any drawer, or to an account that is none.
bool loggedOnAt(const WriterAccount &account, std::int32_t terminal);
bool writerLoggedOnAt(core::ADOUtility &ado, const std::string &location, std::int32_t logId,
                      std::int32_t terminal);

// The station's row and the account of the log id that writes at it, read in one statement: a
// sale, a replay, a payment and a void check both before they write.
struct StationAndWriter {
    Station station;
    WriterAccount writer;
};
StationAndWriter lookUpStationAndWriter(core::ADOUtility &ado, const std::string &location, std::int32_t terminal,
                                        std::int32_t logId);
// Its statement, to go ahead with a call's other reads, and the lookup from that statement's rows.
core::BoundStatement stationAndWriterStatement(const std::string &location, std::int32_t terminal, std::int32_t logId);
StationAndWriter stationAndWriterOf(platform::Recordset rows);

// Lets the running call's transaction find out, should the link to the database be lost as it
// commits, whether the call's work stands, so that a station is never told that a sale, a payment
// or a void failed when it was kept: the call's log row (code, ticket, writer and stamp) is looked
// for on a connection of its own, asked again while the database does not answer, for at most the
// setting CommitCheckSeconds (General, 30). A member sets it once it has written that row. A call a
// component host runs with an identity is settled by its row in the host's journal instead.
void checkOutcomeByLogRow(const std::string &location, std::int32_t ticketTerminal, std::int64_t sequence,
                          const std::string &transCode, std::int32_t logId, const Stamp &stamp);
// The same for a payment that logs nothing (a ticket that won nothing): the ticket stands paid.
void checkOutcomeByPaidTicket(const std::string &location, std::int32_t ticketTerminal, std::int64_t sequence);

// The log printing server, created when the call starts (a call that could not print its line
// does no work). A member hands it its lines as it writes their rows; they are printed when the
// member ends without voting to abort, before its work commits. So a call that ends in a code
// prints nothing, and a line that cannot be printed fails the call and rolls its rows back, as a
// station expects, instead of leaving a stored ticket that the station was told had failed.
class LinePrinter {
public:
    LinePrinter(const std::string &server, std::vector<std::function<void()>> &pending)
        : m_object(platform::CreateObject("Inkroll.clsPrint", server)), m_pending(pending)
    {
    }
    // Arguments of PrintTrans in order; a null is an argument left out.
    // Text reaches the daily file and the log printer without its control characters, so no
    // value can end a line early or forge one. A call that read its location's day number under
    // the location's lock hands it on (core::DayFileNoted), so that printing the line reads nothing.
    void printLine(platform::VariantList args, std::optional<std::int64_t> dayReadUnderLock = std::nullopt)
    {
        for (platform::Variant &arg : args)
            if (arg.type() == platform::Variant::Type::Text)
                arg = withoutControlCharacters(arg.text());
        std::optional<std::string> location;
        if (dayReadUnderLock && args.size() > kLocationArgument &&
            args[kLocationArgument].type() == platform::Variant::Type::Text)
            location = args[kLocationArgument].text();
        m_pending.push_back([object = m_object, args = std::move(args), location = std::move(location),
                             day = dayReadUnderLock.value_or(0)] {
            std::optional<core::DayFileNoted> noted;
            if (location)
                noted.emplace(*location, day);
            core::notePrintedForCommit(args);
            object->call("PrintTrans", args);
        });
    }

private:
    static constexpr std::size_t kLocationArgument = 4; // PrintTrans's pstrGameLocation
    std::shared_ptr<platform::ComObject> m_object;
    std::vector<std::function<void()>> &m_pending;
};

} // namespace detail

// The frame of the members a station calls with an enciphered ticket number (replay, payment,
// void): body(ticket text, printer) answers, enciphered on its way back; an answer for which
// undone(answer) holds makes the call vote to abort, so nothing it wrote stays.
template <class Body, class Undone>
std::string clsTicketCreate::ticketCall(const char *member, const std::string &ticketInfo,
                                        const std::string &location, Body &&body, Undone &&undone)
{
    return guarded<std::string>(member, true, [&]() -> std::string {
        core::refuseWhileOlder(m_ado.DSN(), location, "clsTicketCreate");
        detail::LinePrinter printer("", m_pendingLines);
        core::CryptAll crypt;
        const std::string result = body(crypt.Decrypt(ticketInfo, location), printer);
        if (undone(result) && m_objContext)
            m_objContext->SetAbort();
        return crypt.Encrypt(result, location);
    });
}

} // namespace quillmark
