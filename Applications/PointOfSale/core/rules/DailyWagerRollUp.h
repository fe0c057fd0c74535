#pragma once

#include <string>

namespace core {

class ADOUtility;

// How a caller counts the day's wager roll-up; the writer station's report and the end of day
// have always counted sales differently.
struct RollUpRules {
    bool salesTimesGames = false; // a way's price per game times the ticket's games, else its price once
    bool noSalesIsFailure = false; // a day without sales answers "-6" instead of shares of 0
};

// Rebuilds the location's rows of Keno_RolledUp_DailyWagers (sales, wins and net per wager type and
// spots of the tickets sold in today's keno_trans_log and not voided, with each group's percentage
// of sales) and of keno_ExpectedReturn (the pay table's expected returns plus 1). Answers "0" or the
// code of the step that failed: "-1"/"-8" the deletes, "-2" the groups, "-3"/"-4" the total did not give one
// row, "-5" the percentages, "-6" the zero percentages (or no sales, see RollUpRules), "-7" the
// expected returns. Runs in the caller's transaction, which should roll back on a code; a way
// not yet calculated counts no win.
std::string rollUpDailyWagers(ADOUtility &ado, const std::string &location, const RollUpRules &rules);

} // namespace core
