/*
 * Switches wagering on or off, takes back a ticket's unclaimed mark, advances the shift, loads the
 * cleanup settings and registers the class with its callable members. The callable methods run
 * their body inside guarded, so a failure code or a raised error undoes the writes made before it.
 * The two methods that write an audit row take one time stamp, create the printer before touching
 * the database, change the data, insert the row and only then queue the printed line in
 * m_pendingLines. The shift change takes a boundary hold before it reads, so that no call
 * straddles two shifts.
 */
#include "clsPurgewell.h"

#include "PurgewellCodes.h"
#include "purgewell_frame_p.h"
#include "purgewell_p.h"

#include <core/rules/GameLock.h>
#include <core/rules/UnfinishedDayEnd.h>
#include <core/KenoCodes.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <vb/Conversions.h>

namespace purgewell {

namespace {

// The report engine as the day-end methods need it: an object of that name that can be created.
class ReportEngine {};

// Used both to register the class and to create it, so the two names cannot drift apart.
constexpr const char *kReportEngineProgId = "Crystal.CRPE.Application";

} // namespace

// The folders and the count file are settled once, here, so a changed setting reaches only objects
// created afterwards. Without a TransCountFile entry in the General section, the count file is
// debug/transcount.txt under the keno home.
clsPurgewell::clsPurgewell()
    : m_strDebugPath(core::siteFolderSetting("DebugPath", "debug"))
    , m_strArchivePath(core::siteFolderSetting("ArchivePath", "archive"))
    , m_strTranslogPath(core::siteFolderSetting("TranslogPath", "translog"))
    , m_strBatPath(core::siteFolderSetting("BatPath", "bat"))
    , m_strCountFile(core::sitePath(core::ReadIniValue(core::iniFile().string(), "General", "TransCountFile",
                                                       (core::kenoHome() / "debug" / "transcount.txt").string())))
{
}

// ExecuteSQL answers true on failure, and callers come here on that answer. Pass the same ado that
// ran the statement, as the number and text are read from it. A failure that left the number 0 is
// raised as kErrorFail, so the error never carries a number that reads as success.
void clsPurgewell::raiseFailedStatement(const core::ADOUtility &ado)
{
    throw platform::ComError(ado.LastErrorNumber() != 0 ? ado.LastErrorNumber() : core::kErrorFail,
                             "ADOUtility.ExecuteSQL", ado.LastErrorDescription());
}

// Fills the four cleanup members from the location's row. They are assigned one after another, so
// an error part way leaves the earlier ones already changed.
void clsPurgewell::GetCleanupConfig(const std::string &location)
{
    // Text that cannot be a location raises the same error as a missing record, before any
    // database work.
    if (!detail::isLocationText(location))
        throw platform::ComError(codes::kNoCurrentRecord, "GetCleanupConfig", codes::kNoCurrentRecordText);
    core::ADOUtility ado(core::Deliverable::Purgewell);
    platform::Recordset rs = ado.OpenClientRecordSet(
        "select LatePayLimit, OffSiteArchive, TransLogNum, DaysBeforeArchive from keno_game_config "
        "where GameLocation = ?",
        {vb::Trim(location)});
    rs.MoveFirst(); // a location without a row fails here, on the missing current row
    m_intLatePayLimit = vb::CInt(rs.field("LatePayLimit"));
    // A null is turned away before the text conversion, with Visual Basic's own error number and
    // wording for it.
    const platform::Variant &offSite = rs.field("OffSiteArchive");
    if (offSite.isNull())
        throw platform::ComError(94, "GetCleanupConfig", "Invalid use of Null");
    m_strOffSiteArchive = vb::CStr(offSite);
    m_lngTransLogNum = vb::CLng(rs.field("TransLogNum"));
    m_intDaysBeforeArchive = vb::CInt(rs.field("DaysBeforeArchive"));
}

// pstrValue is the shutdown flag, not the wagering state: "Y" stops wagering and "N" allows it.
// The switch is stored before the station and writer are checked, so a -2 relies on the call's
// rollback to put the old switch back.
std::int16_t clsPurgewell::Game_On_Off(const std::string &pstrGameLocation, const std::string &pstrValue,
                                       const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                       const std::string &pstrInkrolling)
{
    return guarded<std::int16_t>("Game_On_Off", [&]() -> std::int16_t {
        // One stamp serves both the audit row and the printed line, so the two carry the same time
        // and can be matched later.
        const detail::Stamp stamp = detail::stampNow();
        // Created before anything is written: a server that cannot print its line does no work.
        auto printer = platform::CreateObject("inkroll.clsprint");
        if (pstrValue != "Y" && pstrValue != "N")
            return -1;
        const bool enabling = pstrValue == "N";
        const std::string code = enabling ? "EW" : "WD";
        const std::string note = enabling ? "Wagering Enabled" : "Wagering Disabled";

        // The location text is tested first, so a bad one runs no statement. Only enabling adds
        // the day-end condition to the update; wagering can be turned off at any moment.
        core::ADOUtility ado(core::Deliverable::Purgewell);
        // A location without a configuration row has no switch to store: its audit row would name
        // a location that does not exist.
        long switched = 0;
        // A day end cut short between its steps is still the location's business day: its run
        // again finishes it, rather than ending a second day, only while wagering stays off.
        if (!detail::isLocationText(pstrGameLocation)
            || ado.ExecuteSQL("update keno_game_config set ShutdownGame = ? where GameLocation = ?" +
                                  (enabling ? core::notInUnfinishedDayEnd(ado) : std::string()),
                              {pstrValue, pstrGameLocation}, nullptr, switched))
            return -1;
        // No row changed has two causes when enabling: no configuration row, or an unfinished day
        // end that kept the update from matching. The second gets its own code so that the caller
        // can tell a held switch from an unknown location. When disabling, only the first is
        // possible.
        if (switched == 0)
            return enabling && core::inUnfinishedDayEnd(ado, pstrGameLocation) ? core::kWageringHeldForDayEnd : -1;
        const auto terminal = detail::wholeNumber(pstrTerminalNumber);
        const auto logId = detail::wholeNumber(pstrLogId);
        if (!terminal || !logId || !detail::isStationAndWriter(ado, pstrGameLocation, *terminal, *logId))
            return -2;
        if (ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                           "t_stamp_time, logid, notes, t_stamp_offset) values (?, ?, ?, ?, ?, ?, ?, ?)",
                           {*terminal, stamp.date, code, pstrGameLocation, stamp.time, *logId, note, stamp.offsetMinutes}))
            return -2;
        // The omitted values hold the places of arguments this line does not use. They keep the
        // note in twelfth place, after the six leading values and five omitted ones.
        const platform::Variant omitted;
        platform::VariantList args{code,    stamp.time, pstrLogId, pstrTerminalNumber, pstrGameLocation,
                                   pstrInkrolling, omitted, omitted, omitted, omitted, omitted, note};
        // The line is queued, not printed, because an outer member may still fail and roll this
        // work back. The closure holds its own reference to the printer and its own arguments, as
        // it runs after this body has returned.
        m_pendingLines.push_back([printer, args = std::move(args)] { printer->call("PrintTrans", args); });
        return 0;
    });
}

