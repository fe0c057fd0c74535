/*
 * Does the database work of a location's keno game: its state row in KENO_BDRAWPARAM2, its draw
 * rows, its log rows and the archive. PrivGetParam loads the state row into members that the
 * numbering, storing and logging methods then read, so it has to run before them. SetParam and
 * pubInsertBallDrawString hand their writes to a GameRecords object, while the matching record
 * members hold the SQL. Board messages wait for the commit or go into a script, and log lines wait
 * for the end of the outermost printing body. Errors are raised again under the member's own name
 * by raiseFrom.
 */
#include <engine/clsMain.h>

#include <engine/EngineSettings.h>
#include <engine/GameRecords.h>
#include <engine/GameRules.h>
#include <engine/clsSocket.h>
#include <engine/engine_p.h>

#include <core/rules/GameLock.h>
#include <core/KenoCodes.h>
#include <core/rules/RestoredDatabase.h>
#include <core/rules/SiteClock.h>

#include <vb/Conversions.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/TypedCall.h>

#include <exception>

namespace engine {

// Shared by the whole process: boardSocket falls back to it for an engine that was given no socket
// of its own.
std::shared_ptr<clsSocket> g_oSocket;

namespace detail {

platform::Variant numberParam(const std::string &text)
{
    // Blank text becomes 0, so an empty terminal number or log id is bound as 0. Text that is not
    // a number raises error 13 while the parameters are being built, before the statement runs.
    const std::string trimmed = vb::Trim(text);
    if (trimmed.empty())
        return platform::Variant(0);
    if (!vb::IsNumeric(trimmed))
        throw platform::ComError(13, "clsMain", "Type mismatch");
    return platform::Variant(static_cast<long long>(vb::CLng(platform::Variant(trimmed))));
}

platform::Variant numberParam(const platform::Variant &value)
{
    // An integer passes through as it is. Other values go by their text and so meet the same blank
    // and numeric rules as the overload above.
    if (value.type() == platform::Variant::Type::Integer)
        return value;
    return numberParam(vb::CStr(value));
}

std::int16_t fieldInteger(const platform::Recordset &rs, const std::string &name)
{
    return vb::CInt(rs.field(name));
}

std::string fieldText(const platform::Recordset &rs, const std::string &name)
{
    const platform::Variant &value = rs.field(name);
    // A Null column raises error 94 instead of reading as empty text. Where Null is an accepted
    // value, as with StartTime in PrivGetParam, the caller has to test the field itself.
    if (value.isNull())
        throw platform::ComError(94, "clsMain", "Invalid use of Null");
    return vb::CStr(value);
}

void abortTransaction()
{
    // Outside a component context there is no vote to cast, and the error being raised is then the
    // sole sign of failure.
    if (platform::ObjectContext *context = platform::ObjectContext::current())
        context->SetAbort();
}

std::string joinScript(const std::vector<std::string> &script)
{
    std::string text;
    // The line feed is the separator, so an entry must not contain one: splitScript would give it
    // back as two entries.
    for (const auto &entry : script)
        text += (text.empty() ? "" : "\n") + entry;
    return text;
}

std::vector<std::string> splitScript(const std::string &text)
{
    std::vector<std::string> script;
    std::size_t start = 0;
    while (start < text.size()) {
        // Taking the smaller value turns "not found" into the text's length, so the last entry is
        // cut correctly and the loop then ends. A line feed at the very end adds no empty entry.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        script.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return script;
}

} // namespace detail

using detail::fieldInteger;
using detail::fieldText;
using detail::numberParam;

// The socket may be null here. It is looked for when a message is sent, so an engine that sends
// nothing needs none.
clsMain::clsMain(std::shared_ptr<clsSocket> socket, core::Deliverable deliverable)
    : m_ado(deliverable), m_socket(std::move(socket))
{
}

clsMain::~clsMain() = default;

// Must be called from inside a catch block: it rethrows the exception in flight to find out its
// kind, and with none in flight the bare throw would end the program. A ComError keeps its number
// and description but gets this member as its source; other standard exceptions become error 440
// with their own text.
void clsMain::raiseFrom(const char *member, bool abort)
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
    // With abort set, the vote against the transaction is cast before the error leaves, even if a
    // caller then catches it. Plain reads pass false and leave that decision to the caller.
    if (abort)
        detail::abortTransaction();
    throw platform::ComError(m_lngErrNum, std::string("clsMain.") + member, m_strErrDesc);
}

void clsMain::execute(const char *member, const std::string &statement, const platform::VariantList &params,
                      long *recordsAffected)
{
    long affected = 0;
    // ExecuteSQL answers true on failure, which is turned into an exception here. Code after
    // execute can rely on the statement having run, but not on it having touched a row; a caller
    // that cares asks for the count, as Archive does.
    if (m_ado.ExecuteSQL(statement, params, nullptr, affected))
        throw platform::ComError(m_ado.LastErrorNumber(), std::string("clsMain.") + member,
                                 m_ado.LastErrorDescription());
    if (recordsAffected)
        *recordsAffected = affected;
}

std::shared_ptr<clsSocket> clsMain::boardSocket() const
{
    // The engine's own socket goes before the shared one. With neither, error 91 is raised, so a
    // caller always gets a usable pointer.
    std::shared_ptr<clsSocket> socket = m_socket ? m_socket : g_oSocket;
    if (!socket)
        throw platform::ComError(91, "clsMain", "Object variable or With block variable not set");
    return socket;
}

void clsMain::send(const std::string &message)
{
    // While a script is being kept nothing is sent from here: the message is stored behind the
    // letter M for the station to send.
    if (m_stationScript) {
        m_stationScript->push_back("M" + message);
        return;
    }
    // The socket is looked up now, not at commit, so a missing one fails the call while its work
    // can still be rolled back. The captured pointer keeps the socket alive until the message goes
    // out.
    platform::afterCommit([socket = boardSocket(), message] { socket->SendData(message); });
}

std::shared_ptr<platform::ComObject> clsMain::records() const
{
    return stationGameRecords();
}

// ---- Component services -------------------------------------------------------------------

void clsMain::Activate()
{
    // Activation fails without a context, since the object would have no transaction to vote on.
    // Deactivate drops the pointer again.
    m_objContext = platform::ObjectContext::current();
    if (!m_objContext)
        throw platform::ComError(kContextNotSet, "clsMain.Activate", "MTS Object Context not set.");
}

void clsMain::Deactivate()
{
    m_objContext = nullptr;
}

// ---- Configuration and state ----------------------------------------------------------------

platform::Recordset clsMain::PopulateGameConfig(const std::string &pstrGameLocation)
{
    try {
        return m_ado.OpenClientRecordSet("SELECT * FROM keno_game_config WHERE GameLocation = ?",
                                         {vb::Trim(pstrGameLocation)});
    } catch (...) {
        raiseFrom("PopulateGameConfig", false);
    }
}

platform::Recordset clsMain::GetParam(const std::string &pstrGameLocation)
{
    try {
        return m_ado.OpenClientRecordSet("SELECT * FROM KENO_BDRAWPARAM2 WHERE gamelocation = ?", {pstrGameLocation});
    } catch (const platform::ComError &error) {
        // The number and text go to showMessage before the error travels on. Exceptions of other
        // kinds are raised again without a message.
        showMessage(vb::CStr(error.number()) + " " + error.description() + " in get param");
        raiseFrom("GetParam", false);
    } catch (...) {
        raiseFrom("GetParam", false);
    }
}

platform::Recordset clsMain::GetShift(const std::string &pstrGameLocation)
{
    try {
        // An error from privGetShift passes through raiseFrom twice, and the outer pass replaces
        // the source, so callers see clsMain.GetShift. The number of rows is not checked: none or
        // several shift records are for the caller to handle.
        return privGetShift(pstrGameLocation);
    } catch (...) {
        raiseFrom("GetShift", false);
    }
}

platform::Recordset clsMain::privGetShift(const std::string &pstrGameLocation)
{
    try {
        return m_ado.OpenClientRecordSet("SELECT Shift FROM keno_shift WHERE GameLocation = ?", {pstrGameLocation});
    } catch (...) {
        raiseFrom("privGetShift", false);
    }
}

std::int16_t clsMain::getMinGameTime(const std::string &pstrGameLocation)
{
    try {
        // Reads the configured minimum, not the copy in the state row that PrivGetParam loads into
        // intMinGameTime. The two can differ until writeState next copies the configuration
        // across.
        auto rs = m_ado.OpenClientRecordSet("SELECT MinGameTimeOpen FROM keno_game_config WHERE GameLocation = ?",
                                            {pstrGameLocation});
        return fieldInteger(rs, "MinGameTimeOpen");
    } catch (...) {
        raiseFrom("getMinGameTime");
    }
}

double clsMain::GetBallDrawDelaySecs(const std::string &pstrGameLocation)
{
    try {
        auto rs = m_ado.OpenClientRecordSet("SELECT BallDrawDelaySecs FROM keno_game_config WHERE GameLocation = ?",
                                            {pstrGameLocation});
        // A negative answer is a code and not a delay: -1 for several configuration rows, -2 for
        // none. Callers have to test for it before waiting.
        if (rs.RecordCount() > 1)
            return -1;
        if (rs.RecordCount() == 0)
            return -2;
        return vb::CDbl(platform::Variant(vb::Trim(fieldText(rs, "BallDrawDelaySecs"))));
    } catch (...) {
        raiseFrom("GetBallDrawDelaySecs", false);
    }
}

void clsMain::PrivGetParam(const std::string &pstrGameLocation)
{
    try {
        // Loading overwrites the members, so changes not yet stored are lost. Store the state
        // before calling a method that reloads it, such as getNextGameNumber or insertTransaction.
        auto rs = m_ado.OpenClientRecordSet("SELECT * FROM KENO_BDRAWPARAM2 WHERE gamelocation = ?", {pstrGameLocation});
        intAutoBoardClear = fieldInteger(rs, "intAutoBoardClear");
        intAutoClose = fieldInteger(rs, "intAutoClose");
        intAutoStart = fieldInteger(rs, "intAutoStart");
        intGameRange = fieldInteger(rs, "intGameRange");
        intMinGameTime = fieldInteger(rs, "intMinGameTime");
        MaxBallsDrawn = fieldInteger(rs, "MaxBallsDrawn");
        intTerminalNum = fieldInteger(rs, "intTerminalNum");
        intBallFound = fieldInteger(rs, "intBallFound");
        intBallCount = fieldInteger(rs, "intBallCount");
        intSelected = fieldInteger(rs, "intSelected");
        intGameNumber = vb::CLng(rs.field("intGameNumber"));
        // Any value other than 0 reads as true; the engine itself writes true as -1.
        fEdit = fieldInteger(rs, "fEdit") != 0;
        fReset = fieldInteger(rs, "fReset") != 0;
        fGameExists = fieldInteger(rs, "fGameExists") != 0;
        fOpenGame = fieldInteger(rs, "fOpenGame") != 0;
        strLogId = fieldText(rs, "strLogId");
        strBallDrawString = fieldText(rs, "strBallDrawString");
        const platform::Variant &start = rs.field("StartTime");
        // A Null start time is held as the text "0", which lets closeRecordedAlready compare it as
        // text without a Null test.
        StartTime = start.isNull() ? "0" : vb::CStr(start);
        // The array grows but is not shrunk, and balls already in it stay. It gets one slot more
        // than MaxBallsDrawn, so 20 balls need 21 slots; a negative count is taken as 0.
        if (intBallArray.size() < static_cast<std::size_t>(std::max<int>(MaxBallsDrawn, 0)) + 1)
            intBallArray.resize(std::max<int>(MaxBallsDrawn, 0) + 1, 0);
    } catch (...) {
        raiseFrom("PrivGetParam");
    }
}

void clsMain::writeState(const std::vector<platform::Variant> &values, const std::string &location,
                         std::int16_t maxBallsDrawn, std::int16_t gameRange, const char *member)
{
    // Four columns are copied from the configuration at each write, so a changed setting reaches
    // the state row with the next store. This is also why the minimum game time that SetParam
    // receives is not among the values.
    auto config = PopulateGameConfig(location);
    // The caller's twelve values must stand in the order of the statement's first twelve
    // placeholders, from fEdit to strLogId. The configuration values follow them.
    platform::VariantList params(values.begin(), values.end());
    params.push_back(fieldInteger(config, "MinGameTimeOpen"));
    params.push_back(fieldInteger(config, "AutoStart"));
    params.push_back(fieldInteger(config, "AutoClose"));
    params.push_back(fieldInteger(config, "AutoBoardClear"));
    std::string statement =
        "UPDATE KENO_BDRAWPARAM2 SET fEdit = ?, fReset = ?, intBallCount = ?, strBallDrawString = ?, "
        "intSelected = ?, fGameExists = ?, intBallFound = ?, intGameNumber = ?, fOpenGame = ?, strGameLocation = ?, "
        "intTerminalNum = ?, strLogId = ?, intMinGameTime = ?, intAutoStart = ?, intAutoClose = ?, "
        "intAutoBoardClear = ?, intNumGames = 0";
    // A maxBallsDrawn of 0 leaves both MaxBallsDrawn and intGameRange as they are stored, and
    // gameRange is then ignored.
    if (maxBallsDrawn > 0) {
        statement += ", MaxBallsDrawn = ?, intGameRange = ?";
        params.push_back(static_cast<int>(maxBallsDrawn));
        params.push_back(static_cast<int>(gameRange));
    }
    statement += " WHERE gamelocation = ?";
    // The location is bound last because its placeholder closes the statement, after the two
    // optional ones.
    params.push_back(location);
    execute(member, statement, params);
}

void clsMain::SetParam(std::int16_t fEditValue, std::int16_t fResetValue, std::int16_t ballCount,
                       const std::string &drawText, std::int16_t selected, std::int16_t minGameTime,
                       std::int16_t gameExists, const platform::Variant &ballFound, std::int32_t gameNumber,
                       std::int16_t openGame, const std::string &pstrGameLocation, const std::string &strTerminalNum,
                       const std::string &logId, std::int16_t maxBalls, std::int16_t gameRange)
{
    try {
        // Nothing is written by this engine itself: the GameRecords object does it, and can refuse
        // a state that names a game the draw is not at. Whichever side fails, the error reaches
        // the caller as clsMain.SetParam.
        platform::callMember(*records(), "SetParam", &GameRecords::SetParam, fEditValue, fResetValue, ballCount,
                             drawText, selected, minGameTime, gameExists, ballFound, gameNumber, openGame,
                             pstrGameLocation, strTerminalNum, logId, maxBalls, gameRange);
    } catch (...) {
        raiseFrom("SetParam");
    }
}

void clsMain::recordSetParam(std::int16_t fEditValue, std::int16_t fResetValue, std::int16_t ballCount,
                             const std::string &drawText, std::int16_t selected, std::int16_t,
                             std::int16_t gameExists, const platform::Variant &ballFound, std::int32_t gameNumber,
                             std::int16_t openGame, const std::string &pstrGameLocation,
                             const std::string &strTerminalNum, const std::string &logId, std::int16_t maxBalls,
                             std::int16_t gameRange)
{
    try {
        // The unnamed argument is the minimum game time, which writeState takes from the
        // configuration instead. The terminal number is converted to a number, while the log id is
        // bound as the text given.
        writeState({static_cast<int>(fEditValue), static_cast<int>(fResetValue), static_cast<int>(ballCount), drawText,
                    static_cast<int>(selected), static_cast<int>(gameExists), numberParam(ballFound),
                    static_cast<long>(gameNumber), static_cast<int>(openGame), pstrGameLocation,
                    numberParam(strTerminalNum), logId},
                   pstrGameLocation, maxBalls, gameRange, "SetParam");
    } catch (...) {
        raiseFrom("SetParam");
    }
}

void clsMain::PrivSetParam(bool edit, bool reset, std::int16_t ballCount, const std::string &drawText,
                           std::int16_t selected, std::int16_t, std::int16_t gameExists,
                           const platform::Variant &ballFound, std::int32_t gameNumber, std::int16_t openGame,
                           const std::string &pstrGameLocation, const std::string &strTerminalNum,
                           const std::string &logId)
{
    // Passing 0 for both limits keeps the stored balls per game and range. Errors carry the name
    // SetParam, the member that callers outside know.
    try {
        // Flags are stored as the integers -1 (true) and 0.
        writeState({edit ? -1 : 0, reset ? -1 : 0, static_cast<int>(ballCount), drawText, static_cast<int>(selected),
                    static_cast<int>(gameExists), numberParam(ballFound), static_cast<long>(gameNumber),
                    static_cast<int>(openGame), pstrGameLocation, numberParam(strTerminalNum), logId},
                   pstrGameLocation, 0, 0, "SetParam");
    } catch (...) {
        raiseFrom("SetParam");
    }
}

void clsMain::storeState(const std::string &location)
{
    // The stored fGameExists, intBallFound and fOpenGame are set to 0 whatever the members hold,
    // and the members keep their old values until PrivGetParam runs again.
    PrivSetParam(fEdit, fReset, intBallCount, strBallDrawString, intSelected, intMinGameTime, 0, platform::Variant(0),
                 intGameNumber, 0, location, vb::CStr(static_cast<long>(intTerminalNum)), strLogId);
}

// The values storeState writes, as SetParam takes them (flags -1 and 0, MaxBallsDrawn left as it is).
void clsMain::storeStateAtServer(const std::string &location)
{
    // Takes the way through SetParam, and so through the GameRecords object, where storeState runs
    // the update on this engine's own connection.
    SetParam(fEdit ? -1 : 0, fReset ? -1 : 0, intBallCount, strBallDrawString, intSelected, intMinGameTime, 0,
             platform::Variant(0), intGameNumber, 0, location, vb::CStr(static_cast<long>(intTerminalNum)), strLogId);
}

namespace {

// The ball array of a stored draw: slots 0 to `slots`, each ball at its place, 0 for a place the
// draw leaves empty.
std::vector<int> ballArrayOf(const std::string &draw, int slots)
{
    // One slot more than asked for is made, filled with 0. With 3 slots, "5,,7" becomes 5, 0, 7,
    // 0: the empty piece keeps its place, so later balls do not move up.
    std::vector<int> balls(static_cast<std::size_t>(std::max(slots, 0)) + 1, 0);
    const auto pieces = splitLimited(draw, ',', std::max(slots, 0));
    for (std::size_t i = 0; i < pieces.size() && i < balls.size(); ++i) {
        const std::string piece = vb::Trim(pieces[i]);
        if (!piece.empty())
            balls[i] = vb::CInt(platform::Variant(piece));
    }
    return balls;
}

} // namespace

bool clsMain::PopulateModuleLevelVariables(const std::string &pstrGameLocation)
{
    try {
        // The size comes from the station's settings here, because the state row has not been read
        // yet; holdStoredDraw uses the row's MaxBallsDrawn instead.
        const int slots = std::max<int>(stationSettings().ballsDrawnPerGame, 0);
        intBallArray.assign(slots + 1, 0);
        // The mark is dropped before the read. If the row is missing or the read fails, the array
        // stays empty and unmarked, and holdStoredDraw will load it afresh.
        m_drawHeldFor.reset();
        auto rs = m_ado.OpenClientRecordSet("SELECT * FROM KENO_BDRAWPARAM2 WHERE gamelocation = ?",
                                            {vb::Trim(pstrGameLocation)});
        if (rs.RecordCount() != 1)
            return false;
        intBallArray = ballArrayOf(fieldText(rs, "strBallDrawString"), slots);
        drawHeldFor(pstrGameLocation);
        return true;
    } catch (...) {
        raiseFrom("PopulateModuleLevelVariables", false);
    }
}

bool clsMain::closeRecordedAlready(const std::string &location, const std::string &closeTime)
{
    // For an edit the status in the draw row is not consulted. The close counts as recorded when
    // its time equals the stored StartTime, the column updateGameStatus writes together with the
    // status. PrivGetParam must have loaded fEdit, StartTime and intGameNumber first.
    if (fEdit)
        return closeTime == StartTime;
    auto rs = m_ado.OpenClientRecordSet(
        "SELECT COUNT(*) FROM keno_ball_draw WHERE absGameNumber = ? AND GameLocation = ? AND GameStatus = ?",
        {static_cast<long>(intGameNumber), location, std::string(core::kGameClosed)});
    return vb::CLng(rs.field(std::size_t{0})) > 0;
}

// On PostgreSQL a sale takes its location's game lock shared before it reads the open game and
// keeps it to its commit (core::moneyCallLock). So the close takes it exclusive first: it waits for
// every sale already under way, and the update below, a statement of its own that reads what is
// committed when it starts, holds their tickets too; a sale that comes after waits for the close
// and then reads the game it opened. SQLite runs its write transactions one at a time. The wait is
// bounded as every boundary's is: past it the close fails, nothing done, naming who holds the location.
bool clsMain::holdOpenTickets(const std::string &location, long &held)
{
    core::holdForBoundary(m_ado, location);
    // Tickets without a status are the ones taken, so running this again leaves those already
    // marked alone. The result is ExecuteSQL's own: true means the update failed, and held
    // receives the number of tickets marked.
    return m_ado.ExecuteSQL("UPDATE keno_parent SET status = 'G' WHERE GameLocation = ? AND status IS NULL",
                            {location}, nullptr, held);
}

void clsMain::holdStoredDraw(const std::string &location)
{
    // A draw already held for this location is not rebuilt, so balls changed in memory are not
    // overwritten by the stored text. For a first load, PrivGetParam must have filled the count,
    // the draw text and MaxBallsDrawn.
    if (m_drawHeldFor == location)
        return;
    // A clear empties the count and leaves the text of the last draw: no ball is drawn then.
    intBallArray = ballArrayOf(intBallCount > 0 ? strBallDrawString : std::string(), MaxBallsDrawn);
    drawHeldFor(location);
}

// ---- Game numbers and rows ------------------------------------------------------------------

std::int32_t clsMain::GetGameNumber(const std::string &pstrGameLocation)
{
    try {
        auto rs = m_ado.OpenClientRecordSet(
            "SELECT absGameNumber FROM keno_ball_draw WHERE GameLocation = ? AND GameStatus = 'O'", {pstrGameLocation});
        // Exactly one open game is expected. Several give -1 and none gives -2, the same codes
        // calculationFailureText has texts for, so a caller must test for a negative number before
        // using the result.
        if (rs.RecordCount() > 1)
            return -1;
        if (rs.RecordCount() == 0)
            return -2;
        return vb::CLng(platform::Variant(vb::Trim(fieldText(rs, "absGameNumber"))));
    } catch (...) {
        raiseFrom("GetGameNumber");
    }
}

std::int32_t clsMain::getNextGameNumber(const std::string &pstrGameLocation)
{
    try {
        // Needed for intGameRange, but it reloads the other state members as well.
        PrivGetParam(pstrGameLocation);
        auto rs = m_ado.OpenClientRecordSet("SELECT MAX(absGameNumber) AS M FROM keno_ball_draw WHERE GameLocation = ?",
                                            {pstrGameLocation});
        const platform::Variant &max = rs.field("M");
        // MAX over no rows gives one row holding Null, which stands for a location without games
        // and leads to game 1. With a range of 99, a highest game of 99 is followed by 101, which
        // shows as 1.
        const long highest = max.isNull() ? 0 : vb::CLng(max);
        return highest < 1 ? 1 : nextGameNumber(highest, intGameRange);
    } catch (...) {
        raiseFrom("getNextGameNumber");
    }
}

std::int32_t clsMain::GetPreviousGameNumber(std::int32_t absGameNumber)
{
    // Uses the intGameRange last loaded by PrivGetParam and does not load it itself. With a range
    // of 99, game 101 goes back to 99.
    return previousGameNumber(absGameNumber, intGameRange);
}

std::int32_t clsMain::pubInsertBallDrawString(std::int16_t pintTerminalNum, const std::string &pstrGameLocation)
{
    try {
        return platform::callMember(*records(), "pubInsertBallDrawString", &GameRecords::pubInsertBallDrawString,
                                    pintTerminalNum, pstrGameLocation);
    } catch (...) {
        raiseFrom("pubInsertBallDrawString");
    }
}

std::int32_t clsMain::recordNextGame(std::int16_t pintTerminalNum, const std::string &pstrGameLocation)
{
    try {
        // Finding the highest number, checking it and inserting the row share one transaction, so
        // a failure at any step leaves no game opened.
        const platform::Variant result = platform::runInContext(platform::TransactionAttribute::Required, [&] {
            auto config = PopulateGameConfig(pstrGameLocation);
            // The shown number is worked out with the configuration's range, while
            // getNextGameNumber steps with the state row's range. The two have to agree, or the
            // jump over 0 happens at the wrong game.
            const long configRange = fieldInteger(config, "GameRange");
            const std::int32_t next = getNextGameNumber(pstrGameLocation);
            core::refuseGamePlayedBefore(m_ado, pstrGameLocation, next, "clsMain.pubInsertBallDrawString");
            auto rs = m_ado.OpenClientRecordSet(
                "SELECT COUNT(*) AS N FROM keno_ball_draw WHERE GameLocation = ? AND absGameNumber = ?",
                {pstrGameLocation, static_cast<long>(next)});
            // A number already in use is answered with -999 and not raised as an error. Nothing
            // has been inserted then, so the caller must test for it.
            if (vb::CLng(rs.field("N")) > 0)
                return platform::Variant(-999);
            // One stamp supplies both the start time and its offset, so the pair belongs to the
            // same moment. The finish and the draw start as empty text, not Null, because
            // fieldText raises an error on Null.
            const core::SiteStamp stamp = core::siteStamp();
            execute("pubInsertBallDrawString",
                    "INSERT INTO keno_ball_draw (absGameNumber, GameNumber, TerminalNum, GameLocation, t_stamp_start, "
                    "t_stamp_finish, BallDrawString, GameStatus, t_stamp_start_offset) VALUES (?, ?, ?, ?, ?, '', '', "
                    "'O', ?)",
                    {static_cast<long>(next), displayedNumber(next, configRange), static_cast<int>(pintTerminalNum),
                     pstrGameLocation, stamp.dateTime(), stamp.offsetMinutes});
            return platform::Variant(static_cast<long>(next));
        });
        return static_cast<std::int32_t>(result.integer());
    } catch (...) {
        raiseFrom("pubInsertBallDrawString");
    }
}

bool clsMain::insertBallDrawString(std::int32_t absGameNumber, std::int32_t terminalNum, const std::string &location,
                                   const std::string &start, const std::string &finish, const std::string &draw)
{
    try {
        const std::string count = "SELECT COUNT(*) AS N FROM keno_ball_draw WHERE GameLocation = ? AND absGameNumber = ?";
        // An existing row for the game is left untouched and answered with false. Database
        // failures are raised, so false does not stand for those.
        if (vb::CLng(m_ado.OpenClientRecordSet(count, {location, static_cast<long>(absGameNumber)}).field("N")) > 0)
            return false;
        execute("insertBallDrawString",
                "INSERT INTO keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, t_stamp_start, "
                "t_stamp_finish, BallDrawString, GameStatus, t_stamp_start_offset, t_stamp_finish_offset) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, 'O', ?, ?)",
                {displayedNumber(absGameNumber, intGameRange), static_cast<long>(absGameNumber),
                 static_cast<long>(terminalNum), location, start, finish, draw, core::stampOffset(start),
                 core::stampOffset(finish)});
        // Counted again after the insert: true means the game now has exactly one row.
        return vb::CLng(m_ado.OpenClientRecordSet(count, {location, static_cast<long>(absGameNumber)}).field("N")) == 1;
    } catch (...) {
        raiseFrom("insertBallDrawString");
    }
}

bool clsMain::updateGameStatus(const std::string &status, std::int32_t absGameNumber, const std::string &location,
                               const std::string &startTime)
{
    try {
        // The status and the start time are in different tables and no transaction is opened here,
        // so the caller's has to hold the two updates together. True says that both statements
        // ran, not that a row matched.
        execute("updateGameStatus", "UPDATE keno_ball_draw SET GameStatus = ? WHERE GameLocation = ? AND absGameNumber = ?",
                {status, location, static_cast<long>(absGameNumber)});
        execute("updateGameStatus", "UPDATE KENO_BDRAWPARAM2 SET StartTime = ? WHERE gamelocation = ?",
                {startTime, location});
        return true;
    } catch (...) {
        raiseFrom("updateGameStatus");
    }
}

bool clsMain::updateT_Stamp_Finish(const std::string &finish, std::int32_t absGameNumber, const std::string &location)
{
    try {
        // The offset is stored beside the local time because the time alone is ambiguous in the
        // hour that repeats when clocks go back.
        execute("updateT_Stamp_Finish",
                "UPDATE keno_ball_draw SET t_stamp_finish = ?, t_stamp_finish_offset = ? WHERE GameLocation = ? AND "
                "absGameNumber = ?",
                {finish, core::stampOffset(finish), location, static_cast<long>(absGameNumber)});
        return true;
    } catch (...) {
        raiseFrom("updateT_Stamp_Finish");
    }
}

bool clsMain::updateBallDrawString(const std::string &draw, std::int32_t absGameNumber, const std::string &location)
{
    try {
        // Changes the draw row alone. The state row holds its own copy of the draw in
        // strBallDrawString, which has to be stored separately to keep the two in step.
        execute("updateBallDrawString",
                "UPDATE keno_ball_draw SET BallDrawString = ? WHERE GameLocation = ? AND absGameNumber = ?",
                {draw, location, static_cast<long>(absGameNumber)});
        return true;
    } catch (...) {
        raiseFrom("updateBallDrawString");
    }
}

std::string clsMain::getBallDrawString(std::int32_t pintGameNumber, const std::string &pstrGameLocation)
{
    try {
        auto rs = m_ado.OpenClientRecordSet(
            "SELECT BallDrawString FROM keno_ball_draw WHERE GameLocation = ? AND absGameNumber = ?",
            {pstrGameLocation, static_cast<long>(pintGameNumber)});
        return fieldText(rs, "BallDrawString");
    } catch (...) {
        raiseFrom("getBallDrawString");
    }
}

std::string clsMain::getBallDrawStringFromBdrawParam2(const std::string &pstrGameLocation)
{
    try {
        // Reads the state row's copy, which can still show the last draw's balls after a clear has
        // set the count to 0. Check the count before taking the text as the current draw.
        auto rs = m_ado.OpenClientRecordSet("SELECT strBallDrawString FROM KENO_BDRAWPARAM2 WHERE gamelocation = ?",
                                            {pstrGameLocation});
        return fieldText(rs, "strBallDrawString");
    } catch (...) {
        raiseFrom("getBallDrawStringFromBdrawParam2", false);
    }
}

bool clsMain::insertTransaction(std::int32_t absGameNumber, const std::string &date, const std::string &time,
                                const std::string &code, const std::string &location, const platform::Variant &terminal,
                                std::int16_t shift, const std::string &logId, const std::string &inkrolling,
                                const std::string &server, const std::string &notes)
{
    try {
        // Taken once so that the EG line and the EV line after it print the same time. The date
        // and time stored in the row are the caller's.
        const std::string lineTime = currentTimeText();
        // Made before anything is written: a station that cannot print its log writes no row.
        std::shared_ptr<platform::ComObject> printer = platform::CreateObject("Inkroll.clsPrint", server);
        // Loads intGameRange for the shown number and replaces the other state members too, so
        // unsaved changes in them are lost here.
        PrivGetParam(location);
        const long displayed = displayedNumber(absGameNumber, intGameRange);
        const std::string terminalText = vb::CStr(terminal);
        execute("insertTransaction",
                "INSERT INTO keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, t_stamp_date, "
                "t_stamp_time, trans_type, GameLocation, Shift, logid, notes, t_stamp_offset) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {numberParam(terminal), displayed, static_cast<long>(absGameNumber), date, time, code, location,
                 static_cast<int>(shift), numberParam(logId), notes, core::stampOffset(date, time)});
        const std::string game = vb::CStr(static_cast<long>(absGameNumber));
        printLine(printer, {code, lineTime, logId, terminalText, location, inkrolling, game, platform::Variant(),
                            platform::Variant(), platform::Variant(), platform::Variant(), notes});
        // An edit takes back the game's verification: its VG rows become EV, after which
        // CheckGameVerification no longer finds them. The EV line is printed whether or not there
        // was a VG row to change.
        if (code == "EG") {
            execute("insertTransaction",
                    "UPDATE keno_trans_log SET trans_type = 'EV' WHERE GameLocation = ? AND trans_type = 'VG' "
                    "AND absGameNumber = ?",
                    {location, static_cast<long>(absGameNumber)});
            printLine(printer, {std::string("EV"), lineTime, logId, terminalText, location, inkrolling, game});
        }
        return true;
    } catch (...) {
        raiseFrom("insertTransaction");
    }
}

