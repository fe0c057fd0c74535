// The life of a game in the engine: close, clear, draw, edit and verification.
#include <engine/clsMain.h>

#include <engine/EngineSettings.h>
#include <engine/GameRecords.h>
#include <engine/GameRules.h>
#include <engine/clsRand.h>
#include <engine/engine_p.h>

#include <core/rules/GameHours.h>
#include <core/rules/RestoredDatabase.h>
#include <core/rules/SiteClock.h>
#include <core/Timing.h>

#include <clock/Clock.h>
#include <vb/Conversions.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/TypedCall.h>

#include <ctime>
#include <fstream>
#include <set>
#include <spool/SiteFile.h>

namespace engine {

using detail::fieldInteger;
using detail::fieldText;
using detail::numberParam;

namespace {

// Under the COM+ meaning of Required, a block joins the transaction its caller already has and
// starts one only when there is none. That is how the undo in ReCalculateTickets becomes part of
// the edit when recordEdit calls it.
constexpr auto kRequired = platform::TransactionAttribute::Required;

// The game's hours follow the site's clock, as the ticket server's do.
std::time_t momentNow()
{
    return platform::Clock::to_time_t(core::siteNow());
}

std::vector<std::string> splitAll(const std::string &text)
{
    return splitLimited(text, ',', 0);
}

// The folder is joined to the file name as it stands after trimming, so the setting has to end in
// a path separator. Binary mode matters on Windows: in text mode the "\r\n" written here would
// come out as "\r\r\n". Append mode keeps the lines of earlier balls.
void appendDebugLine(const std::string &folder, const std::string &line)
{
    const std::string path = vb::Trim(folder) + "BallsDrawn.txt";
    platform::prepareSiteFile(path);
    std::ofstream file(path, std::ios::app | std::ios::binary);
    file << line << "\r\n";
}

} // namespace

// While m_stationScript is set, no pause is taken at all: it is noted as an "E" or "W" entry, and
// playScript turns the entry back into the same pause when the script is played. Otherwise the
// one-second wait is put off until after the commit, so it does not lengthen the transaction.
void clsMain::pauseAfter(bool events)
{
    if (m_stationScript) {
        m_stationScript->push_back(events ? "E" : "W");
        return;
    }
    if (events)
        platform::afterCommit([] {
            core::WaitSecs(1);
            platform::processEvents();
        });
    else
        platform::afterCommit([] { core::WaitSecs(1); });
}

// Each entry is one code letter followed by its text, and the order of the entries is the order
// the boards see. "W" and "E" carry no text, and "DDate = ..." hands "Date = ..." to the debug
// file. Empty entries and unknown letters are passed over without an error, so a new code has to
// be added here as well as where it is written.
void clsMain::playScript(const std::vector<std::string> &script)
{
    for (const auto &entry : script) {
        if (entry.empty())
            continue;
        const std::string text = entry.substr(1);
        switch (entry[0]) {
        case 'M':
            send(text);
            break;
        case 'W':
            pauseAfter();
            break;
        case 'E':
            pauseAfter(true);
            break;
        case 'D':
            // The setting is read when the entry is played, so the machine that plays the script
            // decides. Folder and text are copied into the callback because it can run after this
            // loop's variables are gone.
            if (const StationSettings &station = stationSettings(); station.ballDrawDebug)
                platform::afterCommit([folder = station.ballDrawDebugPath, text] { appendDebugLine(folder, text); });
            break;
        default:
            break;
        }
    }
}

// ---- Game hours, close and clear ----------------------------------------------------------------

std::string clsMain::GameOpen(const std::string &pstrGameLocation)
{
    // Answers "1" when the game is within its hours, "0" when it is flagged as shut down, "-4"
    // outside its hours, "-1" for more than one configuration row, "-2" for none, and "-3|" with
    // the error's text when a hour cannot be read or the query fails. Callers compare the text
    // exactly, so these codes are a contract.
    try {
        const std::time_t now = momentNow();
        auto rs = m_ado.OpenClientRecordSet(
            "SELECT shutdowngame, gamestarttime, gamefinishtime FROM keno_game_config WHERE GameLocation = ?",
            {pstrGameLocation});
        if (rs.RecordCount() > 1)
            return "-1";
        if (rs.RecordCount() == 0)
            return "-2";
        const int start = minuteOfDay(fieldText(rs, "gamestarttime"));
        if (start < 0)
            throw platform::ComError(13, "clsMain.GameOpen",
                                     core::unreadableGameHour("Game Start Time", fieldText(rs, "gamestarttime")));
        const int finish = minuteOfDay(fieldText(rs, "gamefinishtime"));
        if (finish < 0)
            throw platform::ComError(13, "clsMain.GameOpen",
                                     core::unreadableGameHour("Game Finish Time", fieldText(rs, "gamefinishtime")));
        // The flag is looked at only after both hours have been read, so a game that is shut down
        // and also has an unreadable hour answers "-3|" and not "0".
        if (vb::Trim(vb::CStr(rs.field("shutdowngame"))) == "Y")
            return "0";
        // Hours are held as minutes of the day and compared in seconds: 09:00 is minute 540 and is
        // passed as 32400.
        return core::withinGameHours(start * 60, finish * 60, now) ? "1" : "-4";
    } catch (const platform::ComError &error) {
        // The close goes on after this answer, so it must not doom the close's transaction.
        return "-3|" + error.description();
    } catch (const std::exception &error) {
        return std::string("-3|") + error.what();
    }
}

bool clsMain::CloseGame(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                        const std::string &pstrLogID, const std::string &pstrInkrolling,
                        const std::string &pstrMTSServer)
{
    const std::string &location = pstrGameLocation;
    // False is an ordinary refusal (outside the game's hours, open tickets that could not be held,
    // or a close already recorded), while real failures leave through raiseFrom. A caller
    // therefore has to look at the result as well as catch errors.
    try {
        const platform::Variant closed = runPrinting(kRequired, [&] {
            // Before the close's first statement: a database that lost a close the day's files show
            // would draw that game again.
            core::refuseWhileOlder(m_ado.DSN(), location, "clsMain.CloseGame");
            // Only "-4" turns the close away. The shut-down answer "0" and the failure answers go
            // on to the close, so a game that has been shut down can still be closed. No abort is
            // needed here because the tickets are not locked yet.
            if (GameOpen(location) == "-4")
                return platform::Variant(false);
            // The lock and everything after it share one transaction: a refused or failed close
            // releases exactly the tickets it locked, and no others.
            long locked = 0;
            // A true result is the refusal, as it is with ExecuteSQL elsewhere in this class, so
            // the test must not be turned round.
            if (holdOpenTickets(location, locked)) {
                detail::abortTransaction();
                return platform::Variant(false);
            }
            // Read once the sales under way have finished: no sale of the game is stamped after its
            // close, and the close and the next game's opening carry one moment.
            const core::SiteStamp stamp = core::siteStamp();
            const std::string &time = stamp.time;
            // Loads the stored state into the members, among them intGameNumber, intGameRange and
            // fEdit, on which the rest of the close depends. It stands after the ticket lock, so
            // the values are not ones read before a wait for that lock.
            PrivGetParam(location);
            if (closeRecordedAlready(location, time)) {
                detail::abortTransaction();
                return platform::Variant(false);
            }
            send(boardMessage("GS", "2"));
            auto shiftRows = privGetShift(location);
            send(boardMessage("PG"));
            const std::int32_t game = intGameNumber;
            const std::int32_t terminal = intTerminalNum;
            updateGameStatus("C", game, location, time);
            updateT_Stamp_Finish(stamp.dateTime(), game, location);
            // A location without a shift row is still closed, with shift 0 in its log rows;
            // ReCalculateTickets is stricter and refuses that case.
            const std::int16_t shift = shiftRows.RecordCount() == 0 ? 0 : fieldInteger(shiftRows, "Shift");
            insertTransaction(game, stamp.date, stamp.time, "CG", location, pstrTerminalNum, shift,
                              pstrLogID, pstrInkrolling, pstrMTSServer, "");
            // An edit works on the game before the current one, because recordEdit steps
            // intGameNumber back. The game after it was opened by the first close, so closing an
            // edited game must not insert that draw row and "OG" row a second time, nor send the
            // "SM" message.
            const bool editing = fEdit;
            const std::int32_t next = nextGameNumber(game, intGameRange);
            if (!editing) {
                core::refuseGamePlayedBefore(m_ado, location, next, "clsMain.CloseGame");
                insertBallDrawString(next, numberParam(pstrTerminalNum).integer(), location, stamp.dateTime(), "", "");
                insertTransaction(next, stamp.date, stamp.time, "OG", location, pstrTerminalNum, shift,
                                  pstrLogID, pstrInkrolling, pstrMTSServer, "");
            }
            (void)terminal;
            // Waiting after the commit keeps the second's pause out of the transaction, so the
            // ticket locks are not held for it.
            platform::afterCommit([] { core::WaitSecs(1); });
            if (!editing)
                send(boardMessage("SM", "2"));
            platform::afterCommit([] { core::WaitSecs(1); });
            fEdit = false;
            return platform::Variant(true);
        });
        return closed.boolean();
    } catch (...) {
        raiseFrom("CloseGame");
    }
}

void clsMain::Clear(const std::string &pstrGameLocation, bool pfFormOpening)
{
    try {
        // The state's clear is the station's server's to write; the boards hear of it once it stands.
        // A console without its boards' connection is refused before anything is written.
        boardSocket();
        const std::string script = platform::callMember(*records(), "Clear", &GameRecords::Clear, pstrGameLocation,
                                                        pfFormOpening);
        // The state was changed through the records object and not in these members, so they are
        // read again before the script is played.
        PrivGetParam(pstrGameLocation);
        // One slot more than the draw holds, 21 for a draw of 20: deSelectBall reads one place
        // past the last ball when it closes a gap. The lower bound of 0 keeps a negative
        // MaxBallsDrawn from turning into a huge size.
        intBallArray.assign(std::max<int>(MaxBallsDrawn, 0) + 1, 0);
        drawHeldFor(pstrGameLocation);
        playScript(detail::splitScript(script));
    } catch (...) {
        raiseFrom("Clear");
    }
}

// Does the database half of a clear inside one transaction and issues the board messages and
// pauses that go with it. Clear is the station's side, which plays the script it gets back.
void clsMain::recordClear(const std::string &pstrGameLocation, bool pfFormOpening)
{
    try {
        platform::runInContext(kRequired, [&] {
            PrivGetParam(pstrGameLocation);
            intBallArray.assign(std::max<int>(MaxBallsDrawn, 0) + 1, 0);
            drawHeldFor(pstrGameLocation);
            // Both flags are copied as they were loaded, so the choice of messages below rests on
            // the state before this clear changes or stores anything.
            const bool editing = fEdit;
            const bool gameFlaggedOpen = fOpenGame;
            fReset = false;
            // Edit clears with pfFormOpening set, which keeps the ball count recordEdit has just
            // stored. Zeroing it there would make the draw under correction look empty.
            if (!pfFormOpening)
                intBallCount = 0;
            // A clear while the game the state names is closed (its draw under way or not yet
            // verified: a console started again, its draw loaded again) says so, and leaves the
            // boards its balls: a board's clear shows the game open, and a closed game is never
            // announced open again.
            const bool closedGame =
                !editing &&
                vb::CLng(m_ado
                             .OpenClientRecordSet("SELECT COUNT(*) AS N FROM keno_ball_draw WHERE GameLocation = ? "
                                                  "AND absGameNumber = ? AND GameStatus = 'C'",
                                                  {pstrGameLocation, static_cast<long>(intGameNumber)})
                             .field("N")) > 0;
            storeState(pstrGameLocation);
            pauseAfter();
            // An open game gets "GS" 1 and then "CL"; a closed one gets "GS" 2 and no "CL". An
            // edit gets "CL" alone, since Edit has already sent "GS" 3 and a second status here
            // would overwrite it.
            if (!editing)
                send(boardMessage("GS", closedGame ? "2" : "1"));
            pauseAfter(true);
            if (!closedGame)
                send(boardMessage("CL"));
            if (!gameFlaggedOpen && !editing)
                send(boardMessage("SM", "1"));
            return platform::Variant();
        });
    } catch (...) {
        raiseFrom("Clear");
    }
}

// ---- The draw -------------------------------------------------------------------------------

bool clsMain::DrawBall(std::int16_t pintIndex, const std::string &pstrGameLocation, const std::string &pstrLogID,
                       const std::string &pstrTerminalNum, std::int16_t pintLocation,
                       const std::string &pstrInkrolling, const std::string &pstrMTSServer,
                       std::int16_t pintBallRemoved, bool pfOpeningGame)
{
    try {
        // The index is the ball number less one, so 0 to 79 stands for balls 1 to 80. A caller
        // holding a ball number has to subtract 1 first.
        if (pintIndex < 0 || pintIndex > 79)
            throw platform::ComError(5, "clsMain", "Invalid procedure call or argument");
        platform::CreateObject("Inkroll.clsPrint", pstrMTSServer); // a missing log printer stops the ball here
        // LoadOpenGame passes pfOpeningGame as true and so skips this check. A failed check ends
        // the ball with a message and false, before anything is written.
        if (!pfOpeningGame && !PopulateModuleLevelVariables(pstrGameLocation)) {
            showMessage("Population of Module Level Variables in clsMain failed.    There is a problem with the "
                        "keno_bDrawParam2 table.  Call system admin.");
            return false;
        }
        // The delay is spent before the call that writes the ball, so it does not lengthen that
        // call's work.
        core::WaitSecs(vb::CLng(GetBallDrawDelaySecs(pstrGameLocation)));
        // The ball's rows (the game it may open, the draw, its log row, the state) are the station's
        // server's to write, from the draw as stored; the boards hear of the ball once they stand.
        boardSocket();
        const auto script = detail::splitScript(platform::callMember(
            *records(), "DrawBall", &GameRecords::DrawBall, pintIndex, pstrGameLocation, pstrLogID, pstrTerminalNum,
            pintLocation, pstrInkrolling, pstrMTSServer, pintBallRemoved));
        // The first entry of the script is the result and not something for the boards: "R1" gives
        // 1, a ball taken out, and "R0" gives 0. The entries after it are the messages and pauses
        // to play.
        const long result = script.empty() || script.front().empty() || script.front()[0] != 'R'
            ? 0
            : static_cast<long>(vb::Val(script.front().substr(1)));
        if (result == kGameOpenAlready) {
            showMessage("Attempted to open a new game.  Attempt failed, because the game was already open.");
            endProgram();
            return false;
        }
        PrivGetParam(pstrGameLocation);
        // The ball went into the stored draw, and this method does not put it into intBallArray,
        // so the array must no longer pass for the location's current draw.
        m_drawHeldFor.reset();
        playScript(std::vector<std::string>(script.begin() + 1, script.end()));
        // True means that the ball was already in the draw and has been taken out. False covers a
        // ball added and also a ball not recorded, which is why drawRandomBalls compares the
        // stored counts instead of using this result.
        return result == 1;
    } catch (...) {
        raiseFrom("DrawBall");
    }
}

// Runs one ball as one transaction and answers 1 for a ball taken out, 0 otherwise, and
// kGameOpenAlready when the game it had to open was open before. DrawBall tests for exactly these
// values.
std::int32_t clsMain::recordDrawnBall(std::int16_t pintIndex, const std::string &pstrGameLocation,
                                      const std::string &pstrLogID, const std::string &pstrTerminalNum,
                                      std::int16_t pintLocation, const std::string &pstrInkrolling,
                                      const std::string &pstrMTSServer, std::int16_t pintBallRemoved)
{
    try {
        if (pintIndex < 0 || pintIndex > 79)
            throw platform::ComError(5, "clsMain", "Invalid procedure call or argument");
        // Kept outside the lambda because the aborted transaction returns plain false, which by
        // itself would read as an ordinary added ball.
        bool gameAlreadyOpen = false;
        const platform::Variant removed = runPrinting(kRequired, [&] {
            PrivGetParam(pstrGameLocation);
            // A game number below 1 without a reset means that the ball has to open its game
            // first. The draw row is inserted in the ball's own transaction, so a ball that fails
            // does not leave an opened game behind.
            if (intGameNumber < 1 && !fReset) {
                if (!insertBallDrawString(intGameNumber, intTerminalNum, pstrGameLocation, core::siteStamp().dateTime(),
                                          "", strBallDrawString)) {
                    gameAlreadyOpen = true;
                    detail::abortTransaction();
                    return platform::Variant(false);
                }
            }
            return platform::Variant(recordBall(pintIndex, pstrGameLocation, pstrLogID, pstrTerminalNum, pintLocation,
                                                pstrInkrolling, pstrMTSServer, pintBallRemoved));
        });
        if (gameAlreadyOpen)
            return kGameOpenAlready;
        return removed.boolean() ? 1 : 0;
    } catch (...) {
        raiseFrom("DrawBall");
    }
}

// The database work of one ball, in the caller's transaction; the state is loaded.
bool clsMain::recordBall(std::int16_t pintIndex, const std::string &location, const std::string &logId,
                         const std::string &terminal, std::int16_t position, const std::string &inkrolling,
                         const std::string &server, std::int16_t removedBall)
{
    // One stamp serves the log row, the printed line and the debug line, so all three show the
    // same moment for this ball.
    const core::SiteStamp stamp = core::siteStamp();
    const std::string &date = stamp.date;
    const std::string &time = stamp.time;
    const std::string gameText = vb::CStr(displayedNumber(intGameNumber, intGameRange));
    const int maxBalls = MaxBallsDrawn;
    // The stored draw has to be in intBallArray before the search below. With a stale array, a
    // ball already drawn would be added again instead of being taken out.
    holdStoredDraw(location);
    // The loops below reach slot maxBalls itself, so the array needs maxBalls + 1 places; new
    // places hold 0, which marks an empty one.
    if (static_cast<int>(intBallArray.size()) < maxBalls + 1)
        intBallArray.resize(maxBalls + 1, 0);
    intSelected = pintIndex + 1;
    bool removed = false;
    // Once the draw is full, a ball changes nothing unless a reset or an edit is under way: with
    // 20 of 20 balls held, even one that is in the draw stays there.
    if (intBallCount < maxBalls || fReset || fEdit) {
        // Picking a ball works as a switch: one already in the draw is taken out, any other is
        // added. intSelected is at least 1, so an empty place, held as 0, cannot match.
        for (int slot = 0; slot <= maxBalls; ++slot) {
            if (intBallArray[slot] == intSelected) {
                removed = true;
                intBallArray[slot] = 0;
                // Outside an edit the later balls close up over the gap. During an edit the gap
                // has to stay, so that the correcting ball can take the same position.
                if (fEdit)
                    deSelectBallEdit(slot, location);
                else
                    deSelectBall(slot, location);
                break;
            }
        }
        if (!removed && intBallCount < maxBalls) {
            std::string code;
            // Positions count from 1, and 0 means the next free place. Only a ball given a
            // position is written to keno_trans_log and printed here; a plain ball skips both.
            if (position > 0) {
                // Outside an edit, with 5 balls drawn, positions 1 to 6 are accepted and 7 is
                // refused. During an edit the position must lie within the draw and its slot must
                // be 0, as deSelectBallEdit leaves it.
                const bool editing = fEdit;
                // A position past the next one would leave empty places in the draw, and one
                // that holds a ball during an edit would lose that ball.
                if (editing ? (position > maxBalls || intBallArray[position - 1] != 0) : position > intBallCount + 1)
                    throw platform::ComError(5, "clsMain", "Invalid procedure call or argument");
                // Works from the last ball downwards so that no value is overwritten before it has
                // been moved. With 5, 9, 12 and position 2, 12 goes to slot 3 and 9 to slot 2,
                // which frees slot 1 for the new ball.
                if (!editing)
                    for (int slot = intBallCount - 1; slot >= position - 1; --slot)
                        intBallArray[slot + 1] = intBallArray[slot];
                // The code also picks the board message further down: "NR" is sent for an
                // insertion, while an edit's "EB" and the empty code of a plain ball both go out
                // as "BD".
                code = editing ? "EB" : "NR";
                intBallArray[position - 1] = intSelected;
                std::string notes = "Ball Position = " + vb::Str(static_cast<int>(position))
                    + " Ball Number = " + vb::Str(static_cast<int>(intSelected));
                if (editing)
                    notes += " Ball Removed = " + vb::Str(static_cast<int>(removedBall));
                // The row carries both numbers: GameNumber is the one displayed, which
                // displayedNumber derives from the game range, and absGameNumber is the one the
                // draw is stored under.
                if (m_ado.ExecuteSQL("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, t_stamp_time, GameNumber, "
                                     "absGameNumber, Trans_Type, GameLocation, notes, logid, t_stamp_offset) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                     {numberParam(terminal), date, time, vb::CLng(vb::Val(gameText)),
                                      static_cast<long>(intGameNumber), code, location, notes, numberParam(logId), core::stampOffset(date, time)})) {
                    detail::abortTransaction(); // nothing of this ball is kept
                    return false;
                }
                std::shared_ptr<platform::ComObject> printer = platform::CreateObject("Inkroll.clsPrint", server);
                printLine(printer, {code, time, logId, terminal, location, inkrolling, gameText, terminal,
                                    platform::Variant(), platform::Variant(), platform::Variant(), notes});
            } else {
                intBallArray[intBallCount] = intSelected;
            }
            // The count has not been raised yet, so it is the slot index of the last ball: with 5
            // balls held, the sixth sits in slot 5. Raising the count first would write one place
            // too many.
            updateBallDraw(intBallCount, location);
            ++intBallCount;
            // Read back from the database, so the boards and the debug line show the draw as it
            // was stored.
            const std::string draw = getBallDrawString(intGameNumber, location);
            const StationSettings &station = stationSettings();
            const std::string line = "Date = " + date + " " + time + " Game Number = "
                + vb::Str(static_cast<long>(intGameNumber)) + " Balls Drawn = " + draw;
            if (m_stationScript) {
                // Whether the line is written, and where, is the station's setting.
                m_stationScript->push_back("D" + line);
            } else if (station.ballDrawDebug) {
                const std::string folder = station.ballDrawDebugPath;
                platform::afterCommit([folder, line] { appendDebugLine(folder, line); });
            }
            if (code == "NR")
                send(boardMessage("NR", vb::CStr(static_cast<int>(intSelected)), vb::CStr(static_cast<int>(position)),
                                  draw));
            else
                send(boardMessage("BD", vb::CStr(static_cast<int>(intSelected)), vb::CStr(static_cast<int>(intBallCount)),
                                  draw));
        }
    }
    // Twenty, whatever the configured draw: the boards know the draw as twenty balls.
    if (intBallCount == 20) {
        pauseAfter();
        send(boardMessage("EG"));
    }
    // updateBallDraw stored the state before the count was raised, so this second store is the one
    // that saves the new intBallCount. Without it the next ball would start from the old count.
    storeState(location);
    return removed;
}