std::string clsPurgewell::TakeBackUnclaimed(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                             const std::string &pstrTicketTerminal, const std::string &pstrSeqNumber,
                                             const std::string &pstrInkrolling, const std::string &pstrGameLocation)
{
    return guarded<std::string>("TakeBackUnclaimed", [&]() -> std::string {
        const detail::Stamp stamp = detail::stampNow();
        auto printer = platform::CreateObject("inkroll.clsprint");
        core::ADOUtility ado(core::Deliverable::Purgewell);
        const auto terminal = detail::wholeNumber(pstrTerminalNumber);
        const auto logId = detail::wholeNumber(pstrLogId);
        // The order matters: terminal and logId are tested before they are dereferenced. The last
        // query asks for the game manager level or higher, on top of the station and writer check.
        if (!detail::isLocationText(pstrGameLocation) || !terminal || !logId ||
            !detail::isStationAndWriter(ado, pstrGameLocation, *terminal, *logId) ||
            ado.OpenClientRecordSet("select LogId from keno_writer where LogId = ? and SecurityLevel >= ?",
                                    {*logId, static_cast<long long>(core::kLevelGameManager)})
                    .RecordCount() == 0)
            return "-1";
        const auto ticketTerminal = detail::wholeNumber(pstrTicketTerminal);
        const auto sequence = detail::wholeNumber(pstrSeqNumber);
        if (!ticketTerminal || !sequence)
            return "-2";
        // Only a ticket still marked unclaimed changes: two managers taking back the same ticket
        // write one audit row between them.
        long changed = 0;
        // A statement that fails here is raised as an error, while one that matches no ticket
        // returns "-2". The status test sits in the update itself, so of two calls for one ticket
        // the second finds 'F', changes 0 rows and writes no audit row.
        if (ado.ExecuteSQL("update keno_parent set status = 'F', unclaimed_date = null, unclaimed_month = null, "
                           "unclaimed_year = null where GameLocation = ? and TerminalNum = ? and SeqNumber = ? "
                           "and status = 'U'",
                           {pstrGameLocation, *ticketTerminal, *sequence}, nullptr, changed))
            raiseFailedStatement(ado);
        if (changed == 0)
            return "-2";
        // For ticket terminal 12 and number 3456 the note ends in "ticket 12 3456".
        const std::string note = "Unclaimed mark taken back: ticket " + std::to_string(*ticketTerminal) + " " +
                                 std::to_string(*sequence);
        // TerminalNum is the station the manager works at, while SeqNumber is the ticket's. The
        // ticket's own terminal is kept only in the note.
        if (ado.ExecuteSQL("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
                           "t_stamp_time, logid, notes, t_stamp_offset) values (?, ?, ?, 'UU', ?, ?, ?, ?, ?)",
                           {*terminal, *sequence, stamp.date, pstrGameLocation, stamp.time, *logId, note, stamp.offsetMinutes}))
            return "-3";
        const platform::Variant omitted;
        platform::VariantList args{"UU",           stamp.time, pstrLogId, pstrTerminalNumber, pstrGameLocation,
                                   pstrInkrolling, omitted,    omitted,   omitted,            omitted,
                                   omitted,        note};
        m_pendingLines.push_back([printer, args = std::move(args)] { printer->call("PrintTrans", args); });
        return "0";
    });
}

