// The ball-draw server object, its close and its verification of a game.
#include <Drumlink/clsDrumlink.h>

#include <core/data/ArgumentText.h>

#include <Drumlink/DrumlinkCodes.h>
#include <Drumlink/drumlink_p.h>

#include <engine/EngineSettings.h>
#include <engine/GameRules.h>
#include <engine/clsSocket.h>

#include <core/KenoCodes.h>
#include <core/rules/RestoredDatabase.h>
#include <core/rules/SiteClock.h>
#include <core/KenoHome.h>
#include <core/Timing.h>

#include <vb/Conversions.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <spool/SiteFile.h>

namespace drumlink {

namespace {

std::shared_ptr<engine::clsSocket> makeSocket()
{
    // A relay that cannot be made leaves the object without a socket client: the object still
    // serves, and its first board message fails the call that sends it.
    try {
        return std::make_shared<engine::clsSocket>(engine::SocketVariant::Server);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

namespace detail {

std::optional<long> wholeNumber(const std::string &text)
{
    const std::string trimmed = vb::Trim(text);
    std::size_t i = trimmed.size() > 1 && trimmed[0] == '-' ? 1 : 0;
    if (trimmed.size() == i || trimmed.size() - i > 9)
        return std::nullopt;
    for (; i < trimmed.size(); ++i)
        if (trimmed[i] < '0' || trimmed[i] > '9')
            return std::nullopt;
    return std::stol(trimmed);
}

bool argumentsFit(const std::string &location, const std::string &inkrolling, const std::string &server)
{
    // '~' marks an empty field of a board message, which carries the location.
    if (!core::isLocationText(location) || location.find('~') != std::string::npos)
        return false;
    if (!inkrolling.empty() && inkrolling != "Y" && inkrolling != "N")
        return false;
    return core::isServerHostText(server);
}

platform::Variant inCallTransaction(const std::function<platform::Variant()> &body)
{
    if (platform::ObjectContext *context = platform::ObjectContext::current(); context && context->IsInTransaction())
        return body();
    return platform::runInContext(platform::TransactionAttribute::RequiresNew, body);
}

} // namespace detail

using detail::ContextHold;

clsDrumlink::clsDrumlink() : clsDrumlink(makeSocket())
{
}

clsDrumlink::clsDrumlink(std::shared_ptr<engine::clsSocket> socket)
    : engine::clsMain(socket, core::Deliverable::Drumlink)
    , m_socket(std::move(socket))
    , m_strDebugPath(core::siteFolderSetting("DebugPath", "debug"))
{
}

// The socket client disconnects as it goes (errors ignored), even when it was never connected.
clsDrumlink::~clsDrumlink() = default;

void clsDrumlink::raiseTrapped(const char *member, bool abort)
{
    try {
        throw;
    } catch (const platform::ComError &error) {
        m_lngErrNum = error.number();
        m_strErrDesc = error.description();
    } catch (const std::exception &error) {
        m_lngErrNum = 440;
        m_strErrDesc = error.what();
    }
    if (abort && m_objContext)
        m_objContext->SetAbort();
    throw platform::ComError(m_lngErrNum, std::string("clsMain.") + member, m_strErrDesc);
}

engine::clsSocket &clsDrumlink::socket()
{
    if (!m_socket)
        throw platform::ComError(91, "clsMain", "Object variable or With block variable not set");
    return *m_socket;
}

void clsDrumlink::sendNow(const std::string &message)
{
    socket().SendData(message);
}

void clsDrumlink::appendDebugLine(const std::string &line)
{
    // Opened, written and closed for each line, so a line stands even when the call then fails.
    const std::filesystem::path path = std::filesystem::path(vb::Trim(m_strDebugPath)) / "drumlink.txt";
    platform::prepareSiteFile(path.string());
    std::ofstream file(path, std::ios::app | std::ios::binary);
    if (!file)
        throw platform::ComError(76, "clsMain", "Path not found");
    file << line << "\r\n";
    if (!file.flush())
        throw platform::ComError(57, "clsMain", "Device I/O error");
}

void clsDrumlink::checkAuthority(const char *member, const std::string &location, const std::string &terminal,
                                 const std::string &logId, int minimumLevel)
{
    const auto refuse = [member](const codes::Refusal &refusal) {
        throw platform::ComError(refusal.number, std::string("clsMain.") + member, refusal.text);
    };
    if (!detail::argumentsFit(location))
        refuse(codes::BadArgument);
    const std::optional<long> station = detail::wholeNumber(terminal);
    if (!station)
        refuse(codes::NotMasterStation);
    platform::Recordset stations = m_ado.OpenClientRecordSet(
        "SELECT TerminalType FROM keno_terminal_config WHERE GameLocation = ? AND TerminalNum = ?", {location, *station});
    bool master = false;
    for (; !stations.eof(); stations.MoveNext())
        master = master || vb::Trim(vb::CStr(stations.field(std::size_t{0}))) == core::kTerminalMaster;
    if (!master)
        refuse(codes::NotMasterStation);

    const std::optional<long> writer = detail::wholeNumber(logId);
    if (!writer)
        refuse(codes::NotActiveWriter);
    platform::Recordset account = m_ado.OpenClientRecordSet(
        "SELECT SecurityLevel, Active FROM keno_writer WHERE GameLocation = ? AND LogId = ?", {location, *writer});
    if (account.RecordCount() != 1 || vb::Trim(vb::CStr(account.field("Active"))) != core::kActive)
        refuse(codes::NotActiveWriter);
    const platform::Variant &level = account.field("SecurityLevel");
    if ((level.isNull() ? 0 : vb::CLng(level)) < minimumLevel)
        refuse(codes::LevelTooLow);
}

// ---- Engine members the console and the server share ----------------------------------------------

void clsDrumlink::checkArguments(const char *member, const std::string &location, const std::string &inkrolling,
                                 const std::string &server)
{
    if (!detail::argumentsFit(location, inkrolling, server))
        throw platform::ComError(codes::BadArgument.number, std::string("clsMain.") + member, codes::BadArgument.text);
}

std::int16_t clsDrumlink::GetLastBallCalled(const std::string &pstrGameLocation, std::int32_t pintGameNumber,
                                            std::int16_t pintNumberOfBallsCalled)
{
    checkArguments("GetLastBallCalled", pstrGameLocation);
    return clsMain::GetLastBallCalled(pstrGameLocation, pintGameNumber, pintNumberOfBallsCalled);
}

platform::Recordset clsDrumlink::PopulateGameConfig(const std::string &pstrGameLocation)
{
    checkArguments("PopulateGameConfig", pstrGameLocation);
    return clsMain::PopulateGameConfig(pstrGameLocation);
}

std::string clsDrumlink::getBallDrawString(std::int32_t pintGameNumber, const std::string &pstrGameLocation)
{
    return clsMain::getBallDrawString(pintGameNumber, pstrGameLocation);
}

std::string clsDrumlink::ReCalculateTickets(const std::string &pstrGameLocation,
                                            const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                            std::int32_t pintGameNumber, const std::string &pstrMTSServer,
                                            std::int16_t pintGameRange, const std::string &pstrInkrolling)
{
    checkArguments("ReCalculateTickets", pstrGameLocation, pstrInkrolling, pstrMTSServer);
    // Called on its own, the undo is a transaction of its own: a coded answer takes back its steps
    // and still reaches the caller as an answer.
    return platform::runInContext(platform::TransactionAttribute::NotSupported, [&] {
               return platform::Variant(clsMain::ReCalculateTickets(pstrGameLocation, pstrTerminalNumber, pstrLogId,
                                                                    pintGameNumber, pstrMTSServer, pintGameRange,
                                                                    pstrInkrolling));
           })
        .text();
}

// ---- Close ------------------------------------------------------------------------------------------

std::string clsDrumlink::CloseGame(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                                   const std::string &pstrLogId, const std::string &pstrInkrolling,
                                   const std::string &pstrMTSServer)
{
    return detail::inCallTransaction([&] {
               ContextHold hold(m_objContext, platform::ObjectContext::current());
               try {
                   return printingLines([&] {
                       return platform::Variant(closeInTransaction(pstrGameLocation, pstrTerminalNum, pstrLogId,
                                                                   pstrInkrolling, pstrMTSServer));
                   });
               } catch (...) {
                   raiseTrapped("CloseGame", true);
               }
           })
        .text();
}

// Every step of the close is in the call's transaction. A coded refusal rolls all of it back, so
// the tickets it held are open again and those an earlier close held stay held. The CG and OG lines
// are printed as the close ends, before its commit (a line the log printer refuses undoes the
// close); the paced waits come only after the commit.
std::string clsDrumlink::closeInTransaction(const std::string &location, const std::string &terminal,
                                            const std::string &logId, const std::string &inkrolling,
                                            const std::string &server)
{
    checkArguments("CloseGame", location, inkrolling, server);
    // Before the close's first statement: a database that lost a close the day's files show would
    // draw that game again.
    core::refuseWhileOlder(m_ado.DSN(), location, "clsDrumlink.CloseGame");
    checkAuthority("CloseGame", location, terminal, logId, 0);
    const auto refuse = [this](const char *code) {
        if (m_objContext)
            m_objContext->SetAbort();
        return std::string(code);
    };
    if (GameOpen(location) == codes::close::OutsideHours)
        return refuse(codes::close::OutsideHours);
    long locked = 0;
    if (holdOpenTickets(location, locked))
        return refuse(codes::close::LockFailed);
    // Read once the sales under way have finished: no sale of the game is stamped after its close,
    // and the close and the next game's opening carry one moment.
    const core::SiteStamp stamp = core::siteStamp();
    const std::string &closeTime = stamp.time;
    PrivGetParam(location);
    const std::int32_t game = intGameNumber;
    if (closeRecordedAlready(location, closeTime))
        return refuse(codes::close::ClosedAlready);
    platform::Recordset shiftRows = privGetShift(location);
    sendNow(engine::boardMessage("PG"));
    if (!updateGameStatus(std::string(core::kGameClosed), game, location, closeTime))
        return refuse(codes::close::GameRowNotOne);
    updateT_Stamp_Finish(stamp.dateTime(), game, location);
    const std::int16_t shift = shiftRows.RecordCount() == 0 ? 0 : vb::CInt(shiftRows.field("Shift"));
    insertTransaction(game, stamp.date, stamp.time, "CG", location, terminal, shift,
                      logId, inkrolling, server, "");
    // The state keeps the closed game, its draw emptied: its balls are drawn next, and the
    // verification moves the state on.
    PrivSetParam(fEdit, fReset, 0, "", intSelected, intMinGameTime, 0, platform::Variant(0), game, 0, location,
                 vb::CStr(static_cast<long>(intTerminalNum)), strLogId);
    const bool editing = fEdit;
    intGameNumber = engine::nextGameNumber(game, intGameRange);
    const std::int32_t next = intGameNumber;
    if (!editing)
        core::refuseGamePlayedBefore(m_ado, location, next, "clsDrumlink.CloseGame");
    if (!editing &&
        !insertBallDrawString(next, *detail::wholeNumber(terminal), location, stamp.dateTime(), "", ""))
        return refuse(codes::close::NextGameExists);
    insertTransaction(next, stamp.date, stamp.time, "OG", location, terminal, shift, logId,
                      inkrolling, server, "");
    platform::afterCommit([] { core::WaitSecs(1); });
    if (!editing)
        sendNow(engine::boardMessage("SM", "2"));
    platform::afterCommit([] { core::WaitSecs(1); });
    if (m_objContext)
        m_objContext->SetComplete();
    return codes::close::Closed;
}

// Sets the game's status and reads it back; a status that does not stay is tried again a few times,
// a second apart, each logged in drumlink.txt. True once it stays, with the close time stored as
// the engine's start time and the engine in its drawing phase.
bool clsDrumlink::updateGameStatus(const std::string &status, std::int32_t absGameNumber,
                                   const std::string &location, const std::string &startTime)
{
    try {
        const platform::VariantList game{static_cast<long>(absGameNumber), location};
        for (int retry = 0;; ++retry) {
            execute("updateGameStatus", "UPDATE keno_ball_draw SET GameStatus = ? WHERE absGameNumber = ? AND GameLocation = ?",
                    {status, static_cast<long>(absGameNumber), location});
            platform::Recordset rows = m_ado.OpenClientRecordSet(
                "SELECT GameStatus FROM keno_ball_draw WHERE absGameNumber = ? AND GameLocation = ?", game);
            if (rows.RecordCount() != 1) {
                appendDebugLine("Record count for game in keno_ball_draw table was = " + vb::CStr(rows.RecordCount()) +
                                ".");
                return false;
            }
            const platform::Variant &stored = rows.field(std::size_t{0});
            if (!stored.isNull() && vb::CStr(stored) == status) {
                execute("updateGameStatus", "UPDATE KENO_BDRAWPARAM2 SET StartTime = ?, gamestatus = ? WHERE gamelocation = ?",
                        {startTime, core::kEngineDrawing, location});
                return true;
            }
            if (retry == codes::kStatusRetries)
                return false;
            core::WaitSecs(1);
            appendDebugLine("Update to Game status failed.  Trying again.");
        }
    } catch (...) {
        raiseTrapped("updateGameStatus", false);
    }
}

bool clsDrumlink::updateT_Stamp_Finish(const std::string &finish, std::int32_t absGameNumber,
                                       const std::string &location)
{
    try {
        // A game whose sale the console stopped when its time ran out keeps that moment: it is when
        // the last ticket could be sold, and the close comes later.
        execute("updateT_Stamp_Finish",
                "UPDATE keno_ball_draw SET t_stamp_finish = ?, t_stamp_finish_offset = ? WHERE absGameNumber = ? AND "
                "GameLocation = ? AND (t_stamp_finish IS NULL OR t_stamp_finish = '')",
                {finish, core::stampOffset(finish), static_cast<long>(absGameNumber), location});
        return true;
    } catch (...) {
        raiseTrapped("updateT_Stamp_Finish", false);
    }
}

// ---- Verification -------------------------------------------------------------------------------------

std::string clsDrumlink::VerifyGame(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                                    const std::string &pstrLogId, const std::string &pstrMTSServer,
                                    std::int16_t pintGameRange, bool pfGameEdit, const std::string &pstrInkrolling)
{
    const std::string &location = pstrGameLocation;
    return detail::inCallTransaction([&] {
               ContextHold hold(m_objContext, platform::ObjectContext::current());
               try {
                   checkArguments("VerifyGame", location, pstrInkrolling, pstrMTSServer);
                   checkAuthority("VerifyGame", location, pstrTerminalNum, pstrLogId, 0);
                   // Made on this machine: it joins this call's transaction, so the state stored
                   // below and the tickets it settles stand or fall together.
                   std::shared_ptr<platform::ComObject> calculation = platform::CreateObject("winreckon.clswinreckon");
                   PrivGetParam(location);
                   const std::int32_t game = intGameNumber;
                   const std::int32_t next = engine::nextGameNumber(game, intGameRange);
                   const platform::Variant answer =
                       pfGameEdit ? calculation->call("ReCalculateTickets",
                                                      {location, pstrTerminalNum, pstrLogId, static_cast<long>(game),
                                                       pstrMTSServer, static_cast<int>(pintGameRange), pstrInkrolling})
                                  : calculation->call("CalculateTickets",
                                                      {location, pstrTerminalNum, pstrLogId, pstrMTSServer,
                                                       static_cast<int>(pintGameRange), pstrInkrolling});
                   const std::string result = vb::CStr(answer);
                   if (vb::Trim(result) != "0") {
                       // The game was not verified: the state stays on it and nothing of the call stays.
                       if (m_objContext)
                           m_objContext->SetAbort();
                       return platform::Variant(result);
                   }
                   intGameNumber = next;
                   fEdit = false;
                   fReset = false;
                   strBallDrawString.clear();
                   PrivSetParam(fEdit, fReset, intBallCount, strBallDrawString, intSelected, intMinGameTime, 0,
                                platform::Variant(0), intGameNumber, 0, location,
                                vb::CStr(static_cast<long>(intTerminalNum)), strLogId);
                   if (m_objContext)
                       m_objContext->SetComplete();
                   return platform::Variant(result);
               } catch (...) {
                   raiseTrapped("VerifyGame", true);
               }
           })
        .text();
}

void registerDrumlink()
{
    platform::registerClass<clsDrumlink>("prjDrumlink.clsDrumlink", platform::TransactionAttribute::RequiresNew)
        .member("VerifyGame", &clsDrumlink::VerifyGame)
        .member("GetLastBallCalled", &clsDrumlink::GetLastBallCalled)
        .member("ResendBallDraw", &clsDrumlink::ResendBallDraw)
        .member("PopulateGameConfig", &clsDrumlink::PopulateGameConfig)
        .member("CloseGame", &clsDrumlink::CloseGame, platform::optionalArguments(2))
        .member("Edit", &clsDrumlink::Edit)
        .member("ReCalculateTickets", &clsDrumlink::ReCalculateTickets)
        .member("getBallDrawString", &clsDrumlink::getBallDrawString)
        .member("Clear", &clsDrumlink::Clear)
        .member("DrawBall", &clsDrumlink::DrawBall, platform::optionalArguments(6));
}

} // namespace drumlink
