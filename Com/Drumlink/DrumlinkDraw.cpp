// The server's ball entry and removal, its board clear and resend, and the edit of the last draw.
// Each paces its board messages over seconds, so none of them keeps the call's transaction: their
// database work runs in short transactions of its own, and no sale waits on a wait of theirs. The
// call's own transaction is never touched by them (not even by a read): on SQLite it would hold the
// write lock that their own transactions then wait for.
#include <Drumlink/clsDrumlink.h>

#include <Drumlink/DrumlinkCodes.h>
#include <Drumlink/drumlink_p.h>

#include <engine/EngineSettings.h>
#include <engine/GameRules.h>
#include <engine/clsSocket.h>

#include <core/KenoCodes.h>
#include <core/rules/SiteClock.h>
#include <core/Timing.h>

#include <vb/Conversions.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>

namespace drumlink {

namespace {

constexpr auto kOutsideTheCall = platform::TransactionAttribute::NotSupported;
constexpr auto kOwnTransaction = platform::TransactionAttribute::Required;

} // namespace

using detail::ContextHold;

void clsDrumlink::storeDrawState(const std::string &location, std::int16_t ballFound)
{
    PrivSetParam(fEdit, fReset, intBallCount, strBallDrawString, intSelected, intMinGameTime, 0,
                 platform::Variant(static_cast<int>(ballFound)), intGameNumber, 0, location,
                 vb::CStr(static_cast<long>(intTerminalNum)), strLogId);
}

// ---- Ball entry and removal ------------------------------------------------------------------------

bool clsDrumlink::DrawBall(std::int16_t pintIndex, const std::string &pstrGameLocation, const std::string &pstrLogId,
                           const std::string &pstrTerminalNum, std::int16_t pintLocation,
                           const std::string &pstrInkrolling, const std::string &pstrMTSServer,
                           std::int16_t pintBallRemoved)
{
    return enterBall(pintIndex, pstrGameLocation, pstrLogId, pstrTerminalNum, pintLocation, pstrInkrolling,
                     pstrMTSServer, pintBallRemoved, true);
}

bool clsDrumlink::enterBall(std::int16_t pintIndex, const std::string &pstrGameLocation, const std::string &pstrLogId,
                            const std::string &pstrTerminalNum, std::int16_t pintLocation,
                            const std::string &pstrInkrolling, const std::string &pstrMTSServer,
                            std::int16_t pintBallRemoved, bool checkCaller)
{
    bool removed = false;
    try {
        platform::runInContext(kOutsideTheCall, [&] {
            // A ball off the board would be recorded as a number no draw holds; a position that is
            // logged needs a terminal and a log id that are numbers. Either ends the call with
            // nothing changed.
            if (pintIndex < 0 || pintIndex > 79
                || !detail::argumentsFit(pstrGameLocation, pstrInkrolling, pstrMTSServer))
                return platform::Variant();
            if (pintLocation > 0 && (!detail::wholeNumber(pstrTerminalNum) || !detail::wholeNumber(pstrLogId)))
                return platform::Variant();
            // A ball goes into the game the close has just taken from the stations: only the master
            // station and an active writer of the location may draw it, as they close and verify.
            if (checkCaller)
                checkAuthority("DrawBall", pstrGameLocation, pstrTerminalNum, pstrLogId, 0);
            std::shared_ptr<platform::ComObject> printer = platform::CreateObject("Inkroll.clsPrint", pstrMTSServer);
            bool entryAllowed = false;
            runPrinting(kOwnTransaction, [&] {
                removed = recordBall(pintIndex, pstrGameLocation, pstrLogId, pstrTerminalNum, pintLocation,
                                     pstrInkrolling, printer, pintBallRemoved, entryAllowed);
                return platform::Variant();
            });
            // Twenty, whatever the configured draw: the boards know a draw as twenty balls.
            if (intBallCount == 20 && entryAllowed) {
                core::WaitSecs(1);
                sendNow(engine::boardMessage("EG"));
            }
            return platform::Variant();
        });
        return removed;
    } catch (...) {
        // Errors 0 and 5 have always ended a ball quietly with the answer reached so far.
        try {
            throw;
        } catch (const platform::ComError &error) {
            if (error.number() == 0 || error.number() == 5)
                return removed;
        } catch (...) {
        }
        raiseTrapped("DrawBall", true);
    }
}

// The database work of one ball, in its own transaction: the entry (or the removal of a ball the
// draw holds), its log row, the game's draw string and the stored state. A log row that cannot be
// written takes the whole ball back.
bool clsDrumlink::recordBall(std::int16_t index, const std::string &location, const std::string &logId,
                             const std::string &terminal, std::int16_t position, const std::string &inkrolling,
                             const std::shared_ptr<platform::ComObject> &printer, std::int16_t removedBall,
                             bool &entryAllowed)
{
    const core::SiteStamp stamp = core::siteStamp();
    const std::string &date = stamp.date;
    const std::string &time = stamp.time;
    PrivGetParam(location);
    holdStoredDraw(location);
    const int maxBalls = MaxBallsDrawn;
    if (position > maxBalls)
        return false;
    const std::string gameText = vb::CStr(engine::displayedNumber(intGameNumber, intGameRange));
    entryAllowed = true;
    if (intGameNumber < 1 && !fReset)
        entryAllowed = insertBallDrawString(intGameNumber, intTerminalNum, location, date + " " + time, "",
                                            strBallDrawString);
    intSelected = static_cast<std::int16_t>(index + 1);
    bool removed = false;
    int removedAt = 0;
    if (entryAllowed && (intBallCount < maxBalls || fReset || fEdit)) {
        for (int slot = 0; slot <= maxBalls; ++slot) {
            if (intBallArray[slot] == intSelected) {
                removed = true;
                removedAt = slot;
                intBallArray[slot] = 0;
                if (fEdit)
                    deSelectBallEdit(slot, location);
                else
                    deSelectBall(slot, location);
                break;
            }
        }
        if (!removed && intBallCount < maxBalls) {
            if (position > 0) {
                std::vector<int> placed = intBallArray;
                const std::string code = fEdit ? "EB" : "NR";
                if (!fEdit)
                    for (int j = intBallCount; j >= position; --j)
                        placed[j] = placed[j - 1];
                placed[position - 1] = intSelected;
                std::string notes = "Ball Position = " + vb::CStr(static_cast<int>(position)) +
                                    " Ball Number = " + vb::CStr(static_cast<int>(intSelected));
                if (fEdit)
                    notes += " Ball Removed = " + vb::CStr(static_cast<int>(removedBall));
                if (m_ado.ExecuteSQL("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, t_stamp_time, GameNumber, "
                                     "absGameNumber, Trans_Type, GameLocation, notes, logid, t_stamp_offset) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                     {*detail::wholeNumber(terminal), date, time, vb::CLng(vb::Val(gameText)),
                                      static_cast<long>(intGameNumber), code, location, notes,
                                      *detail::wholeNumber(logId), core::stampOffset(date, time)})) {
                    platform::ObjectContext::current()->SetAbort();
                    entryAllowed = false;
                    return false;
                }
                printLine(printer, {code, time, logId, terminal, location, inkrolling, gameText, terminal,
                                    platform::Variant(), platform::Variant(), platform::Variant(), notes});
                intBallArray = std::move(placed);
            } else {
                intBallArray[intBallCount] = intSelected;
            }
            updateBallDraw(intBallCount, location);
            ++intBallCount;
            // The server's BD carries the ball and the count only.
            sendNow("BD;" + vb::CStr(static_cast<int>(intSelected)) + ";" + vb::CStr(static_cast<int>(intBallCount)) +
                    "!");
        }
    }
    storeDrawState(location, static_cast<std::int16_t>(removedAt));
    return removed;
}