// Takes a ball out of a normal draw and closes the gap. With 5, 9, 12 and slot 1 removed, 12 moves
// down to slot 1, the draw becomes 5, 12 and the count goes from 3 to 2. recordBall has already
// set the slot to 0 and put the ball's number in intSelected, which the messages use.
void clsMain::deSelectBall(int slot, const std::string &location)
{
    const int maxBalls = MaxBallsDrawn;
    // With a full draw and its last ball removed there is nothing behind it to move down.
    if (intBallCount == maxBalls && slot == maxBalls - 1) {
        intBallArray[slot] = 0;
    } else {
        for (int s = slot; s < maxBalls; ++s)
            intBallArray[s] = intBallArray[s + 1];
        intBallArray[maxBalls] = 0;
    }
    --intBallCount;
    // drawString takes the index of the last slot and not a number of balls, hence the count less
    // one after the decrement.
    const std::string remaining = drawString(intBallArray, intBallCount - 1, maxBalls);
    const std::string ball = vb::CStr(static_cast<int>(intSelected));
    const std::string count = vb::CStr(static_cast<int>(intBallCount));
    send(boardMessage("UD", ball, count, remaining));
    send(boardMessage("XX", ball, count, remaining));
    updateBallDraw(intBallCount - 1, location);
    fEdit = false;
    storeState(location);
}

