#pragma once

#include <core/ADOUtility.h>
#include <core/DatabaseConnection.h>

#include <string>

namespace core {

// Where a location's money calls meet the boundaries of its games, shifts and days on PostgreSQL,
// whose transactions interleave: a lock of the location held to the end of the transaction.
//
// Every money call (a sale, a replay, a payment, a void or part-way refund, an approval, a hand pay
// or hand void, a coupon, a check, an adjustment or fill, the saving of a ticket) takes it shared
// once, before it reads the open game or the shift; every boundary (a game's close, an end of
// shift, an end of day, the close-out of the day's log) takes it exclusive before it reads or
// changes what the calls read. So
// a boundary waits for each call already under way and then counts its rows, and a call that comes
// during a boundary waits for it and reads the game, shift and day the boundary left. The server
// keeps this lock in memory only: a share lock on a row, which did the same before, had the server
// write the row's lockers to disk for every sale.
//
// SQLite runs one write transaction at a time, each taking the database's write lock from its
// first statement (BEGIN IMMEDIATE): every call and boundary that writes is already in one order,
// and none of these statements is run there.
BoundStatement moneyCallLock(const std::string &location);
BoundStatement boundaryLock(const std::string &location);

// Take the lock for the running transaction of ado: nothing on SQLite. A failure raises ComError.
// A money call then claims its identity, where it carries one (see platform::claimCallIdentity).
void holdForMoneyCall(ADOUtility &ado, const std::string &location);
void holdForBoundary(ADOUtility &ado, const std::string &location);

} // namespace core
