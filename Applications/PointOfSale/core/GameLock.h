#pragma once

#include <core/DatabaseConnection.h>

#include <string>

namespace core {

// Where a sale and its game's close meet on PostgreSQL, whose transactions interleave: a lock of
// the location held to the end of the transaction. Every member that writes a ticket into the open
// game (a sale, a replay) takes it shared before it reads the game; every close takes it
// exclusive before it holds the open tickets. So a close waits for each sale already under way and
// then holds its ticket, and a sale that comes during a close waits for it and reads the game the
// close opened. The server keeps this lock in memory only: the share lock on the game's row that
// did the same before had the server write the row's lockers to disk for every sale. SQLite runs
// one write transaction at a time and needs neither statement.
BoundStatement gameSaleLock(const std::string &location);
BoundStatement gameCloseLock(const std::string &location);

} // namespace core
