/*
 * Cross-checks the keno books of one location and answers a line of text for each disagreement
 * found, so an empty answer means the comparisons matched. Tickets and transaction rows, live and
 * archived, are first loaded into memory. The checks then hold the two against each other, against
 * the drawer reports and against the daily transaction files. Loading must come first, because the
 * checks work from those in-memory lists and just append to a shared list of failures. Amounts are
 * whole cents throughout, and in the rows money given back or paid out is negative, so many checks
 * negate a row before comparing.
 */
#include "SiteBalances.h"

#include <writer/DrawerReport.h>

#include <core/rules/LocationFiles.h>
#include <core/data/ADOUtility.h>
#include <core/KenoHome.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace e2e {

namespace {

namespace fs = std::filesystem;

using Cents = std::int64_t;
using TicketKey = std::pair<long long, long long>; // terminal, sequence number

// The sign is taken off first because division and remainder of a negative number would both carry
// it: -205 becomes 205, then "2" and "05", then "-2.05".
std::string money(Cents cents)
{
    const Cents magnitude = cents < 0 ? -cents : cents;
    // Adding 100 and dropping the first digit keeps a leading zero: 5 cents gives "105", then
    // "05".
    const std::string fraction = std::to_string(100 + magnitude % 100).substr(1);
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

std::string ticketName(const TicketKey &key)
{
    return "ticket " + std::to_string(key.first) + "-" + std::to_string(key.second);
}

// Null counts as zero, so rows without an amount can still be summed. Rounding to whole cents here
// lets the checks compare with == and !=.
Cents centsOf(const platform::Variant &value)
{
    return value.isNull() ? 0 : vb::ToCents(vb::CDbl(value));
}

long long numberOf(const platform::Variant &value)
{
    return value.isNull() ? 0 : vb::CLng(value);
}

// Trimmed because codes and statuses are compared exactly with short literals such as "CT" or "V";
// a padded column would match none of them.
std::string textOf(const platform::Variant &value)
{
    return value.isNull() ? std::string() : vb::Trim(vb::CStr(value));
}

// One ticket gathered from its parent row and the child rows of its ways. With ways of 200 and 300
// cents over 4 games, cost() gives 2000; for type "P" or "D" it gives 500, whatever the number of
// games.
struct Ticket {
    std::string status;
    std::string type;
    long long games = 0;
    Cents pricePerGame = 0; // the prices of its ways
    Cents wins = 0;         // what its ways have won
    // Gets an entry per parent row read, so more than one entry means the ticket is stored more
    // than once.
    std::vector<std::string> tables;

    // What its sale took: the ways' prices once for a parlay or daily double, else once per game.
    Cents cost() const { return type == "P" || type == "D" ? pricePerGame : pricePerGame * games; }
};

// One transaction from the live log or the archive. The ticket and logId stay empty when their
// column is null; such a row still counts in the sums by code.
struct Row {
    std::string code;
    Cents cents = 0;
    bool hasAmount = false;
    bool archived = false;
    std::optional<TicketKey> ticket;
    std::optional<long long> logId;
    // Held apart from the ticket key because a row without a ticket still belongs to its
    // terminal's drawer report.
    long long terminal = 0;
    std::string dateOfRecord; // archived rows only
};

// The codes of the money the drawer reports count, by report line; the same codes make the handle
// (write, replays, voids) the site's summaries show.
struct DrawerLineCodes {
    // Used as the key when computed lines are compared with a report's lines, so it must equal the
    // report's own line name exactly.
    const char *name;
    std::set<std::string> codes;
    // Lines with this flag are also added into "Net Handle"; every line goes into "Cash".
    bool inNetHandle;
};
// A code may stand in one line only: linesOfRows() walks all the lines, so a code listed twice
// would be added to the cash twice.
const DrawerLineCodes kDrawerLines[] = {
    {"Write", {"CT"}, true},       {"Replays", {"RT"}, true},     {"Paid", {"PT", "LP"}, false},
    {"Hand Paid", {"HP"}, false},  {"Void", {"VT"}, true},        {"Hand Void", {"HV"}, true},
    {"Quit Race", {"QR"}, true},   {"Coupons", {"CO"}, false},    {"Checks", {"CH"}, false},
    {"Fill In", {"FI"}, false},    {"Fill Out", {"FO"}, false},
};

// Tells whether a code reaches the drawer's cash. The cash totals and the file comparison both
// filter with it, so they follow the same table as the report lines.
bool isMoneyCode(const std::string &code)
{
    for (const DrawerLineCodes &line : kDrawerLines)
        if (line.codes.count(code))
            return true;
    return false;
}

// Meant for a single check() per object: the loaded data is added to the members and not cleared,
// so a second run would add the way prices again.
class Balances {
public:
    explicit Balances(std::string location) : m_location(std::move(location)) {}

    std::vector<std::string> check()
    {
        // An error while reading or checking becomes one more failure line. Failures found before
        // it are kept, and the checks after it are skipped.
        try {
            readTickets();
            readRows();
            checkSales();
            checkVoids();
            checkHandle();
            checkPayouts();
            checkSettledOnce();
            checkDrawerReports();
            checkTransactionFiles();
        } catch (const platform::ComError &error) {
            fail("the balances could not be read: " + std::to_string(error.number()) + " " + error.description());
        } catch (const std::exception &error) {
            fail(std::string("the balances could not be read: ") + error.what());
        }
        return m_failures;
    }

private:
    void fail(std::string line) { m_failures.push_back(std::move(line)); }

    // Binds the location to the statement's one "?" placeholder, so each select passed in must
    // have exactly one.
    platform::Recordset read(const std::string &select)
    {
        return m_ado.OpenClientRecordSet(select, {m_location});
    }

    // Reads the parent tables before the child tables, because a child row is added to a ticket
    // that must already be in the map.
    void readTickets()
    {
        for (const char *table : {"keno_parent", "keno_parent_archive"}) {
            platform::Recordset rows = read(std::string("SELECT TerminalNum, SeqNumber, status, TicketType, "
                                                        "NumberOfGames FROM ") + table + " WHERE GameLocation = ?");
            for (; !rows.eof(); rows.MoveNext()) {
                // Creates the ticket or reuses the one with this key. For a ticket in both parent
                // tables the archive is read last, so its status, type and games win, while the
                // tables list records both.
                Ticket &ticket = m_tickets[{numberOf(rows.field(0)), numberOf(rows.field(1))}];
                ticket.status = textOf(rows.field(2));
                ticket.type = textOf(rows.field(3));
                ticket.games = numberOf(rows.field(4));
                ticket.tables.emplace_back(table);
            }
        }
        for (const char *table : {"keno_child", "keno_child_archive"}) {
            platform::Recordset rows = read(std::string("SELECT TerminalNum, SeqNumber, Price, ValueOfTicket FROM ") +
                                            table + " WHERE GameLocation = ?");
            for (; !rows.eof(); rows.MoveNext()) {
                const TicketKey key{numberOf(rows.field(0)), numberOf(rows.field(1))};
                // Looked up with find() rather than [], which would create an empty ticket for a
                // stray way and set off further false reports in the later checks.
                const auto found = m_tickets.find(key);
                if (found == m_tickets.end()) {
                    fail(std::string(table) + " holds a way of " + ticketName(key) + ", which has no ticket row");
                    continue;
                }
                // Adds up over the ways, and over both child tables if a ticket has ways in each.
                found->second.pricePerGame += centsOf(rows.field(2));
                found->second.wins += centsOf(rows.field(3));
            }
        }
    }

    // Loads the live log and then the archive into one list. The field numbers follow the order of
    // the select; the sixth, the date of record, exists in the archive's select alone.
    void readRows()
    {
        for (const bool archived : {false, true}) {
            platform::Recordset rows =
                read(archived ? "SELECT TerminalNum, SeqNumber, Trans_Type, amount, logid, trans_date_of_record "
                                "FROM keno_archived_trans WHERE GameLocation = ?"
                              : "SELECT TerminalNum, SeqNumber, Trans_Type, amount, logid FROM keno_trans_log "
                                "WHERE GameLocation = ?");
            for (; !rows.eof(); rows.MoveNext()) {
                Row row;
                row.terminal = numberOf(rows.field(0));
                // Without a sequence number the row names no ticket, so ticketRows() leaves it out
                // while sumOf() still counts it.
                if (!rows.field(1).isNull())
                    row.ticket = TicketKey{row.terminal, numberOf(rows.field(1))};
                row.code = textOf(rows.field(2));
                row.hasAmount = !rows.field(3).isNull();
                row.cents = centsOf(rows.field(3));
                if (!rows.field(4).isNull())
                    row.logId = numberOf(rows.field(4));
                row.archived = archived;
                if (archived)
                    row.dateOfRecord = textOf(rows.field(5));
                m_rows.push_back(row);
            }
        }
    }

    // The rows of these codes that name a ticket, by ticket.
    std::map<TicketKey, std::vector<const Row *>> ticketRows(const std::set<std::string> &codes) const
    {
        // Holds pointers into m_rows, which stay valid because that vector does not grow once
        // readRows() is done. Within a ticket, live rows come before archived ones.
        std::map<TicketKey, std::vector<const Row *>> byTicket;
        for (const Row &row : m_rows)
            if (row.ticket && codes.count(row.code))
                byTicket[*row.ticket].push_back(&row);
        return byTicket;
    }

    // Counts rows whether or not they name a ticket, unlike ticketRows(), so a total can reveal
    // money that the checks by ticket cannot see.
    Cents sumOf(const std::set<std::string> &codes) const
    {
        Cents total = 0;
        for (const Row &row : m_rows)
            if (codes.count(row.code))
                total += row.cents;
        return total;
    }

    // Works in both directions: each ticket needs exactly one sale row, for its cost, and each
    // sale row that names a ticket needs that ticket to exist.
    void checkSales()
    {
        const auto sales = ticketRows({"CT", "RT"});
        for (const auto &[key, ticket] : m_tickets) {
            const auto found = sales.find(key);
            const std::size_t count = found == sales.end() ? 0 : found->second.size();
            // With no sale row there is no front() to read, and with several there is no single
            // amount to compare, so the cost comparison is skipped.
            if (count != 1) {
                fail(ticketName(key) + " has " + std::to_string(count) + " sale rows, not 1");
                continue;
            }
            if (found->second.front()->cents != ticket.cost())
                fail(ticketName(key) + " was sold for " + money(found->second.front()->cents) + ", its ways cost " +
                     money(ticket.cost()) + " (" + money(ticket.pricePerGame) + " a game, games: " +
                     std::to_string(ticket.games) + ")");
        }
        for (const auto &[key, rows] : sales)
            if (!m_tickets.count(key))
                fail("a sale row of " + money(rows.front()->cents) + " names " + ticketName(key) +
                     ", which is in no ticket table");
    }

    // What a voided ticket gave back: all it cost before its first game; after it, what its quit
    // row says (the games it had left), which must be less than it cost.
    void checkVoids()
    {
        // Both kinds of void are fetched together, since either one accounts for a ticket of
        // status "V".
        const auto voids = ticketRows({"VT", "QR"});
        for (const auto &[key, rows] : voids) {
            const auto ticket = m_tickets.find(key);
            if (ticket == m_tickets.end()) {
                fail("a void row of " + money(rows.front()->cents) + " names " + ticketName(key) +
                     ", which is in no ticket table");
                continue;
            }
            if (ticket->second.status != "V")
                fail(ticketName(key) + " has a void row but its status is '" + ticket->second.status + "', not 'V'");
            for (const Row *row : rows) {
                // A void row is negative, so a row of -500 is a refund of 500.
                const Cents refund = -row->cents;
                if (row->code == "VT" && refund != ticket->second.cost())
                    fail(ticketName(key) + " was voided before its first game for " + money(refund) + ", it cost " +
                         money(ticket->second.cost()));
                // Both limits are excluded. For a ticket of 4 games at 500, cost 2000, quitting
                // with two games left refunds 1000 and passes; 0 or 2000 would be reported.
                if (row->code == "QR" && (refund <= 0 || refund >= ticket->second.cost()))
                    fail(ticketName(key) + " quit its games for " + money(refund) + ", not between 0 and its cost " +
                         money(ticket->second.cost()));
            }
        }
        // The other direction: a ticket marked voided must have a row that gave its money back.
        for (const auto &[key, ticket] : m_tickets)
            if (ticket.status == "V" && !voids.count(key))
                fail(ticketName(key) + " is voided (status 'V') without a void row");
    }

    // Handle = sales - voids: the sale and void rows (as the drawer reports and summaries add them)
    // against what the tickets cost and what the voided ones gave back.
    void checkHandle()
    {
        // Void rows are negative, so plain addition already subtracts them. Sales of 2000 and 1000
        // with the second voided give 3000 - 1000 = 2000 here, and the same from the tickets
        // below.
        const Cents handle = sumOf({"CT", "RT", "VT", "HV", "QR"});
        Cents sales = 0;
        Cents voided = 0;
        const auto quits = ticketRows({"QR"});
        for (const auto &[key, ticket] : m_tickets) {
            sales += ticket.cost();
            if (ticket.status != "V")
                continue;
            const auto quit = quits.find(key);
            // A voided ticket without a quit row is taken as refunded in full; with one, the
            // refund is that row's amount with its sign turned.
            voided += quit == quits.end() ? ticket.cost() : -quit->second.front()->cents;
        }
        // Hand voids are taken from the rows on this side too, not from tickets, so they lower
        // both sides by the same amount.
        voided += -sumOf({"HV"});
        if (handle != sales - voided)
            fail("handle " + money(handle) + " from the transaction rows, but the tickets' sales " + money(sales) +
                 " less voids " + money(voided) + " make " + money(sales - voided));
    }

    // Compares winnings with payments ticket by ticket and then in total. Hand pays ("HP") are not
    // part of either figure.
    void checkPayouts()
    {
        const Cents paid = -sumOf({"PT", "LP"});
        Cents wins = 0;
        const auto paidRows = ticketRows({"PT", "LP"});
        for (const auto &[key, ticket] : m_tickets) {
            // Voided tickets are included because one that quit partway may have won in the games
            // already played.
            if (ticket.status != "P" && ticket.status != "V")
                continue;
            wins += ticket.wins;
            Cents ticketPaid = 0;
            // A ticket without paid rows keeps a paid amount of 0, which passes only if its ways
            // won nothing.
            if (const auto found = paidRows.find(key); found != paidRows.end())
                for (const Row *row : found->second)
                    ticketPaid -= row->cents;
            if (ticketPaid != ticket.wins)
                fail(ticketName(key) + " (status '" + ticket.status + "') won " + money(ticket.wins) + " and was paid " +
                     money(ticketPaid));
        }
        for (const auto &[key, rows] : paidRows) {
            const auto ticket = m_tickets.find(key);
            if (ticket == m_tickets.end())
                fail("a paid row of " + money(-rows.front()->cents) + " names " + ticketName(key) +
                     ", which is in no ticket table");
            else if (ticket->second.status != "P" && ticket->second.status != "V")
                fail(ticketName(key) + " has a paid row but its status is '" + ticket->second.status + "'");
        }
        // The total also takes in paid rows that name no ticket, which the loops above cannot see.
        if (paid != wins)
            fail("payouts " + money(paid) + " from the paid rows, but the paid and voided tickets won " + money(wins));
    }

    // Looks for tickets settled more than once, by rows, by a status that contradicts the rows, or
    // by standing in more than one parent row.
    void checkSettledOnce()
    {
        const auto paidRows = ticketRows({"PT", "LP"});
        const auto voidRows = ticketRows({"VT", "QR"});
        // Counts a ticket's rows in one of the maps; without a code it counts them all, and a
        // ticket missing from the map gives 0.
        const auto count = [](const auto &byTicket, const TicketKey &key, const char *code = nullptr) {
            const auto found = byTicket.find(key);
            if (found == byTicket.end())
                return std::size_t(0);
            std::size_t n = 0;
            for (const Row *row : found->second)
                n += !code || row->code == code;
            return n;
        };
        // The union of both key sets, so a ticket that was both paid and voided is examined once.
        std::set<TicketKey> keys;
        for (const auto &[key, rows] : paidRows)
            keys.insert(key);
        for (const auto &[key, rows] : voidRows)
            keys.insert(key);
        for (const TicketKey &key : keys) {
            const std::size_t paid = count(paidRows, key);
            const std::size_t voided = count(voidRows, key);
            if (paid > 1)
                fail(ticketName(key) + " was paid " + std::to_string(paid) + " times");
            if (voided > 1)
                fail(ticketName(key) + " was voided " + std::to_string(voided) + " times");
            // A ticket quit after some of its games is paid what those games won with its void: that
            // is one settlement. A ticket voided before its first game has won nothing to pay.
            if (paid > 0 && count(voidRows, key, "VT") > 0)
                fail(ticketName(key) + " was both paid and voided");
        }
        for (const auto &[key, ticket] : m_tickets) {
            if (ticket.status == "P" && count(voidRows, key) > 0)
                fail(ticketName(key) + " is paid (status 'P') and has a void row");
            // Names the table of every parent row, for example "keno_parent and
            // keno_parent_archive".
            if (ticket.tables.size() > 1) {
                std::string tables;
                for (const std::string &table : ticket.tables)
                    tables += (tables.empty() ? "" : " and ") + table;
                fail(ticketName(key) + " stands in " + tables);
            }
        }
    }

    // The report's lines as the rows give them, row by row.
    static std::map<std::string, Cents> linesOfRows(const std::vector<const Row *> &rows)
    {
        // A row adds to its own line, to "Cash" and perhaps to "Net Handle". Rows CT 500 and PT
        // -200 give Write 5.00, Paid -2.00, Cash 3.00 and Net Handle 5.00.
        std::map<std::string, Cents> lines;
        for (const DrawerLineCodes &line : kDrawerLines) {
            for (const Row *row : rows) {
                if (!line.codes.count(row->code))
                    continue;
                lines[line.name] += row->cents;
                lines["Cash"] += row->cents;
                if (line.inNetHandle)
                    lines["Net Handle"] += row->cents;
            }
        }
        // Lines that come to zero are dropped because compareReport() ignores a report's zero
        // lines; otherwise the two maps would differ over lines that hold no money.
        std::erase_if(lines, [](const auto &line) { return line.second == 0; });
        return lines;
    }

    static std::string describe(const std::map<std::string, Cents> &lines)
    {
        std::string text;
        for (const auto &[name, cents] : lines)
            text += (text.empty() ? "" : ", ") + name + " " + money(cents);
        return text.empty() ? "nothing" : text;
    }

    // Compares one drawer report with its rows; answers the report's cash.
    Cents compareReport(const std::string &which,
                        const std::function<std::optional<std::vector<core::DrawerLine>>()> &report,
                        const std::vector<const Row *> &rows)
    {
        // The report comes in as a function so that it runs inside the try below: a ComError from
        // one report is recorded and the remaining reports are still compared.
        std::map<std::string, Cents> shown;
        try {
            // A report that answers no value leaves the map empty, which agrees with rows whose
            // lines all come to zero.
            if (const auto lines = report())
                for (const core::DrawerLine &line : *lines)
                    if (line.cents != 0)
                        shown[line.name] += line.cents;
        } catch (const platform::ComError &error) {
            fail("the drawer report " + which + " fails: " + std::to_string(error.number()) + " " +
                 error.description());
            // The failed report adds nothing to the caller's cash, so the total over all reports
            // may be reported as different as well.
            return 0;
        }
        const std::map<std::string, Cents> expected = linesOfRows(rows);
        if (shown != expected)
            fail("the drawer report " + which + " shows " + describe(shown) + ", its rows make " + describe(expected));
        // A missing "Cash" line stands for zero, since zero lines were left out above.
        return shown.count("Cash") ? shown.at("Cash") : 0;
    }

    // Checks reports on two levels: each one against its own rows, then the cash of all of them
    // together against the rows' total. Live rows are grouped by writer and by terminal, archived
    // rows by writer and day.
    void checkDrawerReports()
    {
        std::map<long long, std::vector<const Row *>> byWriter;
        std::map<long long, std::vector<const Row *>> byTerminal;
        std::map<std::pair<long long, std::string>, std::vector<const Row *>> byWriterDay;
        std::map<std::string, Cents> cashByDay;
        Cents liveCash = 0;
        for (const Row &row : m_rows) {
            if (row.archived) {
                // The day's cash includes money rows without a log id, which fall in no writer's
                // group, so cash that belongs to no writer shows up as a difference.
                if (isMoneyCode(row.code))
                    cashByDay[row.dateOfRecord] += row.cents;
                if (row.logId)
                    byWriterDay[{*row.logId, row.dateOfRecord}].push_back(&row);
                continue;
            }
            // Summed apart from the groups, before the log id is looked at, so that it can serve
            // as an independent total for both the writers and the terminals.
            if (isMoneyCode(row.code))
                liveCash += row.cents;
            if (row.logId)
                byWriter[*row.logId].push_back(&row);
            byTerminal[row.terminal].push_back(&row);
        }

        // The functions passed here capture by reference, which works because compareReport()
        // calls them before it returns.
        Cents writersCash = 0;
        for (const auto &[logId, rows] : byWriter)
            writersCash += compareReport("of writer " + std::to_string(logId) + " today", [&] {
                return writer::liveDrawerReport(m_ado, m_location, true, std::to_string(logId), "");
            }, rows);
        if (writersCash != liveCash)
            fail("today's drawer reports of all writers hold cash " + money(writersCash) + ", the log's rows " +
                 money(liveCash));
        // Unlike the log id, a terminal is always set (0 when the column is null), so every live
        // row falls into one of these groups.
        Cents terminalsCash = 0;
        for (const auto &[terminal, rows] : byTerminal)
            terminalsCash += compareReport("of terminal " + std::to_string(terminal) + " today", [&] {
                return writer::liveDrawerReport(m_ado, m_location, false, "", std::to_string(terminal));
            }, rows);
        if (terminalsCash != liveCash)
            fail("today's drawer reports of all terminals hold cash " + money(terminalsCash) + ", the log's rows " +
                 money(liveCash));

        std::map<std::string, Cents> writersCashByDay;
        for (const auto &[writerDay, rows] : byWriterDay)
            writersCashByDay[writerDay.second] +=
                compareReport("of writer " + std::to_string(writerDay.first) + " on " + writerDay.second, [&] {
                    return writer::archivedDrawerReport(m_ado, m_location, std::to_string(writerDay.first),
                                                        writerDay.second);
                }, rows);
        // Indexing with [] gives 0 for a day on which no archived row had a log id, so such a day
        // is compared too.
        for (const auto &[day, cash] : cashByDay)
            if (writersCashByDay[day] != cash)
                fail("the archived drawer reports of " + day + " hold cash " + money(writersCashByDay[day]) +
                     ", the day's archived rows " + money(cash));
    }

    // The location's daily transaction files in the transaction folder, named as the log printer names them.
    std::vector<fs::path> transactionFiles() const
    {
        const fs::path folder = core::siteFolderSetting("TranslogPath", "translog");
        std::vector<fs::path> files;
        std::error_code error;
        // With the error code, a folder that cannot be opened gives an empty loop instead of an
        // exception. The file check then reports the recorded money rows as having no printed
        // lines.
        for (const auto &entry : fs::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".txt"
                && core::isLocationDayName(entry.path().stem().string(), m_location))
                files.push_back(entry.path());
        }
        return files;
    }

    // A printed amount, "$1,234.50" or "($2.00)", in cents.
    static std::optional<Cents> printedAmount(const std::string &word)
    {
        // Only words that begin with "$" or "($" are taken as amounts, so terminal numbers and
        // other plain figures on the line are passed over.
        const bool negative = word.rfind("($", 0) == 0;
        if (!negative && word.rfind('$', 0) != 0)
            return std::nullopt;
        Cents cents = 0;
        // Reads the digits alone, skipping commas and the point: "$1,234.50" gives 123450. This
        // relies on two printed decimals, as "$5" would come out as 5 cents.
        for (const char c : word)
            if (c >= '0' && c <= '9')
                cents = cents * 10 + (c - '0');
        return negative ? -cents : cents;
    }

    // One line per money row, of its code and amount: each transaction stands under its heading
    // ("Term TCode ..."), its code the second word, its amount the word in currency. Amounts are
    // compared without their sign: a hand pay's line shows what was paid, its row carries it negated.
    void checkTransactionFiles()
    {
        // Counts lines by code and amount instead of pairing them with rows, so neither the order
        // nor the day of a line matters.
        std::map<std::pair<std::string, Cents>, int> printed;
        for (const fs::path &file : transactionFiles()) {
            std::ifstream in(file, std::ios::binary);
            bool underHeading = false;
            for (std::string line; std::getline(in, line);) {
                // The file is opened in binary, so a carriage return may end the line; without
                // removing it a blank line would not look empty.
                std::erase(line, '\r');
                if (line.empty())
                    continue;
                if (line.rfind("Term TCode", 0) == 0) {
                    underHeading = true;
                    continue;
                }
                if (!underHeading)
                    continue;
                // Cleared at the first line with text after a heading, so just that line is read
                // as the transaction. Blank lines in between do not clear it.
                underHeading = false;
                std::istringstream words(line);
                std::string terminal;
                std::string code;
                words >> terminal >> code;
                if (!isMoneyCode(code))
                    continue;
                // If several words are amounts, the last one counts. A line without one counts as
                // 0, which matches a row whose amount is null.
                Cents cents = 0;
                for (std::string word; words >> word;)
                    if (const auto amount = printedAmount(word))
                        cents = *amount;
                ++printed[{code, cents < 0 ? -cents : cents}];
            }
        }
        std::map<std::pair<std::string, Cents>, int> recorded;
        // Live and archived rows both count here, as the files are not limited to one day either.
        for (const Row &row : m_rows)
            if (isMoneyCode(row.code))
                ++recorded[{row.code, row.cents < 0 ? -row.cents : row.cents}];
        // Kinds found on either side are gathered first, so a line without a row and a row without
        // a line are both noticed.
        std::set<std::pair<std::string, Cents>> kinds;
        for (const auto &[kind, n] : printed)
            kinds.insert(kind);
        for (const auto &[kind, n] : recorded)
            kinds.insert(kind);
        for (const auto &kind : kinds) {
            // [] gives 0 for a kind missing on one side. Two printed CT lines of 5.00 against
            // three such rows are reported as 2 and 3.
            const int lines = printed[kind];
            const int rows = recorded[kind];
            if (lines != rows)
                fail("the transaction files hold " + std::to_string(lines) + " " + kind.first + " line(s) of " +
                     money(kind.second) + ", the database " + std::to_string(rows) + " row(s)");
        }
    }

    std::string m_location;
    // Shared by this class's own selects and the drawer report functions.
    core::ADOUtility m_ado;
    std::map<TicketKey, Ticket> m_tickets;
    // Must not change after readRows(), because the checks keep pointers to its elements.
    std::vector<Row> m_rows;
    std::vector<std::string> m_failures;
};

} // namespace

// Builds a new object for each call, so nothing loaded for one location or run carries over into
// the next.
std::vector<std::string> checkBalances(const std::string &location)
{
    return Balances(location).check();
}

} // namespace e2e