platform::Variant clsMain::printingLines(const std::function<platform::Variant()> &body)
{
    struct Depth {
        clsMain &engine;
        bool outermost;
        // Runs on an exception as well, so the depth is restored and the lines of a failed body
        // are thrown away instead of printing with the next one.
        ~Depth()
        {
            --engine.m_printingDepth;
            if (outermost)
                engine.m_pendingLines.clear();
        }
    } depth{*this, m_printingDepth++ == 0};
    // Counting the depth marks the first body as the outermost. Bodies nested inside it add to the
    // same queue, and their lines wait until the outermost one has finished.
    if (depth.outermost)
        m_pendingLines.clear();
    platform::Variant result = body();
    if (depth.outermost) {
        // The queue is emptied before printing starts, so if one print fails, the remaining lines
        // are dropped and not kept for a later call.
        auto lines = std::move(m_pendingLines);
        m_pendingLines.clear();
        const platform::ObjectContext *context = platform::ObjectContext::current();
        // A body can return normally and still have voted to abort; its lines are then not
        // printed. Without a context there is no vote, and they are.
        if (!lines.empty() && (!context || context->vote() != platform::ObjectContext::Vote::Abort)) {
            // A line stands for work that commits: none once the database has ended the transaction.
            core::refuseToPrintForEndedTransaction(m_ado, "clsMain");
            for (const auto &print : lines)
                print();
        }
    }
    return result;
}

