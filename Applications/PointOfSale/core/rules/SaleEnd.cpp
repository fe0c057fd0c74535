/*
 * Keeps a game's end of sale as epoch milliseconds and decides whether it has passed. Starting a
 * clock yields the end to store and notes the same span on the steady clock in a mutex-guarded
 * list of this process. The later check looks the stored value up in that list and falls back to
 * the site's clock when it finds no match. The schema step stands apart and touches only the
 * database.
 */
#include <core/rules/SaleEnd.h>
#include <core/rules/SiteClock.h>

#include <component/ComError.h>
#include <component/Recordset.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <mutex>
#include <utility>
#include <string>

namespace core {

void ensureSaleEndColumn(ADOUtility &ado)
{
    // The condition matches no row, so only the column names come back, whatever the table's size.
    std::vector<std::string> present =
        ado.OpenClientRecordSet("SELECT * FROM keno_ball_draw WHERE 1 = 0").columns();
    for (std::string &name : present)
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(present.begin(), present.end(), "t_stamp_sale_end") != present.end())
        return;
    const std::string statement = std::string("ALTER TABLE keno_ball_draw ADD COLUMN t_stamp_sale_end ") +
                                  (ado.dialect() == Dialect::PostgreSQL ? "bigint" : "INTEGER");
    // ExecuteSQL answers true on failure, so this branch is the refused statement.
    if (ado.ExecuteSQL(statement))
        throw platform::ComError(ado.LastErrorNumber(), "keno_ball_draw",
                                 "the site database lacks the column t_stamp_sale_end of keno_ball_draw, where the "
                                 "server keeps when a game's sale ends, and refused to add it (" +
                                     ado.LastErrorDescription() + "); its administrator runs " + statement);
}

namespace {

std::int64_t epochMs(platform::TimePoint moment)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

} // namespace

std::int64_t saleEndAfter(platform::TimePoint start, int seconds)
{
    // Widened before multiplying: as a 32-bit int the product would overflow from 2,147,484
    // seconds on.
    return epochMs(start) + std::int64_t{seconds} * 1000;
}

namespace {

// The clocks this process started, by their stored end: where each ends on the steady clock. The
// oldest go once there are more than any site runs at once.
constexpr std::size_t kClocksKept = 64;

struct StartedClocks {
    std::mutex mutex;
    std::deque<std::pair<std::int64_t, std::int64_t>> ends; // stored end, platform::tickMs() it ends at
};

StartedClocks &startedClocks()
{
    static StartedClocks clocks;
    return clocks;
}

} // namespace

std::int64_t startSaleClock(int seconds)
{
    const std::int64_t end = saleEndAfter(siteNow(), seconds);
    StartedClocks &clocks = startedClocks();
    std::lock_guard lock(clocks.mutex);
    // With 240 seconds, a site time of 1,000,000 stores 1,240,000, while a tick of 50,000 notes
    // 290,000 beside it.
    clocks.ends.emplace_back(end, platform::tickMs() + std::int64_t{seconds} * 1000);
    // The 65th entry pushes out the oldest, whose end is then judged by the site's clock.
    if (clocks.ends.size() > kClocksKept)
        clocks.ends.pop_front();
    return end;
}

bool saleEnded(const platform::Variant &end)
{
    if (end.isNull())
        return false;
    if (end.type() == platform::Variant::Type::Text && vb::Trim(end.text()).empty())
        return false;
    // The stored end is the lookup key, so it must come back to the exact millisecond; a double
    // holds present-day epoch values exactly.
    const auto stored = static_cast<std::int64_t>(vb::CDbl(end));
    {
        StartedClocks &clocks = startedClocks();
        std::lock_guard lock(clocks.mutex);
        // The newest first: a clock started again for the same end counts from its last start.
        for (auto noted = clocks.ends.rbegin(); noted != clocks.ends.rend(); ++noted)
            if (noted->first == stored)
                return platform::tickMs() >= noted->second;
    }
    return epochMs(siteNow()) >= stored;
}

} // namespace core
