#pragma once

#include <engine/clsMain.h>

#include <component/CreateObject.h>

#include <memory>
#include <string>

namespace engine {

inline constexpr const char *kGameRecordsProgId = "Keno.GameRecords";

// The rows of a game the master station's engine changes that carry money: an edit's log rows and the
// calculation it takes back. On a site with a server the component host serves them, and believes the
// master station and the manager a call names only where the station's certificate and the manager's
// log-on there say so, so the station's own database account needs no right to change a ticket's
// value or status; on a site without one the engine makes the class in its own process. The members
// keep the engine's names and argument lists, and each is one transaction as the engine's own step is.
// Board messages stay with the engine at the station: they go out once the member has answered.
class GameRecords : private clsMain {
public:
    GameRecords() = default;

    // The edit's database work (clsMain::Edit): the EG row with its EV marking, the undo of the game's
    // calculation and its RP row, the state naming the edited game. Errors as clsMain.Edit raises them.
    void Edit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
              const std::string &pstrTerminalNum, const std::string &pstrMTSServer, const std::string &pintGameRange,
              const std::string &pstrInkrolling);
};

void registerGameRecords();

// The class on the station's server: an empty name, or this machine's, makes it in this process.
std::shared_ptr<platform::ComObject> gameRecordsAt(const std::string &server);

} // namespace engine
