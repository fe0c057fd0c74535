#pragma once

#include <engine/clsMain.h>

#include <component/Recordset.h>

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class clsSocket;
}
namespace platform {
class ComObject;
}

namespace drumlink {

// The ball-draw server (prjDrumlink.clsDrumlink): closes and verifies the games of a location on
// the server host for the master station's ball-draw console, and offers ball entry, the edit of the
// last draw and the board clear, which no station calls. It is the game engine with the server's
// own close, verification, draw, edit and clear: the engine's members it shares are the engine's,
// and its errors carry the engine's sources ("clsMain.<member>").
//
// Each object serves one call. CloseGame and VerifyGame run whole in the call's transaction (the
// class requires a new one): a refused or failed call leaves nothing. DrawBall, Clear,
// ResendBallDraw and Edit pace board messages over seconds or minutes, so they keep their database
// work in short transactions of their own and never hold the site's write lock while they wait.
class clsDrumlink : private engine::clsMain {
public:
    clsDrumlink();
    ~clsDrumlink();

    // "0", or the pay calculation's answer; its failures are raised.
    std::string VerifyGame(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                           const std::string &pstrLogId, const std::string &pstrMTSServer, std::int16_t pintGameRange,
                           bool pfGameEdit, const std::string &pstrInkrolling);
    std::int16_t GetLastBallCalled(const std::string &pstrGameLocation, std::int32_t pintGameNumber,
                                   std::int16_t pintNumberOfBallsCalled);
    void ResendBallDraw(const std::string &pstrGameLocation, std::int32_t pintGameNumber, std::int16_t pintGameRange);
    platform::Recordset PopulateGameConfig(const std::string &pstrGameLocation);
    // "0" or one of codes::close.
    std::string CloseGame(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                          const std::string &pstrLogId, const std::string &pstrInkrolling = "",
                          const std::string &pstrMTSServer = "");
    // pintGameRange is text here, as callers have always passed it.
    void Edit(const std::string &pstrGameLocation, const std::string &pstrTempLogId, const std::string &pstrTerminalNum,
              const std::string &pstrMTSServer, const std::string &pintGameRange, const std::string &pstrInkrolling);
    std::string ReCalculateTickets(const std::string &pstrGameLocation, const std::string &pstrTerminalNumber,
                                   const std::string &pstrLogId, std::int32_t pintGameNumber,
                                   const std::string &pstrMTSServer, std::int16_t pintGameRange,
                                   const std::string &pstrInkrolling);
    std::string getBallDrawString(std::int32_t pintGameNumber, const std::string &pstrGameLocation);
    void Clear(const std::string &pstrGameLocation);
    // True when the ball was taken out of the draw. Only the master station and an active writer of
    // the location may draw (NotMasterStation, NotActiveWriter raised, nothing changed).
    bool DrawBall(std::int16_t pintIndex, const std::string &pstrGameLocation, const std::string &pstrLogId = "",
                  const std::string &pstrTerminalNum = "", std::int16_t pintLocation = 0,
                  const std::string &pstrInkrolling = "", const std::string &pstrMTSServer = "",
                  std::int16_t pintBallRemoved = 0);

private:
    explicit clsDrumlink(std::shared_ptr<engine::clsSocket> socket);

    // DrawBall's work; checkCaller refuses a caller that is not the master station and an active
    // writer of the location.
    bool enterBall(std::int16_t pintIndex, const std::string &pstrGameLocation, const std::string &pstrLogId,
                   const std::string &pstrTerminalNum, std::int16_t pintLocation, const std::string &pstrInkrolling,
                   const std::string &pstrMTSServer, std::int16_t pintBallRemoved, bool checkCaller);

    bool updateGameStatus(const std::string &status, std::int32_t absGameNumber, const std::string &location,
                          const std::string &startTime);
    bool updateT_Stamp_Finish(const std::string &finish, std::int32_t absGameNumber, const std::string &location);
    void deSelectBall(int intPosition, const std::string &pstrGameLocation);
    void deSelectBallEdit(int intPosition, const std::string &pstrGameLocation);

    std::string closeInTransaction(const std::string &location, const std::string &terminal, const std::string &logId,
                                   const std::string &inkrolling, const std::string &server);
    bool recordBall(std::int16_t index, const std::string &location, const std::string &logId,
                    const std::string &terminal, std::int16_t position, const std::string &inkrolling,
                    const std::shared_ptr<platform::ComObject> &printer, std::int16_t removedBall,
                    bool &entryAllowed);
    void removalMessages(const std::string &draw);
    void storeDrawState(const std::string &location, std::int16_t ballFound);
    engine::clsSocket &socket();
    // Raises the refusal unless the terminal is a master station of the location and the log id an
    // active writer there of at least minimumLevel.
    void checkAuthority(const char *member, const std::string &location, const std::string &terminal,
                        const std::string &logId, int minimumLevel);
    // Raises BadArgument under "clsMain.<member>" unless the texts keep the rules of DrumlinkCodes.h.
    static void checkArguments(const char *member, const std::string &location, const std::string &inkrolling = "",
                               const std::string &server = "");
    void appendDebugLine(const std::string &line);
    void sendNow(const std::string &message);
    // Inside a catch: keeps the error as the last one, votes to abort when the object holds the
    // call's context and abort is set, and raises it again with the source "clsMain.<member>".
    [[noreturn]] void raiseTrapped(const char *member, bool abort);

    std::shared_ptr<engine::clsSocket> m_socket; // null when the relay could not be created
    std::string m_strDebugPath;
};

// Registers prjDrumlink.clsDrumlink with the component layer; every call runs in a new transaction.
void registerDrumlink();

} // namespace drumlink
