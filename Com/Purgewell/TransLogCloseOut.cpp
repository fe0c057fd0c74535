// The close-out of the transaction log at the end and at the start of a day.
#include "clsPurgewell.h"

#include "DayEndClock.h"
#include "DayEndSteps.h"
#include "PurgewellCodes.h"
#include "purgewell_frame_p.h"
#include "purgewell_p.h"

#include <core/rules/GameLock.h>
#include <core/rules/StampOffset.h>
#include <vb/Conversions.h>

#include <fstream>
#include <spool/SiteFile.h>

namespace purgewell {

namespace {

// The business date a close-out files the rows under, as stored ("YYYY-MM-DD").
struct RecordDate {
    std::string text;
    int year = 0;
    int month = 0;
    int day = 0;
};

RecordDate recordDateOf(const platform::Variant &value)
{
    if (value.isNull())
        throw platform::ComError(94, "CDate", "Invalid use of Null");
    RecordDate date;
    date.text = vb::Trim(vb::CStr(value));
    if (std::sscanf(date.text.c_str(), "%4d-%2d-%2d", &date.year, &date.month, &date.day) != 3 || date.month < 1 ||
        date.month > 12 || date.day < 1 || date.day > 31)
        throw platform::ComError(13, "CDate", "Type mismatch");
    return date;
}

// "m/d/yyyy": the off-site archive script has always cut the date at its slashes, and a two-digit
// year would name another century to whoever reads it later.
std::string usDate(const RecordDate &date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%04d", date.month, date.day, date.year);
    return text;
}

long long countOf(core::ADOUtility &ado, const std::string &statement, const platform::VariantList &params,
                  bool &oneRow)
{
    platform::Recordset rs = ado.OpenClientRecordSet(statement, params);
    oneRow = rs.RecordCount() == 1;
    if (!oneRow)
        return 0;
    rs.MoveFirst();
    return vb::CLng(rs.field(0));
}

void writeCountFile(const std::string &path, long long logRows, long long archivedRows)
{
    platform::prepareSiteFile(path);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << logRows << "\r\n" << archivedRows << "\r\n";
    file.close();
    if (!file)
        throw platform::ComError(76, "transcount.txt", "Path not found");
}

} // namespace

std::string clsPurgewell::CleanTrans(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                     const std::string &, const std::string &pstrGameLocation)
{
    return guarded<std::string>("CleanTrans", [&]() -> std::string {
        return closeOut("CleanTrans", pstrTerminalNumber, pstrLogId, pstrGameLocation, true);
    });
}

std::string clsPurgewell::StartDay(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                   const std::string &, const std::string &pstrGameLocation)
{
    return guarded<std::string>("StartDay", [&]() -> std::string {
        return closeOut("StartDay", pstrTerminalNumber, pstrLogId, pstrGameLocation, false);
    });
}

// Both close-outs: a marker row, the location's rows copied into keno_archived_trans under their
// business date, the location's rows deleted and the last verified game's row put back, so the
// next day's log starts from it.
std::string clsPurgewell::closeOut(const char *method, const std::string &terminal, const std::string &logId,
                                   const std::string &location, bool endOfDay)
{
    core::ADOUtility ado(core::Deliverable::Purgewell);
    if (endOfDay) {
        GetCleanupConfig(location);
        if (m_strOffSiteArchive == "Y" && !detail::isSafeLocationName(vb::Trim(location)))
            throw platform::ComError(codes::kNoCurrentRecord, "GetCleanupConfig", codes::kNoCurrentRecordText);
    }
    const detail::Stamp stamp = detail::stampNow();
    // The location's money calls under way commit into the day closed out here, and none comes
    // in until it has committed (taken before the log's lock, in the order every call takes both).
    core::holdForBoundary(ado, location);
    // No station's row may come in between the copy and the delete, or it would be deleted
    // unarchived: the log's write lock is held until the call commits. SQLite's call transaction
    // holds the database's write lock from its first statement already.
    if (ado.dialect() == core::Dialect::PostgreSQL &&
        ado.ExecuteSQL("lock table keno_trans_log in exclusive mode"))
        raiseFailedStatement(ado);
    // The ended day's log is closed out once: run again, its answer lost, it answers as it did.
    const std::int32_t endedDay = m_lngTransLogNum - 1;
    if (endOfDay) {
        if (auto done = detail::stepDone(ado, location, endedDay, detail::kCleanTransStep))
            return *done;
    }

    if (!endOfDay) {
        bool oneRow = false;
        const long long rows =
            countOf(ado, "select count(*) from keno_trans_log where GameLocation = ?", {location}, oneRow);
        if (!oneRow)
            return "-10";
        if (rows != 1) {
            // The day was closed out when its first row is the verified game put back then, which
            // precedes every row written since; on a tie of the second the put-back row comes first.
            const std::string insertion = ado.dialect() == core::Dialect::PostgreSQL ? "ctid" : "rowid";
            platform::Recordset first = ado.OpenClientRecordSet(
                "select Trans_Type from keno_trans_log where GameLocation = ? order by " +
                    core::utcStampSql(ado.dialect()) + ", case when Trans_Type = 'VG' then 0 else 1 end, " +
                    insertion + " limit 1",
                {location});
            first.MoveFirst();
            if (vb::CStr(first.field("Trans_Type")) != "VG")
                return "-11";
        }
    }

    // The location's last verified game: its latest date, the latest time of that date. Stamps
    // are kept to the second, and a game verified in the second of the last close-out's VG row
    // ties with it: games are verified in the order of their numbers, so of rows of one second
    // the highest game number is the game verified last.
    platform::Recordset vg = ado.OpenClientRecordSet(
        "select absGameNumber from keno_trans_log where GameLocation = ? and Trans_Type = 'VG' order by " +
            core::utcStampSql(ado.dialect()) + " desc, coalesce(absGameNumber, -1) desc limit 1",
        {location});
    if (vg.RecordCount() == 0)
        return "-9";
    vg.MoveFirst();
    const std::int32_t lastGame = vb::CLng(vg.field("absGameNumber"));

    platform::Recordset shiftRow =
        ado.OpenClientRecordSet("select Shift from keno_shift where GameLocation = ?", {location});
    if (shiftRow.RecordCount() > 1)
        return "-2";
    if (shiftRow.RecordCount() == 0)
        return "-3";
    shiftRow.MoveFirst();
    const std::int32_t shift = vb::CLng(shiftRow.field("Shift"));

    const auto terminalNumber = detail::wholeNumber(terminal);
    const auto logNumber = detail::wholeNumber(logId);
    if (!terminalNumber || !logNumber || !detail::isStationAndWriter(ado, location, *terminalNumber, *logNumber))
        return "-1";
    // The day's own records, read before the day end's row joins them.
    const LogStamp newestRecord = endOfDay ? dayLogStamps(ado, location).newest : LogStamp();
    if (ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                       "t_stamp_time, logid, shift, t_stamp_offset) values (?, ?, ?, ?, ?, ?, ?, ?)",
                       {*terminalNumber, stamp.date, endOfDay ? "ED" : "SD", location, stamp.time, *logNumber,
                        static_cast<long long>(shift), stamp.offsetMinutes}))
        return "-1";

