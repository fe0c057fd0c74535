#pragma once

#include <engine/clsMain.h>

#include <component/CreateObject.h>

#include <memory>
#include <string>

namespace engine {

inline constexpr const char *kGameRecordsProgId = "Keno.GameRecords";

// The rows of a game that carry money and that a station asks for: the master station's edit, with its
// log rows and the calculation it takes back, and the game manager console's reset of the location's
// draws. On a site with a server the component host serves them, and believes the station and the
// manager a call names only where the station's certificate and the manager's log-on there say so, so
// the station's own database account needs no right to change a ticket's value or status, nor to put
// a draw row of its choosing under a game; on a site without one the station makes the class in its
// own process. The edit keeps the engine's name and argument list, and each member is one transaction
// as the station's own step was. Board messages stay with the engine at the station: they go out once
// the member has answered.
class GameRecords : private clsMain {
public:
    GameRecords() = default;

    // The edit's database work (clsMain::Edit): the EG row with its EV marking, the undo of the game's
    // calculation and its RP row, the state naming the edited game. Errors as clsMain.Edit raises them.
    void Edit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
              const std::string &pstrTerminalNum, const std::string &pstrMTSServer, const std::string &pintGameRange,
              const std::string &pstrInkrolling);

    // The console's Initialize Ball Draw: every draw row of the location (its blanks trimmed) replaced
    // by game 1 of terminal 1 at the location as given, started on the site's date, closed ("C"). Both
    // statements or neither. The station and the manager are the console's, for the server to check.
    // Errors as the query class raises them (source "QueryInternal.ExecGenericSQL").
    void InitializeBallDraw(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                            const std::string &pstrLogId);
};

void registerGameRecords();

// The class on the station's server: an empty name, or this machine's, makes it in this process.
std::shared_ptr<platform::ComObject> gameRecordsAt(const std::string &server);

} // namespace engine
