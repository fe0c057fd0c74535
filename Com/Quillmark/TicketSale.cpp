// The members that write and read tickets: sale, replay, saved tickets, recall and hand records.
#include "clsTicketCreate.h"

#include "ArgumentRules.h"
#include "QuillmarkCodes.h"
#include "TicketNumbering.h"
#include "quillmark_p.h"
#include "ticketframe_p.h"

#include <composition/TicketRules.h>
#include <core/security/CryptAll.h>
#include <core/rules/GameLock.h>
#include <core/KenoCodes.h>

#include <vb/Conversions.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

namespace quillmark {

using detail::Rows;

namespace {

// One way of a ticket as keno_child keeps it.
struct ChildRow {
    std::string numbersPlayed;
    std::int64_t numOfNums = 0;
    std::int64_t priceCents = 0;
    std::string wagerType;
};

// The statements that write the ways, a hundred ways each rather than one per way: a ticket of
// many ways is one call the writer waits for.
std::vector<core::BoundStatement> childStatements(const std::string &location, std::int32_t terminal,
                                                  std::int64_t sequence, const std::vector<ChildRow> &rows)
{
    constexpr std::size_t kRowsPerStatement = 100;
    std::vector<core::BoundStatement> statements;
    for (std::size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
        core::BoundStatement insert{"insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, "
                                    "Price, WagerType, GameLocation) values ",
                                    {}};
        const std::size_t last = std::min(rows.size(), first + kRowsPerStatement);
        for (std::size_t i = first; i < last; ++i) {
            insert.text += i == first ? "(?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?)";
            const ChildRow &row = rows[i];
            insert.params.insert(insert.params.end(),
                                 {terminal, static_cast<long long>(sequence), row.numbersPlayed,
                                  static_cast<long long>(row.numOfNums), detail::dollars(row.priceCents),
                                  row.wagerType, location});
        }
        statements.push_back(std::move(insert));
    }
    return statements;
}

// A lookup of the old ticket's rows in the live table and, when it holds none, in the archive.
struct TicketRows {
    platform::Recordset rs;
    bool archived = false;
};
TicketRows liveOrArchived(core::ADOUtility &ado, const std::string &columns, const std::string &table,
                          const platform::VariantList &key)
{
    const std::string where = " where GameLocation = ? and TerminalNum = ? and SeqNumber = ?";
    TicketRows rows{ado.OpenClientRecordSet("select " + columns + " from " + table + where, key), false};
    if (rows.rs.RecordCount() == 0)
        rows = {ado.OpenClientRecordSet("select " + columns + " from " + table + "_archive" + where, key), true};
    return rows;
}

// The ticket header, looked up again in the archive unless the live table holds exactly one.
TicketRows parentLiveOrArchived(core::ADOUtility &ado, const std::string &columns, const platform::VariantList &key)
{
    const std::string where = " where GameLocation = ? and TerminalNum = ? and SeqNumber = ?";
    TicketRows rows{ado.OpenClientRecordSet("select " + columns + " from keno_parent" + where, key), false};
    if (rows.rs.RecordCount() != 1)
        rows = {ado.OpenClientRecordSet("select " + columns + " from keno_parent_archive" + where, key), true};
    return rows;
}

// The spot count a row of the GCA array plays: its own number of spots, or for a region wager type
// (its one row) the region's numbers.
std::int64_t spotsOfRow(const GCARow &row, std::size_t index)
{
    if (detail::isRegionWagerType(row.WagerType))
        return row.WagerType == "SE" || row.WagerType == "PE" ? 32 : 40;
    return static_cast<std::int64_t>(index) + 1;
}

// The check of one wager type a ticket plays (wagerTypesSold): how many spot counts of the type
// the ticket plays, and the statement that reads the type's row with the number of those spot
// counts whose pay table is whole.
struct WagerTypeCheck {
    std::size_t spotCounts = 0;
    core::BoundStatement read;
};

// The checks of the wager types the ticket plays, one statement each. Each spot count's catch rows
// are counted in the pay table's key (one row per catch), from 0 to the spots or to the balls a
// game draws (the location's BallsDrawnPerGame, 20 where it names none): the statement's text
// depends only on how many spot counts the ticket plays of the type.
std::vector<WagerTypeCheck> wagerTypeChecks(const std::string &location, const std::vector<GCARow> &rows,
                                            std::size_t count)
{
    std::vector<std::string> types;
    for (std::size_t i = 0; i < count && i < rows.size(); ++i) {
        const GCARow &row = rows[i];
        if (row.Ways == 0 || row.Price == 0) // a row that plays no way sells nothing
            continue;
        if (std::find(types.begin(), types.end(), row.WagerType) == types.end())
            types.push_back(row.WagerType);
    }
    std::vector<WagerTypeCheck> checks;
    for (const std::string &wagerType : types) {
        WagerTypeCheck check;
        platform::VariantList params;
        std::string paid;
        for (std::size_t i = 0; i < count && i < rows.size(); ++i) {
            const GCARow &row = rows[i];
            if (row.Ways == 0 || row.Price == 0 || row.WagerType != wagerType)
                continue;
            paid += check.spotCounts++ == 0 ? "" : " + ";
            paid += "(case when (select count(1) from keno_pay_table p where p.GameLocation = w.GameLocation "
                    "and p.WagerType = w.WagerType and p.NumofSpotsPlayed = ? "
                    "and p.NumOfSpotsPosted between 0 and ? and p.NumOfSpotsPosted <= d.Balls) = "
                    "(case when ? < d.Balls then ? else d.Balls end) + 1 then 1 else 0 end)";
            const long long spots = spotsOfRow(row, i);
            params.insert(params.end(), {spots, spots, spots, spots});
        }
        params.insert(params.end(), {location, location, wagerType});
        check.read = {"select w.Active, w.TicketType, w.SpecialType, " + paid +
                          " as PaidSpotCounts from keno_wager_type w cross join (select case when "
                          "c.BallsDrawnPerGame > 0 then c.BallsDrawnPerGame else 20 end as Balls from "
                          "keno_game_config c where c.GameLocation = ?) d where w.GameLocation = ? and w.WagerType = ?",
                      std::move(params)};
        checks.push_back(std::move(check));
    }
    return checks;
}

// Whether each wager type the ticket plays is one the location sells now, under the ticket's type
// and special type, with a pay-table row for every catch a way of each spot count it plays can
// make (0 to the spots, at most the balls a game draws): the game's calculation refuses a way
// whose catch has no row, and with it every ticket of the game. A ticket played in order ("P") is
// sold only on wager types of that special type, as the composition offers it, since the
// calculation pays such a way from its type's in-order payout. A ticket type the calculation
// cannot pay under the special type sells nothing. Each check's rows are taken from next, in
// their order, until one fails; the location has exactly one keno_game_config row.
bool wagerTypesSold(const std::vector<WagerTypeCheck> &checks, const std::function<platform::Recordset()> &next,
                    const std::string &ticketType, const std::string &specialType)
{
    if (!core::ticketTypeTakesSpecialType(ticketType, specialType))
        return false;
    for (const WagerTypeCheck &check : checks) {
        platform::Recordset rs = next();
        if (rs.RecordCount() != 1)
            return false;
        rs.MoveFirst();
        const platform::Variant &active = rs.field("Active");
        if (active.isNull() || vb::Trim(vb::CStr(active)) != core::kActive)
            return false;
        // The composition takes the ticket's type from its wager types; a parlay is charged one game.
        const platform::Variant &type = rs.field("TicketType");
        const std::string typeText = type.isNull() ? std::string() : vb::Trim(vb::CStr(type));
        if (!typeText.empty() && typeText != ticketType)
            return false;
        const platform::Variant &special = rs.field("SpecialType");
        if (specialType == "P" && (special.isNull() || vb::Trim(vb::CStr(special)) != "P"))
            return false;
        if (vb::CLng(rs.field("PaidSpotCounts")) != static_cast<std::int64_t>(check.spotCounts))
            return false;
    }
    return true;
}

// The same, each check's statement run in its turn.
bool wagerTypesSold(core::ADOUtility &ado, const std::string &location, const std::vector<GCARow> &rows,
                    std::size_t count, const std::string &ticketType, const std::string &specialType)
{
    const std::vector<WagerTypeCheck> checks = wagerTypeChecks(location, rows, count);
    std::size_t taken = 0;
    return wagerTypesSold(
        checks,
        [&] {
            const core::BoundStatement &read = checks[taken++].read;
            return ado.OpenClientRecordSet(read.text, read.params);
        },
        ticketType, specialType);
}

// Whether a row that plays ways carries a region wager type. The pay calculation reads a region's
// way only under its region's letter: under any other special type it refuses the way, and with it
// the verification of the whole game.
bool playsRegionWagerType(const std::vector<GCARow> &rows, std::size_t count)
{
    for (std::size_t i = 0; i < count && i < rows.size(); ++i)
        if (rows[i].Ways > 0 && rows[i].Price != 0 && detail::isRegionWagerType(rows[i].WagerType))
            return true;
    return false;
}

// The special types a ticket of ways is sold under, as the composition sends them: played on its
// numbers (empty or "N"), in their order ("P"), or as a card's lines ("G", checked with the card).
// Any other the pay calculation cannot settle, or settles as a region the ticket never paid for.
bool isWaySpecialType(const std::string &specialType)
{
    return specialType.empty() || specialType == "N" || specialType == "P" || specialType == "G";
}

// "" when the arrays hold a ticket the location's grid could have composed, under a special type
// that fits it, else the sale's code: -27 a region wager type sold under another special type,
// -26 a way whose spot count has no price, -22 any other fault of the arrays or the special type.
// Nothing is written before this answers; the wager types are checked apart (wagerTypesSold).
std::string checkTicketContent(const TicketArrays &arrays, std::int16_t largest, const std::string &ogArray,
                               std::int16_t egColumns, const std::string &specialType,
                               const detail::SaleLimits &limits)
{
    namespace c = codes::sale;
    const auto &rows = arrays.m_GCARows;
    if (largest < 1 || arrays.m_intRowsRead != largest)
        return c::BadTicketDetail;
    const auto groups = composition::ReadGroups(ogArray, limits.maxNumsInGroup);
    if (!groups)
        return c::BadTicketDetail;
    const std::size_t rowCount = static_cast<std::size_t>(largest);

    const std::string &firstType = rows[0].WagerType;
    if (detail::isRegionWagerType(firstType)) {
        // The server plays the region's own numbers: one way on the ticket's only row.
        if (specialType != detail::regionLetter(firstType))
            return c::RegionWithoutRegion;
        if (rowCount != 1 || rows[0].Ways != 1)
            return c::BadTicketDetail;
        if (vb::ToCents(rows[0].Price) <= 0)
            return c::WayWithoutPrice;
    } else {
        if (!isWaySpecialType(specialType))
            return c::BadTicketDetail;
        if (playsRegionWagerType(rows, rowCount))
            return c::RegionWithoutRegion;
        composition::CompositionConfig config;
        config.maxNumsInGroup = limits.maxNumsInGroup;
        config.maxWager = limits.maxWagerUnits;
        composition::ExplodedCombinations playable;
        if (!composition::PlayableWays(*groups, specialType == "G", config, playable))
            return c::BadTicketDetail;
        std::unordered_set<std::string> unplayed;
        unplayed.reserve(static_cast<std::size_t>(playable.count()));
        for (int w = 0; w < playable.count(); ++w) {
            const auto numbers = playable.numbers(w);
            unplayed.emplace(numbers.begin(), numbers.end());
        }
        std::vector<int> waysOfSpots(rowCount, 0);
        for (std::int32_t i = 0; i <= egColumns; ++i) {
            if (static_cast<std::size_t>(i) >= arrays.m_EGRows.size())
                return c::BadTicketDetail;
            std::string text = arrays.m_EGRows[static_cast<std::size_t>(i)];
            if (i == egColumns && !text.empty() && text.back() == '?')
                text.pop_back();
            const auto way = composition::ReadWay(text);
            if (!way || way->size() > rowCount)
                return c::BadTicketDetail;
            if (vb::ToCents(rows[way->size() - 1].Price) <= 0)
                return c::WayWithoutPrice;
            // Each way once, and only a way the groups make.
            if (unplayed.erase(std::string(way->begin(), way->end())) != 1)
                return c::BadTicketDetail;
            ++waysOfSpots[way->size() - 1];
        }
        // The ways a row is charged for are the ways sold at its price.
        for (std::size_t i = 0; i < rowCount; ++i)
            if (rows[i].Price != 0 && rows[i].Ways != waysOfSpots[i])
                return c::BadTicketDetail;
    }
    return "";
}

// The codes of one member along the road every ticket it writes takes: the sale and the replay
// number them apart.
struct WriteCodes {
    const char *shutDown;
    const char *hoursConfigDoubled;
    const char *hoursConfigMissing;
    const char *outsideHours;
    const char *terminalUnknown;
    const char *terminalInactive;
    const char *openGameDoubled;
    const char *noOpenGame;
    const char *wagerConfigDoubled;
    const char *wagerConfigMissing;
    const char *overMaxWager;
    const char *progressiveType;
    const char *shiftDoubled;
    const char *shiftMissing;
    const char *parentNotWritten;
    const char *groupNotWritten;
    const char *waysNotWritten;
    const char *childNotWritten;
    const char *progressiveNotRaised;
    const char *rowNotWritten;
};

constexpr WriteCodes kSaleCodes{
    codes::sale::ShutDown,           codes::sale::HoursConfigDoubled, codes::sale::HoursConfigMissing,
    codes::sale::OutsideHours,       codes::sale::TerminalUnknown,    codes::sale::TerminalInactive,
    codes::sale::OpenGameDoubled,    codes::sale::NoOpenGame,         codes::sale::WagerConfigDoubled,
    codes::sale::WagerConfigMissing, codes::sale::OverMaxWager,       codes::sale::ProgressiveType,
    codes::sale::ShiftDoubled,       codes::sale::ShiftMissing,       codes::sale::ParentNotWritten,
    codes::sale::GroupNotWritten,    codes::sale::WaysNotWritten,     codes::sale::ChildNotWritten,
    codes::sale::ProgressiveNotRaised, codes::sale::SaleRowNotWritten,
};

constexpr WriteCodes kReplayCodes{
    codes::replay::ShutDown,           codes::replay::HoursConfigDoubled, codes::replay::HoursConfigMissing,
    codes::replay::OutsideHours,       codes::replay::TerminalUnknown,    codes::replay::TerminalInactive,
    codes::replay::OpenGameDoubled,    codes::replay::NoOpenGame,         codes::replay::WagerConfigDoubled,
    codes::replay::WagerConfigMissing, codes::replay::OverMaxWager,       codes::replay::ProgressiveType,
    codes::replay::ShiftDoubled,       codes::replay::ShiftMissing,       codes::replay::ParentNotWritten,
    codes::replay::GroupNotWritten,    codes::replay::WaysNotWritten,     codes::replay::ChildNotWritten,
    codes::replay::ProgressiveNotRaised, codes::replay::ReplayRowNotWritten,
};

// "" while tickets may be written, else the member's code for the game-hours check's answer.
std::string hoursCode(const std::string &open, const WriteCodes &codes)
{
    if (open == "0")
        return codes.shutDown;
    if (open == "-1")
        return codes.hoursConfigDoubled;
    if (open == "-2")
        return codes.hoursConfigMissing;
    if (open == "-4")
        return codes.outsideHours;
    return "";
}

// "" for a lookup that found its one row, else the member's code for none or several.
std::string rowsCode(Rows rows, const char *many, const char *none)
{
    if (rows == Rows::Many)
        return many;
    if (rows == Rows::None)
        return none;
    return "";
}

// "" when the station is known and active and its writer's log-on holds it: a writer may write
// tickets at a station only while logged on there.
std::string stationCode(const detail::StationAndWriter &found, std::int32_t terminal, const WriteCodes &codes)
{
    if (found.station.rows != Rows::One)
        return codes.terminalUnknown;
    if (found.station.inactive || !detail::loggedOnAt(found.writer, terminal))
        return codes.terminalInactive;
    return "";
}

std::string stationCode(core::ADOUtility &ado, const std::string &location, std::int32_t terminal,
                        std::int32_t logId, const WriteCodes &codes)
{
    return stationCode(detail::lookUpStationAndWriter(ado, location, terminal, logId), terminal, codes);
}

// "" when one game of the ticket costs no more than the location's one maxwager allows.
std::string wagerLimitCode(const detail::SaleLimits &limits, std::int64_t costCents, const WriteCodes &codes)
{
    if (std::string code = rowsCode(limits.rows, codes.wagerConfigDoubled, codes.wagerConfigMissing); !code.empty())
        return code;
    if (costCents > detail::centsOf(limits.maxWager))
        return codes.overMaxWager;
    return "";
}

// A progressive pool a ticket feeds: the wager type, the share of its stakes the pool takes (in
// percent) and what one game of the ticket plays on it.
struct PoolFeed {
    std::string wagerType;
    double percent = 0;
    std::int64_t stakeCents = 0;
};

// The wager types a ticket plays, each with what one game of the ticket stakes on it, as the pools
// a ticket sold as progressive may feed.
std::vector<PoolFeed> playedWagerTypes(const std::vector<GCARow> &rows, std::size_t count)
{
    std::vector<PoolFeed> played;
    for (std::size_t i = 0; i < count && i < rows.size(); ++i) {
        const GCARow &row = rows[i];
        if (row.Ways <= 0 || row.Price == 0)
            continue;
        auto feed = std::find_if(played.begin(), played.end(),
                                 [&](const PoolFeed &p) { return p.wagerType == row.WagerType; });
        if (feed == played.end())
            feed = played.insert(played.end(), PoolFeed{row.WagerType, 0, 0});
        feed->stakeCents += row.Ways * vb::ToCents(row.Price);
    }
    return played;
}

// The statement that reads the rows of the wager types played: one for all of them.
core::BoundStatement poolsRead(const std::string &location, const std::vector<PoolFeed> &played)
{
    std::string sql = "select wagertype, progressive, progressiveflag from keno_wager_type where GameLocation = ? "
                      "and wagertype in (";
    platform::VariantList params{location};
    for (const PoolFeed &feed : played) {
        sql += params.size() == 1 ? "?" : ", ?";
        params.emplace_back(feed.wagerType);
    }
    return {sql + ")", std::move(params)};
}

// The pools a ticket sold as progressive feeds, from the rows of the wager types it plays
// (poolsRead): each progressive wager type it plays (one whose progressive flag is "Y") takes its
// own percentage of the stakes played on that type, and only those, since the calculation shares a
// type's jackpot among the full catches of its own ways. None when a wager type the ticket plays
// is not at the location exactly once.
std::optional<std::vector<PoolFeed>> progressivePools(std::vector<PoolFeed> played, const platform::Recordset &rs)
{
    std::vector<PoolFeed> pools;
    for (PoolFeed &feed : played) {
        const platform::Variant *percent = nullptr;
        const platform::Variant *flag = nullptr;
        int found = 0;
        for (const auto &row : rs.rows())
            if (!row[0].isNull() && vb::CStr(row[0]) == feed.wagerType) {
                ++found;
                percent = &row[1];
                flag = &row[2];
            }
        if (found != 1)
            return std::nullopt;
        if (flag->isNull() || vb::Trim(vb::CStr(*flag)) != "Y")
            continue;
        feed.percent = vb::CDbl(*percent);
        pools.push_back(std::move(feed));
    }
    return pools;
}

// The same, read now; a ticket that plays no way feeds no pool and reads nothing.
std::optional<std::vector<PoolFeed>> progressivePools(core::ADOUtility &ado, const std::string &location,
                                                      const std::vector<GCARow> &rows, std::size_t count)
{
    std::vector<PoolFeed> played = playedWagerTypes(rows, count);
    if (played.empty())
        return played;
    const core::BoundStatement read = poolsRead(location, played);
    return progressivePools(std::move(played), ado.OpenClientRecordSet(read.text, read.params));
}

// What one game of a ticket costs, and the pools it feeds when it is progressive.
struct TicketCharge {
    std::int64_t costCents = 0;
    std::vector<PoolFeed> pools;
};

// A ticket as it is written: the sale takes its content from the station's arrays, the replay from
// the rows of the ticket it plays again. Either may refuse it with its code ("" goes on) while its
// ways are read, after the header, group and ways rows, and while it is charged, after its ways.
struct TicketToWrite {
    std::string location;
    std::int32_t terminal = 0;
    std::int32_t logId = 0;
    std::string terminalText; // as the station sent them, for the printed line
    std::string logIdText;
    std::string inkrolling;
    detail::Stamp stamp;
    std::int64_t displayed = 0;
    std::int64_t absGame = 0;
    std::string customer;
    std::int64_t numberOfGames = 0;
    std::string numberOfGamesText;
    std::string ticketType;
    std::string specialType;
    platform::Variant progressive; // keno_parent.progressive as it is stored
    std::string numbersPlayed;     // keno_original_group
    std::string gcaInfo;           // keno_ways_played
    std::int16_t largest = 0;
    const char *transCode = "";    // of the log row: CT a sale, RT a replay
    std::string notes;
    std::function<std::string(std::vector<ChildRow> &)> readWays;
    std::function<std::string(TicketCharge &)> charge;
    detail::NumberClaim *number = nullptr; // the number it claimed before the call's transaction began
    // Whether readWays and charge run no statement (the sale's come from what it read ahead): the
    // header may then go to the database with the other writes. The replay reads the old ticket's
    // ways and its wager types there, which must not run before its header is written.
    bool waysRunNoStatement = false;
    std::int64_t day = 0; // the location's day number, read under its lock: the number must be of this day
};

struct WrittenTicket {
    long long sequence = 0;
    std::int64_t amountCents = 0; // what the ticket's games cost
};

// Writes the ticket's rows in the location's shift, raises its pool and logs and prints its sale:
// "" when written, else the member's code (the member votes to abort, so nothing of it stays).
std::string writeTicket(core::ADOUtility &ado, detail::LinePrinter &printer, const TicketToWrite &ticket,
                        const detail::ShiftLookup &shift, const WriteCodes &codes, WrittenTicket &written)
{
    if (std::string code = rowsCode(shift.rows, codes.shiftDoubled, codes.shiftMissing); !code.empty())
        return code;

    static const std::string columns = "TerminalNum, Customer, GameNumber, absGameNumber, NumberOfGames, "
                                       "GameLocation, LogId, TicketType, shift, specialtype, progressive";
    static const std::string numberedInsert =
        "insert into keno_parent (SeqNumber, " + columns + ") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    static const std::string insert = "insert into keno_parent (" + columns + ") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    platform::VariantList values{ticket.terminal, ticket.customer, static_cast<long long>(ticket.displayed),
                                 static_cast<long long>(ticket.absGame), static_cast<long long>(ticket.numberOfGames),
                                 ticket.location, ticket.logId, ticket.ticketType, shift.shift, ticket.specialType,
                                 ticket.progressive};
    std::optional<std::int64_t> sequence;
    std::vector<core::BoundStatement> writes;
    bool headerWithWrites = false;
    if (ticket.number && ticket.number->held()) {
        // The number is printed before the commit: once taken it is never handed out again.
        sequence = ticket.number->take(ticket.day);
        values.insert(values.begin(), static_cast<long long>(*sequence));
        // With its number known, the header waits for nothing: it goes first among the writes
        // (one round trip on PostgreSQL for all), and is taken first, where it was written alone.
        headerWithWrites = ticket.waysRunNoStatement;
        if (headerWithWrites)
            writes.push_back({numberedInsert, std::move(values)});
        else if (ado.ExecuteSQL(numberedInsert, values))
            return codes.parentNotWritten;
    } else {
        sequence = ado.InsertReturningKey(insert, values, "SeqNumber");
        if (!sequence)
            return codes.parentNotWritten;
    }
    const long long seq = *sequence;
    // What the writes carry is worked out first, so that they go to the database together (one round
    // trip on PostgreSQL) and are then taken in the order they were always written: a refused write,
    // or a code of the ways or the charge, answers where it did when each was sent alone, and
    // nothing after it counts.
    // A header sent with them is the first of them: the sale's ways run no statement, and a ticket
    // whose ways cannot be read was refused with its content before the header was made.
    std::vector<ChildRow> children;
    const std::string waysCode = ticket.readWays(children);
    TicketCharge charge;
    const std::string chargeCode = waysCode.empty() ? ticket.charge(charge) : std::string();
    const bool oneGameCharged = ticket.ticketType == "P" || ticket.ticketType == "D";
    const std::int64_t amountCents = oneGameCharged ? charge.costCents : charge.costCents * ticket.numberOfGames;

    writes.push_back(
        {"insert into keno_original_group (TerminalNum, SeqNumber, NumbersPlayed, GameLocation) values (?, ?, ?, ?)",
         {ticket.terminal, seq, ticket.numbersPlayed, ticket.location}});
    writes.push_back({"insert into keno_ways_played (TerminalNum, SeqNumber, GCAInfo, GameLocation, LargestGrouping) "
                      "values (?, ?, ?, ?, ?)",
                      {ticket.terminal, seq, ticket.gcaInfo, ticket.location, ticket.largest}});
    std::size_t childWrites = 0;
    if (waysCode.empty()) {
        auto ways = childStatements(ticket.location, ticket.terminal, seq, children);
        childWrites = ways.size();
        writes.insert(writes.end(), std::make_move_iterator(ways.begin()), std::make_move_iterator(ways.end()));
    }
    if (waysCode.empty() && chargeCode.empty()) {
        for (const PoolFeed &pool : charge.pools) {
            const std::int64_t stakeCents = oneGameCharged ? pool.stakeCents : pool.stakeCents * ticket.numberOfGames;
            writes.push_back({"update keno_wager_type set progressiveamount = progressiveamount + ? * 0.01 * ? "
                              "where GameLocation = ? and wagertype = ?",
                              {pool.percent, detail::dollars(stakeCents), ticket.location, pool.wagerType}});
        }
        writes.push_back({"insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, "
                          "absgamenumber, Trans_Type, GameLocation, t_stamp_time, amount, logid, shift, notes, t_stamp_offset) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {ticket.terminal, seq, ticket.stamp.date, static_cast<long long>(ticket.displayed),
                           static_cast<long long>(ticket.absGame), ticket.transCode, ticket.location,
                           ticket.stamp.time, detail::dollars(amountCents), ticket.logId, shift.shift,
                           ticket.notes, ticket.stamp.offsetMinutes}});
    }
    core::WriteAhead ahead(ado, std::move(writes));
    if (headerWithWrites && ahead.next())
        return codes.parentNotWritten;
    if (ahead.next())
        return codes.groupNotWritten;
    if (ahead.next())
        return codes.waysNotWritten;
    if (!waysCode.empty())
        return waysCode;
    for (std::size_t i = 0; i < childWrites; ++i)
        if (ahead.next())
            return codes.childNotWritten;
    if (!chargeCode.empty())
        return chargeCode;
    for (std::size_t i = 0; i < charge.pools.size(); ++i)
        if (ahead.next())
            return codes.progressiveNotRaised;
    if (ahead.next())
        return codes.rowNotWritten;
    detail::checkOutcomeByLogRow(ticket.location, ticket.terminal, seq, ticket.transCode, ticket.logId, ticket.stamp);

