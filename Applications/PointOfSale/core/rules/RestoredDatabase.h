#pragma once

// A site database brought back from a backup is older than the location's day's files: the files,
// beside the database and not in it, still hold the work done since the backup, and the customers
// hold its papers. Nothing may be sold on such a database until its numbering is moved past what
// the files show, or a ticket number, a saved ticket's number or a game already printed would be
// given out again, and a morning's paper would name the afternoon's ticket.

#include <core/rules/PrintedDays.h>

#include <component/ComError.h>
#include <component/Variant.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace core {

class ADOUtility;
class DatabaseConnection;
struct DataSource;

// The error a call that would sell, pay, void or open a game is refused with while the database is
// older than the location's day's files; its text is DayFilesAndDatabase::refusal.
inline constexpr long kDatabaseOlderThanDayFiles = platform::vbObjectError + 30001;

// The error a call is refused with when the database ended its transaction before the call's line
// was printed: nothing of the call will commit, so no line may stand for it.
inline constexpr long kTransactionEndedBeforePrint = platform::vbObjectError + 30003;
// The error the check against the day's files raises when a row it reads holds a number that is no
// number (a corrupt row): its text names the table, the column, the value and the location.
inline constexpr long kRowNotANumber = platform::vbObjectError + 30004;
// Raises it, source the caller's, when the database is known to have ended the running component
// call's transaction on ado's source (ADOUtility::transactionEnded). Called right before a call
// prints its lines.
void refuseToPrintForEndedTransaction(const ADOUtility &ado, const char *source);

// The text that marks a block of ticket numbers recorded by the restore (keno_ticket_number_block's
// ReservedBy): numbers the day's files show printed that the restored database never held.
inline constexpr const char *kRestoredNumbersBy = "restored database";

// A line of the location's day's files that the database has no row of, printed after the last
// line whose row it holds, whose call committed (notePrintedForCommit; a verification's line is
// printed only after its commit, so it is its own record): work the database lost with
// its last moments (a restore, a failover to a standby that had not received them, a recovery to an
// earlier moment). A line without its row that a later line's row follows was rolled back, not
// lost; so was one whose commit was never recorded.
struct LostLine {
    long long day = 0;
    PrintedLine line;
};

// What the site database and the location's day's files each hold of the location.
struct DayFilesAndDatabase {
    std::string location;
    long long databaseDay = 0;        // keno_game_config.TransLogNum
    PrintedNumbers printed;           // what the files show from the database's day on
    std::int64_t ticketsNumbered = 0; // the highest ticket number the database has given or reserved
    std::int64_t savedNumbered = 0;   // the same of saved tickets
    std::int64_t highestGame = 0;     // the location's highest game the database holds (absolute)
    bool databaseDayEnded = false;    // the database's day has its report: its end ran after the backup
    // The sales, replays, saves, payments, voids, game closes and verifications the files show and
    // the database lost, in the order printed (compareLineByLine finds them; empty otherwise).
    std::vector<LostLine> lost;

    // Whether the database has lost work the files show: a ticket or saved ticket number printed
    // past its numbering, or what workLost names.
    bool databaseOlder() const;
    // Whether the files show work done that the database lacks: its day's file ended, or a day's
    // file of a later day than its own, or a line it lost.
    bool workLost() const;
    // What a sale is refused with while it is.
    std::string refusal() const;
};

// Reads the location's numbering and day on the connection, and its day's files in the site's
// transaction folder. Database failures raise ComError.
DayFilesAndDatabase compareWithDayFiles(DatabaseConnection &connection, const std::string &location);

// The same, and every line the database lost (DayFilesAndDatabase::lost), looked at line by line
// from the last restore noted in the files on. A call under way is never taken for lost (its
// commit is not recorded yet), so nothing need be held. Database failures raise ComError.
DayFilesAndDatabase compareLineByLine(DatabaseConnection &connection, const std::string &location);

