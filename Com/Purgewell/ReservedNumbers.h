#pragma once

// The ticket numbers a location's selling processes reserved and never gave to a ticket. Each
// process reserves its numbers a block at a time (100), and each start of a host begins a new
// block, so the numbering jumps (1, 101, 201 ...). The end of day names, in the day's file, the
// numbers of the location's blocks not yet named that no ticket (no saved ticket, of the saved
// tickets' blocks) carries, so whoever audits the day's file can tell a number reserved and never
// used from a ticket missing.

#include <core/data/ADOUtility.h>

#include <cstdint>
#include <string>
#include <vector>

namespace purgewell::detail {

// The numbers first to last, both included.
struct NumberRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool operator==(const NumberRange &) const = default;
};

// The numbers of the blocks that are not among the used ones, ranges that touch joined into one.
// blocks are in order of their first number and do not overlap; used is in ascending order. One
// pass over both.
std::vector<NumberRange> unusedNumbers(const std::vector<NumberRange> &blocks, const std::vector<std::int64_t> &used);

// Whether the site database records its reservations (keno_ticket_number_block): one made before it
// has no such table until a ticket server runs on it.
bool reservationRecordExists(core::ADOUtility &ado);

// The location's reserved numbers not used, of the tickets and of the saved tickets.
struct ReservedNotUsed {
    std::vector<NumberRange> tickets;
    std::vector<NumberRange> savedTickets;
};

// Takes the location's blocks that no day end has named yet, marking them as named by the day
// (its number, keno_game_config.TransLogNum), and answers their numbers that no row carries and
// the day's file (dayFile, the day's transaction file) does not show printed, with the numbers
// among and just below them that no block of any location holds (a block lost to a crash of the
// database server) and nothing carries: from just past the highest block below the day's blocks up
// to the day's highest. Runs in the day end's transaction, so a day
// end undone names nothing. A site database without the record of reservations (no ticket server
// has run on it since it was brought up to date) has nothing to name. Database failures raise
// ComError.
ReservedNotUsed takeReservedNotUsed(core::ADOUtility &ado, const std::string &location, std::int32_t day,
                                    const std::string &dayFile);

// The day's file's notes of them: "Ticket numbers reserved and not used: 101-199, 202-300" (and
// "Saved ticket numbers ..."), a lone number as itself; a long list goes on over as many notes as
// it takes, each under the same heading. None when nothing is unused.
std::vector<std::string> reservedNotUsedNotes(const ReservedNotUsed &numbers);

} // namespace purgewell::detail