// During an edit the removed ball's place stays in the draw as 0 until a ball is put back there.
void clsMain::deSelectBallEdit(int, const std::string &location)
{
    // The slot argument is not needed, because recordBall has already set that place to 0. Only
    // the count changes here, and no ball moves.
    const int maxBalls = MaxBallsDrawn;
    --intBallCount;
    const std::string remaining = drawString(intBallArray, intBallCount, maxBalls);
    const std::string ball = vb::CStr(static_cast<int>(intSelected));
    const std::string count = vb::CStr(static_cast<int>(intBallCount));
    send(boardMessage("UD", ball, count, remaining));
    send(boardMessage("XX", ball, count, remaining));
    // Writes the draw through its last slot whatever the count is, so the 0 of the removed ball
    // and the balls behind it are all stored. GetBallPosition later finds the place by that 0.
    updateBallDraw(maxBalls - 1, location);
    storeState(location);
}

// lastSlot is an index and is included. strBallDrawString has to be built before the two stores,
// which both save it. The count is saved as it stands at the call, so a caller that changes it
// afterwards has to store the state again.
void clsMain::updateBallDraw(int lastSlot, const std::string &location)
{
    strBallDrawString = drawString(intBallArray, lastSlot, MaxBallsDrawn);
    updateBallDrawString(strBallDrawString, intGameNumber, location);
    storeState(location);
}