    printer.printLine({ticket.transCode, ticket.stamp.time, ticket.logIdText, ticket.terminalText, ticket.location,
                       ticket.inkrolling, vb::CStr(static_cast<long long>(ticket.displayed)), ticket.terminalText,
                       vb::CStr(seq), ticket.numberOfGamesText, detail::centsText(amountCents), ticket.notes},
                      ticket.day);
    written = {seq, amountCents};
    return "";
}

// A code is three characters or fewer; every result of a sale is longer.
bool isCode(const std::string &result)
{
    return result.size() <= 3;
}

} // namespace

std::string clsTicketCreate::write_ticket(std::int16_t pintNumOfGames, const std::string &pstrGCArray,
                                          std::int16_t pintLargestGrouping, const std::string &pstrOGArray,
                                          std::int16_t pintMaxNumsInGroup, const std::string &pstrEGArray,
                                          std::int16_t pintEGArrayColCount, const std::string &pstrTerminalNum,
                                          const std::string &pstrInkrolling, const std::string &pstrGameLocation,
                                          const std::string &pstrLogId, std::int16_t /*pintGameRange*/,
                                          const std::string &pstrTicketType, const std::string &pstrCustomerID,
                                          const std::string &pstrSpecialType, const std::string &pstrProgressive,
                                          const std::string &pstrMTSServer, const std::string &pstrQuickPick)
{
    namespace c = codes::sale;
    if (!arguments::firstRefused(arguments::kWriteTicket,
                                 {pstrGCArray, pstrOGArray, pstrEGArray, pstrTerminalNum, pstrInkrolling,
                                  pstrGameLocation, pstrLogId, pstrTicketType, pstrCustomerID, pstrSpecialType,
                                  pstrProgressive, pstrMTSServer, pstrQuickPick})
             .empty())
        return arguments::refusedAnswer(c::BadTicketDetail, pstrGameLocation);
    return guarded<std::string>("write_ticket", true, [&]() -> std::string {
        // Before the call's first statement, which begins its transaction (a printer on another host
        // is looked up among the site's servers).
        core::refuseWhileOlder(m_ado.DSN(), pstrGameLocation, "clsTicketCreate");
        detail::NumberClaim number = detail::claimNumber(m_ado, detail::NumberedTable::Tickets, pstrGameLocation,
                                                               "write_ticket");
        detail::LinePrinter printer(pstrMTSServer, m_pendingLines);
        core::CryptAll crypt;
        const std::string gcArray = crypt.Decrypt(pstrGCArray, pstrGameLocation);
        const std::string ogArray = crypt.Decrypt(pstrOGArray, pstrGameLocation);
        const std::string egArray = crypt.Decrypt(pstrEGArray, pstrGameLocation);

        const auto sell = [&]() -> std::string {
            const auto terminal = detail::parseWholeNumber(pstrTerminalNum);
            const auto logId = detail::parseWholeNumber(pstrLogId);
            // A ticket of no games would sell for nothing, one of fewer for money out of the drawer.
            if (!terminal || !logId || pintNumOfGames < 1 || !core::isTicketType(pstrTicketType))
                return c::BadTicketDetail;

            // The ticket's rows first: what the sale reads of the database depends on them.
            m_arrays.ParseGCArray(pintLargestGrouping, gcArray);
            const auto &rows = m_arrays.m_GCARows;
            const auto rowCount = static_cast<std::size_t>(pintLargestGrouping);
            // Everything the sale reads before it writes, in the order it is looked at: on
            // PostgreSQL one round trip for all, behind the transaction's BEGIN. The location's game
            // lock and row come first.
            std::vector<core::BoundStatement> reads = detail::saleReadingStatements(m_ado, pstrGameLocation);
            std::vector<PoolFeed> played;
            if (pstrProgressive == "Y") {
                played = playedWagerTypes(rows, rowCount);
                if (!played.empty())
                    reads.push_back(poolsRead(pstrGameLocation, played));
            }
            const std::vector<WagerTypeCheck> checks = wagerTypeChecks(pstrGameLocation, rows, rowCount);
            for (const WagerTypeCheck &check : checks)
                reads.push_back(check.read);
            reads.push_back(detail::stationAndWriterStatement(pstrGameLocation, *terminal, *logId));
            core::ReadAhead ahead(m_ado, std::move(reads));

            // The game range and the ticket's limits are the location's, whatever the station sent.
            const detail::SaleReading reading = detail::readForSale(m_ado, ahead, pstrGameLocation);
            if (std::string code = hoursCode(reading.hours, kSaleCodes); !code.empty())
                return code;
            const detail::SaleLimits &limits = reading.limits;
            const detail::Stamp stamp = detail::currentStamp();
            if (pintNumOfGames > limits.maxGamesOnTicket)
                return c::BadTicketDetail;

            if (m_arrays.m_intWaysCount != pintEGArrayColCount || pintEGArrayColCount < 0)
                return c::BadTicketDetail;
            m_arrays.ParseEGArray(pintEGArrayColCount, egArray, pintMaxNumsInGroup);
            if (const std::string refusal =
                    checkTicketContent(m_arrays, pintLargestGrouping, ogArray, pintEGArrayColCount, pstrSpecialType,
                                       limits);
                !refusal.empty())
                return refusal;

            TicketCharge charge;
            if (pstrProgressive == "Y") {
                auto pools = played.empty() ? std::optional<std::vector<PoolFeed>>(std::vector<PoolFeed>())
                                            : progressivePools(std::move(played), ahead.next());
                if (!pools)
                    return c::ProgressiveType;
                charge.pools = std::move(*pools);
            }
            if (!wagerTypesSold(checks, [&] { return ahead.next(); }, pstrTicketType, pstrSpecialType))
                return c::BadTicketDetail;

            if (std::string code = stationCode(detail::stationAndWriterOf(ahead.next()), *terminal, kSaleCodes);
                !code.empty())
                return code;
            charge.costCents = m_arrays.CalcGameCost(pintLargestGrouping);
            if (std::string code = wagerLimitCode(limits, charge.costCents, kSaleCodes); !code.empty())
                return code;

            const detail::OpenGameLookup &game = reading.game;
            if (std::string code = rowsCode(game.rows, c::OpenGameDoubled, c::NoOpenGame); !code.empty())
                return code;
            if (game.salesStopped)
                return c::GameClosed;

            TicketToWrite ticket;
            ticket.location = pstrGameLocation;
            ticket.terminal = *terminal;
            ticket.logId = *logId;
            ticket.terminalText = pstrTerminalNum;
            ticket.logIdText = pstrLogId;
            ticket.inkrolling = pstrInkrolling;
            ticket.stamp = stamp;
            ticket.displayed = detail::displayedGame(game.absGame, limits.gameRange);
            ticket.absGame = game.absGame;
            ticket.customer = pstrCustomerID;
            ticket.numberOfGames = pintNumOfGames;
            ticket.numberOfGamesText = vb::CStr(static_cast<long long>(pintNumOfGames));
            ticket.ticketType = pstrTicketType;
            ticket.specialType = pstrSpecialType;
            ticket.progressive = pstrProgressive;
            ticket.numbersPlayed = ogArray;
            ticket.gcaInfo = gcArray;
            ticket.largest = pintLargestGrouping;
            ticket.transCode = "CT";
            ticket.notes = pstrQuickPick == "Y" ? "QP" : "";
            ticket.number = &number;
            ticket.waysRunNoStatement = true;
            ticket.day = limits.day;
            ticket.readWays = [&](std::vector<ChildRow> &children) -> std::string {
                const std::string firstType = rows.empty() ? std::string() : rows[0].WagerType;
                if (detail::isRegionWagerType(firstType)) {
                    if (pstrSpecialType == "P" || pstrSpecialType.empty() || pstrSpecialType == "N" ||
                        pstrSpecialType == "G")
                        return c::RegionWithoutRegion;
                    const std::int64_t price = vb::ToCents(rows[0].Price);
                    if (price <= 0)
                        return c::WayWithoutPrice;
                    children.push_back({" ", firstType == "SE" || firstType == "PE" ? 32 : 40, price, firstType});
                    return "";
                }
                children.reserve(static_cast<std::size_t>(pintEGArrayColCount) + 1);
                for (std::int32_t i = 0; i <= pintEGArrayColCount; ++i) {
                    if (static_cast<std::size_t>(i) >= m_arrays.m_EGRows.size())
                        throw platform::ComError(9, "Quillmark", "Subscript out of range");
                    std::string text = m_arrays.m_EGRows[static_cast<std::size_t>(i)];
                    const std::int16_t spots = vb::CInt(vb::Val(text));
                    if (!text.empty() && text.back() == '?')
                        text.pop_back();
                    if (spots < 1 || static_cast<std::size_t>(spots) > rows.size())
                        throw platform::ComError(9, "Quillmark", "Subscript out of range");
                    const GCARow &way = rows[static_cast<std::size_t>(spots) - 1];
                    const std::int64_t price = vb::ToCents(way.Price);
                    if (price <= 0)
                        return c::WayWithoutPrice;
                    children.push_back({std::move(text), spots, price, way.WagerType});
                }
                return "";
            };
            ticket.charge = [&](TicketCharge &charged) -> std::string {
                charged = charge;
                return "";
            };

            WrittenTicket written;
            if (std::string code = writeTicket(m_ado, printer, ticket, reading.shift, kSaleCodes, written);
                !code.empty())
                return code;
            if (m_objContext)
                m_objContext->SetComplete();
            return detail::centsText(written.amountCents) + "|" + vb::CStr(written.sequence) + "|" + stamp.date +
                   "|" + stamp.time + "|" + game.absText;
        };

        const std::string result = sell();
        if (isCode(result) && m_objContext)
            m_objContext->SetAbort(); // nothing of a refused sale stays, the progressive share included
        return crypt.Encrypt(result, pstrGameLocation);
    });
}

