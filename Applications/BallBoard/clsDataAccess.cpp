/*
 * Reads what the board shows and logs what it did, through SQL on the site database and a few INI
 * values. Database operations run in one of two ways: inside guarded, where an exception opens a
 * message box and the fallback is returned, or in a try block of their own that writes to the
 * system log and opens no box. Query results are not cached, so each call asks the database again.
 * The game lookups start from the location's row in keno_bDrawParam2, whose intGameNumber leads to
 * rows of keno_ball_draw.
 */
#include "clsDataAccess.h"

#include "BoardBox.h"
#include "BoardSettings.h"

#include <core/data/ADOUtility.h>
#include <core/KenoHome.h>
#include <core/SYSGetComputerName.h>
#include <core/modINIRdWr.h>
#include <core/rules/StampOffset.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <vb/Conversions.h>

#include <QDateTime>


namespace ballboard {

namespace {

core::ADOUtility database() { return core::ADOUtility(core::Deliverable::BALL_BOARD); }

void showFailure(const platform::ComError &error, const std::string &title = {})
{
    showBox(vb::Str(static_cast<long long>(error.number())) + " " + error.description(), title);
}

// A caught std::exception may really be a ComError; the cast recovers its own number and
// description. Anything else is shown under number 5.
void showFailure(const std::exception &error, const std::string &title = {})
{
    if (const auto *com = dynamic_cast<const platform::ComError *>(&error))
        showFailure(*com, title);
    else
        showBox(vb::Str(5LL) + " " + error.what(), title);
}

// Runs one operation; a failure shows its box (titled as given) and gives fallback.
template <typename Result, typename Work>
Result guarded(Result fallback, const std::string &title, Work &&work)
{
    // The type of fallback fixes Result, which is why callers that return a recordset pass an
    // empty std::optional of the full type and not std::nullopt.
    try {
        return work();
    } catch (const std::exception &error) {
        showFailure(error, title);
        return fallback;
    }
}

// The DEPLOY row's moment as the set-up tools write it: "2026-12-31 23:59:59" (or with a "T"), or
// "12/31/2026 11:59:59 PM", local time, as milliseconds since 1970 (a far date fits, where a clock
// time point would overflow). Anything else is a type mismatch.
std::int64_t deployMoment(const std::string &text)
{
    const QString value = QString::fromStdString(vb::Trim(text));
    // The formats are tried in turn until one fits. A bare date counts as the start of its day:
    // "12/31/2026" is 2026-12-31 00:00 local time, so a deployment dated that way is already past
    // during that day.
    QDateTime moment = QDateTime::fromString(value, Qt::ISODate);
    for (const char *format : {"yyyy-MM-dd hh:mm:ss", "M/d/yyyy h:mm:ss AP", "M/d/yyyy"}) {
        if (!moment.isValid())
            moment = QDateTime::fromString(value, QString::fromLatin1(format));
    }
    if (!moment.isValid())
        throw platform::ComError{13, "getDeployValue", "Type mismatch"};
    return moment.toMSecsSinceEpoch();
}

} // namespace

// The settings are held by reference, so later changes to them count at the next call. The
// terminal number is read from the INI file here, once, and kept as text; getVexastatus checks
// that it is a number before using it.
clsDataAccess::clsDataAccess(const BoardSettings &settings)
    : m_settings(settings),
      m_terminalNum(core::ReadIniValue(core::iniFile().string(), "Marquee", "TerminalNum", "1025"))
{
}

std::optional<platform::Recordset> clsDataAccess::getActiveOptions()
{
    // No active theme is not a failure: the caller then gets a recordset without rows and must
    // check for that before taking the first one.
    return guarded(std::optional<platform::Recordset>{}, {}, [] {
        return std::optional(database().OpenClientRecordSet("SELECT * FROM Ball_BoardProperties WHERE Active = 'ACTIVE'"));
    });
}

std::optional<platform::Recordset> clsDataAccess::getMarquee(const std::string &pstrLocation)
{
    // Inactive lines stay off the board, whoever they belong to: the editor keeps the flag on every line.
    // The system lines come first, each set in the editor's line order, so the board types them in
    // the same order on every database.
    return guarded(std::optional<platform::Recordset>{}, {}, [&] {
        return std::optional(database().OpenClientRecordSet(
            "SELECT * FROM keno_Marquee WHERE Active = 'TRUE' AND (Location = 'SYSTEM' OR Location = ?) "
            "ORDER BY CASE WHEN Location = 'SYSTEM' THEN 0 ELSE 1 END, MarqueeID",
            {pstrLocation}));
    });
}

bool clsDataAccess::getDeployValue()
{
    return guarded(false, {}, [] {
        auto rs = database().OpenClientRecordSet("SELECT * FROM keno_ctrl WHERE name = 'DEPLOY'");
        rs.MoveFirst();
        // The flag is tested before the date is parsed, so an unarmed row may hold any text as its
        // date without raising a type mismatch box.
        if (vb::CStr(rs.field("value")) != "TRUE")
            return false;
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(platform::now().time_since_epoch());
        return deployMoment(vb::CStr(rs.field("Date"))) > now.count();
    });
}

namespace {

void insertLogRow(const std::string &location, const std::string &action, const std::string &data,
                  const std::string &time)
{
    auto ado = database();
    // ExecuteSQL answers true when the insert failed. Such a failure ends here in the system log;
    // only an exception reaches the callers, which treat it differently: logReceivedData shows a
    // box and answers false, logUnattended writes a log line.
    if (ado.ExecuteSQL("INSERT INTO KENO_SENT_DATA (TerminalLocation, Action, Data, ActionTime) VALUES (?, ?, ?, ?)",
                       {location, action, data, time}))
        logLine("received text not logged: " + ado.LastErrorDescription());
}

} // namespace

std::string logTimeNow()
{
    return platform::localDateTimeText();
}

bool clsDataAccess::logReceivedData(const std::string &pstrTerminalLocation, const std::string &pstrAction,
                                    const std::string &pstrData, const std::string &pstrActionTime)
{
    return guarded(false, {}, [&] {
        insertLogRow(pstrTerminalLocation, pstrAction, pstrData, pstrActionTime);
        return true;
    });
}

void clsDataAccess::logUnattended(const std::string &pstrTerminalLocation, const std::string &pstrAction,
                                  const std::string &pstrData)
{
    // This does not use guarded, because its box would wait for someone to close it.
    try {
        insertLogRow(pstrTerminalLocation, pstrAction, pstrData, logTimeNow());
    } catch (const std::exception &error) {
        logLine(pstrAction + " row not logged: " + error.what());
    }
}

std::optional<platform::Recordset> clsDataAccess::GetFinalBallParams()
{
    return guarded(std::optional<platform::Recordset>{}, "GetFinalBallParams", [this] {
        const std::string location = vb::Trim(m_settings.g_strGameLocation);
        // The station's row is found by host name or by address, as the settings say, and in both
        // cases within the game location. Host names are compared without regard to case.
        if (m_settings.g_fUseHostName)
            return std::optional(database().OpenClientRecordSet(
                "SELECT * FROM keno_terminal_config WHERE GameLocation = ? and LOWER(HostName) = LOWER(?)",
                {location, core::GetMachineName()}));
        return std::optional(database().OpenClientRecordSet(
            "SELECT * FROM keno_terminal_config WHERE GameLocation = ? and IPAddress = ?",
            {location, vb::Trim(m_settings.g_strIPAddress)}));
    });
}

std::string clsDataAccess::GetTheme(const std::string &, const std::string &)
{
    std::string list;
    try {
        const std::string file = core::iniFile().string();
        // File names are appended directly, so a path given in the INI file must end in its
        // separator, as the defaults do. All four values are read before the list grows, so a
        // failed read leaves it empty.
        const std::string folders[] = {
            core::ReadIniValue(file, "File Location", "PrimaryPath", defaultDisplayFolder("Primary")),
            core::ReadIniValue(file, "File Location", "SecondaryPath", defaultDisplayFolder("Secondary")),
            core::ReadIniValue(file, "File Location", "XPath", defaultDisplayFolder("x")),
            core::ReadIniValue(file, "File Location", "LastPath", defaultDisplayFolder("Last")),
        };
        // The order is folder by folder, 1.gif to 80.gif in each. The last entry has its comma
        // too, so splitting at commas yields an empty piece after the 320th name.
        for (const auto &folder : folders)
            for (int n = 1; n <= 80; ++n)
                list += folder + std::to_string(n) + ".gif,";
    } catch (const std::exception &error) {
        showFailure(error, "Display LoadTheme");
    }
    return list;
}

std::string clsDataAccess::getFinalBallDraw(std::string *gameNumber)
{
    // Cleared before the guarded work, so that a failure or a missing draw leaves "" and not the
    // number from an earlier call.
    if (gameNumber)
        gameNumber->clear();
    return guarded(std::string{}, {}, [this, gameNumber] {
        auto ado = database();
        // The board's own location: on a shared database another location's state row comes first.
        auto state = ado.OpenClientRecordSet(
            "SELECT intGameNumber FROM keno_bDrawParam2 WHERE TRIM(gamelocation) = ?",
            {vb::Trim(m_settings.g_strGameLocation)});
        state.MoveFirst();
        const std::int32_t game = vb::CLng(state.field("intGameNumber"));
        auto draw = ado.OpenClientRecordSet(
            "SELECT BallDrawString, GameNumber FROM keno_ball_draw WHERE absGameNumber = ? AND TRIM(GameLocation) = ?",
            {static_cast<long long>(game) - 1, vb::Trim(m_settings.g_strGameLocation)});
        if (draw.RecordCount() == 0)
            return std::string("0");
        draw.MoveFirst();
        // A draw whose GameNumber is NULL is still returned; just its number stays "".
        if (gameNumber && !draw.field("GameNumber").isNull())
            *gameNumber = vb::CStr(vb::CLng(draw.field("GameNumber")));
        return vb::CStr(draw.field("BallDrawString"));
    });
}

std::string clsDataAccess::currentGameNumber()
{
    // The location's engine state keeps a closed game until its verification, and then the game the
    // close opened.
    return gameNumberFromState("s.intGameNumber", "the game the location is at");
}

// The subselect looks for the nearest lower number that exists instead of subtracting 1: with rows
// 498, 499 and 501 and the state at 501, it finds 499.
std::string clsDataAccess::lastCompletedGameNumber()
{
    // The game before the state's: the numbering skips the game that would show as 0.
    return gameNumberFromState("(SELECT MAX(b.absGameNumber) FROM keno_ball_draw b WHERE TRIM(b.GameLocation) = "
                               "TRIM(s.gamelocation) AND b.absGameNumber < s.intGameNumber)",
                               "the last completed game");
}

// The row is found by absGameNumber, while the result is GameNumber, the one shown to players. The
// text in game is spliced into the SQL, so it must be an expression written in the code, never a
// value from outside; the location goes in as a parameter.
std::string clsDataAccess::gameNumberFromState(const std::string &game, const std::string &what)
{
    try {
        auto ado = database();
        auto draw = ado.OpenClientRecordSet(
            "SELECT d.GameNumber FROM keno_ball_draw d, keno_bDrawParam2 s WHERE TRIM(s.gamelocation) = ? AND "
            "d.absGameNumber = " + game + " AND TRIM(d.GameLocation) = TRIM(s.gamelocation)",
            {vb::Trim(m_settings.g_strGameLocation)});
        if (draw.RecordCount() == 0)
            return {};
        draw.MoveFirst();
        return draw.field("GameNumber").isNull() ? std::string() : vb::CStr(vb::CLng(draw.field("GameNumber")));
    } catch (const std::exception &error) {
        logLine(what + " cannot be read: " + error.what());
        return {};
    }
}

std::optional<std::string> clsDataAccess::drawUnderWay()
{
    try {
        // One query checks both conditions: the state's game has status 'C', and no 'VG' row
        // exists for that same game. Once that row is logged the query finds nothing, even while
        // the state still points at the game.
        auto draw = database().OpenClientRecordSet(
            "SELECT d.BallDrawString FROM keno_ball_draw d, keno_bDrawParam2 s WHERE TRIM(s.gamelocation) = ? AND "
            "d.absGameNumber = s.intGameNumber AND TRIM(d.GameLocation) = TRIM(s.gamelocation) AND "
            "TRIM(d.GameStatus) = 'C' AND NOT EXISTS (SELECT 1 FROM keno_trans_log v WHERE "
            "TRIM(v.GameLocation) = TRIM(s.gamelocation) AND v.absGameNumber = s.intGameNumber AND "
            "v.Trans_Type = 'VG')",
            {vb::Trim(m_settings.g_strGameLocation)});
        if (draw.RecordCount() == 0)
            return std::nullopt;
        draw.MoveFirst();
        // An empty string here means a closed game without balls yet, which differs from nullopt,
        // so callers must test whether there is a value and not whether the text is empty.
        return draw.field("BallDrawString").isNull() ? std::string() : vb::Trim(vb::CStr(draw.field("BallDrawString")));
    } catch (const std::exception &error) {
        logLine(std::string("the draw under way cannot be read: ") + error.what());
        return std::nullopt;
    }
}

bool clsDataAccess::dayEnded()
{
    try {
        // Two ways a day ends: with its log emptied, the "End Day" verification row stands alone
        // until the next day's first close; with its log kept (the manager answered No to emptying
        // it), wagering stays switched off by the day end, whose row comes after the day's last close.
        // The rows are compared by the moments they name: a switch in the hour the change back from
        // daylight saving repeats reads earlier than a close in its first run.
        const std::string location = vb::Trim(m_settings.g_strGameLocation);
        core::ADOUtility ado = database();
        // This is the start of a subselect, completed below by the transaction type. It holds one
        // placeholder, so using it twice accounts for the last two of the five location
        // parameters; another subselect by location needs another parameter.
        const std::string newest = "SELECT MAX(" + core::utcStampSql(ado.dialect()) + ") FROM keno_trans_log WHERE "
                                   "TRIM(GameLocation) = ? AND Trans_Type = ";
        auto rs = ado.OpenClientRecordSet(
            "SELECT (SELECT COUNT(*) FROM keno_trans_log WHERE TRIM(GameLocation) = ? AND Trans_Type = 'VG' AND "
            "TRIM(notes) = 'End Day'), (SELECT COUNT(*) FROM keno_trans_log WHERE TRIM(GameLocation) = ? AND "
            "Trans_Type = 'CG'), (SELECT COUNT(*) FROM keno_game_config WHERE TRIM(GameLocation) = ? AND "
            "TRIM(ShutdownGame) = 'Y'), (" + newest + "'WD'), (" + newest + "'CG')",
            {location, location, location, location, location});
        if (rs.RecordCount() == 0)
            return false;
        rs.MoveFirst();
        // First way: an "End Day" row exists and the log holds no close at all. A single 'CG' row
        // rules this way out and leaves the decision to the comparison below.
        if (vb::CLng(rs.field(std::size_t{0})) > 0 && vb::CLng(rs.field(std::size_t{1})) == 0)
            return true;
        const platform::Variant &switchedOff = rs.field(std::size_t{3});
        const platform::Variant &lastClose = rs.field(std::size_t{4});
        // Second way: MAX over no rows is NULL, so without a switch-off or without a close the day
        // has not ended. The stamps are compared as text, which relies on utcStampSql giving them
        // in a form that sorts by time. Equal stamps count as ended; a close later than the
        // switch-off means a new day has begun.
        return vb::CLng(rs.field(std::size_t{2})) > 0 && !switchedOff.isNull() && !lastClose.isNull() &&
               vb::CStr(switchedOff) >= vb::CStr(lastClose);
    } catch (const std::exception &error) {
        logLine(std::string("the day end cannot be read: ") + error.what());
        return false;
    }
}

bool clsDataAccess::getVexastatus()
{
    return guarded(false, {}, [this] {
        // Val reads leading digits and ignores what follows, so "12ab" would pass as terminal 12.
        // The check turns such a value into an error, which guarded shows before answering false.
        if (!vb::IsNumeric(m_terminalNum))
            throw platform::ComError{-2147217900, "getVexastatus",
                                     "TerminalNum is no number: " + m_terminalNum};
        auto rs = database().OpenClientRecordSet("SELECT vexaBoard FROM Keno_Terminal_Config WHERE TerminalNum = ?",
                                                 {static_cast<long long>(vb::CLng(vb::Val(m_terminalNum)))});
        if (rs.RecordCount() == 0)
            return false;
        rs.MoveFirst();
        // Only "N" says there is no board; any other text in the column counts as yes. A terminal
        // without a row has already answered false above.
        return vb::Trim(vb::CStr(rs.field("vexaBoard"))) != "N";
    });
}

} // namespace ballboard
