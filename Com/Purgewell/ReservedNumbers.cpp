#include "ReservedNumbers.h"

#include <algorithm>
#include <map>

namespace purgewell::detail {

namespace {

// A note's ranges take at most this many characters, so that each note of the day's file reads as
// one line of its report.
constexpr std::size_t kLongestRangeList = 80;

// The numbered tables, by the name the reservations' record gives them.
struct NumberedTableOfDay {
    const char *table;
    std::vector<NumberRange> ReservedNotUsed::*unused;
};
constexpr NumberedTableOfDay kNumberedTables[] = {
    {"keno_parent", &ReservedNotUsed::tickets},
    {"keno_parent_saved", &ReservedNotUsed::savedTickets},
};

std::string rangeText(const NumberRange &range)
{
    return range.first == range.last ? std::to_string(range.first)
                                     : std::to_string(range.first) + "-" + std::to_string(range.last);
}

void addNotes(std::vector<std::string> &notes, const std::string &heading, const std::vector<NumberRange> &ranges)
{
    std::string list;
    for (const NumberRange &range : ranges) {
        const std::string text = rangeText(range);
        if (!list.empty() && list.size() + 2 + text.size() > kLongestRangeList) {
            notes.push_back(heading + list);
            list.clear();
        }
        list += (list.empty() ? "" : ", ") + text;
    }
    if (!list.empty())
        notes.push_back(heading + list);
}

} // namespace

bool reservationRecordExists(core::ADOUtility &ado)
{
    const platform::Recordset found = ado.OpenClientRecordSet(
        ado.dialect() == core::Dialect::PostgreSQL
            ? "select case when to_regclass('keno_ticket_number_block') is null then 0 else 1 end"
            : "select count(*) from sqlite_master where type = 'table' and name = 'keno_ticket_number_block'");
    return found.field(std::size_t{0}).integer() > 0;
}

std::vector<NumberRange> unusedNumbers(const std::vector<NumberRange> &blocks, const std::vector<std::int64_t> &used)
{
    std::vector<NumberRange> unused;
    const auto add = [&unused](std::int64_t first, std::int64_t last) {
        if (first > last)
            return;
        if (!unused.empty() && unused.back().last + 1 == first)
            unused.back().last = last;
        else
            unused.push_back({first, last});
    };
    auto next = used.begin();
    for (const NumberRange &block : blocks) {
        next = std::lower_bound(next, used.end(), block.first);
        std::int64_t from = block.first;
        for (; next != used.end() && *next <= block.last; ++next) {
            add(from, *next - 1);
            from = std::max(from, *next + 1);
        }
        add(from, block.last);
    }
    return unused;
}

ReservedNotUsed takeReservedNotUsed(core::ADOUtility &ado, const std::string &location, std::int32_t day)
{
    ReservedNotUsed result;
    if (!reservationRecordExists(ado))
        return result;
    // Marked and read in one statement: a block another process reserves meanwhile is the next day's.
    platform::Recordset taken =
        ado.OpenClientRecordSet("update keno_ticket_number_block set DayEnded = ? where GameLocation = ? and "
                                "DayEnded is null returning NumberedTable, FirstNumber, Numbers",
                                {static_cast<long long>(day), location});
    std::map<std::string, std::vector<NumberRange>> blocks;
    for (; !taken.eof(); taken.MoveNext()) {
        const std::int64_t first = taken.field("FirstNumber").integer();
        blocks[taken.field("NumberedTable").text()].push_back({first, first + taken.field("Numbers").integer() - 1});
    }
    for (const NumberedTableOfDay &numbered : kNumberedTables) {
        std::vector<NumberRange> &ofTable = blocks[numbered.table];
        if (ofTable.empty())
            continue;
        std::sort(ofTable.begin(), ofTable.end(),
                  [](const NumberRange &a, const NumberRange &b) { return a.first < b.first; });
        const std::int64_t lowest = ofTable.front().first;
        std::int64_t highest = lowest;
        for (const NumberRange &block : ofTable)
            highest = std::max(highest, block.last);
        // Every row in the blocks' span, whatever its location: a number a row carries is used.
        platform::Recordset rows = ado.OpenClientRecordSet(
            std::string("select SeqNumber from ") + numbered.table +
                " where SeqNumber between ? and ? order by SeqNumber",
            {static_cast<long long>(lowest), static_cast<long long>(highest)});
        std::vector<std::int64_t> used;
        used.reserve(static_cast<std::size_t>(rows.RecordCount()));
        for (; !rows.eof(); rows.MoveNext())
            used.push_back(rows.field(std::size_t{0}).integer());
        result.*numbered.unused = unusedNumbers(ofTable, used);
    }
    return result;
}

std::vector<std::string> reservedNotUsedNotes(const ReservedNotUsed &numbers)
{
    std::vector<std::string> notes;
    addNotes(notes, "Ticket numbers reserved and not used: ", numbers.tickets);
    addNotes(notes, "Saved ticket numbers reserved and not used: ", numbers.savedTickets);
    return notes;
}

} // namespace purgewell::detail