std::string clsTicketCreate::save_ticket(std::int16_t pintNumOfGames, const std::string &pstrGCArray,
                                         std::int16_t pintLargestGrouping, const std::string &pstrOGArray,
                                         std::int16_t pintMaxNumsInGroup, const std::string &pstrInkrolling,
                                         const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                                         const std::string &pstrLogId, const std::string &pstrTicketType)
{
    namespace c = codes::save;
    if (!arguments::firstRefused(arguments::kSaveTicket, {pstrGCArray, pstrOGArray, pstrInkrolling, pstrGameLocation,
                                                          pstrTerminalNum, pstrLogId, pstrTicketType})
             .empty())
        return c::ParentNotWritten;
    return guarded<std::string>("save_ticket", true, [&]() -> std::string {
        core::refuseWhileOlder(m_ado.DSN(), pstrGameLocation, "clsTicketCreate");
        core::CryptAll crypt;
        const std::string gcArray = crypt.Decrypt(pstrGCArray, pstrGameLocation);
        const std::string ogArray = crypt.Decrypt(pstrOGArray, pstrGameLocation);
        detail::LinePrinter printer("", m_pendingLines);

        const auto save = [&]() -> std::string {
            const auto terminal = detail::parseWholeNumber(pstrTerminalNum);
            const auto logId = detail::parseWholeNumber(pstrLogId);
            if (!terminal || !logId)
                return c::ParentNotWritten;
            // Before the call's first statement, which begins its transaction.
            detail::NumberClaim claim = detail::claimNumber(m_ado, detail::NumberedTable::SavedTickets,
                                                                    pstrGameLocation, "save_ticket");
            const detail::Stamp stamp = detail::currentStamp();
            m_arrays.ParseGCArray(pintLargestGrouping, gcArray);
            // The location's lock first: the day number read with the limits must be the one the
            // saved ticket's number is checked against (a day end raises it under that lock).
            core::holdForMoneyCall(m_ado, pstrGameLocation);
            // A saved ticket is sold again from these strings: they must be a ticket the location
            // could sell, every row read, its groups whole and its wager types on sale. It keeps
            // no special type, and is sold under none, so it plays no region wager type.
            const detail::SaleLimits limits = detail::lookUpSaleLimits(m_ado, pstrGameLocation);
            const auto groups = composition::ReadGroups(ogArray, limits.maxNumsInGroup);
            if (limits.rows != Rows::One || pintNumOfGames < 1 || pintNumOfGames > limits.maxGamesOnTicket ||
                pintLargestGrouping < 1 || m_arrays.m_intRowsRead != pintLargestGrouping || !groups ||
                groups->empty() ||
                playsRegionWagerType(m_arrays.m_GCARows, static_cast<std::size_t>(pintLargestGrouping)) ||
                !wagerTypesSold(m_ado, pstrGameLocation, m_arrays.m_GCARows,
                                static_cast<std::size_t>(pintLargestGrouping), pstrTicketType, ""))
                return c::ParentNotWritten;
            // The save's row is the writer's at the station: an active station of the location
            // with the writer logged on there, as for a sale.
            const detail::StationAndWriter found =
                detail::lookUpStationAndWriter(m_ado, pstrGameLocation, *terminal, *logId);
            if (found.station.rows != Rows::One || found.station.inactive || !detail::loggedOnAt(found.writer, *terminal))
                return c::ParentNotWritten;

            const detail::ShiftLookup shift = detail::lookUpShift(m_ado, pstrGameLocation);
            if (shift.rows == Rows::Many)
                return c::ShiftDoubled;
            if (shift.rows == Rows::None)
                return c::ShiftMissing;

            std::optional<std::int64_t> saved;
            if (claim.held()) {
                // The number is printed before the commit: once taken it is never handed out again.
                saved = claim.take(limits.day);
                if (m_ado.ExecuteSQL("insert into keno_parent_saved (SeqNumber, NumberOfGames, GameLocation, LogId, "
                                     "TicketType) values (?, ?, ?, ?, ?)",
                                     {static_cast<long long>(*saved), pintNumOfGames, pstrGameLocation, *logId,
                                      pstrTicketType}))
                    return c::ParentNotWritten;
            } else {
                saved = m_ado.InsertReturningKey("insert into keno_parent_saved (NumberOfGames, GameLocation, LogId, "
                                                 "TicketType) values (?, ?, ?, ?)",
                                                 {pintNumOfGames, pstrGameLocation, *logId, pstrTicketType},
                                                 "SeqNumber");
                if (!saved)
                    return c::ParentNotWritten;
            }
            const long long number = *saved;
            if (m_ado.ExecuteSQL("insert into keno_original_group_saved (SeqNumber, NumbersPlayed) values (?, ?)",
                                 {number, ogArray}))
                return c::GroupNotWritten;
            if (m_ado.ExecuteSQL("insert into keno_ways_played_saved (SeqNumber, GCAInfo, LargestGrouping) "
                                 "values (?, ?, ?)",
                                 {number, gcArray, pintLargestGrouping}))
                return c::WaysNotWritten;
            if (m_ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, "
                                 "GameLocation, t_stamp_time, amount, logid, shift, t_stamp_offset) "
                                 "values (?, ?, ?, 'ST', ?, ?, 0, ?, ?, ?)",
                                 {*terminal, number, stamp.date, pstrGameLocation, stamp.time, *logId, shift.shift, stamp.offsetMinutes}))
                return c::SaveRowNotWritten;
            printer.printLine({"ST", stamp.time, pstrLogId, pstrTerminalNum, pstrGameLocation, pstrInkrolling,
                               nullptr, nullptr, vb::CStr(number)});
            if (m_objContext)
                m_objContext->SetComplete();
            return vb::CStr(number);
        };

        const std::string result = save();
        // Every code undoes the call, so no saved ticket is left without its groups or ways.
        if (result.rfind('-', 0) == 0 && m_objContext)
            m_objContext->SetAbort();
        return result;
    });
}

