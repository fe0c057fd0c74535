// The end of day, the ball-draw archive it runs and the daily wager roll-up.
#include "clsPurgewell.h"

#include "ArchiveRetention.h"
#include "CommittedRecord.h"
#include "DayEndClock.h"
#include "DayEndSteps.h"
#include "DayReports.h"
#include "PurgewellCodes.h"
#include "ReservedNumbers.h"
#include "UnsoldLines.h"
#include "purgewell_frame_p.h"
#include "purgewell_p.h"

#include <core/rules/DailyWagerRollUp.h>
#include <core/rules/GameLock.h>
#include <core/rules/LocationDayFile.h>
#include <core/rules/LocationFiles.h>
#include <core/rules/PrintedDays.h>
#include <core/rules/RestoredDatabase.h>
#include <process/InstalledFile.h>

#include <process/Process.h>

#include <vb/Conversions.h>

#include <filesystem>
#include <limits>

namespace purgewell {

namespace {

// The answer of the end of the location's day when that day is still the location's business day:
// its number taken and its file closed, wagering not turned on again since, and no game closed
// since its log was emptied. Nothing once the location trades on a new day, or was never ended.
std::optional<std::string> endedDayAnswer(core::ADOUtility &ado, const std::string &location,
                                          std::int32_t transLogNum)
{
    const std::int32_t ended = transLogNum - 1;
    std::optional<std::string> answer = detail::stepDone(ado, location, ended, detail::kEndOfDayStep);
    if (!answer)
        return std::nullopt;
    const platform::Recordset config =
        ado.OpenClientRecordSet("select ShutdownGame from keno_game_config where GameLocation = ?", {location});
    if (config.RecordCount() != 1 || config.rows()[0][0].isNull() || vb::Trim(vb::CStr(config.rows()[0][0])) != "Y")
        return std::nullopt;
    if (detail::stepDone(ado, location, ended, detail::kCleanTransStep) &&
        ado.OpenClientRecordSet("select 1 from keno_trans_log where GameLocation = ? and Trans_Type = 'CG' limit 1",
                                {location})
                .RecordCount() > 0)
        return std::nullopt;
    return answer;
}

} // namespace

std::string clsPurgewell::EndOfDay(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                   const std::string &, const std::string &pstrInkrolling,
                                   const std::string &pstrGameLocation, const std::string &pstrClockConfirmed)
{
    return guarded<std::string>("EndOfDay", [&]() -> std::string {
        // The location names the day's PDF files: refused before anything is written, as an
        // unknown location would be.
        const std::string loc = vb::Trim(pstrGameLocation);
        if (!detail::isSafeLocationName(loc))
            throw platform::ComError(codes::kNoCurrentRecord, "GetCleanupConfig", codes::kNoCurrentRecordText);
        // A location without a configuration row is refused here, before wagering is switched.
        GetCleanupConfig(pstrGameLocation);
        core::ADOUtility ado(core::Deliverable::Purgewell);
        // No money call of the location runs from here to the commit: those under way have
        // committed or rolled back, so every line of the day's file read below has its row or
        // never will, and a call that comes meanwhile waits and then finds wagering disabled, or
        // counts in the next day.
        core::holdForBoundary(ado, pstrGameLocation);
        // A database brought back from a backup taken before its day ended is at a day whose file
        // is ended already: not a line more goes into it, and the restore command runs first.
        if (const long long later = core::printedNumbers(m_strTranslogPath, loc, m_lngTransLogNum).lastDay;
            later > m_lngTransLogNum)
            throw platform::ComError(core::kDatabaseOlderThanDayFiles, "clsPurgewell.EndOfDay",
                                     "The day is not ended: location " + loc + " has a day's file of day " +
                                         std::to_string(later) + " while the site's database is at day " +
                                         std::to_string(m_lngTransLogNum) + ", whose file is ended already, as "
                                         "after a restore from a backup. The technician runs \"kenosetup restored\" "
                                         "on the server first.");
        // Run again for the day it ended (its answer lost to a killed host or console, or the
        // manager running it again before the log was emptied): the day keeps its one number and
        // file, and the answer is the one it gave then.
        if (auto ended = endedDayAnswer(ado, pstrGameLocation, m_lngTransLogNum)) {
            // What the first run could not finish after its commit, the day's PDF (a full disk, the
            // host killed while the converter ran), the run again finishes.
            const std::string day =
                core::siteLocationDayFile(ado, m_strTranslogPath, loc, m_lngTransLogNum - 1);
            if (*ended == "0" && std::filesystem::exists(pendingNoteOf(day + ".pdf"))) {
                const std::string converter = detail::pdfConverter(
                    m_strBatPath, platform::installedFile("ConvertToPDF.bat", KENO_PDF_CONVERTER));
                detail::checkRunnable(converter, "clsPurgewell.EndOfDay");
                makeDayReportAfterCommit(converter, day, loc);
            }
            return *ended;
        }
        // A database that lost work the day's files show done (a standby promoted without its last
        // seconds, a recovery to an earlier moment) would end the day with that work taken for rolled
        // back, and the next day pay, void and close it again.
        core::refuseIfWorkLost(ado.DSN(), loc, "clsPurgewell.EndOfDay");
        if (pstrClockConfirmed != "Y")
            refuseDoubtfulClock(ado, pstrGameLocation);
        if (Game_On_Off(pstrGameLocation, "Y", pstrTerminalNumber, pstrLogId, pstrInkrolling) != 0)
            return "-3";
        GetCleanupConfig(pstrGameLocation);
        const std::int32_t transLogNum = m_lngTransLogNum;
        // The day's file is closed whole: a verified game's results that a killed host or a full disk
        // kept out of it are printed now, marked as a reprint. A print that fails fails the day end,
        // which runs again once the disk has room.
        platform::CreateObject("winreckon.clswinreckon")
            ->call("PrintMissingResults", {pstrGameLocation, std::string(pstrInkrolling == "Y" ? "Y" : "N"), ""});
        // The archived rows the site keeps no longer, where the archive server is checked to hold
        // them; removed in this transaction, so a refusal leaves every one of them and the day open.
        // The files of days as far back go too, where the archive holds them, just before the
        // day's last lines say so: a file removed is no record lost, the archive holds its day.
        std::vector<std::string> retentionNotes;
        std::vector<std::filesystem::path> dueFiles;
        const int fileDays = detail::dayFilesDaysSetting();
        if (m_strOffSiteArchive == "Y") {
            if (fileDays > 0)
                dueFiles = detail::dayFilesPastKeeping(ado, m_strTranslogPath, loc, transLogNum, fileDays);
            detail::ArchiveRemoval removal = detail::removeArchivedRowsTheArchiveHolds(
                ado, pstrGameLocation, detail::archivedRowsDaysSetting(), !dueFiles.empty());
            if (removal.refusedTable) {
                detail::writeFailureLogLine(m_strDebugPath, false, "-4",
                                            "remove the archived rows of " + *removal.refusedTable + ": " +
                                                ado.LastErrorDescription());
                return "-4";
            }
            retentionNotes = std::move(removal.notes);
            if (!removal.archiveHoldsAll)
                dueFiles.clear();
        }
        if (!Archive(pstrGameLocation))
            return "-2";
        if (BuildKeno_RolledUp_DailyWagers(pstrGameLocation) != "0")
            return "-1";
        const detail::HeldObject engine(m_oReportEngine, "Crystal.CRPE.Application");

        if (ado.ExecuteSQL("update keno_shift set Shift = 1 where GameLocation = ?", {pstrGameLocation}))
            raiseFailedStatement(ado);
        if (m_intLatePayLimit >= 0)
            declareUnclaimed(ado, pstrGameLocation, transLogNum);
        if (ado.ExecuteSQL("update keno_game_config set TransLogNum = TransLogNum + 1 where GameLocation = ?",
                           {pstrGameLocation}))
            raiseFailedStatement(ado);

        const std::string day = core::siteLocationDayFile(ado, m_strTranslogPath, loc, transLogNum);
        // Then the numbers the location's processes reserved and never gave to a ticket, so that the
        // day's gaps in the numbering are accounted for; each block is named by one day end only.
        const std::vector<std::string> reservedNotes = detail::reservedNotUsedNotes(
            detail::takeReservedNotUsed(ado, pstrGameLocation, transLogNum, day + ".txt"));
        // The record of the calls committed keeps the lines of the days a later comparison of the
        // database with the day's files may still read; trimmed while the location's calls are held.
        std::optional<std::string> recordNote;
        if (const int recordDays = detail::committedRecordDaysSetting(); recordDays > 0)
            recordNote =
                detail::trimCommittedRecord(m_strTranslogPath, loc, transLogNum + 1 - recordDays, transLogNum + 1);

        // The converter reads the day's log once the close is durable; a missing one fails the
        // call now, while it can still be undone.
        const std::string converter =
            detail::pdfConverter(m_strBatPath, platform::installedFile("ConvertToPDF.bat", KENO_PDF_CONVERTER));
        const std::string source = "clsPurgewell.EndOfDay";
        detail::checkRunnable(converter, source);
        // The day's last lines name each sale the file shows that the day's log does not hold (one
        // rolled back after its line was printed), then the numbers reserved and not used. The log
        // printing server still writes to this day's file, as it reads the number committed.
        std::vector<std::string> notes;
        const std::vector<detail::UnsoldLine> unsold = detail::unsoldLines(ado, pstrGameLocation, day + ".txt");
        for (const detail::UnsoldLine &line : unsold)
            notes.push_back(detail::unsoldNote(line));
        for (std::string &note : detail::dayFileNotes(day + ".txt", unsold))
            notes.push_back(std::move(note));
        notes.insert(notes.end(), reservedNotes.begin(), reservedNotes.end());
        if (recordNote)
            notes.push_back(std::move(*recordNote));
        notes.insert(notes.end(), retentionNotes.begin(), retentionNotes.end());
        for (std::string &note : detail::removeDayFiles(dueFiles, fileDays))
            notes.push_back(std::move(note));
        if (!notes.empty()) {
            const detail::Stamp stamp = detail::stampNow();
            auto printer = platform::CreateObject("inkroll.clsprint");
            const platform::Variant omitted;
            for (const std::string &note : notes) {
                platform::VariantList args{"ED",    stamp.time, pstrLogId, pstrTerminalNumber, pstrGameLocation,
                                           pstrInkrolling, omitted, omitted, omitted, omitted, omitted, note};
                m_pendingLines.push_back([printer, args = std::move(args)] { printer->call("PrintTrans", args); });
            }
        }
        detail::recordStepDone(ado, pstrGameLocation, transLogNum, detail::kEndOfDayStep, "0");
        makeDayReportAfterCommit(converter, day, loc);
        return "0";
    });
}

// The day's PDF is its report: the day end waits for it, and a converter that fails (a full disk)
// is answered as the failure of the report, the day staying ended. A note records the PDF until it
// is made, so that one a killed host never finished is told later; an earlier day's missing PDF is
// told now, once this day's is made.
void clsPurgewell::makeDayReportAfterCommit(const std::string &converter, const std::string &day,
                                            const std::string &location)
{
    const std::vector<std::string> arguments{day + ".txt", day + ".pdf",
                                             m_strTranslogPath + core::locationRunningName(location) + ".pdf"};
    platform::afterCommit([converter, arguments, translog = m_strTranslogPath, location] {
        notePendingDayReport(arguments.at(1), dayReportCommand(converter, arguments.at(0), arguments.at(1)),
                             location);
        const int status = platform::runToEnd(converter, arguments);
        if (status != 0)
            throw platform::ComError(codes::kReportNotMade, "clsPurgewell.EndOfDay",
                                     detail::reportNotMadeText(converter, arguments, status));
        std::error_code ignored;
        std::filesystem::remove(pendingNoteOf(arguments.at(1)), ignored);
        std::string earlier;
        for (const MissingDayReport &missing : missingDayReports(translog, location))
            earlier += (earlier.empty() ? "" : "  ") + missingDayReportText(missing);
        if (!earlier.empty())
            throw platform::ComError(codes::kReportNotMade, "clsPurgewell.EndOfDay",
                                     "The day is ended and its report made.  " + earlier);
    });
}

void clsPurgewell::refuseDoubtfulClock(core::ADOUtility &ado, const std::string &location)
{
    const DayLogStamps stamps = dayLogStamps(ado, location);
    const detail::Stamp now = detail::stampNow();
    if (const auto doubt = dayEndClockDoubt({now.dateTime, now.offsetMinutes}, stamps.newest, stamps.firstClose,
                                            stamps.newestClose, dayEndClockLimits()))
        throw platform::ComError(codes::kClockInDoubt, "clsPurgewell.EndOfDay", *doubt);
}

void clsPurgewell::declareUnclaimed(core::ADOUtility &ado, const std::string &location, std::int32_t day)
{
    // A winner is no longer paid once LatePayLimit day ends have passed since the day of its sale,
    // counted by the location's day numbers, which no clock step moves. A ticket's day is the one
    // whose end named the block its number was reserved in; today's sales (still in keno_trans_log,
    // their blocks not yet named, counted as tomorrow's) never qualify. A ticket numbered before
    // blocks were recorded is judged by its sale's date as it always was.
    const detail::Stamp now = detail::stampNow();
    const bool blocksRecorded = detail::reservationRecordExists(ado);
    const std::string saleInArchive =
        "exists (select 1 from keno_archived_trans t where t.GameLocation = ? "
        "and t.SeqNumber = keno_parent.SeqNumber and t.TerminalNum = keno_parent.TerminalNum "
        "and t.Trans_Type in ('CT', 'RT')";
    // The block holding the ticket's number is the nearest one starting at or below it.
    const std::string blockOfTicket =
        "(select b.FirstNumber + b.Numbers - 1 from keno_ticket_number_block b where b.NumberedTable = 'keno_parent' "
        "and b.FirstNumber <= keno_parent.SeqNumber order by b.FirstNumber desc limit 1)";
    const std::string dayOfBlock =
        "(select coalesce(b.DayEnded, ?) from keno_ticket_number_block b where b.NumberedTable = 'keno_parent' "
        "and b.FirstNumber <= keno_parent.SeqNumber order by b.FirstNumber desc limit 1)";
    const platform::VariantList head{now.dateTime, now.month, now.year, location, location};
    const std::string dated = saleInArchive + " and t.T_stamp_date < ?)";
    if (!blocksRecorded) {
        platform::VariantList params = head;
        params.push_back(detail::daysBeforeNow(m_intLatePayLimit));
        if (ado.ExecuteSQL("update keno_parent set status = 'U', unclaimed_date = ?, unclaimed_month = ?, "
                           "unclaimed_year = ? where GameLocation = ? and status = 'F' and " + dated,
                           params))
            raiseFailedStatement(ado);
        return;
    }
    const std::string inBlock = "coalesce(" + blockOfTicket + ", -1) >= keno_parent.SeqNumber";
    platform::VariantList params = head;
    params.insert(params.end(), {static_cast<long long>(day) + 1, static_cast<long long>(day) - m_intLatePayLimit,
                                 location, detail::daysBeforeNow(m_intLatePayLimit)});
    if (ado.ExecuteSQL("update keno_parent set status = 'U', unclaimed_date = ?, unclaimed_month = ?, "
                       "unclaimed_year = ? where GameLocation = ? and status = 'F' and " + saleInArchive + ") and "
                       "((" + inBlock + " and " + dayOfBlock + " <= ?) or (not " + inBlock + " and " + dated + "))",
                       params))
        raiseFailedStatement(ado);
}

bool clsPurgewell::Archive(const std::string &pstrGameLocation)
{
    return guarded<bool>("Archive", [&]() -> bool {
        core::ADOUtility ado(core::Deliverable::Purgewell);
        platform::Recordset config = ado.OpenClientRecordSet(
            "select GamesNotArchived from keno_game_config where GameLocation = ?", {pstrGameLocation});
        if (config.RecordCount() != 1)
            return false;
        config.MoveFirst();
        const std::int16_t keep = vb::CInt(config.field("GamesNotArchived"));
        platform::Recordset newestGame = ado.OpenClientRecordSet(
            "select max(absGameNumber) as GameNumber from keno_ball_draw where GameLocation = ?",
            {pstrGameLocation});
        if (newestGame.RecordCount() != 1)
            return false;
        newestGame.MoveFirst();
        const platform::Variant &newestValue = newestGame.field("GameNumber");
        const std::int64_t newest = newestValue.isNull() ? 0 : vb::CLng(newestValue);
        const std::int64_t bound = newest - keep;
        if (bound < std::numeric_limits<std::int32_t>::min() || bound > std::numeric_limits<std::int32_t>::max())
            throw platform::ComError(6, "Archive", "Overflow");

        // One copy and one delete of the same rows; they must agree, or a draw would be lost.
        long copied = 0;
        if (ado.ExecuteSQL("insert into keno_ball_draw_hist (GameNumber, TerminalNum, GameLocation, t_stamp_start, "
                           "t_stamp_finish, BallDrawString, absGameNumber) select GameNumber, TerminalNum, "
                           "GameLocation, t_stamp_start, t_stamp_finish, BallDrawString, absGameNumber "
                           "from keno_ball_draw where GameLocation = ? and absGameNumber < ?",
                           {pstrGameLocation, static_cast<long long>(bound)}, nullptr, copied))
            raiseFailedStatement(ado);
        long deleted = 0;
        if (ado.ExecuteSQL("delete from keno_ball_draw where GameLocation = ? and absGameNumber < ?",
                           {pstrGameLocation, static_cast<long long>(bound)}, nullptr, deleted))
            raiseFailedStatement(ado);
        if (copied != deleted)
            throw platform::ComError(codes::kCountsDiffer, "Archive",
                                     "Ball draws copied (" + std::to_string(copied) + ") and deleted (" +
                                         std::to_string(deleted) + ") differ.");
        return true;
    });
}

std::string clsPurgewell::BuildKeno_RolledUp_DailyWagers(const std::string &pstrGameLocation)
{
    return guarded<std::string>("BuildKeno_RolledUp_DailyWagers", [&]() -> std::string {
        core::ADOUtility ado(core::Deliverable::Purgewell);
        // The end-of-day reports count a ticket's sale over all its games, and a day without sales
        // is no failure: the groups are simply empty.
        return core::rollUpDailyWagers(ado, pstrGameLocation, core::RollUpRules{true, false});
    });
}

} // namespace purgewell
