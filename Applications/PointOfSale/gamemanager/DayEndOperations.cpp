#include "DayEndOperations.h"

#include <core/rules/SiteClock.h>
#include <clock/Clock.h>
#include <composition/Combinations.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <core/rules/DayEndNotice.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/data/Query.h>
#include <core/screens/WriterGlobals.h>
#include <core/rules/ServerLogOn.h>
#include <core/modINIRdWr.h>
#include <vb/Conversions.h>

#include <charconv>
#include <ctime>
#include <map>

namespace gamemanager {

namespace {

constexpr const char *kDayEndServer = "Purgewell.clsPurgewell";

// A ticket's serial as it is printed and typed: the terminal's four digits, a blank, the sequence.
std::string printedSerial(long terminal, long sequence)
{
    std::string digits = std::to_string(terminal);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return digits + " " + std::to_string(sequence);
}
// The day-end server's error for an ended day whose log it could not convert to PDF.
constexpr long kDayReportNotMade = platform::vbObjectError + 514;
// The day-end server's refusal of a clock it cannot trust; nothing was written.
constexpr long kClockInDoubt = platform::vbObjectError + 515;

using Messages = std::map<std::string, std::string>;

const Messages kEndOfDay{
    {"-1", "BuildKeno_RolledUp_dailywagers failed."},
    {"-2", "Ball Draw Archiving failed."},
    {"-3", "Game Shutdown Failed.  Cannot run end of day."},
    // The day is not ended: the database refused to remove archived rows the archive holds.
    {"-4", "Removing the archived rows the archive holds failed.  The day is not ended; purgewell.txt in "
           "the debug folder names the table and the reason."},
};

// V2_CleanTickets: each text is followed by the common suffix.
const Messages kCleanTickets{
    {"-1", "Delete of keno_parent_archive_temp records failed.  "},
    {"-2", "Delete of keno_child_archive_temp records failed.  "},
    {"-3", "First insert into keno_parent_archive_temp failed.  "},
    {"-4", "Second insert into keno_parent_archive_temp failed.  "},
    {"-5", "Insert into keno_parent_archive failed.  "},
    {"-6", "Insert into keno_child_archive_temp failed.  "},
    {"-7", "Insert into keno_child_archive failed.  "},
    {"-8", "Delete of keno_parent records failed.  "},
    {"-9", "Delete of keno_child records failed.  "},
    {"-10", "insert into keno_original_group_temp records failed.  "},
    {"-11", "insert into keno_original_group_archive records failed.  "},
    {"-12", "insert into keno_ways_played_temp records failed.  "},
    {"-13", "insert into keno_ways_played_archive records failed.  "},
    {"-14", "Delete of keno_original_group records failed.  "},
    {"-15", "Delete of keno_ways_played records failed.  "},
    // The work tables not emptied: archiving on would mix in another day's rows, so it stops too.
    {"-16", "Delete of keno_original_group_temp records failed.  "},
    {"-17", "Delete of keno_ways_played_temp records failed.  "},
};
constexpr const char *kCleanTicketsSuffix = " Please write this message down and call the system administrator "
                                            " in the morning.";

const Messages kCleanTrans{
    {"-1", "Write to keno_trans_log failed."},
    {"-2", "There are multiple shift records in the keno_shift table."},
    {"-3", "There is no record in the keno_shift table."},
    {"-4", "More than one record return to determine trans log date."},
    {"-5", "No record returned to determine trans log date."},
    {"-6", "Insert to keno_archived_trans failed."},
    {"-7", "Truncation of table keno_trans_log failed."},
    {"-8", "There are two game records for the last verify game in the database."},
    {"-9", "A last game for verify game is not available in the database.  You must run a game prior to "
           "attempting to clean the transaction log."},
    {"-10", "Failed to get accurate record count - trans log."},
    {"-11", "Failed to get accurate record count - archived trans log."},
    {"-12", "Transaction counts not equal between trans log and archived trans log."},
    {"-13", "The transaction log holds no closed game: there is no day in it to empty."},
};

const Messages kStartDay{
    {"-1", "Write to keno_trans_log failed."},
    {"-2", "There are multiple shift records in the keno_shift table."},
    {"-3", "There is no record in the keno_shift table."},
    {"-4", "More than one record return to determine trans log date."},
    {"-5", "No record returned to determine trans log date."},
    {"-6", "Insert to keno_archived_trans failed."},
    {"-7", "Truncation of table keno_trans_log failed."},
    {"-8", "There are two game records for the last game verified in the database."},
    {"-9", "There is no game verified in the database."},
    {"-10", "There is a problem with counting transactions in the database."},
    {"-11", "An End of Day Report should be executed."},
};

const Messages kEndOfShift{
    {"-1", "This station or log id may not end the shift."},
    {"-2", "More than one shift record in database"},
    {"-3", "No shift record in database"},
};

const Messages kLogOut{
    {"-1", "Write to keno_trans_log failed."},
    {"-2", "There are multiple shift records in the keno_shift table."},
    {"-3", "There is no record in the keno_shift table."},
    {"-4", "Update to keno_writer table failed.  Call System Administrator."},
};

// Shows the code's message when the table has one; an unlisted code shows nothing.
void showListed(DayEndDialogs &dialogs, const Messages &messages, const std::string &result)
{
    if (const auto found = messages.find(result); found != messages.end())
        dialogs.show(found->second);
}

// The hourglass for as long as it lives, and back to the default pointer on every way out.
class Busy {
public:
    explicit Busy(DayEndDialogs &dialogs) : m_dialogs(dialogs) {}
    ~Busy() { m_dialogs.busy(false); }
    void on() { m_dialogs.busy(true); }
    void off() { m_dialogs.busy(false); }

private:
    DayEndDialogs &m_dialogs;
};

} // namespace

std::chrono::milliseconds dayEndCallTimeout()
{
    const std::string text =
        vb::Trim(core::ReadIniValue(core::iniFile().string(), "Components", "DayEndCallMinutes", "30"));
    long minutes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    if (error != std::errc() || end != text.data() + text.size() || minutes <= 0 || minutes > 24 * 60)
        minutes = 30;
    return std::chrono::minutes(minutes);
}

DayEndOperations::DayEndOperations(DayEndDialogs &dialogs, DayEndReports &reports)
    : m_dialogs(dialogs), m_reports(reports)
{
}

std::shared_ptr<platform::ComObject> DayEndOperations::server() const
{
    auto purgewell = platform::CreateObjectChecked(kDayEndServer, core::g_strMTSServer);
    purgewell->setCallTimeout(dayEndCallTimeout());
    return purgewell;
}

std::string DayEndOperations::reportServer() const
{
    return core::g_strEnvironment == "P" ? core::g_strProdReportsServer : core::g_strDevReportsServer;
}

DayEndReports::Context DayEndOperations::context() const
{
    return {strInkrolling, strDateOfRecord, lngTransLogNum};
}

bool DayEndOperations::openGameAnswered()
{
    platform::Recordset open = core::Query().QryGenericSQL(
        "SELECT b.absGameNumber, b.GameNumber, c.GameRange FROM keno_ball_draw b LEFT JOIN keno_game_config c ON "
        "c.GameLocation = b.GameLocation WHERE b.GameLocation = ? AND b.GameStatus = 'O'",
        {core::g_strGameLocation});
    if (open.eof())
        return true;
    const long game = vb::CLng(open.field(0));
    const std::string shown = open.field(1).isNull() ? vb::CStr(game) : vb::CStr(vb::CLng(open.field(1)));
    // Tickets sold for the open game and not settled: a ticket of several games plays it while it
    // is one of them.
    platform::Recordset live = core::Query().QryGenericSQL(
        "SELECT TerminalNum, SeqNumber, absGameNumber, NumberOfGames FROM keno_parent WHERE GameLocation = ? AND "
        "status IS NULL AND absGameNumber <= ? AND absGameNumber + NumberOfGames > ? ORDER BY TerminalNum, SeqNumber",
        {core::g_strGameLocation, static_cast<long long>(game), static_cast<long long>(game)});
    if (live.eof())
        return true;
    constexpr int kNamed = 10;
    std::string serials;
    int count = 0;
    // The ticket that plays furthest: its last game, as its ticket prints it, is the one the
    // manager waits for to settle them all today.
    long lastFirst = game;
    long lastGames = 1;
    for (; !live.eof(); live.MoveNext(), ++count) {
        if (count < kNamed)
            serials += (serials.empty() ? "" : ", ") + printedSerial(vb::CLng(live.field(0)), vb::CLng(live.field(1)));
        const long first = vb::CLng(live.field(2));
        const long games = vb::CLng(live.field(3));
        if (first + games > lastFirst + lastGames) {
            lastFirst = first;
            lastGames = games;
        }
    }
    if (count > kNamed)
        serials += " and " + std::to_string(count - kNamed) + " more";
    std::string question = "Game " + shown + " is open with " + std::to_string(count) + " live ticket" +
                           (count == 1 ? "" : "s") + " on it: " + serials + ".  ";
    if (lastFirst + lastGames - 1 > game && !open.field(2).isNull()) {
        const std::string through =
            vb::CStr(composition::CalcLastGame(lastFirst, static_cast<int>(lastGames), vb::CInt(open.field(2))));
        question += std::string(count == 1 ? "It plays" : "The last of them plays") + " through game " + through +
                    ".  To settle " + (count == 1 ? "it" : "them") + " today, answer No, let the games through game " +
                    through + " close and be drawn and verified";
    } else {
        question += std::string("To settle ") + (count == 1 ? "it" : "them") + " today, answer No, let game " + shown +
                    " close and be drawn and verified";
    }
    question += " on the ball-draw console, then run the End of Day again.  Ending the day now keeps " +
                std::string(count == 1 ? "it" : "them") +
                " live: each is settled as its games are drawn and verified after the day end.  End the day with "
                "the game open?";
    return m_dialogs.askYesNo(question, "Open Game", true);
}

void DayEndOperations::askLogPrinting()
{
    const bool yes = m_dialogs.askYesNo("Do you need the reports sent to the Log Printer?  If this is "
                                        " a standalone station, you may not need reports sent to the Log Printer.",
                                        "Log Printing?", false);
    strInkrolling = yes ? "Y" : "N";
}

void DayEndOperations::showError(long number, const std::string &description)
{
    if (number != 0)
        m_dialogs.show(vb::Str(number) + " " + description);
}

bool DayEndOperations::EndOfDay()
{
    Busy busy(m_dialogs);
    m_loggedOut = false;
    std::string last; // the answer of the last day-end call of this run
    try {
        const auto purgewell = server();
        platform::Recordset oldest = core::Query().QryGenericSQL(
            "SELECT min(T_stamp_date) AS DateOfRecord FROM keno_trans_log WHERE GameLocation = ? AND Trans_Type = 'CG'",
            {core::g_strGameLocation});
        if (oldest.eof() || oldest.field(0).isNull()) {
            m_dialogs.show("There is not a closed game in the database.  "
                           "End of Day reporting cannot be executed without a closed game. ");
            return false;
        }
        std::string date = vb::Trim(vb::CStr(oldest.field(0))).substr(0, 10);
        std::erase(date, '-');
        strDateOfRecord = date;
        platform::Recordset config = core::Query().QryGenericSQL(
            "SELECT TransLogNum FROM keno_game_config WHERE GameLocation = ?", {core::g_strGameLocation});
        lngTransLogNum = config.eof() || config.field(0).isNull() ? 0 : vb::CLng(config.field(0));

        askLogPrinting();
        busy.on();
        if (core::g_strTerminalType != "M") {
            m_dialogs.show("End of Day reports can only be run from a master station.");
            return false;
        }
        busy.off();
        if (!openGameAnswered())
            return false;
        busy.on();
        const std::string manager = core::actingManagerId();
        platform::VariantList arguments{core::g_strTerminalNum, manager, reportServer(), strInkrolling,
                                        core::g_strGameLocation};
        // Each step goes once: its answer, lost to a killed host, is asked of the host's journal
        // as a money call's is, and a step the server did for this day already answers as it did.
        try {
            try {
                last = purgewell->callOnce("EndOfDay", arguments).text();
            } catch (const platform::ComError &error) {
                // The day would be filed and its winners aged under a clock the server doubts: the
                // manager checks the clock and says whether the day ends under it.
                if (error.number() != kClockInDoubt)
                    throw;
                busy.off();
                if (!m_dialogs.askYesNo(error.description() + "  Check the system date and time.  End the day "
                                        "under this clock anyway?",
                                        "System Date and Time", true))
                    return false;
                busy.on();
                arguments.push_back("Y");
                last = purgewell->callOnce("EndOfDay", arguments).text();
            }
        } catch (const platform::ComError &error) {
            // The day is ended; only the PDF of its log is missing, and the message names it and
            // the command that makes it once the disk has room. The day end goes on.
            if (error.number() != kDayReportNotMade)
                throw;
            m_dialogs.show(error.description());
            last = "0";
        }
        if (last != "0") {
            showListed(m_dialogs, kEndOfDay, last);
            return false;
        }
        // The day is ended: the players' boards say so rather than keep the last clock.
        core::tellDayEnded();
        m_reports.PrintEndOfDayReports(context());
        busy.off();
        if (!m_dialogs.askYesNo("End of Day Reporting Completed Successfully.  "
                                "Did your report print correctly.  If so, you should empty the "
                                "transaction log.  Do you want to empty the transaction log.  If the "
                                " transaction log is emptied the Monthly Summary report will be generated.",
                                "Clean Transaction Log?", true))
            return true;
        busy.on();
        if (core::g_strEnvironment == "P") {
            if (core::g_strOffSiteArchive == "Y") {
                last = purgewell->callOnce("V2_CleanTickets", {core::g_strGameLocation}).text();
                if (const auto found = kCleanTickets.find(last); found != kCleanTickets.end()) {
                    m_dialogs.show(found->second + kCleanTicketsSuffix);
                    return false;
                }
            }
            LogOutManager();
            m_loggedOut = true;
            last = purgewell->callOnce("CleanTrans", {core::g_strTerminalNum, manager, core::g_strProdReportsServer,
                                                  core::g_strGameLocation}).text();
        } else {
            last = purgewell->callOnce("CleanTrans", {core::g_strTerminalNum, manager, core::g_strDevReportsServer,
                                                  core::g_strGameLocation}).text();
        }
        if (last != "0") {
            showListed(m_dialogs, kCleanTrans, last);
            return false;
        }
        core::g_dtOldestCloseDate = core::siteNowText("%Y-%m-%d");
        // The close-out starts the site's archive script only for a location that archives off
        // site: without it nothing runs in the background to wait for.
        if (core::g_strOffSiteArchive == "Y")
            m_dialogs.show("Transaction Log Successfully Cleaned.  "
                           "The archiving processes are now running in the background.  "
                           "Please do not answer this prompt for at least 15 minutes.");
        else
            m_dialogs.show("Transaction Log Successfully Cleaned.  ");
        m_reports.PrintMonthlySummary(context());
        m_reports.PrintUnclaimedWins(context());
        return true;
    } catch (const platform::ComError &error) {
        // A call that raised did not succeed, whatever came before it: the console stays, so the
        // manager can see where the day end stopped and run it again.
        showError(error.number(), error.description());
        return false;
    }
}

void DayEndOperations::EndOfShift()
{
    try {
        const auto purgewell = server();
        askLogPrinting();
        if (core::g_strTerminalType != "M") {
            m_dialogs.show("End of Shift reports can only be run from a master station.");
            return;
        }
        const std::string result = purgewell->call("EndOfShift", {core::g_strTerminalNum, core::actingManagerId(),
                                                                  reportServer(), strInkrolling,
                                                                  core::g_strGameLocation}).text();
        if (result == "0") {
            m_reports.PrintShiftReports(context());
            m_dialogs.show("End of Shift Reporting Completed Successfully.");
            return;
        }
        showListed(m_dialogs, kEndOfShift, result);
    } catch (const platform::ComError &error) {
        showError(error.number(), error.description());
    }
}

void DayEndOperations::StartOfDay()
{
    try {
        const auto purgewell = server();
        if (core::g_strTerminalType != "M") {
            m_dialogs.show("Start of Day reports can only be run from a master station.");
            return;
        }
        const std::string result = purgewell->call("StartDay", {core::g_strTerminalNum, core::actingManagerId(),
                                                                reportServer(), core::g_strGameLocation}).text();
        if (result == "0") {
            core::g_dtOldestCloseDate = core::siteNowText("%Y-%m-%d");
            m_dialogs.show("Start of Day Successful.");
            return;
        }
        showListed(m_dialogs, kStartDay, result);
    } catch (const platform::ComError &error) {
        showError(error.number(), error.description());
    }
}

void DayEndOperations::ReprintEndOfDay()
{
    strInkrolling = "Y";
    m_reports.PrintEndOfDayReports(context());
}

// The day's last log-out: the server writes it, logs every writer of the location off with it and
// ends their sessions, so that no writer's call is taken after the day end.
void DayEndOperations::LogOutManager()
{
    try {
        showListed(m_dialogs, kLogOut,
                   core::dayEndLogOffAtServer(core::g_strMTSServer, core::g_strLogId, core::g_strGameLocation,
                                              core::g_strTerminalNum));
    } catch (const platform::ComError &error) {
        showError(error.number(), error.description());
    }
}

} // namespace gamemanager