void clsDrumlink::removalMessages(const std::string &draw)
{
    const std::string ball = vb::CStr(static_cast<int>(intSelected));
    const std::string count = vb::CStr(static_cast<int>(intBallCount));
    sendNow(engine::boardMessage("UD", ball, count, draw));
    sendNow(engine::boardMessage("XX", ball, count, draw));
}

// Outside an edit the later balls close up behind the removed one.
void clsDrumlink::deSelectBall(int intPosition, const std::string &pstrGameLocation)
{
    try {
        const int maxBalls = MaxBallsDrawn;
        const int countBefore = intBallCount;
        if ((intPosition < maxBalls - 1 && countBefore == maxBalls) || countBefore < maxBalls) {
            for (int j = intPosition; j <= maxBalls - 1; ++j)
                intBallArray[j] = intBallArray[j + 1];
        } else {
            intBallArray[countBefore - 1] = 0;
        }
        const std::string draw = engine::drawString(intBallArray, countBefore - 1, maxBalls);
        --intBallCount;
        removalMessages(draw);
        updateBallDraw(intBallCount, pstrGameLocation);
        fEdit = false;
        storeDrawState(pstrGameLocation, 0);
    } catch (...) {
        raiseTrapped("deSelectBall", true);
    }
}

// During an edit the removed ball's place stays in the draw as 0, for the ball that replaces it.
void clsDrumlink::deSelectBallEdit(int, const std::string &pstrGameLocation)
{
    try {
        const std::string draw = engine::drawString(intBallArray, intBallCount - 1, MaxBallsDrawn);
        --intBallCount;
        removalMessages(draw);
        updateBallDraw(intBallCount, pstrGameLocation);
        storeDrawState(pstrGameLocation, 0);
    } catch (...) {
        raiseTrapped("deSelectBall", true);
    }
}

