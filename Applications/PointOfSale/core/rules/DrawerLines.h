#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The lines of a drawer report: what a cash drawer took in and paid out, from the sums of
// keno_trans_log.amount by Trans_Type. The writer station's drawer report, the game manager's dialog
// and the printed drawer reports all show these lines.
namespace core {

struct DrawerLine {
    std::string name;
    std::int64_t cents = 0;
};

// In the drawer report's order: Write, Replays, Paid, Hand Paid, Void, Hand Void, Quit Race,
// Coupons, Checks, Fill In, Fill Out, then Cash (every line above) and Net Handle (Write, Replays,
// Void, Hand Void, Quit Race). A line whose total is zero is left out, but Cash and Net Handle
// always stand.
std::vector<DrawerLine> drawerLines(const std::map<std::string, std::int64_t> &centsByCode);

} // namespace core

namespace core {

// The lines the writer station hands the drawer report dialog, which it opens by name
// ("frmDrawerReport"); the day of an archived report and the writer question are in WriterGlobals.h.
inline std::vector<DrawerLine> g_drawerReportLines;

} // namespace core
