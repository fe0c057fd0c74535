#pragma once

#include <composition/WagerTables.h>

#include <cstdint>
#include <functional>
#include <string>

namespace core {
class ADOUtility;
}

namespace writer {

// What only the writer station keeps of its own keno_terminal_config row; the rest of the row and
// the default wager type go into the program-wide values of core/WriterGlobals.h.
struct TerminalConfiguration {
    bool vexaBoard = false;               // the trimmed text is "Y": board messages go to the keno board
    std::string allowWriterDrawerReports; // "1" allows the writer's drawer report
};

// What only the writer station keeps of the location's keno_game_config row. The load reads the
// row's columns in a fixed order, into these fields and the program-wide values alike: a failure
// keeps the columns before it and leaves the others at their previous values.
struct GameConfiguration {
    std::int16_t maxWager = 0;        // legal cost of a ticket per game, whole units of money
    double minWaysFifty = 0;
    double minWaysQuarter = 0;
    double minWaysDime = 0;
    std::int16_t numOfVoidsGenerated = 0;
    std::int16_t numOfPaidsGenerated = 0;
    std::string casinoName;
    std::string gameFinishTime;       // HH:MM
};

// The writer station's start-up reads: the station, the location, the oldest close date and the
// wager tables, each once per load. Widgets-free: messages go through the callback the form gives,
// and the loaders say when the program must end at once.
class WriterConfiguration {
public:
    using MessageFn = std::function<void(const std::string &)>;

    WriterConfiguration(core::ADOUtility &data, MessageFn message);

    // False when the station row or its default wager type is missing: the message was shown and
    // the program must end without a log-out row.
    bool PopulateTerminalConfiguration();
    void PopulateGameConfiguration();
    // core::g_dtOldestCloseDate: the earliest game close of the location still in the log, else today.
    void LoadOldestCloseDate();
    void PopulateWagerTables();

    // Description of the loaded wager type whose code is the first two characters given.
    std::string FindWagerTypeEntry(const std::string &code) const { return wagerTables.FindWagerTypeEntry(code); }

    TerminalConfiguration terminal;
    GameConfiguration game;
    composition::WagerTables wagerTables;

    long m_lngErrNum = 0;       // the last trapped failure
    std::string m_strErrText;

private:
    void trap(long number, const std::string &description);

    core::ADOUtility &m_data;
    MessageFn m_message;
};

} // namespace writer
