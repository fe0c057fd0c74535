#pragma once

#include <core/data/ADOUtility.h>

#include <component/CreateObject.h>
#include <component/ObjectContext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace purgewell {

// The day-end server: the game manager console starts days, ends shifts and closes days through
// it (wagering off, old ball draws to history, the wager roll-up, shift 1, old winners unclaimed,
// the transaction log archived and restarted, settled tickets moved to the archive).
//
// Each call runs in a transaction of its own. A method answers "0" (True for Archive, 0 for
// Game_On_Off) when it did all its work; any failure code rolls the whole call back, so a code
// always leaves the database as it was (only "purgewell.txt" lines and the count file stay). An
// unexpected error rolls the call back too and is raised with its own number and description under
// the source "clsPurgewell.<method>". Members called from another member share its transaction.
// Transaction lines are printed when the outermost call ends without a failure, before the commit;
// scripts start once the call has committed.
class clsPurgewell {
public:
    clsPurgewell(); // reads the folders from BallBoard.ini

    bool Archive(const std::string &pstrGameLocation);
    std::string CleanTrans(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                           const std::string &pstrReportsServer, const std::string &pstrGameLocation);
    std::string DeleteKenoChildArchiveTemp(const std::string &pstrGameLocation);
    std::string InsertKenoChildArchive(const std::string &pstrGameLocation);
    std::string InsertKenoParentArchiveTemp(const std::string &pstrGameLocation);
    std::string DeleteKenoParent(const std::string &pstrGameLocation);
    std::string InsertKenoParentArchive(const std::string &pstrGameLocation);
    std::string DeleteKenoParentArchiveTemp(const std::string &pstrGameLocation);
    std::string V2_InsertKenoParentArchiveTemp(const std::string &pstrGameLocation);
    std::string V2_InsertKenoParentArchive(const std::string &pstrGameLocation);
    std::string V2_InsertKenoChildArchiveTemp(const std::string &pstrGameLocation);
    std::string V2_InsertKenoChildArchive(const std::string &pstrGameLocation);
    std::string V2_InsertKenoParentArchiveTemp2(const std::string &pstrGameLocation);
    std::string V2_CleanTickets(const std::string &pstrGameLocation);
    std::string V2_DeleteKenoParentArchiveTemp(const std::string &pstrGameLocation);
    std::string V2_DeleteKenoParent(const std::string &pstrGameLocation);
    std::string V2_DeleteKenoChild(const std::string &pstrGameLocation);
    std::string DeleteKenoChild2(const std::string &pstrGameLocation);
    std::string DeleteKenoChild(const std::string &pstrGameLocation);
    std::string InsertKenoArchiveChildTemp2(const std::string &pstrGameLocation);
    std::string InsertKenoChildArchive2(const std::string &pstrGameLocation);
    std::string InsertKenoChildArchiveTemp(const std::string &pstrGameLocation);
    std::string StartDay(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                         const std::string &pstrReportsServer, const std::string &pstrGameLocation);
    std::string BuildKeno_RolledUp_DailyWagers(const std::string &pstrGameLocation);
    std::string MonthlySummary(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                               const std::string &pstrReportsServer, const std::string &pstrInkrolling,
                               const std::string &pstrGameLocation);
    // 0 done; -1 the switch was not stored (also for a value other than "Y" or "N"); -2 the audit
    // row was not written.
    std::int16_t Game_On_Off(const std::string &pstrGameLocation, const std::string &pstrValue,
                             const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                             const std::string &pstrInkrolling);
    // pstrClockConfirmed (optional): "Y" ends the day under a clock it would otherwise refuse
    // (codes::kClockInDoubt), once a manager has checked it. "-4": the removal of the archived rows
    // the archive holds was refused (purgewell.txt names the table and the database's reason).
    std::string EndOfDay(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                         const std::string &pstrReportsServer, const std::string &pstrInkrolling,
                         const std::string &pstrGameLocation, const std::string &pstrClockConfirmed = "");
    // Takes back the unclaimed mark of a ticket of the location (status 'U' to 'F', the unclaimed
    // date cleared), so that it is paid again, with an audit row "UU" naming it. "0" done; "-1" the
    // terminal is no station of the location or the log id no active game manager of it; "-2" no
    // unclaimed ticket of that terminal and number at the location; "-3" the audit row was not
    // written. A code changes nothing.
    std::string TakeBackUnclaimed(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                  const std::string &pstrTicketTerminal, const std::string &pstrSeqNumber,
                                  const std::string &pstrInkrolling, const std::string &pstrGameLocation);
    // "0" the shift advanced; "-1" the terminal is no station of the location or the log id no active
    // writer of it; "-2" several shift rows, "-3" none. A code changes nothing.
    std::string EndOfShift(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                           const std::string &pstrReportsServer, const std::string &pstrInkrolling,
                           const std::string &pstrGameLocation);

private:
public:
    // What the single-step archive methods build their statements from.
    struct StepInputs {
        std::string location;
        std::string cutOff; // now less DaysBeforeArchive days
        std::string now;
    };

private:
    // The statements a single-step archive method runs and how it logs them.
    struct SingleStep;
    using StepBuilder = std::function<SingleStep(const StepInputs &)>;

    template <class Result, class Body>
    Result guarded(const char *method, Body &&body);
    void GetCleanupConfig(const std::string &location);
    std::string runSingleStep(const char *method, const std::string &location, const StepBuilder &build);
    std::string closeOut(const char *method, const std::string &terminal, const std::string &logId,
                         const std::string &location, bool endOfDay);
    [[noreturn]] void raiseFailedStatement(const core::ADOUtility &ado);
    void refuseDoubtfulClock(core::ADOUtility &ado, const std::string &location);
    // Makes the day's PDF from its log (day: its path without the ending) once the call commits.
    void makeDayReportAfterCommit(const std::string &converter, const std::string &day, const std::string &location);
    void declareUnclaimed(core::ADOUtility &ado, const std::string &location, std::int32_t day);

    platform::ObjectContext *m_objContext = nullptr; // while a member runs
    long m_lngErrNum = 0;
    std::string m_strErrDesc;
    std::shared_ptr<platform::ComObject> m_oReportEngine; // held while a report method runs
    std::int16_t m_intLatePayLimit = 0;
    std::string m_strOffSiteArchive;
    std::int16_t m_intDaysBeforeArchive = 0;
    std::int32_t m_lngTransLogNum = 0;
    std::string m_strDebugPath;
    std::string m_strArchivePath;
    std::string m_strTranslogPath;
    std::string m_strBatPath;
    std::string m_strCountFile;

    // Transaction lines of the running call, printed when the outermost member ends without a failure.
    std::vector<std::function<void()>> m_pendingLines;
    int m_depth = 0;
};

// Registers Purgewell.clsPurgewell ("requires new": each call its own transaction) and the report
// engine class the day-end methods create, Crystal.CRPE.Application, as an empty class: nothing is
// asked of it, only that it can be created.
void registerPurgewell();

} // namespace purgewell
