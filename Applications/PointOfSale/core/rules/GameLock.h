#pragma once

#include <core/data/ADOUtility.h>
#include <core/data/DatabaseConnection.h>

#include <component/ComError.h>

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

// A money call waits for a lock (the location's behind a boundary, a ticket's row) at most
// [General] CallLockWaitSeconds of BallBoard.ini (20; 1 to 3600), and never as long as its station
// waits for the answer ([Components] AnswerWaitSeconds, 30): at most that less 5 seconds. So the
// station hears the call's own answer, nothing done, before it gives the answer up. The statement
// sets the bound for the rest of the running transaction and then takes the location's lock shared,
// as the call's first lock.
int moneyCallLockWaitSeconds();
BoundStatement moneyCallLockWithinBound(const std::string &location);

// The error of a money call that did not get its location within its bound (the number callers
// switch on: nothing of the call was done; the text names who holds the location).
inline constexpr long kLocationHeld = platform::vbObjectError + 30002;

// Whether error is the database's refusal of a lock not had within the transaction's bound.
bool isLockTimeout(const platform::ComError &error);

// The error a money call raises for a lock it did not get within its bound: kLocationHeld, naming
// who holds the location (read on a connection of its own, the call's transaction being doomed).
platform::ComError locationHeldForMoneyCall(const std::string &dsn, const std::string &location);

// Take the lock for the running transaction of ado: nothing on SQLite. A failure raises ComError.
// A money call then claims its identity, where it carries one (see platform::claimCallIdentity); its
// wait is bounded as above. A boundary (a game's close, the ball draw's stop of the sale, an end of
// shift, a day end, the close-out) waits at most [General] BoundaryWaitSeconds (60), then raises
// the database's error with a text naming who holds the location; nothing is done. A boundary
// whose call carries an identity (a day-end step) claims it then, as a money call does.
void holdForMoneyCall(ADOUtility &ado, const std::string &location);
void holdForBoundary(ADOUtility &ado, const std::string &location);

} // namespace core