// ---- Board clear and resend ------------------------------------------------------------------------

void clsDrumlink::Clear(const std::string &pstrGameLocation)
{
    try {
        platform::runInContext(kOutsideTheCall, [&] {
            checkArguments("Clear", pstrGameLocation);
            PrivGetParam(pstrGameLocation);
            if (!fEdit)
                sendNow(engine::boardMessage("GS", "1"));
            core::WaitSecs(1);
            const long shown = engine::displayedNumber(intGameNumber, intGameRange);
            sendNow(engine::boardMessage("GM", vb::CStr(shown)));
            fReset = false;
            intBallCount = 0;
            intBallArray.assign(static_cast<std::size_t>(std::max<int>(MaxBallsDrawn, 0)) + 1, 0);
            drawHeldFor(pstrGameLocation); // an edit's replay fills it again, ball by ball
            sendNow(engine::boardMessage("CL"));
            core::WaitSecs(3);
            socket().Disconnect();
            core::WaitSecs(1);
            socket().ConnectSockets(static_cast<std::int32_t>(shown), pstrGameLocation);
            core::WaitSecs(1);
            if (!fOpenGame && !fEdit)
                sendNow(engine::boardMessage("SM", "1"));
            storeDrawState(pstrGameLocation, 0);
            return platform::Variant();
        });
    } catch (...) {
        raiseTrapped("Clear", true);
    }
}

void clsDrumlink::ResendBallDraw(const std::string &pstrGameLocation, std::int32_t pintGameNumber,
                                 std::int16_t pintGameRange)
{
    checkArguments("ResendBallDraw", pstrGameLocation);
    platform::runInContext(kOutsideTheCall, [&] {
        socket().Disconnect();
        core::WaitSecs(1);
        socket().ConnectSockets(static_cast<std::int32_t>(engine::displayedNumber(pintGameNumber, pintGameRange)),
                                pstrGameLocation);
        core::WaitSecs(1);
        sendNow("LB;~;" + vb::CStr(static_cast<int>(MaxBallsDrawn)) + ";~!");
        return platform::Variant();
    });
}

