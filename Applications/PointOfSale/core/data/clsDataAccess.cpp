/*
 * Runs the draw hall's statements on the game, terminal, log and configuration tables over one
 * connection opened by the constructor. Reading members go through query, which fills the one
 * recordset they share, and convert a field of it; writing members go through execute, which turns
 * the outcome into a bool. Database errors end in show, so callers learn of a failure only from
 * the message and a fallback such as false, 0 or an empty string. A reference from query is good
 * only until the next query, so a member that needs rows longer copies them.
 */
#include "clsDataAccess.h"

#include <vb/Conversions.h>

#include <iostream>

namespace core {

clsDataAccess::clsDataAccess(std::function<void(const std::string &)> showMessage)
    : m_showMessage(std::move(showMessage))
{
    // Runs after the message sink is stored, because a failed open is reported through it. The
    // object is constructed even then.
    OpenConnection();
}

clsDataAccess::~clsDataAccess() = default;

void clsDataAccess::OpenConnection()
{
    try {
        m_objConnection.Open("FILEDSN=KENO.DSN");
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

void clsDataAccess::show(long number, const std::string &description) const
{
    // Number 0 means no error, so nothing is shown for it.
    if (number == 0)
        return;
    const std::string text = std::to_string(number) + " " + description;
    if (m_showMessage)
        m_showMessage(text);
    else
        std::cerr << text << "\n";
}

bool clsDataAccess::execute(const std::string &statement, const platform::VariantList &params)
{
    // ExecuteSQL answers true when the statement failed, the reverse of what this method returns.
    // The error is read from m_ado at once, before another statement runs on it.
    if (m_ado.ExecuteSQL(statement, params, &m_objConnection)) {
        show(m_ado.LastErrorNumber(), m_ado.LastErrorDescription());
        return false;
    }
    return true;
}

platform::Recordset &clsDataAccess::query(const std::string &statement, const platform::VariantList &params)
{
    // Cleared first, so that when the open raises an error the member holds an empty recordset and
    // not the rows of the query before.
    m_objRecordset = platform::Recordset();
    m_objRecordset = m_ado.OpenClientRecordSet(statement, params, &m_objConnection);
    return m_objRecordset;
}

std::string clsDataAccess::getBallDrawString(std::int32_t absGameNumber, const std::string &gameLocation)
{
    try {
        auto &rows = query("SELECT BallDrawString FROM KENO_BALL_DRAW WHERE absGameNumber = ? and gamelocation = ?",
                           {absGameNumber, gameLocation});
        return vb::CStr(rows.field("BallDrawString"));
    } catch (const platform::ComError &error) {
        showError(error);
        return {};
    }
}

std::int16_t clsDataAccess::GameExists(std::int32_t gameNumber)
{
    try {
        auto &rows = query("SELECT * FROM KENO_BALL_DRAW WHERE GameNumber = ?", {gameNumber});
        if (rows.RecordCount() == 0)
            return 0;
        const platform::Variant &draw = rows.field("BallDrawString");
        // A NULL draw string counts as 1, like a filled one; only a string that is there but empty
        // gives 2.
        return !draw.isNull() && vb::CStr(draw).empty() ? 2 : 1;
    } catch (const platform::ComError &error) {
        showError(error);
        return 0;
    }
}

std::int32_t clsDataAccess::getNextGameNumber()
{
    try {
        // MAX without GROUP BY gives one row even for an empty table, with NULL in it, hence the
        // null check below.
        auto &rows = query("SELECT MAX(GameNumber) AS GameNumber FROM KENO_BALL_DRAW");
        const platform::Variant &highest = rows.field("GameNumber");
        if (highest.isNull())
            return 1;
        const std::int32_t number = vb::CLng(highest);
        // 57 gives 57 and 1000 gives 1000, while 0, a negative number and 999 give 1. The 0
        // returned on an error is therefore never a game number.
        return number > 0 && number != 999 ? number : 1;
    } catch (const platform::ComError &error) {
        showError(error);
        return 0;
    }
}

bool clsDataAccess::updateBallDrawString(const std::string &ballDrawString, std::int32_t gameNumber)
{
    // No location in the condition: rows of every location with this game number change. The same
    // holds for the two updates below.
    return execute("UPDATE KENO_BALL_DRAW SET BallDrawString = ? WHERE GameNumber = ?", {ballDrawString, gameNumber});
}

bool clsDataAccess::updateT_Stamp_Finish(const std::string &finishStamp, std::int32_t gameNumber)
{
    return execute("UPDATE KENO_BALL_DRAW SET t_stamp_finish = ? WHERE GameNumber = ?", {finishStamp, gameNumber});
}

bool clsDataAccess::updateGameStatus(const std::string &status, std::int32_t gameNumber)
{
    return execute("UPDATE KENO_BALL_DRAW SET GameStatus = ? WHERE GameNumber = ?", {status, gameNumber});
}

platform::Recordset clsDataAccess::getIpList(const std::string &gameLocation)
{
    try {
        // Returned by value, so the caller's list outlives the next query.
        return query("SELECT IPADDRESS FROM KENO_TERMINAL_CONFIG WHERE GameLocation = ? AND TerminalType = 'V'",
                     {vb::Trim(gameLocation)});
    } catch (const platform::ComError &error) {
        showError(error);
        return {};
    }
}

std::int16_t clsDataAccess::getIpCount(const std::string &gameLocation)
{
    try {
        auto &rows = query("SELECT COUNT(*) AS IPCOUNT FROM KENO_TERMINAL_CONFIG WHERE GameLocation = ? "
                           "AND TerminalType = 'V'",
                           {vb::Trim(gameLocation)});
        // A location without boards gives 0, and so does an error; only the shown message tells
        // them apart.
        return vb::CInt(rows.field("IPCOUNT"));
    } catch (const platform::ComError &error) {
        showError(error);
        return 0;
    }
}

bool clsDataAccess::archiveBallDraw()
{
    try {
        // A copy, because the MAX query further down refills the shared recordset.
        const platform::Recordset games = query("SELECT * FROM KENO_BALL_DRAW");
        for (const auto &row : games.rows()) {
            // Columns are found by name, since SELECT * leaves their order to the table.
            const auto value = [&](const char *column) { return row.at(static_cast<std::size_t>(games.columnIndex(column))); };
            // The first refused insert returns before the DELETE, so no game is removed unless
            // every row was copied.
            if (!execute("INSERT INTO KENO_BALL_DRAW_HIST (GameNumber, TerminalNum, GameLocation, t_stamp_start, "
                         "t_stamp_finish, BallDrawString) VALUES (?, ?, ?, ?, ?, ?)",
                         {value("GameNumber"), value("TerminalNum"), value("GameLocation"), value("T_Stamp_Start"),
                          value("T_Stamp_Finish"), value("BallDrawString")}))
                return false;
        }
        auto &highest = query("SELECT MAX(GameNumber) AS GameNumber FROM KENO_BALL_DRAW");
        // An empty table has no highest game, and nothing to keep or delete.
        if (highest.field("GameNumber").isNull())
            return true;
        // With games 5, 6 and 7, all three go to the history, 5 and 6 are deleted, and 7 stays in
        // both tables. Each row carrying the highest number stays, whatever its location.
        return execute("DELETE FROM KENO_BALL_DRAW WHERE GAMENUMBER <> ?", {highest.field("GameNumber")});
    } catch (const platform::ComError &error) {
        showError(error);
        return false;
    }
}

bool clsDataAccess::logSentData(const std::string &terminalLocation, const std::string &action,
                                const std::string &data, const std::string &actionTime)
{
    return execute("INSERT INTO KENO_SENT_DATA (TerminalLocation, Action, Data, ActionTime) VALUES (?, ?, ?, ?)",
                   {terminalLocation, action, data, actionTime});
}

bool clsDataAccess::insertTransaction(std::int32_t gameNumber, const std::string &date, const std::string &time,
                                      const std::string &transCode, const std::string &gameLocation,
                                      const platform::Variant &terminalNum)
{
    // Seven columns but six parameters, as SeqNumber is the literal 0. The terminal number comes
    // last in the argument list but is bound first.
    return execute("INSERT INTO KENO_TRANS_LOG (TerminalNum, SeqNumber, GameNumber, t_stamp_date, t_stamp_time, "
                   "trans_type, GameLocation) VALUES (?, 0, ?, ?, ?, ?, ?)",
                   {terminalNum, gameNumber, date, time, transCode, gameLocation});
}

std::int16_t clsDataAccess::getMinGameTime()
{
    try {
        auto &rows = query("SELECT MinGameTimeOpen FROM KENO_GAME_CONFIG");
        // The query has no condition, so the value is taken from the configuration table as a
        // whole, not for one location.
        return vb::CInt(rows.field("MinGameTimeOpen"));
    } catch (const platform::ComError &error) {
        showError(error);
        return 0;
    }
}

} // namespace core