std::string clsTicketCreate::recall_preprogram_ticket(const std::string &pstrTicketNumber,
                                                      const std::string &pstrGameLocation)
{
    namespace c = codes::recallSaved;
    if (!arguments::firstRefused(arguments::kRecallSaved, {pstrTicketNumber, pstrGameLocation}).empty())
        return arguments::refusedAnswer(c::NoWays, pstrGameLocation);
    return guarded<std::string>("recall_preprogram_ticket", false, [&]() -> std::string {
        core::CryptAll crypt;
        const std::string numberText = crypt.Decrypt(pstrTicketNumber, pstrGameLocation);
        const auto recall = [&]() -> std::string {
            const auto number = detail::parseWholeNumber(numberText);
            if (!number)
                return c::NoWays;
            platform::Recordset ways = m_ado.OpenClientRecordSet(
                "select GCAInfo, LargestGrouping from keno_ways_played_saved where SeqNumber = ?", {*number});
            if (ways.RecordCount() != 1)
                return c::NoWays;
            platform::Recordset group = m_ado.OpenClientRecordSet(
                "select NumbersPlayed from keno_original_group_saved where SeqNumber = ?", {*number});
            if (group.RecordCount() != 1)
                return c::NoGroup;
            platform::Recordset parent = m_ado.OpenClientRecordSet(
                "select numberOfGames, TicketType from keno_parent_saved where SeqNumber = ?", {*number});
            if (parent.RecordCount() != 1)
                return c::NoParent;
            ways.MoveFirst();
            group.MoveFirst();
            parent.MoveFirst();
            return detail::fieldText(parent, "numberOfGames") + "+" + detail::fieldText(parent, "TicketType") + "+" +
                   detail::fieldText(group, "NumbersPlayed") + "+" + detail::fieldText(ways, "GCAInfo") + "+" +
                   detail::fieldText(ways, "LargestGrouping");
        };
        return crypt.Encrypt(recall(), pstrGameLocation);
    });
}