platform::Variant clsMain::runPrinting(platform::TransactionAttribute attribute,
                                       const std::function<platform::Variant()> &body)
{
    // Printing takes place inside the context, before its commit, so an error from the printer
    // leaves through the transaction's own body.
    return platform::runInContext(attribute, [&] { return printingLines(body); });
}

void clsMain::printLine(const std::shared_ptr<platform::ComObject> &printer, platform::VariantList args)
{
    // The closure may run after the caller has returned, so it shares ownership of the printer and
    // holds its own arguments.
    auto print = [printer, args = std::move(args)] {
        core::notePrintedForCommit(args);
        printer->call("PrintTrans", args);
    };
    // Outside a printingLines body nothing would ever empty the queue, so the line is printed at
    // once.
    if (m_printingDepth == 0)
        print();
    else
        m_pendingLines.push_back(std::move(print));
}

// ---- Game queries ---------------------------------------------------------------------------

platform::Recordset clsMain::GetGameInfo(const std::string &pstrGameLocation)
{
    try {
        // May return no row or several. GetGameNumber is the call that turns those cases into
        // codes.
        return m_ado.OpenClientRecordSet("SELECT * FROM keno_ball_draw WHERE GameLocation = ? AND GameStatus = 'O'",
                                         {pstrGameLocation});
    } catch (...) {
        raiseFrom("GetGameInfo", false);
    }
}