// Notes, in the running component call's transaction, the line it prints of the location: once the
// transaction has committed, the line is recorded so beside the location's day's files, and should
// the database lose the line's row, the line is known lost rather than rolled back. code is the
// line's, key its ticket's number (or game's) as printed. Nothing outside a transaction.
void notePrintedForCommit(const std::string &location, const std::string &code, const std::string &key);
// Holds this process's appends to the record of committed calls while the day end rewrites it, so
// no line a call adds lands in the file the rewrite is replacing.
std::unique_lock<std::mutex> holdCommittedRecord();
// The same from the arguments the line was printed with (Inkroll's PrintTrans, in order).
void notePrintedForCommit(const platform::VariantList &printTrans);

// The component host's check as it starts: every location is compared with its day's files line
// by line, and those whose database is older are remembered for refuseWhileOlder and the restore
// noted with the moment the host found it. Answers their refusals, for the host's log (with a line
// where the restore could not be noted). Database failures raise ComError.
std::vector<std::string> checkEveryLocation(const DataSource &source);

// Raises kDatabaseOlderThanDayFiles, source the caller's, while the location's database was found
// older than its day's files and is so still: a payment or void the files show made may not be made
// again, nor anything else done, until the restore command has run. Found as the host started, and
// again at the first call of the location after this process lost a link to the database (the new
// session may reach a standby promoted or a database recovered to an earlier moment). Call it
// before the call's own transaction has begun.
void refuseWhileOlder(const std::string &dsn, const std::string &location, const char *source);

// Raises kDatabaseOlderThanDayFiles, source the caller's, when the location's database lacks work its
// day's files show done (DayFilesAndDatabase::workLost): a day end would close a day the files show
// ended, or take the lost work for rolled back, to be paid, voided and closed again the next day.
void refuseIfWorkLost(const std::string &dsn, const std::string &location, const char *source);

// Raises kDatabaseOlderThanDayFiles, source the caller's, when the location's day's files from its
// day on show the game closed already: a game that was played is never opened again.
void refuseGamePlayedBefore(ADOUtility &ado, const std::string &location, std::int64_t game, const char *source);

// The moment of the latest restore of the site database that was noted (by the host that found the
// database older as it started, or by the restore command), UTC "YYYY-MM-DDTHH:MM:SSZ"; none when
// none was. Database failures raise ComError.
std::optional<std::string> latestRestore(ADOUtility &ado);

// Whether the location's day's files show the ticket number sold or replayed before a noted restore
// of the site database, in the days that restore lost: a paper of it was printed and the database
// does not hold it, so it is answered not on file, never as no such ticket. Called for a number
// the database has no ticket under. Database failures raise ComError.
bool printedBeforeRestore(ADOUtility &ado, const std::string &location, std::int64_t sequence);

// Moves the location's database past what its day's files show, from the lines it lost as found
// before anything is written back. First each void it lost: the ticket marked voided and the void's
// log row written again from its line, in one transaction, so that no game written back judges or
// pays the ticket. Then each game whose close, draw or verification it lost is written back from
// the file's lines and verified on the file's balls by the pay calculation (Winreckon.clsWinreckon,
// registered by the caller), one transaction a game and in the order played, so that no game is
// drawn twice and its tickets are judged on the balls the customers saw; a game whose draw the file
// does not show whole ends that, and is named instead. Then, in one transaction on the connection:
// ticket and saved numbers (the numbers printed and lost recorded as a block of kRestoredNumbersBy,
// so that a paper of them is told apart), the open game (where a file shows it closed and it was not
// restored), the day's number (past a day whose file was ended), each ticket a day's file shows paid
// marked paid and each lost payment's log row written again from its line; the restore is noted
// with its moment. Answers the lines for the manager: what the database lost, each lost payment and
// void with its amount, each lost game with its balls, what the lost payments and voids took from
// the drawers, and what of it the drawers' rows still miss. Nothing is changed, and nothing listed,
// when the database is not older. Database failures raise ComError; the voids and the games settled
// before the failure stay settled, the rest is unchanged.
std::vector<std::string> settleRestoredDatabase(DatabaseConnection &connection, const std::string &location);

} // namespace core