// Finds the first empty place of the stored draw, counted from 1: "5,0,12" answers 2. Zero means
// that no piece is empty. The numbering is the one recordBall expects for its position.
std::int16_t clsMain::GetBallPosition(const std::string &pstrGameLocation)
{
    try {
        PrivGetParam(pstrGameLocation);
        const auto parts = splitLimited(strBallDrawString, ',', MaxBallsDrawn);
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (vb::Val(vb::Trim(parts[i])) == 0)
                return static_cast<std::int16_t>(i + 1);
        return 0;
    } catch (...) {
        raiseFrom("GetBallPosition");
    }
}

// Shows the last closed game on the boards as best it can. Each step swallows its own errors,
// because this runs after every ball of an automatic draw and a display problem must not stop the
// draw.
void clsMain::SendLastGameToBoard(const std::string &location, int ballsPerGame, long gameRange)
{
    long game = 0;
    std::string draw;
    try {
        auto rs = m_ado.OpenClientRecordSet(
            "SELECT MAX(absGameNumber) AS X FROM keno_ball_draw WHERE GameStatus = 'C' AND GameLocation = ?", {location});
        // The number is assigned before the draw is read, so if only the second read fails the
        // board can still show which game it is.
        game = vb::CLng(rs.field("X"));
        draw = getBallDrawString(game, location);
    } catch (...) {
        // The frame still goes out; what could not be read stays blank on the board.
    }
    long displayed = 0;
    try {
        displayed = displayedNumber(game, gameRange);
    } catch (...) {
    }
    const auto frame = kenoBoardFrame(draw, ballsPerGame, displayed);
    std::string values;
    for (std::size_t i = 0; i < frame.size(); ++i)
        values += (i ? "," : "") + vb::CStr(frame[i]);
    try {
        send(boardMessage("KB", values));
    } catch (...) {
    }
}

