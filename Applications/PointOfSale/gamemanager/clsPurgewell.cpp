/*
 * Moves a location's old ball draws and its transaction log into history tables, and asks the
 * server for the wager roll-up. Archive and EndOfDay read through an ADOUtility first, then copy
 * and delete through inTransaction on a second connection, so the reads and the end-of-day row
 * stand outside that transaction. Both keep a database error's number and description in the
 * members and raise it again under their own source. RollUpDailyWagers shows its outcome in a box
 * instead.
 */
#include "clsPurgewell.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/data/ADOUtility.h>
#include <core/data/Connection.h>
#include <core/screens/Globals.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/DailyWagersServer.h>
#include <core/rules/SiteClock.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <ctime>
#include <map>

namespace gamemanager {

namespace {

// The work of one transaction on a connection of its own: committed when the work answers true,
// rolled back when it answers false or raises.
template <typename Work>
bool inTransaction(core::Connection &connection, Work &&work)
{
    // The connection is opened here, so callers pass a fresh one. With autocommit off, the
    // statements of the work stand or fall together.
    connection.Open();
    core::DatabaseConnection &odbc = connection.database();
    odbc.setAutocommit(false);
    bool done = false;
    try {
        done = work(odbc);
    } catch (...) {
        odbc.endTransaction(false);
        throw;
    }
    // The transaction is ended before autocommit returns: under ODBC, switching it on commits
    // whatever is still open, which would keep work that answered false.
    odbc.endTransaction(done);
    odbc.setAutocommit(true);
    return done;
}

} // namespace

// An empty std::function tests false, so the default argument leads to the KenoReportEngine
// lambda. m_engines is therefore callable in either case, and EndOfDay uses it without a check.
clsPurgewell::clsPurgewell(EngineFactory engines)
    : m_engines(engines ? std::move(engines) : [] { return std::make_unique<reports::KenoReportEngine>(); })
{
}

bool clsPurgewell::Archive(const std::string &gameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        const platform::Recordset config = ado.OpenClientRecordSet(
            "SELECT GamesNotArchived FROM keno_game_config WHERE GameLocation = ?", {gameLocation});
        if (config.RecordCount() != 1)
            return true;
        // A null GamesNotArchived counts as 0; the newest game still stays, because only games
        // below the bound are moved.
        const long keep = config.rows()[0][0].isNull() ? 0 : vb::CLng(config.rows()[0][0]);
        const platform::Recordset newest = ado.OpenClientRecordSet(
            "SELECT MAX(absGameNumber) AS GameNumber FROM keno_ball_draw WHERE GameLocation = ?", {gameLocation});
        if (newest.RecordCount() != 1)
            return true;
        // MAX without GROUP BY answers one row even when no draw matches, so an empty location
        // shows up as a null here and not as a missing row. The error passes through the catch
        // below and is kept in the members too.
        if (newest.rows()[0][0].isNull())
            throw platform::ComError(-2147217900, "clsPurgewell.Archive",
                                     "The location has no ball draw: there is nothing to keep the newest games of.");
        // With a newest game of 1000 and a setting of 200 the bound is 800: games up to 799 move,
        // 800 and above stay. It is computed once, so draws added meanwhile do not shift what is
        // copied or deleted.
        const long bound = vb::CLng(newest.rows()[0][0]) - keep;
        core::Connection connection;
        // Moved in one step: a draw is never in both tables, nor in neither.
        inTransaction(connection, [&](core::DatabaseConnection &odbc) {
            odbc.execute("INSERT INTO keno_ball_draw_hist (GameNumber, TerminalNum, GameLocation, t_stamp_start, "
                         "t_stamp_finish, BallDrawString, absGameNumber) SELECT GameNumber, TerminalNum, GameLocation, "
                         "t_stamp_start, t_stamp_finish, BallDrawString, absGameNumber FROM keno_ball_draw "
                         "WHERE GameLocation = ? AND absGameNumber < ?",
                         {gameLocation, bound});
            // Parameters bind by position, and this statement names the bound first, the reverse
            // of the copy. The two conditions must select the same rows, or draws would be lost or
            // doubled.
            odbc.execute("DELETE FROM keno_ball_draw WHERE absGameNumber < ? AND GameLocation = ?",
                         {bound, gameLocation});
            return true;
        });
        // The transaction's answer can be ignored: its work only returns true, and a failing
        // statement raises past this line after the rollback.
        return true;
    } catch (const platform::ComError &error) {
        m_lngErrNum = error.number();
        m_strErrDesc = error.description();
        throw platform::ComError(m_lngErrNum, "clsPurgewell.Archive", m_strErrDesc);
    }
}

