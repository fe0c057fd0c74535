#pragma once

// The working state of one calculation, shared by the files of clsWinreckon; nothing outside this
// folder includes this file.

#include "clsWinreckon.h"

#include <component/Variant.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace winreckon {

// A coded failure of the calculation: the frame turns it into the raised error.
struct CalculationFailure {
    long code;
    std::string text; // "" for the code's own text
};

// One pay-table row of the location, as the evaluation reads it. A missing value fails only the
// way that needs it ("Invalid use of Null").
struct clsWinreckon::PayRow {
    std::optional<double> baseUom, lastBallBonus, payoutPerUom, payoutPerUomSecondary, rolloverValue, ddConsolation;
    std::int64_t spotsPlayed = 0;
    std::int64_t spotsPosted = 0;
};

// How the settlement changes a way's columns.
enum class WayWriteKind {
    ResetOnly = 0, // not won: only an earlier game's ValueThisGame goes back to 0
    AddWin = 1,    // straight and lottery: the win is added to ValueOfTicket
    Parlay = 2,    // parlay and daily double: ValueOfTicket set on a full catch, the rollover moved on
};

// One distinct way's new columns (identical ways of a ticket share one).
struct WayWrite {
    std::int64_t terminal = 0;
    std::int64_t sequence = 0;
    std::string numbersPlayed{};
    std::string wagerType{};
    platform::Variant price{};
    WayWriteKind kind = WayWriteKind::ResetOnly;
    double thisGame = 0;
    std::optional<double> value{};    // added (AddWin) or set (Parlay); none: ValueOfTicket stays
    std::int16_t posted = 0;
    std::optional<double> bonus{};    // LastBallBonus; none: it stays
    std::optional<double> rollover{}; // RolloverValue; none: it stays
};

struct clsWinreckon::Calculation {
    // Arguments.
    std::string location;
    std::string terminalText;
    std::int32_t terminal = 0;
    std::int32_t logId = 0;
    std::string logIdText;
    std::string server;
    std::int16_t gameRange = 0;
    std::string inkrolling;

    std::string startDate, startTime;
    int startOffset = 0; // minutes the site's clock was ahead of UTC at the start
    std::string ballDrawSource;
    std::int32_t openGame = 0;
    std::int32_t gameToVerify = 0;
    std::int32_t verifiedGameNumber = 0;
    std::int16_t shift = 0;
    std::string ballDrawString;
    std::int16_t bottomCount = 0, topCount = 0, leftCount = 0, rightCount = 0, edgeCount = 0;

    // The location's pay table by (wager type, spots played, spots caught); read once per call.
    std::map<std::tuple<std::string, std::int64_t, std::int64_t>, std::vector<PayRow>> payTable;

    std::int64_t gamePayoutCents = 0;
    bool anyTicket = false;

    // The last game of the ticket whose ways are being evaluated.
    std::int32_t ticketLastGame = 0;

    // What the evaluation leaves for the settlement, written set-based once every ticket is read:
    // the ways whose columns this game changes, the tickets that go on to later games, and how
    // many tickets this game finishes.
    std::vector<WayWrite> wayWrites;
    std::vector<std::pair<std::int64_t, std::int64_t>> continuing;
    long finishedTickets = 0;
};

// One distinct way of a ticket with how many identical rows share it.
struct clsWinreckon::Way {
    std::int64_t terminal = 0;
    std::int64_t sequence = 0;
    std::int32_t firstGame = 0;
    std::int16_t numberOfGames = 0;
    std::string ticketType;
    std::string specialType;
    std::string progressive;
    std::string numbersPlayed;
    std::int16_t numOfNums = 0;
    platform::Variant price;
    platform::Variant valueOfTicket;
    platform::Variant rolloverValue;
    std::string wagerType;
    long rows = 1;
};

// What the evaluation of a way leaves for the progressive count.
struct clsWinreckon::Outcome {
    bool evaluated = false;
    std::int16_t postedCatch = 0;
};

struct clsWinreckon::GameResults {
    platform::Recordset winners;
    std::int64_t handleCents = 0, paidsCents = 0, voidsCents = 0;
    long ticketCount = 0, paidCount = 0, voidCount = 0;
};

} // namespace winreckon