std::string clsTicketCreate::recall_ticket(const std::string &pstrTicketInfo, const std::string &pstrGameLocation,
                                           const std::string &pstrPrintCopy, const std::string &pstrInkrolling,
                                           const std::string &pstrTerminalNum, const std::string &pstrLogId,
                                           const std::string &pstrMTSServer)
{
    namespace c = codes::recall;
    if (!arguments::firstRefused(arguments::kRecallTicket, {pstrTicketInfo, pstrGameLocation, pstrPrintCopy}).empty())
        return arguments::refusedAnswer(c::NoParent, pstrGameLocation);
    if (pstrPrintCopy == "P" &&
        !arguments::firstRefused(arguments::kRecallCopy, {pstrInkrolling, pstrTerminalNum, pstrLogId, pstrMTSServer})
             .empty())
        return arguments::refusedAnswer(c::CopyNotWritten, pstrGameLocation);
    return guarded<std::string>("recall_ticket", false, [&]() -> std::string {
        detail::LinePrinter printer(pstrMTSServer, m_pendingLines);
        core::CryptAll crypt;
        const std::string ticketText = crypt.Decrypt(pstrTicketInfo, pstrGameLocation);
        const auto recall = [&]() -> std::string {
            const auto ticket = detail::parseTicketNumber(ticketText);
            if (!ticket)
                return c::NoParent;
            const bool copy = pstrPrintCopy == "P";
            const auto terminal = detail::parseWholeNumber(pstrTerminalNum);
            const auto logId = detail::parseWholeNumber(pstrLogId);
            if (copy && (!terminal || !logId))
                return c::CopyNotWritten;
            const detail::Stamp stamp = detail::currentStamp();
            const std::string note =
                copy ? "Ticket copied = " + ticket->terminalText + " " + ticket->sequenceText : std::string();
            const platform::VariantList key{pstrGameLocation, ticket->terminal,
                                            static_cast<long long>(ticket->sequence)};

            TicketRows ways = liveOrArchived(m_ado, "GCAInfo, LargestGrouping", "keno_ways_played", key);
            // A paper of the work a restored database lost: never "no such ticket" alone.
            if (ways.rs.RecordCount() == 0)
                return detail::lostByRestore(m_ado, pstrGameLocation, ticket->sequence) ? c::NotOnFile : c::NoWays;
            if (ways.rs.RecordCount() > 1)
                return c::WaysDoubled;
            TicketRows group = liveOrArchived(m_ado, "NumbersPlayed", "keno_original_group", key);
            if (group.rs.RecordCount() == 0)
                return c::NoGroup;
            if (group.rs.RecordCount() > 1)
                return c::GroupDoubled;
            TicketRows parent = parentLiveOrArchived(
                m_ado, "customer, numberOfGames, TicketType, GameNumber, specialtype", key);
            if (parent.rs.RecordCount() != 1)
                return c::NoParent;
            ways.rs.MoveFirst();
            group.rs.MoveFirst();
            parent.rs.MoveFirst();
            const auto &p = parent.rs;
            const std::string result =
                detail::fieldText(p, "numberOfGames") + "+" + detail::fieldText(p, "TicketType") + "+" +
                detail::fieldText(p, "customer") + "+" + detail::fieldText(group.rs, "NumbersPlayed") + "+" +
                detail::fieldText(ways.rs, "GCAInfo") + "+" + detail::fieldText(ways.rs, "LargestGrouping") + "+" +
                detail::fieldText(p, "GameNumber") + "+" + detail::fieldText(p, "specialtype") + "+" +
                (parent.archived ? "Y" : "N");

            if (copy) {
                // The copy's row counts for a station of the location: only an active one makes it.
                const detail::Station station = detail::lookUpStation(m_ado, pstrGameLocation, *terminal);
                if (station.rows != Rows::One || station.inactive)
                    return c::CopyNotWritten;
                if (m_ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                                     "t_stamp_time, logid, notes, t_stamp_offset) values (?, ?, 'CP', ?, ?, ?, ?, ?)",
                                     {*terminal, stamp.date, pstrGameLocation, stamp.time, *logId, note, stamp.offsetMinutes}))
                    return c::CopyNotWritten;
                printer.printLine({"CP", stamp.time, pstrLogId, pstrTerminalNum, pstrGameLocation,
                                   pstrInkrolling, nullptr, nullptr, nullptr, nullptr, nullptr, note});
            }
            return result;
        };
        return crypt.Encrypt(recall(), pstrGameLocation);
    });
}

