#pragma once

#include <reports/ReportEngine.h>

#include <functional>
#include <memory>
#include <string>

// The main program's own, earlier day-end class. Nothing in the program creates it: the console
// ends the day through the day-end server. It is kept ready all the same: Archive moves old ball
// draws into their history, EndOfDay prints the spot action report, writes the end-of-day row and
// moves the location's log into the archive.
namespace gamemanager {

class clsPurgewell {
public:
    using EngineFactory = std::function<std::unique_ptr<reports::ReportEngine>()>;

    // The site's report engine unless a test hands its own.
    explicit clsPurgewell(EngineFactory engines = {});

    // Keeps the newest GamesNotArchived games of the location, moving the older ones into
    // keno_ball_draw_hist in one transaction. True also when the configuration or the draw count
    // is not one row (nothing is moved). Raises, with the source "clsPurgewell.Archive", the
    // database's errors and a location without any ball draw.
    bool Archive(const std::string &gameLocation);

    // "0" done, "-1" end-of-day row not written, "-2"/"-3" several or no keno_shift rows, "-4"/"-5"
    // several or no date of record, "-6" copy failed, "-7" emptying failed (the copy is undone with
    // it). Raised errors carry the source "clsPurgewell.EndOfDay".
    std::string EndOfDay(const std::string &terminalNumber, const std::string &logId, const std::string &reportServer,
                         const std::string &gameLocation);

    // Rebuilds the daily wager roll-up of this station's location and shows how it went.
    void RollUpDailyWagers();

private:
    EngineFactory m_engines;
    long m_lngErrNum = 0;
    std::string m_strErrDesc;
};

} // namespace gamemanager
