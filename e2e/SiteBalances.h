#pragma once

// The balances of a site's day, from its database alone (and the daily transaction files the log
// printing server writes): what a site's auditor would add up after the day end, live and archived
// rows together, so the rules hold before and after the archive moves rows.
#include <string>
#include <vector>

namespace e2e {

// Every rule, each failure one readable line naming the numbers:
// - sales: every ticket has one sale row, of what its ways cost;
// - handle = sales - voids: the sale and void rows against the tickets' costs and refunds;
// - voids: every void row belongs to a voided ticket and refunds no more than it cost (all of it
//   before its first game);
// - payouts: the paid rows add up to the wins of the settled ticket rows;
// - drawer reports: each writer's and each terminal's (live) and each writer's day (archived)
//   equals the rows it sums, and together they hold every row;
// - transaction files: one line per money row, of its code and amount;
// - nothing settled twice: no ticket paid twice, voided twice, or both paid and voided, and no
//   ticket both live and archived.
// Empty when every rule holds.
std::vector<std::string> checkBalances(const std::string &location = "MAIN");

} // namespace e2e