std::int16_t clsMain::GetLastBallCalled(const std::string &pstrGameLocation, std::int32_t pintGameNumber,
                                        std::int16_t pintNumberOfBallsCalled)
{
    try {
        auto rs = m_ado.OpenClientRecordSet(
            "SELECT BallDrawString FROM keno_ball_draw WHERE GameLocation = ? AND absGameNumber = ?",
            {pstrGameLocation, static_cast<long>(pintGameNumber)});
        const std::string draw = fieldText(rs, "BallDrawString");
        // The limit makes the wanted ball the start of the last piece: "5,12,33" with 2 balls
        // called splits into "5" and "12,33", and cutting at the comma below leaves 12.
        const auto pieces = splitLimited(draw, ',', pintNumberOfBallsCalled);
        // Asking for fewer than one ball or for more than the draw has pieces raises error 9. A
        // trailing comma does count as a piece, so the third ball of "5,12," reads as 0.
        if (pintNumberOfBallsCalled < 1 || static_cast<int>(pieces.size()) < pintNumberOfBallsCalled)
            throw platform::ComError(9, "clsMain", "Subscript out of range");
        std::string piece = pieces[pintNumberOfBallsCalled - 1];
        piece = piece.substr(0, piece.find(','));
        return vb::CInt(vb::Val(piece));
    } catch (...) {
        raiseFrom("GetLastBallCalled", false);
    }
}