// Draws random balls through DrawBall, one at a time. With onLoad it tops up a draw that was begun
// earlier and then leaves; without it, it draws n balls, refreshes the last game on the boards
// after each, and finally reloads the array and the count from the stored draw.
void clsMain::drawRandomBalls(std::int16_t n, const std::string &location, std::int16_t numberOfBalls,
                              std::int64_t sinceReboot, bool onLoad, const std::string &server)
{
    PrivGetParam(location);
    std::set<int> drawn;
    int first = 1;
    const auto stored = splitLimited(strBallDrawString, ',', n);
    int storedCount = 0;
    for (const auto &piece : stored) {
        const int ball = static_cast<int>(vb::Val(vb::Trim(piece)));
        if (ball != 0) {
            drawn.insert(ball);
            ++storedCount;
        }
    }
    // Only the missing balls are drawn: with 7 of 20 stored, first becomes 8 and 13 balls follow.
    // A draw that is already complete is left alone.
    if (onLoad) {
        if (storedCount >= n)
            return;
        first = storedCount + 1;
    }
    std::unique_ptr<clsRand> source = createRandomSource();
    for (int i = first; i <= n; ++i) {
        int value = 0;
        // A value outside the board, or one already in the draw (stored or new), is drawn again:
        // handed to the draw it would take that ball back out.
        for (int attempt = 0;; ++attempt) {
            // The limit turns an endless loop into an error when the source cannot give a new
            // ball, for instance because numberOfBalls is smaller than the draw needs.
            if (attempt == 100000)
                throw platform::ComError(kBallNotRecorded, "clsMain", "The random-number source gives no new ball.");
            value = source->VBkiss_rnd(numberOfBalls, location, n, static_cast<std::int16_t>(i), sinceReboot);
            if (value >= 1 && value <= numberOfBalls && value <= 80 && !drawn.count(value))
                break;
        }
        drawn.insert(value);
        // The stored count is read before and after the ball, and a difference other than 1 stops
        // the draw. This catches a ball refused by a full draw, where both counts would be 20, and
        // a ball taken out, where the count falls.
        const std::int16_t before = vb::CInt(GetParam(location).field("intBallCount"));
        DrawBall(static_cast<std::int16_t>(value - 1), location, "", "", 0, "", server, 0, false);
        const std::int16_t after = vb::CInt(GetParam(location).field("intBallCount"));
        if (after != before + 1)
            throw platform::ComError(kBallNotRecorded, "clsMain",
                                     "Ball " + vb::CStr(value) + " could not be recorded. The draw holds "
                                         + vb::CStr(static_cast<int>(after)) + " balls.");
        // The callback is optional and runs only for a ball proved to be stored; it gets the new
        // count first and the ball second.
        if (m_ballRecorded)
            m_ballRecorded(after, value);
        if (!onLoad)
            SendLastGameToBoard(location, n, intGameRange);
    }
    if (onLoad)
        return;
    const std::string draw = getBallDrawStringFromBdrawParam2(location);
    PrivGetParam(location);
    const auto pieces = splitAll(draw);
    for (int slot = 0; slot < n && slot < static_cast<int>(intBallArray.size()); ++slot)
        intBallArray[slot] = 0;
    intBallCount = 0;
    // Only pieces of 1 or more count as balls, so empty places do not raise the count: "5,0,12"
    // gives 2.
    for (const auto &piece : pieces)
        if (vb::Val(vb::Trim(piece)) >= 1)
            ++intBallCount;
    storeStateAtServer(location);
    // Bounded by the array as well as by the pieces, so a stored draw longer than the array cannot
    // write past its end.
    for (std::size_t slot = 0; slot < pieces.size() && slot < intBallArray.size(); ++slot)
        intBallArray[slot] = static_cast<int>(vb::Val(vb::Trim(pieces[slot])));
}