std::string clsPurgewell::EndOfShift(const std::string &pstrTerminalNumber, const std::string &pstrLogId,
                                     const std::string &, const std::string &,
                                     const std::string &pstrGameLocation)
{
    return guarded<std::string>("EndOfShift", [&]() -> std::string {
        // The engine is created before the hold is taken, so a host that cannot create it fails
        // without making other calls wait.
        const detail::HeldObject engine(m_oReportEngine, kReportEngineProgId);
        core::ADOUtility ado(core::Deliverable::Purgewell);
        // The calls under way read the shift that ends here: their rows count in it, so the change
        // waits for them, and a call that comes meanwhile waits and counts in the next one.
        core::holdForBoundary(ado, pstrGameLocation);
        platform::Recordset rs =
            ado.OpenClientRecordSet("select Shift from keno_shift where GameLocation = ?", {pstrGameLocation});
        // The update below names only the location, so exactly one row must be there: with two
        // rows both would advance, and with none the call would answer "0" for a shift that never
        // changed.
        if (rs.RecordCount() > 1)
            return "-2";
        if (rs.RecordCount() == 0)
            return "-3";
        // Every later sale, payment and drawer report counts under the new shift: only a station
        // and an active writer of the location may end the one running, as with the day's ends.
        const auto terminal = detail::wholeNumber(pstrTerminalNumber);
        const auto logId = detail::wholeNumber(pstrLogId);
        if (!terminal || !logId || !detail::isStationAndWriter(ado, pstrGameLocation, *terminal, *logId))
            return "-1";
        // The database adds the one itself, so shift 2 becomes 3 without writing back a value read
        // earlier.
        if (ado.ExecuteSQL("update keno_shift set Shift = Shift + 1 where GameLocation = ?", {pstrGameLocation}))
            raiseFailedStatement(ado);
        return "0";
    });
}