namespace {
bool lastClosedGameHas(core::ADOUtility &ado, const std::string &location, const char *code)
{
    auto rs = ado.OpenClientRecordSet(
        "SELECT MAX(absGameNumber) AS M FROM keno_ball_draw WHERE GameLocation = ? AND GameStatus = 'C'", {location});
    const long game = vb::CLng(rs.field("M")); // no closed game: "Invalid use of Null"
    auto rows = ado.OpenClientRecordSet(
        "SELECT * FROM keno_trans_log WHERE GameLocation = ? AND absGameNumber = ? AND trans_type = ?",
        {location, game, std::string(code)});
    // Exactly one row with the code gives true; none or several give false. CheckGameVerification,
    // by contrast, accepts any number of rows and takes the game from its caller.
    return rows.RecordCount() == 1;
}
} // namespace

bool clsMain::LastClosedGameVerified(const std::string &pstrGameLocation)
{
    try {
        // An edit through insertTransaction turns the VG row into EV, so this goes back to false
        // once the game has been edited.
        return lastClosedGameHas(m_ado, pstrGameLocation, "VG");
    } catch (...) {
        raiseFrom("LastClosedGameVerified", false);
    }
}

bool clsMain::LastClosedGameEdited(const std::string &pstrGameLocation)
{
    try {
        return lastClosedGameHas(m_ado, pstrGameLocation, "EG");
    } catch (...) {
        raiseFrom("LastClosedGameEdited", false);
    }
}