std::string clsTicketCreate::replay_ticket(const std::string &pstrTicketInfo, const std::string &pstrInkrolling,
                                           const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                                           const std::string &pstrLogId, const std::string &pintGameRange,
                                           const std::string &pstrCustomerID)
{
    namespace c = codes::replay;
    if (!arguments::firstRefused(arguments::kReplayTicket, {pstrTicketInfo, pstrInkrolling, pstrGameLocation,
                                                            pstrTerminalNum, pstrLogId, pintGameRange,
                                                            pstrCustomerID})
             .empty())
        return arguments::refusedAnswer(c::NoParent, pstrGameLocation);
    const auto replay = [&](const std::string &ticketText, detail::LinePrinter &printer) -> std::string {
        const auto ticket = detail::parseTicketNumber(ticketText);
        const auto terminal = detail::parseWholeNumber(pstrTerminalNum);
        const auto logId = detail::parseWholeNumber(pstrLogId);
        if (!ticket || !terminal || !logId)
            return c::NoParent;

        // Before the call's first statement, which begins its transaction.
        detail::NumberClaim number = detail::claimNumber(m_ado, detail::NumberedTable::Tickets, pstrGameLocation,
                                                               "replay_ticket");
        if (std::string code = hoursCode(vb::Trim(GameOpen(pstrGameLocation)), kReplayCodes); !code.empty())
            return code;

        if (std::string code = stationCode(m_ado, pstrGameLocation, *terminal, *logId, kReplayCodes);
            !code.empty())
            return code;

        const platform::VariantList key{pstrGameLocation, ticket->terminal,
                                        static_cast<long long>(ticket->sequence)};
        TicketRows ways = liveOrArchived(m_ado, "GCAInfo, LargestGrouping", "keno_ways_played", key);
        if (ways.rs.RecordCount() == 0)
            return detail::lostByRestore(m_ado, pstrGameLocation, ticket->sequence) ? c::NotOnFile : c::NoWays;
        if (ways.rs.RecordCount() > 1)
            return c::WaysDoubled;
        ways.rs.MoveFirst();
        const std::string gcaInfo = detail::fieldText(ways.rs, "GCAInfo");
        const std::int16_t largest = vb::CInt(ways.rs.field("LargestGrouping"));
        m_arrays.m_GCARows.assign(largest < 0 ? 0 : static_cast<std::size_t>(largest) + 1, GCARow{});

        TicketRows group = liveOrArchived(m_ado, "NumbersPlayed", "keno_original_group", key);
        if (group.rs.RecordCount() == 0)
            return c::NoGroup;
        if (group.rs.RecordCount() > 1)
            return c::GroupDoubled;
        group.rs.MoveFirst();
        std::string numbersPlayed = detail::fieldText(group.rs, "NumbersPlayed");

        TicketRows parent = parentLiveOrArchived(
            m_ado, "customer, numberOfGames, gamenumber, TicketType, specialtype, progressive, absGameNumber", key);
        if (parent.rs.RecordCount() != 1)
            return c::NoParent;
        parent.rs.MoveFirst();
        const auto &p = parent.rs;
        const std::string customer = detail::fieldText(p, "customer");
        const std::string numberOfGamesText = detail::fieldText(p, "numberOfGames");
        const std::int64_t numberOfGames = vb::CLng(p.field("numberOfGames"));
        const std::string ticketType = detail::fieldText(p, "TicketType");
        const std::string specialType = detail::fieldText(p, "specialtype");
        const std::string progressive = vb::CStr(p.field("progressive"));
        const std::int64_t ticketAbs = vb::CLng(p.field("absGameNumber"));

        // The open game, read under the location's game lock, then the location's game range,
        // whatever the station sent, and its day number: read under that lock, which a day end
        // holds while it raises it.
        const detail::OpenGameLookup game = detail::lookUpOpenGameToSell(m_ado, pstrGameLocation);
        // Read under the lock, as a sale's: a replay that waited for a close is not stamped before it.
        const detail::Stamp stamp = detail::currentStamp();
        const detail::SaleLimits limits = detail::lookUpSaleLimits(m_ado, pstrGameLocation);
        if (std::string code = rowsCode(limits.rows, c::HoursConfigDoubled, c::HoursConfigMissing); !code.empty())
            return code;
        const std::int16_t gameRange = limits.gameRange;
        if (std::string code = rowsCode(game.rows, c::OpenGameDoubled, c::NoOpenGame); !code.empty())
            return code;
        if (game.salesStopped)
            return c::GameClosed;
        const std::int64_t displayed = detail::displayedGame(game.absGame, gameRange);
        // Counted on absolute numbers, so a ticket of an earlier cycle of the displayed numbers
        // is never taken for one still playing.
        if (detail::gamesLeft(ticketAbs, numberOfGames, game.absGame, gameRange) >= 1)
            return c::StillPlaying;

        TicketToWrite again;
        again.location = pstrGameLocation;
        again.terminal = *terminal;
        again.logId = *logId;
        again.terminalText = pstrTerminalNum;
        again.logIdText = pstrLogId;
        again.inkrolling = pstrInkrolling;
        again.stamp = stamp;
        again.displayed = displayed;
        again.absGame = game.absGame;
        again.customer = customer;
        again.numberOfGames = numberOfGames;
        again.numberOfGamesText = numberOfGamesText;
        again.ticketType = ticketType;
        again.specialType = specialType;
        again.progressive = p.field("progressive");
        again.numbersPlayed = numbersPlayed;
        again.gcaInfo = gcaInfo;
        again.largest = largest;
        again.transCode = "RT";
        again.notes = "Replay of " + ticketText;
        again.number = &number;
        again.day = limits.day;
        std::string firstType;
        // The replay is a new sale of the old ticket's ways: each wager type must be one the
        // location sells today, as the sale checks it, or the game's calculation could not settle it.
        const auto soldToday = [&]() -> std::string {
            return wagerTypesSold(m_ado, pstrGameLocation, m_arrays.m_GCARows, m_arrays.m_GCARows.size(),
                                  ticketType, specialType)
                       ? ""
                       : c::ProgressiveType;
        };
        again.readWays = [&](std::vector<ChildRow> &children) -> std::string {
            TicketRows oldWays =
                liveOrArchived(m_ado, "NumbersPlayed, NumOfNums, Price, WagerType", "keno_child", key);
            platform::Recordset &old = oldWays.rs;
            if (old.RecordCount() == 0)
                return c::NoChild;
            old.MoveFirst();
            firstType = detail::textOf(old.field("WagerType"));
            auto &rows = m_arrays.m_GCARows;
            if (detail::isRegionWagerType(firstType)) {
                const std::int64_t price = detail::centsOf(old.field("Price"));
                children.push_back({detail::fieldText(old, "NumbersPlayed"), vb::CLng(old.field("NumOfNums")),
                                    price, firstType});
                if (rows.empty())
                    throw platform::ComError(9, "Quillmark", "Subscript out of range");
                rows[0].Ways = 1;
                rows[0].Price = detail::dollars(price);
                rows[0].WagerType = firstType;
                numbersPlayed = detail::regionNumbers(firstType);
                return soldToday();
            }
            for (; !old.eof(); old.MoveNext()) {
                const std::int32_t spots = vb::CLng(old.field("NumOfNums"));
                if (spots < 1 || static_cast<std::size_t>(spots) > rows.size())
                    throw platform::ComError(9, "Quillmark", "Subscript out of range");
                const std::int64_t price = detail::centsOf(old.field("Price"));
                children.push_back(
                    {detail::fieldText(old, "NumbersPlayed"), spots, price, detail::fieldText(old, "WagerType")});
                GCARow &row = rows[static_cast<std::size_t>(spots) - 1];
                row.Ways = static_cast<std::int16_t>(row.Ways + 1);
                row.Price = detail::dollars(price);
                row.WagerType = children.back().wagerType;
            }
            return soldToday();
        };
        // The old ticket's ways are charged at the limit and the pool of today.
        again.charge = [&](TicketCharge &charge) -> std::string {
            charge.costCents = m_arrays.CalcGameCost(largest);
            if (std::string code = wagerLimitCode(limits, charge.costCents, kReplayCodes); !code.empty())
                return code;
            if (progressive == "Y") {
                auto pools = progressivePools(m_ado, pstrGameLocation, m_arrays.m_GCARows, m_arrays.m_GCARows.size());
                if (!pools)
                    return c::ProgressiveType;
                charge.pools = std::move(*pools);
            }
            return "";
        };

        WrittenTicket written;
        const detail::ShiftLookup shift = detail::lookUpShift(m_ado, pstrGameLocation);
        if (std::string code = writeTicket(m_ado, printer, again, shift, kReplayCodes, written); !code.empty())
            return code;
        if (m_objContext)
            m_objContext->SetComplete();
        return vb::Str(detail::dollars(written.amountCents)) + "|" + vb::Str(written.sequence) + "|" + stamp.date +
               "|" + stamp.time + "|" + game.absText + "|" + numberOfGamesText + "|" + gcaInfo + "|" +
               numbersPlayed + "|" + ticketType + "|" + specialType + "|" + (parent.archived ? "Y" : "N");
    };
    return ticketCall("replay_ticket", pstrTicketInfo, pstrGameLocation, replay, isCode);
}