// The steps run in a fixed order, and an early return leaves the earlier ones done: "-1" comes
// after the report is printed, "-4" to "-7" after the end-of-day row is written as well. Only the
// final copy and delete are undone together.
std::string clsPurgewell::EndOfDay(const std::string &terminalNumber, const std::string &logId,
                                   const std::string &reportServer, const std::string &gameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        const auto engine = m_engines();
        // Taken once, so the date, time and offset of the end-of-day row belong to the same
        // moment.
        const core::SiteStamp stamp = core::siteStamp();
        const std::string &date = stamp.date;
        const std::string &time = stamp.time;

        const platform::Recordset shifts =
            ado.OpenClientRecordSet("SELECT Shift FROM keno_shift WHERE GameLocation = ?", {gameLocation});
        // The shift is checked before anything is printed or written, so "-2" and "-3" leave no
        // trace.
        if (shifts.RecordCount() > 1)
            return "-2";
        if (shifts.RecordCount() == 0)
            return "-3";
        const long shift = vb::CLng(shifts.rows()[0][0]);

        // For a server named SRV the path becomes \\SRV\keno$\reportsprod\SpotActionReport.rpt.
        // The location must be set as parameter 1 before the printing.
        engine->OpenReport("\\\\" + reportServer + "\\keno$\\reportsprod\\SpotActionReport.rpt");
        engine->SetParameter(1, gameLocation, reports::kStringValue);
        engine->PrintOut("");

        const auto terminal = vb::Trim(terminalNumber);
        // A true answer counts as failure here. Terminal and log id are trimmed and converted only
        // when numeric: " 12 " is stored as 12, while "A7" goes in as an empty Variant instead of
        // reaching CLng. The row joins the log before the copy, so it is archived with its day.
        if (ado.ExecuteSQL("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                           "t_stamp_time, logid, shift, t_stamp_offset) VALUES (?, ?, 'ED', ?, ?, ?, ?, ?)",
                           {vb::IsNumeric(terminal) ? platform::Variant(vb::CLng(platform::Variant(terminal)))
                                                    : platform::Variant(),
                            date, gameLocation, time,
                            vb::IsNumeric(vb::Trim(logId)) ? platform::Variant(vb::CLng(platform::Variant(vb::Trim(logId))))
                                                           : platform::Variant(),
                            shift, stamp.offsetMinutes}))
            return "-1";

        const platform::Recordset oldest =
            ado.OpenClientRecordSet("SELECT min(T_stamp_date) FROM keno_trans_log WHERE GameLocation = ?", {gameLocation});
        if (oldest.RecordCount() > 1)
            return "-4";
        if (oldest.RecordCount() == 0 || oldest.rows()[0][0].isNull())
            return "-5";
        // The earliest date in the location's log becomes the date of record for the whole batch,
        // even when the log spans several days. The cut to ten characters drops any time after a
        // date written as yyyy-mm-dd.
        const std::string dateOfRecord = vb::Trim(vb::CStr(oldest.rows()[0][0])).substr(0, 10);

        // The copy and the emptying are one step, and only the copied location's rows go: another
        // location sharing the log keeps its day.
        std::string code = "0";
        core::Connection connection;
        // A failing statement sets its code and answers false, which rolls back. Errors from
        // opening the connection or ending the transaction are not turned into codes; they reach
        // the outer catch and are raised.
        inTransaction(connection, [&](core::DatabaseConnection &odbc) {
            try {
                // The first parameter fills the date of record in the select list, the second the
                // location in the condition.
                odbc.execute("INSERT INTO keno_archived_trans (TerminalNum, SeqNumber, T_stamp_date, GameNumber, "
                             "Trans_Type, GameLocation, t_stamp_time, notes, amount, shift, logid, "
                             "trans_date_of_record, latepay, absGameNumber, t_stamp_offset) SELECT TerminalNum, "
                             "SeqNumber, T_stamp_date, GameNumber, Trans_Type, GameLocation, t_stamp_time, notes, "
                             "amount, shift, logid, ?, latepay, absGameNumber, t_stamp_offset FROM keno_trans_log "
                             "WHERE GameLocation = ?",
                             {dateOfRecord, gameLocation});
            } catch (const platform::ComError &) {
                code = "-6";
                return false;
            }
            try {
                odbc.execute("DELETE FROM keno_trans_log WHERE GameLocation = ?", {gameLocation});
            } catch (const platform::ComError &) {
                // Answering false also takes back the copy; otherwise the same rows would stand in
                // both the log and the archive.
                code = "-7";
                return false;
            }
            return true;
        });
        return code;
    } catch (const platform::ComError &error) {
        // Only raised errors are kept here; the coded failures above leave both members as they
        // were.
        m_lngErrNum = error.number();
        m_strErrDesc = error.description();
        throw platform::ComError(m_lngErrNum, "clsPurgewell.EndOfDay", m_strErrDesc);
    }
}

// The server does the work and answers a code; this side only translates it. A ComError ends here
// in a box and is not raised to the caller.
void clsPurgewell::RollUpDailyWagers()
{
    static const std::map<std::string, std::string> messages{
        {"-1", "Delete of Keno_RolledUp_DailyWagers failed."},
        {"-2", "Rebuild of Keno_RolledUp_DailyWagers failed."},
        {"-3", "Multiple rows returned from sales sumation."},
        {"-4", "No rows returned from sales sumation."},
        {"-5", "Weighted Average Update to Keno_RolledUp_DailyWagers failed."},
        {"-6", "Total Sales Not greater than zero."},
        {"-7", "Roll up of keno_expectedreturns failed."},
        {"-8", "Delete of keno_expectedreturns failed."},
        // The program goes on: a roll-up is no reason to end a manager's session.
        {"0", "Build of Keno_RolledUp_DailyWagers successful"},
    };
    try {
        const std::string result = core::rollUpDailyWagersAtServer(core::g_strMTSServer, core::g_strGameLocation,
                                                                   core::g_strTerminalNum, core::g_strLogId);
        // A code without an entry in the table shows nothing.
        if (const auto found = messages.find(result); found != messages.end())
            platform::MsgBox(found->second);
    } catch (const platform::ComError &error) {
        platform::MsgBox(vb::Str(error.number()) + " " + error.description());
    }
}

} // namespace gamemanager
