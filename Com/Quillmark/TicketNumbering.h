#pragma once

// The numbers of new tickets and saved tickets: a number that may have been printed in the day's
// transaction file is never handed out again.
//
// A member prints its line just before its transaction commits, and a printed line stays whatever
// becomes of the transaction (a printer that fails after the file took the line, a commit that
// fails, a host or the database server killed in between). A number the database hands out inside
// the member's transaction is not kept when that transaction does not commit: SQLite's
// AUTOINCREMENT counter (its row in sqlite_sequence) rolls back with the insert, and PostgreSQL's
// identity sequence, though never rolled back, is not flushed to disk by a transaction that never
// commits, so after a crash of the server it hands the same number out again. Either way the next
// ticket would take the printed number. So a process reserves its numbers ahead, a block at a
// time, in a short transaction of its own that moves the table's counter past the block and
// commits before the member's transaction begins. The block's numbers go to that process's rows
// only, each once, whether its row commits or not; a process that ends leaves the rest of its
// block unused. Other processes on the same database (a second host, a station selling on its own
// machine) reserve blocks of their own, and a row inserted without a number still gets one past
// every block. Each block given out is recorded with its location, process and time in the
// transaction that reserves it, for the day end.
//
// The day end of a location names the numbers of its blocks that no ticket carries as reserved and
// not used, so none of them may be printed after it. Each block carries the location's day number
// (keno_game_config.TransLogNum) as the reserving transaction read it, and a call takes its number
// only after it has read the day number under the location's lock, which the day end holds while
// it raises that number: a block of an earlier day is dropped, never taken from. A call whose claim
// finds no block of its day left runs again from its start (platform::RunCallAgain), its claim then
// reserving a block of the new day before the transaction begins.

#include <core/data/ADOUtility.h>

#include <component/ComError.h>

#include <cstdint>
#include <memory>
#include <string>

namespace quillmark::detail {

class NumberBlocks;

// One call's claim on a number of a table's key: made before the call's transaction begins, the
// number taken inside it, where the row is written. An untaken claim goes back when it goes.
class NumberClaim {
public:
    NumberClaim() = default; // no claim: the database numbers the row as it is inserted
    explicit NumberClaim(std::shared_ptr<NumberBlocks> blocks);
    ~NumberClaim();
    NumberClaim(NumberClaim &&other) noexcept;
    NumberClaim &operator=(NumberClaim &&other) noexcept;
    NumberClaim(const NumberClaim &) = delete;
    NumberClaim &operator=(const NumberClaim &) = delete;

    // Whether the row takes its number from here.
    bool held() const { return m_blocks != nullptr; }
    // The claim's number, once; the claim is spent, whether the row is then written or not. day is
    // the location's day number (keno_game_config.TransLogNum) the call read under the location's
    // lock: the process drops the location's blocks reserved on an earlier day (its day end named
    // their unused numbers), and where none of this day is left raises platform::RunCallAgain, so
    // that the call runs again and claims before its transaction. Nothing may have been printed or
    // kept outside the transaction by then.
    std::int64_t take(std::int64_t day);

private:
    void giveBack() noexcept;
    std::shared_ptr<NumberBlocks> m_blocks;
};

// The tables whose keys are printed.
enum class NumberedTable { Tickets, SavedTickets };

// What a call raises when the database would not reserve its number: under the member's own source
// (clsTicketCreate.<member>), in words its writer can act on, with the database's number; the
// database's own words go to the server's log. The ticket server's frame raises it as it stands.
class NumberNotReserved : public platform::ComError {
public:
    using ComError::ComError;
};

// Claims a number of the table for a call about to insert one row of the location into it, on the
// data source ado names. Must run before the call's first statement: a block is reserved, when the
// process has none of the location's left to claim, on a connection of its own, which on SQLite
// would wait for the write lock of a transaction this call had begun. Each location has blocks of
// its own, so that its day end can name the numbers of its blocks that no row carries: the
// reserving transaction records the block in keno_ticket_number_block, and reads the location's
// day number for it. Database failures raise ComError as ADOUtility's statements do; a PostgreSQL
// site database without the record whose account may not make it raises a ComError that says so
// (kenohost's log names the mend, once a minute). Any other failure of the reservation raises
// NumberNotReserved under member, the clsTicketCreate member that claims (write_ticket,
// replay_ticket, save_ticket).
NumberClaim claimNumber(const core::ADOUtility &ado, NumberedTable table, const std::string &location,
                        const std::string &member);

// Drops the blocks this process holds, as a process started anew holds none: for tests of a host
// started again, on a database brought back from a backup.
void forgetReservedNumbersForTests();

// The location's day number as a row of keno_game_config holds it (its TransLogNum): none counts as 0.
std::int64_t dayNumberOf(const platform::Variant &transLogNum);

} // namespace quillmark::detail