    // The business date: the day's first game close at the end of a day (of the closes within a
    // business day of its newest record: those before were stamped by a clock set right since), the
    // log's first row at the start of one.
    std::string closesFrom;
    if (endOfDay) {
        if (const auto from = businessDayFrom(newestRecord, dayEndClockLimits()))
            closesFrom = core::utcStampText(*from);
    }
    platform::Recordset first = ado.OpenClientRecordSet(
        endOfDay ? "select min(T_stamp_date) from keno_trans_log where GameLocation = ? and Trans_Type = 'CG' "
                   "and " + core::utcStampSql(ado.dialect()) + " >= ?"
                 : "select min(T_stamp_date) from keno_trans_log where GameLocation = ?",
        endOfDay ? platform::VariantList{location, closesFrom} : platform::VariantList{location});
    if (first.RecordCount() > 1)
        return "-4";
    if (first.RecordCount() == 0)
        return "-5";
    first.MoveFirst();
    if (endOfDay && first.field(0).isNull()) {
        // A log without a closed game holds no day to close out. One whose closes all came before a
        // business day of its newest record had its clock set right after them: its records since,
        // made under the clock the day ends by, say which day it is.
        bool counted = false;
        const long long closes = countOf(
            ado, "select count(*) from keno_trans_log where GameLocation = ? and Trans_Type = 'CG'", {location}, counted);
        if (!counted || closes == 0)
            return "-13";
        first = ado.OpenClientRecordSet("select min(T_stamp_date) from keno_trans_log where GameLocation = ? and " +
                                            core::utcStampSql(ado.dialect()) + " >= ?",
                                        {location, closesFrom});
        first.MoveFirst();
    }
    const RecordDate record = recordDateOf(first.field(0));