// ---- Edit of the last draw ------------------------------------------------------------------------

void clsDrumlink::Edit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
                       const std::string &pstrTerminalNum, const std::string &pstrMTSServer,
                       const std::string &pintGameRange, const std::string &pstrInkrolling)
{
    const std::string &location = pstrGameLocation;
    ContextHold hold(m_objContext, platform::ObjectContext::current());
    try {
        platform::runInContext(kOutsideTheCall, [&] {
            checkArguments("Edit", location, pstrInkrolling, pstrMTSServer);
            checkAuthority("Edit", location, pstrTerminalNum, pstrTempLogId, core::kLevelAdministrator);
            const std::string rangeText = vb::Trim(pintGameRange);
            if (!vb::IsNumeric(rangeText))
                throw platform::ComError(13, "clsMain", "Type mismatch");
            const std::int16_t gameRange = vb::CInt(platform::Variant(rangeText));
            // The log of the edit, the undo of the game's calculation and the state that names the
            // edited game commit together, before the minute of the replay.
            std::string draw;
            runPrinting(kOwnTransaction, [&] {
                platform::Recordset shiftRows = privGetShift(location);
                PrivGetParam(location);
                sendNow(engine::boardMessage("GS", "3"));
                const std::int32_t previous = GetPreviousGameNumber(intGameNumber);
                const std::int16_t shift = vb::CInt(shiftRows.field("Shift"));
                const core::SiteStamp stamp = core::siteStamp();
                insertTransaction(previous, stamp.date, stamp.time, "EG", location,
                                  platform::Variant(static_cast<int>(intTerminalNum)), shift, pstrTempLogId,
                                  pstrInkrolling, pstrMTSServer, "");
                sendNow(engine::boardMessage("EB", vb::CStr(engine::displayedNumber(previous, intGameRange))));
                intGameNumber = previous;
                const std::string result = clsMain::ReCalculateTickets(location, pstrTerminalNum, pstrTempLogId,
                                                                       intGameNumber, pstrMTSServer, gameRange,
                                                                       pstrInkrolling);
                if (result != "0") {
                    const long code = static_cast<long>(vb::Val(result));
                    if (code != 0)
                        throw platform::ComError(code, "clsMain", engine::undoFailureText(code));
                }
                draw = clsMain::getBallDrawString(intGameNumber, location);
                const std::size_t pieces = engine::splitLimited(draw, ',', 0).size();
                // Checked before anything is kept: a short draw cannot be replayed whole.
                if (static_cast<int>(pieces) < MaxBallsDrawn)
                    throw platform::ComError(codes::kDrawTooShort, "clsMain", codes::kDrawTooShortText);
                fEdit = true;
                PrivSetParam(fEdit, fReset, static_cast<std::int16_t>(pieces), draw, intSelected, intMinGameTime, 0,
                             platform::Variant(0), intGameNumber, 0, location,
                             vb::CStr(static_cast<long>(intTerminalNum)), strLogId);
                return platform::Variant();
            });
            core::WaitSecs(1);
            Clear(location);
            core::WaitSecs(1);
            const auto pieces = engine::splitLimited(draw, ',', 0);
            for (int i = 0; i < MaxBallsDrawn && i < static_cast<int>(pieces.size()); ++i) {
                const double ball = vb::Val(vb::Trim(pieces[i]));
                if (ball - 1 < 0)
                    continue; // a place an earlier edit emptied
                // The edit's own caller was checked as it began.
                enterBall(static_cast<std::int16_t>(ball - 1), location, "", "", 0, "", "", 0, false);
                core::WaitSecs(3);
            }
            storeDrawState(location, 0);
            return platform::Variant();
        });
        if (m_objContext)
            m_objContext->SetComplete();
    } catch (...) {
        raiseTrapped("Edit", true);
    }
}

} // namespace drumlink