// Draws a game's full set of balls, with the boards' last game refreshed after each one;
// AutoDrawOnLoad is the variant that only completes a draw.
void clsMain::AutoDraw(std::int16_t pintBallsDrawnPerGame, const std::string &pstrGameLocation,
                       std::int16_t pintNumberOfBalls, std::int64_t pintBallsSinceReboot,
                       const std::string &pstrMTSServer)
{
    try {
        drawRandomBalls(pintBallsDrawnPerGame, pstrGameLocation, pintNumberOfBalls, pintBallsSinceReboot, false,
                        pstrMTSServer);
    } catch (...) {
        raiseFrom("AutoDraw");
    }
}

// Safe to call for a draw that is already complete in the sense that it then draws nothing;
// otherwise it adds just the balls still missing.
void clsMain::AutoDrawOnLoad(std::int16_t pintBallsDrawnPerGame, const std::string &pstrGameLocation,
                             std::int16_t pintNumberOfBalls, std::int64_t pintBallsSinceReboot,
                             const std::string &pstrMTSServer)
{
    try {
        drawRandomBalls(pintBallsDrawnPerGame, pstrGameLocation, pintNumberOfBalls, pintBallsSinceReboot, true,
                        pstrMTSServer);
    } catch (...) {
        raiseFrom("AutoDrawOnLoad");
    }
}

// ---- Edit and the undo of a calculation ---------------------------------------------------------

std::string clsMain::ReCalculateTickets(const std::string &pstrGameLocation, const std::string &pstrTerminalNumber,
                                        const std::string &pstrLogID, std::int32_t pintGameNumber,
                                        const std::string &, std::int16_t, const std::string &)
{
    const std::string &location = pstrGameLocation;
    // Undoes a game's calculation and answers "0", or a code: "-34" and "-35" for several or no
    // shift rows, "-31" and "-32" for several or no "GP" rows, "-33" for the ticket values, "-37"
    // for the ticket status, "-36" for the log row. Within an edit the transaction is the edit's,
    // so a failure here takes the whole edit back.
    try {
        const platform::Variant result = platform::runInContext(kRequired, [&] {
            const core::SiteStamp stamp = core::siteStamp();
            const std::string &date = stamp.date;
            const std::string &time = stamp.time;
            // A coded failure takes back the steps already done: the undo is all or nothing.
            auto fail = [](const char *code) {
                detail::abortTransaction();
                return platform::Variant(code);
            };
            auto shiftRows = m_ado.OpenClientRecordSet("SELECT Shift FROM keno_shift WHERE GameLocation = ?", {location});
            if (shiftRows.RecordCount() > 1)
                return fail("-34");
            if (shiftRows.RecordCount() == 0)
                return fail("-35");
            const std::int16_t shift = fieldInteger(shiftRows, "Shift");
            auto payout = m_ado.OpenClientRecordSet(
                "SELECT amount FROM keno_trans_log WHERE GameLocation = ? AND trans_type = 'GP' AND absGameNumber = ?",
                {location, static_cast<long>(pintGameNumber)});
            if (payout.RecordCount() > 1)
                return fail("-31");
            if (payout.RecordCount() == 0)
                return fail("-32");
            // The "RP" row carries the "GP" amount with its sign turned, so the two cancel out:
            // 12.50 logged at the payout is logged here as -12.50.
            const double amount = vb::RoundCents(-vb::CDbl(payout.field("amount")));
            const platform::VariantList game{location, static_cast<long>(pintGameNumber)};
            // LastGameCalculated limits this to rows whose latest calculation was this game. The
            // Prev columns hold a single earlier value, so the undo can go back one calculation
            // and no further.
            if (m_ado.ExecuteSQL("UPDATE keno_child SET ValueOfTicket = PrevValueOfTicket, RolloverValue = "
                                 "PrevRolloverValue WHERE GameLocation = ? AND LastGameCalculated = ?", game))
                return fail("-33");
            // Rows with status 'P' keep it. In SQL a NULL status also fails the "<>" test, so
            // those rows are not touched here; the next statement deals with them.
            if (m_ado.ExecuteSQL("UPDATE keno_parent SET status = prevstatus WHERE GameLocation = ? AND status <> 'P' "
                                 "AND LastGameCalculated = ?", game))
                return fail("-37");
            // Copying prevstatus can leave a NULL status behind, and this turns it into 'G'. The
            // condition names the location only, so it reaches NULL rows of other games there too.
            if (m_ado.ExecuteSQL("UPDATE keno_parent SET status = 'G' WHERE GameLocation = ? AND status IS NULL",
                                 {location}))
                return fail("-37");
            if (m_ado.ExecuteSQL("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, absGameNumber, Trans_Type, "
                                 "GameLocation, t_stamp_time, amount, logid, shift, t_stamp_offset) VALUES (?, ?, ?, 'RP', ?, ?, ?, ?, ?, ?)",
                                 {numberParam(pstrTerminalNumber), date, static_cast<long>(pintGameNumber), location,
                                  time, amount, numberParam(pstrLogID), static_cast<int>(shift), core::stampOffset(date, time)}))
                return fail("-36");
            return platform::Variant("0");
        });
        return result.text();
    } catch (...) {
        raiseFrom("ReCalculateTickets", false);
    }
}