    long copied = 0;
    if (ado.ExecuteSQL("insert into keno_archived_trans (TerminalNum, SeqNumber, T_stamp_date, GameNumber, "
                       "Trans_Type, GameLocation, t_stamp_time, notes, amount, shift, logid, trans_date_of_record, "
                       "latepay, absGameNumber, month_of_record, year_of_record, t_stamp_offset) "
                       "select TerminalNum, SeqNumber, T_stamp_date, GameNumber, Trans_Type, GameLocation, "
                       "t_stamp_time, notes, amount, shift, logid, ?, latepay, absGameNumber, ?, ?, t_stamp_offset "
                       "from keno_trans_log where GameLocation = ?",
                       {record.text, record.month, record.year, location}, nullptr, copied))
        return "-6";

    bool oneRow = false;
    const long long logRows =
        countOf(ado, "select count(*) from keno_trans_log where GameLocation = ?", {location}, oneRow);
    if (!oneRow)
        return endOfDay ? "-11" : "-6";
    if (endOfDay) {
        const long long archivedRows =
            countOf(ado, "select count(*) from keno_archived_trans where GameLocation = ? and trans_date_of_record = ?",
                    {location, record.text}, oneRow);
        if (!oneRow)
            return "-10";
        writeCountFile(m_strCountFile, logRows, archivedRows);
        if (copied != logRows)
            return "-12";
    } else if (copied != logRows) {
        return "-6";
    }

    long deleted = 0;
    if (ado.ExecuteSQL("delete from keno_trans_log where GameLocation = ?", {location}, nullptr, deleted) ||
        deleted != copied)
        return "-7";

    if (ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                       "t_stamp_time, logid, shift, absGameNumber, notes, t_stamp_offset) values (?, ?, 'VG', ?, ?, ?, ?, ?, ?, ?)",
                       {*terminalNumber, stamp.date, location, stamp.time, *logNumber, static_cast<long long>(shift),
                        static_cast<long long>(lastGame), endOfDay ? "End Day" : "Start Day", stamp.offsetMinutes}))
        return "-1";

    if (endOfDay) {
        detail::recordArchivedTickets(ado, location, endedDay, record.text);
        detail::recordStepDone(ado, location, endedDay, detail::kCleanTransStep, "0");
    }
    if (endOfDay && m_strOffSiteArchive == "Y") {
        const std::string script = m_strArchivePath + "archive.bat";
        const std::string source = std::string("clsPurgewell.") + method;
        detail::checkRunnable(script, source);
        const std::vector<std::string> arguments{usDate(record), vb::Trim(location)};
        platform::afterCommit([script, arguments, source] { detail::startDetached(script, arguments, source); });
    }
    return "0";
}

} // namespace purgewell
