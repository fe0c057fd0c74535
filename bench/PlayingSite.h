#pragma once

// A location set up for play, shared by the verification and the day benchmarks: location A1
// (game range 999), master station 5 run by manager 7, writer stations 12 to 19 with writers 21 to
// 28, and one wager type "KN" paying straight tickets of 1 to 10 spots from kPayTable. The figures
// of the bare passes read the same table from here, so both sides pay alike.
#include <testsupport/TestDatabase.h>

#include <array>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace playingsite {

inline const std::string kLocation = "A1";
constexpr int kMasterStation = 5;
constexpr int kManager = 7;
constexpr int kFirstWriterStation = 12;
constexpr int kFirstWriter = 21;
constexpr int kStations = 8;
constexpr int kMaxSpots = 10;

// kPayTable[spots][caught]: what one unit pays. Rows for every catch exist, also those paying 0.
constexpr std::array<std::array<double, kMaxSpots + 1>, kMaxSpots + 1> kPayTable{{
    {},
    {0, 3},
    {0, 0, 12},
    {0, 0, 1, 42},
    {0, 0, 1, 4, 120},
    {0, 0, 0, 2, 15, 750},
    {0, 0, 0, 1, 4, 90, 1500},
    {0, 0, 0, 0, 2, 17, 400, 7000},
    {0, 0, 0, 0, 0, 9, 90, 1500, 10000},
    {0, 0, 0, 0, 0, 4, 40, 300, 4000, 10000},
    {2, 0, 0, 0, 0, 2, 20, 100, 1000, 5000, 10000},
}};

inline void seedLocation(testsupport::TestDatabase &db)
{
    db.exec("insert into keno_game_config (GameLocation, GameRange, TransLogNum, Inkrolling, BallsDrawnPerGame, "
            "NumberOfBalls, MinWinGMApproval, MinWinGMVideo, MinWinOfficialNotify, MaxAggregateWinAmount, "
            "MinAmountInAggregateCalc, MinGameTimeOpen, AutoStart, AutoClose, AutoBoardClear, AutoGame, "
            "BallDrawDelaySecs, ShutdownGame, GameStartTime, GameFinishTime, MaxWager, MaxGamesOnTicket, "
            "MaxNumsInGroup, LatePayAuthRequired, MaxWinSatelite) "
            "values ('A1', 999, 3, 'N', 20, 80, 1200, 2000, 5000, 100000000, 0, 0, 0, 0, 0, 0, 0, 'N', '00:00', "
            "'00:00', 100, 25, 15, 'N', 500)");
    db.exec("insert into keno_shift (GameLocation, Shift) values ('A1', 1)");
    db.exec("insert into keno_terminal_config (TerminalNum, IPAddress, TerminalType, Active, GameLocation, rng) "
            "values (?, '127.0.0.1', 'M', 'A', 'A1', '1')",
            {kMasterStation});
    db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values (?, 300, 'A', 'A1', 0)",
            {kManager});
    for (int s = 0; s < kStations; ++s) {
        db.exec("insert into keno_terminal_config (TerminalNum, TerminalType, Active, GameLocation) values (?, 'W', 'A', 'A1')",
                {kFirstWriterStation + s});
        db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values (?, 200, 'A', 'A1', ?)",
                {kFirstWriter + s, kFirstWriterStation + s});
    }
    db.exec("insert into keno_wager_type (WagerType, Active, GameLocation, ProgressiveFlag, ProgressiveAmount, Progressive) "
            "values ('KN', 'A', 'A1', 'N', 0, 0)");
    for (int spots = 1; spots <= kMaxSpots; ++spots)
        for (int caught = 0; caught <= spots; ++caught)
            db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
                    "PayoutPerUOMSecondary, RolloverValue, LastBallBonus, GameLocation) "
                    "values ('KN', ?, ?, 1, ?, 0, 0, 0, 'A1')",
                    {spots, caught, kPayTable[static_cast<std::size_t>(spots)][static_cast<std::size_t>(caught)]});
}

// The engine's state row for the location, naming game `game`.
inline void seedEngineState(testsupport::TestDatabase &db, long game, const std::string &draw, int balls, int gameStatus)
{
    db.exec("insert into KENO_BDRAWPARAM2 (gamelocation, strGameLocation, fEdit, fReset, fGameExists, fOpenGame, "
            "intBallCount, strBallDrawString, intSelected, intBallFound, intGameNumber, intTerminalNum, strLogId, "
            "intMinGameTime, intAutoStart, intAutoClose, intAutoBoardClear, intGameRange, intNumGames, MaxBallsDrawn, "
            "StartTime, gamestatus) values ('A1', 'A1', 0, 0, 0, 0, ?, ?, 0, 0, ?, ?, ?, 0, 0, 0, 0, 999, 0, 20, NULL, ?)",
            {balls, draw, game, kMasterStation, std::to_string(kManager), gameStatus});
}

// The numbers of a way as keno_child keeps them: "3|5|12|33|".
inline std::string numbersPlayed(const std::vector<int> &numbers)
{
    std::string text = std::to_string(numbers.size()) + "|";
    for (const int n : numbers)
        text += std::to_string(n) + "|";
    return text;
}

// The settings of a data-source file (keys in lower case).
inline std::map<std::string, std::string> dataSourceSettings(const std::string &text)
{
    std::map<std::string, std::string> settings;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        key.erase(0, key.find_first_not_of(" \t"));
        key.erase(key.find_last_not_of(" \t") + 1);
        for (auto &c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(equals + 1);
        value.erase(value.find_last_not_of(" \t\r") + 1);
        settings[key] = value;
    }
    return settings;
}

} // namespace playingsite