// Turns the state back to the previous game and marks it as under edit, after undoing that game's
// calculation. Edit then reads this stored state and shows it on the boards.
void clsMain::recordEdit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
                         const std::string &pstrTerminalNum, const std::string &pstrMTSServer,
                         const std::string &pintGameRange, const std::string &pstrInkrolling)
{
    const std::string &location = pstrGameLocation;
    try {
        m_objContext = platform::ObjectContext::current();
        // The edit's database work is one transaction: the EG row with its EV marking, the undo of
        // the calculation and the state that names the edited game stand or fall together.
        runPrinting(kRequired, [&] {
            auto shiftRows = privGetShift(location);
            PrivGetParam(location);
            fEdit = true;
            const std::int32_t edited = GetPreviousGameNumber(intGameNumber);
            const std::int16_t shift = fieldInteger(shiftRows, "Shift");
            const core::SiteStamp stamp = core::siteStamp();
            // The edited game's number is passed explicitly because intGameNumber still names the
            // current game at this point; it is changed only afterwards.
            insertTransaction(edited, stamp.date, stamp.time, "EG", location,
                              static_cast<int>(intTerminalNum), shift, pstrTempLogId, pstrInkrolling, pstrMTSServer, "");
            intGameNumber = edited;
            const std::string result = ReCalculateTickets(location, pstrTerminalNum, pstrTempLogId, intGameNumber,
                                                          pstrMTSServer, vb::CInt(platform::Variant(pintGameRange)),
                                                          pstrInkrolling);
            if (result != "0") {
                // The undo reports failure as text, so it is turned into an exception here; a
                // normal return would let the edit carry on without its undo.
                const long code = static_cast<long>(vb::Val(result));
                throw platform::ComError(code, "clsMain.Edit", undoFailureText(code));
            }
            const std::string draw = getBallDrawString(intGameNumber, location);
            const auto entries = splitAll(draw);
            // Pieces are counted whatever their value, so an empty place held as 0 still counts
            // towards the length.
            if (static_cast<int>(entries.size()) < MaxBallsDrawn)
                throw platform::ComError(kDrawTooShort, "clsMain.Edit",
                                         "Houston we have a problem... we have less than 20 balls in the draw.");
            fEdit = true;
            intBallCount = static_cast<std::int16_t>(entries.size());
            strBallDrawString = draw;
            // Stores fEdit together with the stepped-back game number, the count and the draw. The
            // later clear, draw and close load their state afresh and know of the edit only
            // through this store.
            storeState(location);
            return platform::Variant();
        });
    } catch (...) {
        raiseFrom("Edit");
    }
}

void clsMain::Edit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
                   const std::string &pstrTerminalNum, const std::string &pstrMTSServer,
                   const std::string &pintGameRange, const std::string &pstrInkrolling)
{
    const std::string &location = pstrGameLocation;
    try {
        m_objContext = platform::ObjectContext::current();
        // The edit's rows and the calculation it takes back are the site server's to write (this
        // process's on a site without one); the boards hear of the edit only once it stands. A
        // console without its boards' connection is refused before anything is written.
        boardSocket();
        const auto records = gameRecordsAt(pstrMTSServer);
        platform::callMember(*records, "Edit", &GameRecords::Edit, pstrGameLocation, pstrTempLogId, pstrTerminalNum,
                             pstrMTSServer, pintGameRange, pstrInkrolling);
        // Brings in the edited game's number, which was stored through the records object; the
        // board messages below would otherwise name the game that was current before.
        PrivGetParam(location);
        send(boardMessage("GS", "3"));
        send(boardMessage("EB", vb::CStr(displayedNumber(intGameNumber, intGameRange))));
        const std::string draw = getBallDrawString(intGameNumber, location);
        core::WaitSecs(1);
        // Passing true keeps the stored ball count. The clear wipes the boards' balls, so it has
        // to come before the draw is shown again.
        Clear(location, true);
        core::WaitSecs(1);
        // The draw stays stored as it is: the boards are shown it again ball by ball, and the
        // operator then takes out and puts in only the balls being corrected.
        const auto entries = splitAll(draw);
        // Filled without gaps, apart from the stored draw, purely for the messages. The balls are
        // sent and not passed to DrawBall, which would find each one in the stored draw and take
        // it out.
        std::vector<int> shown(MaxBallsDrawn + 1, 0);
        int count = 0;
        for (int i = 0; i < MaxBallsDrawn && i < static_cast<int>(entries.size()); ++i) {
            const std::string entry = vb::Trim(entries[i]);
            if (entry.empty() || vb::Val(entry) < 1)
                continue;
            shown[count] = static_cast<int>(vb::Val(entry));
            ++count;
            // Each message carries the ball, its running number and the draw so far: for 5, 9, 12
            // the second one sends 9, 2 and the draw up to 9.
            send(boardMessage("BD", vb::CStr(shown[count - 1]), vb::CStr(count), drawString(shown, count - 1, MaxBallsDrawn)));
            core::WaitSecs(1);
        }
    } catch (...) {
        raiseFrom("Edit");
    }
}