bool clsMain::CheckGameVerification(const std::string &pstrGameLocation, std::int32_t pintAbsGameNumber)
{
    try {
        auto rs = m_ado.OpenClientRecordSet(
            "SELECT * FROM keno_trans_log WHERE GameLocation = ? AND trans_type = 'VG' AND absGameNumber = ?",
            {pstrGameLocation, static_cast<long>(pintAbsGameNumber)});
        return rs.RecordCount() > 0;
    } catch (...) {
        raiseFrom("CheckGameVerification", false);
    }
}

// ---- Top-ten winners and archive ------------------------------------------------------------

platform::Recordset clsMain::GetTopTenWinners(const std::string &pstrGameLocation, const std::string &pstrGameNumber)
{
    try {
        // The rows of one ticket are added together and the highest win comes first. No row limit
        // is set, so a caller that wants ten stops reading after ten.
        return m_ado.OpenClientRecordSet(
            "SELECT terminalnum, seqnumber, SUM(valuethisgame) AS valuethisgame, SUM(valueofticket) AS valueofticket "
            "FROM keno_child WHERE GameLocation = ? AND lastgamecalculated = ? GROUP BY terminalnum, seqnumber "
            "ORDER BY SUM(valuethisgame) DESC",
            {vb::Trim(pstrGameLocation), numberParam(pstrGameNumber)});
    } catch (...) {
        raiseFrom("GetTopTenWinners", false);
    }
}