// Answers "0" once the report engine could be created; it reads and writes no data.
std::string clsPurgewell::MonthlySummary(const std::string &, const std::string &, const std::string &,
                                         const std::string &, const std::string &)
{
    return guarded<std::string>("MonthlySummary", [&]() -> std::string {
        const detail::HeldObject engine(m_oReportEngine, kReportEngineProgId);
        return "0";
    });
}

// Callers reach the members by these strings, so a renamed C++ method must keep its registered
// name.
void registerPurgewell()
{
    // The engine takes no part in the transaction of the call that creates it.
    platform::registerClass<ReportEngine>(kReportEngineProgId, platform::TransactionAttribute::NotSupported);
    // EndOfDay's one optional argument is the clock confirmation, which is empty by default in the
    // C++ declaration too; keep the two in step.
    platform::registerClass<clsPurgewell>("Purgewell.clsPurgewell", platform::TransactionAttribute::RequiresNew)
        .member("Archive", &clsPurgewell::Archive)
        .member("CleanTrans", &clsPurgewell::CleanTrans)
        .member("DeleteKenoChildArchiveTemp", &clsPurgewell::DeleteKenoChildArchiveTemp)
        .member("InsertKenoChildArchive", &clsPurgewell::InsertKenoChildArchive)
        .member("InsertKenoParentArchiveTemp", &clsPurgewell::InsertKenoParentArchiveTemp)
        .member("DeleteKenoParent", &clsPurgewell::DeleteKenoParent)
        .member("InsertKenoParentArchive", &clsPurgewell::InsertKenoParentArchive)
        .member("DeleteKenoParentArchiveTemp", &clsPurgewell::DeleteKenoParentArchiveTemp)
        .member("V2_InsertKenoParentArchiveTemp", &clsPurgewell::V2_InsertKenoParentArchiveTemp)
        .member("V2_InsertKenoParentArchive", &clsPurgewell::V2_InsertKenoParentArchive)
        .member("V2_InsertKenoChildArchiveTemp", &clsPurgewell::V2_InsertKenoChildArchiveTemp)
        .member("V2_InsertKenoChildArchive", &clsPurgewell::V2_InsertKenoChildArchive)
        .member("V2_InsertKenoParentArchiveTemp2", &clsPurgewell::V2_InsertKenoParentArchiveTemp2)
        .member("V2_CleanTickets", &clsPurgewell::V2_CleanTickets)
        .member("V2_DeleteKenoParentArchiveTemp", &clsPurgewell::V2_DeleteKenoParentArchiveTemp)
        .member("V2_DeleteKenoParent", &clsPurgewell::V2_DeleteKenoParent)
        .member("V2_DeleteKenoChild", &clsPurgewell::V2_DeleteKenoChild)
        .member("DeleteKenoChild2", &clsPurgewell::DeleteKenoChild2)
        .member("DeleteKenoChild", &clsPurgewell::DeleteKenoChild)
        .member("InsertKenoArchiveChildTemp2", &clsPurgewell::InsertKenoArchiveChildTemp2)
        .member("InsertKenoChildArchive2", &clsPurgewell::InsertKenoChildArchive2)
        .member("InsertKenoChildArchiveTemp", &clsPurgewell::InsertKenoChildArchiveTemp)
        .member("StartDay", &clsPurgewell::StartDay)
        .member("BuildKeno_RolledUp_DailyWagers", &clsPurgewell::BuildKeno_RolledUp_DailyWagers)
        .member("MonthlySummary", &clsPurgewell::MonthlySummary)
        .member("Game_On_Off", &clsPurgewell::Game_On_Off)
        .member("EndOfDay", &clsPurgewell::EndOfDay, platform::optionalArguments(1))
        .member("TakeBackUnclaimed", &clsPurgewell::TakeBackUnclaimed)
        .member("EndOfShift", &clsPurgewell::EndOfShift);
}

} // namespace purgewell
