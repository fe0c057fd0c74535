#include "ReservedNumbers.h"

#include <core/rules/PrintedDays.h>

#include <algorithm>
#include <charconv>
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

namespace {

// The numbers of the day's file's lines that print a new row of the table: sales and replays of
// tickets, saves of saved tickets. Such a number was handed out, whatever became of its row.
std::vector<std::int64_t> printedNumbersOf(const std::vector<core::PrintedLine> &lines, const std::string &table)
{
    std::vector<std::int64_t> printed;
    for (const core::PrintedLine &line : lines) {
        const bool names = table == "keno_parent" ? line.code == "CT" || line.code == "RT" : line.code == "ST";
        std::int64_t number = 0;
        const char *end = line.ticket.data() + line.ticket.size();
        if (names && !line.ticket.empty() && std::from_chars(line.ticket.data(), end, number).ptr == end)
            printed.push_back(number);
    }
    return printed;
}

// The numbers from first to last that no block of the table holds, whatever its location or day.
std::vector<NumberRange> numbersInNoBlock(core::ADOUtility &ado, const std::string &table, std::int64_t first,
                                          std::int64_t last)
{
    platform::Recordset blocks = ado.OpenClientRecordSet(
        "select FirstNumber, FirstNumber + Numbers - 1 from keno_ticket_number_block where NumberedTable = ? and "
        "FirstNumber <= ? and FirstNumber + Numbers - 1 >= ? order by FirstNumber",
        {table, static_cast<long long>(last), static_cast<long long>(first)});
    std::vector<NumberRange> gaps;
    std::int64_t from = first;
    for (; !blocks.eof(); blocks.MoveNext()) {
        const std::int64_t blockFirst = blocks.field(std::size_t{0}).integer();
        if (blockFirst > from)
            gaps.push_back({from, std::min(blockFirst - 1, last)});
        from = std::max(from, blocks.field(std::size_t{1}).integer() + 1);
    }
    if (from <= last)
        gaps.push_back({from, last});
    return gaps;
}

// Where the numbers the day end looks at begin: just past the highest block below the day's lowest,
// whatever its location or day, so that a run of numbers lost between the last day's blocks and
// this day's is named too; the day's lowest where no block lies below it (the first day blocks were
// recorded: the numbers below were handed out without them).
std::int64_t firstNumberLookedAt(core::ADOUtility &ado, const std::string &table, std::int64_t lowest)
{
    const platform::Variant below =
        ado.OpenClientRecordSet("select max(FirstNumber + Numbers - 1) from keno_ticket_number_block where "
                                "NumberedTable = ? and FirstNumber < ?",
                                {table, static_cast<long long>(lowest)})
            .field(std::size_t{0});
    return below.isNull() ? lowest : std::min(below.integer() + 1, lowest);
}

} // namespace

ReservedNotUsed takeReservedNotUsed(core::ADOUtility &ado, const std::string &location, std::int32_t day,
                                    const std::string &dayFile)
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
    const std::vector<core::PrintedLine> lines = core::printedLines(dayFile);
    for (const NumberedTableOfDay &numbered : kNumberedTables) {
        std::vector<NumberRange> &ofTable = blocks[numbered.table];
        if (ofTable.empty())
            continue;
        std::sort(ofTable.begin(), ofTable.end(),
                  [](const NumberRange &a, const NumberRange &b) { return a.first < b.first; });
        const std::int64_t lowest = firstNumberLookedAt(ado, numbered.table, ofTable.front().first);
        std::int64_t highest = lowest;
        for (const NumberRange &block : ofTable)
            highest = std::max(highest, block.last);
        // A number no block holds was handed out all the same where the numbering skipped it: a
        // PostgreSQL sequence, after a crash of its server, goes on past the values it had logged
        // ahead, and the block those would have begun was never recorded. Named with the blocks'.
        std::vector<NumberRange> looked = numbersInNoBlock(ado, numbered.table, lowest, highest);
        looked.insert(looked.end(), ofTable.begin(), ofTable.end());
        std::sort(looked.begin(), looked.end(),
                  [](const NumberRange &a, const NumberRange &b) { return a.first < b.first; });
        // Every row in the span, whatever its location, and every number the day's file shows
        // printed (a line whose row is missing is named as such, not as a number never used).
        platform::Recordset rows = ado.OpenClientRecordSet(
            std::string("select SeqNumber from ") + numbered.table +
                " where SeqNumber between ? and ? order by SeqNumber",
            {static_cast<long long>(lowest), static_cast<long long>(highest)});
        std::vector<std::int64_t> used = printedNumbersOf(lines, numbered.table);
        used.reserve(used.size() + static_cast<std::size_t>(rows.RecordCount()));
        for (; !rows.eof(); rows.MoveNext())
            used.push_back(rows.field(std::size_t{0}).integer());
        std::sort(used.begin(), used.end());
        result.*numbered.unused = unusedNumbers(looked, used);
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