bool clsMain::Archive(const std::string &pstrGameLocation)
{
    try {
        const platform::Variant moved = platform::runInContext(platform::TransactionAttribute::Required, [&] {
            auto config = m_ado.OpenClientRecordSet(
                "SELECT GamesNotArchived FROM keno_game_config WHERE GameLocation = ?", {pstrGameLocation});
            // Without exactly one configuration row the number of games to keep is unknown, so
            // nothing is moved and the answer is false.
            if (config.RecordCount() != 1)
                return platform::Variant(false);
            const long keep = fieldInteger(config, "GamesNotArchived");
            auto rs = m_ado.OpenClientRecordSet(
                "SELECT MAX(absGameNumber) AS M FROM keno_ball_draw WHERE GameLocation = ?", {pstrGameLocation});
            // With a highest game of 1500 and 100 to keep, the threshold is 1400: games below 1400
            // are moved, and 1400 itself stays.
            const long threshold = vb::CLng(rs.field("M")) - keep;
            // Copy and delete in one transaction: a game leaves keno_ball_draw only with its copy.
            long copied = 0;
            long deleted = 0;
            execute("Archive",
                    "INSERT INTO keno_ball_draw_hist (GameNumber, TerminalNum, GameLocation, t_stamp_start, "
                    "t_stamp_finish, BallDrawString, absGameNumber) SELECT GameNumber, TerminalNum, GameLocation, "
                    "t_stamp_start, t_stamp_finish, BallDrawString, absGameNumber FROM keno_ball_draw "
                    "WHERE GameLocation = ? AND absGameNumber < ?",
                    {pstrGameLocation, threshold}, &copied);
            execute("Archive", "DELETE FROM keno_ball_draw WHERE GameLocation = ? AND absGameNumber < ?",
                    {pstrGameLocation, threshold}, &deleted);
            // Both statements use the same condition, so the counts differ only if the rows
            // changed between them. Raising inside the transaction's body undoes the copy together
            // with the delete.
            if (copied != deleted)
                throw platform::ComError(kArchiveMismatch, "clsMain.Archive",
                                         "The games copied to keno_ball_draw_hist (" + vb::CStr(copied)
                                             + ") are not the games to remove (" + vb::CStr(deleted)
                                             + "); nothing was moved.");
            return platform::Variant(true);
        });
        return moved.boolean();
    } catch (...) {
        raiseFrom("Archive");
    }
}