// ---- Verification ---------------------------------------------------------------------------

bool clsMain::VerifyGame(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                         const std::string &pstrLogID, const std::string &pstrMTSServer, std::int16_t pintGameRange,
                         bool pfGameEdit, const std::string &pstrInkrolling)
{
    const std::string &location = pstrGameLocation;
    try {
        platform::runInContext(kRequired, [&] {
            // The ReCalculateTickets called on this object belongs to the calculation component
            // and is not this class's method of the same name, which undoes a calculation. An
            // edited game passes its number explicitly; the normal calculation is called without
            // one.
            std::shared_ptr<platform::ComObject> calculation = platform::CreateObject("Winreckon.clsWinreckon", pstrMTSServer);
            PrivGetParam(location);
            const std::int16_t lastBall = GetLastBallCalled(location, intGameNumber, MaxBallsDrawn);
            const std::int32_t verified = intGameNumber;
            const std::int32_t next = nextGameNumber(verified, intGameRange);
            // The game counts as verified only once its tickets are calculated: the calculation
            // writes the game's VG row itself, and the boards' notice follows its "0".
            const platform::Variant answer = pfGameEdit
                ? calculation->call("ReCalculateTickets", {location, pstrTerminalNum, pstrLogID,
                                                           static_cast<long>(verified), pstrMTSServer,
                                                           static_cast<int>(pintGameRange), pstrInkrolling})
                : calculation->call("CalculateTickets", {location, pstrTerminalNum, pstrLogID, pstrMTSServer,
                                                         static_cast<int>(pintGameRange), pstrInkrolling});
            const std::string result = vb::Trim(vb::CStr(answer));
            // The exception leaves the transaction block before the state moves on, so a game
            // whose calculation failed stays the current one.
            if (result != "0") {
                const long code = static_cast<long>(vb::Val(result));
                throw platform::ComError(code, "clsMain.VerifyGame", calculationFailureText(code));
            }
            send(boardMessage("LT", vb::CStr(static_cast<int>(lastBall))));
            send(boardMessage("GS", "4"));
            fReset = false;
            fEdit = false;
            strBallDrawString.clear();
            // Moves the state to the game after the verified one. After an edit this leads forward
            // again from the game recordEdit had stepped back to.
            intGameNumber = next;
            storeState(location);
            return platform::Variant();
        });
        return true;
    } catch (...) {
        raiseFrom("VerifyGame");
    }
}

// Brings a stored draw back onto a console that is starting: it clears first and then passes the
// stored balls to DrawBall in their order, a second apart.
void clsMain::LoadOpenGame(const std::string &pstrGameLocation)
{
    try {
        PrivGetParam(pstrGameLocation);
        Clear(pstrGameLocation, false);
        core::WaitSecs(1);
        // The pieces are taken out before the members are emptied below, since they are the list
        // of balls to replay.
        const auto entries = splitAll(strBallDrawString);
        strBallDrawString.clear();
        intBallCount = 0;
        // Uses the larger of the station's setting and the stored maximum, so the array is long
        // enough for either.
        const int slots = std::max<int>(stationSettings().ballsDrawnPerGame, MaxBallsDrawn);
        intBallArray.assign(slots + 1, 0);
        drawHeldFor(pstrGameLocation);
        for (const auto &entry : entries) {
            const double ball = vb::Val(vb::Trim(entry));
            // Skips blanks and empty places. A 0 would become index -1, which DrawBall refuses
            // with an error that would end the whole load.
            if (ball < 1)
                continue;
            DrawBall(static_cast<std::int16_t>(ball - 1), pstrGameLocation, "", "", 0, "", "", 0, true);
            core::WaitSecs(1);
        }
        storeStateAtServer(pstrGameLocation);
    } catch (...) {
        raiseFrom("LoadOpenGame");
    }
}

// The station's side of opening a game: the records object does the opening, and the members are
// then reloaded and the array emptied to match. An answer of false ends the program after a
// message.
void clsMain::InitGame(const std::string &pstrGameLocation)
{
    try {
        const bool opened = platform::callMember(*records(), "InitGame", &GameRecords::InitGame, pstrGameLocation);
        PrivGetParam(pstrGameLocation);
        intBallArray.assign(std::max<int>(MaxBallsDrawn, 0) + 1, 0);
        drawHeldFor(pstrGameLocation);
        if (!opened) {
            showMessage("Attempted to open a game failed, because game was already open.  Software will exit.");
            endProgram();
        }
    } catch (...) {
        raiseFrom("InitGame");
    }
}

// Answers false when the game was already open, which is an expected outcome and not an exception,
// so that InitGame can tell it from a failure.
bool clsMain::recordInitGame(const std::string &pstrGameLocation)
{
    try {
        bool alreadyOpen = false;
        platform::runInContext(kRequired, [&] {
            PrivGetParam(pstrGameLocation);
            intBallArray.assign(std::max<int>(MaxBallsDrawn, 0) + 1, 0);
            drawHeldFor(pstrGameLocation);
            const bool opened = insertBallDrawString(intGameNumber, intTerminalNum, pstrGameLocation,
                                                     core::siteStamp().dateTime(), "", "");
            if (!opened) {
                alreadyOpen = true;
                return platform::Variant();
            }
            // Reached only once the draw row is in, so an opening that is refused leaves the
            // stored state as it was.
            PrivSetParam(fEdit, fReset, intBallCount, strBallDrawString, intSelected, intMinGameTime, -1,
                         platform::Variant(0), intGameNumber, 0, pstrGameLocation,
                         vb::CStr(static_cast<long>(intTerminalNum)), strLogId);
            return platform::Variant();
        });
        return !alreadyOpen;
    } catch (...) {
        raiseFrom("InitGame");
    }
}

} // namespace engine