std::string clsTicketCreate::write_hand_ticket(const std::string &pstrLogIdToBeCharged,
                                               const std::string &pstrLogIdManager, const std::string &pstrValue,
                                               const std::string &pstrHandPayOrVoid, const std::string &pstrInkrolling,
                                               const std::string &pstrGameLocation,
                                               const std::string &pstrTerminalNumber)
{
    namespace c = codes::hand;
    if (!arguments::firstRefused(arguments::kHandTicket,
                                 {pstrLogIdToBeCharged, pstrLogIdManager, pstrValue, pstrHandPayOrVoid, pstrInkrolling,
                                  pstrGameLocation, pstrTerminalNumber})
             .empty())
        return c::RowNotWritten;
    return guarded<std::string>("write_hand_ticket", true, [&]() -> std::string {
        detail::LinePrinter printer("", m_pendingLines);
        const auto charged = detail::parseWholeNumber(pstrLogIdToBeCharged);
        const auto manager = detail::parseWholeNumber(pstrLogIdManager);
        const auto terminal = detail::parseWholeNumber(pstrTerminalNumber);
        const auto value = detail::parseAmount(pstrValue);
        const bool codeAllowed = pstrHandPayOrVoid == "HP" || pstrHandPayOrVoid == "HV";
        // The value is the positive amount paid or taken back; the row carries it negated. No hand
        // pay is bigger than what a game may pay out at the location.
        if (!charged || !manager || !terminal || !value || !codeAllowed)
            return c::RowNotWritten;
        core::holdForMoneyCall(m_ado, pstrGameLocation);
        platform::Recordset config = m_ado.OpenClientRecordSet(
            "select MaxAggregateWinAmount from keno_game_config where GameLocation = ?", {pstrGameLocation});
        double limit = detail::cashRowLimit();
        if (config.RecordCount() == 1) {
            config.MoveFirst();
            const platform::Variant &cap = config.field("MaxAggregateWinAmount");
            if (!cap.isNull() && vb::CDbl(cap) > 0)
                limit = vb::CDbl(cap);
        }
        if (!detail::amountAllowed(*value, false, limit) || !detail::mayWriteCash(m_ado, pstrGameLocation, *manager, false))
            return c::RowNotWritten;
        // The manager charges any writer of the location, logged on or not, but only an active
        // account of the location: a drawer that no account holds could never be balanced.
        const detail::WriterAccount account = detail::lookUpWriter(m_ado, pstrGameLocation, *charged);
        if (account.rows != Rows::One || !account.active)
            return c::RowNotWritten;
        // The row counts in the drawer report of its terminal: only an active station of the
        // location records one, as only such a station pays a ticket.
        const detail::Station station = detail::lookUpStation(m_ado, pstrGameLocation, *terminal);
        if (station.rows != Rows::One || station.inactive)
            return c::RowNotWritten;
        const detail::Stamp stamp = detail::currentStamp();
        const detail::ShiftLookup shift = detail::lookUpShift(m_ado, pstrGameLocation);
        if (shift.rows == Rows::Many)
            return c::ShiftDoubled;
        if (shift.rows == Rows::None)
            return c::ShiftMissing;
        if (m_ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                             "t_stamp_time, amount, logid, shift, notes, t_stamp_offset) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {*terminal, stamp.date, pstrHandPayOrVoid, pstrGameLocation, stamp.time,
                              detail::dollars(-vb::ToCents(*value)), *charged, shift.shift, pstrLogIdManager, stamp.offsetMinutes}))
            return c::RowNotWritten;
        printer.printLine({pstrHandPayOrVoid, stamp.time, pstrLogIdManager, pstrTerminalNumber,
                           pstrGameLocation, pstrInkrolling, nullptr, nullptr, nullptr, nullptr, pstrValue});
        if (m_objContext)
            m_objContext->SetComplete();
        return stamp.date + "|" + stamp.time;
    });
}

} // namespace quillmark