// ---- Texts of coded results ---------------------------------------------------------------------

std::string calculationFailureText(long code)
{
    // The position is the code: the first text belongs to -1 and the last to -22. A new text goes
    // at the end, and the range test below has to grow with it.
    static const char *const kTexts[] = {
        "There are two games open.  Calculate tickets failed.",
        "There are no games open.  Calculate tickets failed.",
        "No pay table data returned.  Calculate tickets failed.",
        "No ticket data returned.  Calculate tickets failed.",
        "Update to keno child failed.  Calculate tickets failed.",
        "Update to keno parent failed.  Calculate tickets failed.",
        "Update to keno child failed after while loop.  Calculate tickets failed.",
        "Special Type was written but not accounted for in the case statement.  Calculate tickets failed.",
        "Parent had bad ticket type.  Calculate tickets failed.",
        "Could not find the wager type in the pay table.  Calculate tickets failed.",
        "Selection of Progressive Amount from keno_wager_type returned more than one row. Calculate tickets failed.",
        "Update to keno_child failed.  Calculate tickets failed.",
        "Update to keno_wager_type failed.  Calculate tickets failed.",
        "Insert into keno_big_wins failed.  Calculate tickets failed.",
        "Select statement in AggregateWinCheck calculation failed.  Calculate tickets failed.",
        "Update to keno child in AggregateWinCheck failed.  Calculate tickets failed.",
        "Update to keno_big_wins in AggregateWinCheck failed.  Calculate tickets failed.",
        "Delete from keno_big_wins failed.  Calculate tickets failed.",
        "Insert into keno_trans_log failed.  Calculate tickets failed.",
        "There are multiple shift records in the keno_shift table.  Calculate tickets failed.",
        "There is no record in the keno_shift table for this location.  Calculate tickets failed.",
        "First update to keno_parent failed.",
    };
    // Code -20 picks index 19, the text about multiple shift records. Codes outside the range, 0
    // and positive ones included, get the general text and do not read past the table.
    if (code <= -1 && code >= -22)
        return kTexts[-code - 1];
    return "Unknown error from calculate tickets.";
}

std::string undoFailureText(long code)
{
    // These codes lie apart from the calculation's -1 to -22, so a number belongs to one of the
    // two functions. The first two show that an undo expects exactly one GP row for the game.
    switch (code) {
    case -31: return "There are two GP transactions in the database.";
    case -32: return "There is no GP transaction in the database.";
    case -33: return "Update to keno_child failed.";
    case -34: return "There are two shift records in the database.";
    case -35: return "There is no shift record in the database.";
    case -36: return "Insert to keno_trans_log failed.";
    case -37: return "Update to keno_parent failed.";
    default: return "Unknown error from calculate tickets.";
    }
}

} // namespace engine
