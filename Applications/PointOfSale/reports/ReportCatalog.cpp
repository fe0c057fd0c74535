/*
 * Turns SQL query results into ReportTable objects whose cells are ready-made text, and keeps the
 * list through which a report is found by its name. A caller looks a name up with findReport and
 * hands the definition to runReport, which opens a database helper and calls the definition's
 * query function. The query functions bind their values through read; the drawer, summary and
 * transaction-list reports then pass the rows to a shared builder. Amounts are added as whole
 * cents and become currency text only when a cell is written. The grouping builders compare a row
 * with the group before it only, so they depend on the ORDER BY of the SQL they are given.
 */
#include "ReportCatalog.h"

#include "ReportDocument.h"

#include <core/rules/SiteClock.h>
#include <core/data/ADOUtility.h>
#include <core/rules/DrawerLines.h>
#include <core/rules/StampOffset.h>
#include <core/KenoCodes.h>

#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <set>
#include <optional>
#include <sstream>
#include <tuple>

namespace reports {

namespace {

using platform::Recordset;
using platform::Variant;
using platform::VariantList;
using CodeSums = std::map<std::string, std::int64_t>;

// Indexed by month - 1; monthName and yearSummary check for 1 to 12 before they index it.
const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// A Null amount, such as SUM over no joined rows, counts as zero. Working in integer cents keeps
// long totals exact, where adding doubles would gather rounding errors.
std::int64_t cents(const Variant &value)
{
    return value.isNull() ? 0 : vb::ToCents(vb::CDbl(value));
}

// Takes cents, not currency units: 1250 is formatted as 12.50. The division happens only here, at
// display, so it never feeds back into a sum.
std::string money(std::int64_t amount)
{
    return vb::FormatCurrency(static_cast<double>(amount) / 100.0);
}

// Null and blank both come out as "", so the grouping code treats them as the same key. Trimming
// also lets a padded code from a fixed-width column match literals such as "CT".
std::string text(const Variant &value)
{
    return value.isNull() ? std::string() : vb::Trim(vb::CStr(value));
}

// A zero whole gives an empty cell instead of a division by zero. Otherwise two decimals are kept:
// 2500 of 10000 gives "25.00%".
std::string percent(std::int64_t part, std::int64_t whole)
{
    if (whole == 0)
        return "";
    char buffer[32];
    // The largest possible quotient of two 64-bit values, times 100, has 21 digits before the
    // point, so with sign, decimals and percent sign it still fits in 32 characters.
    std::snprintf(buffer, sizeof buffer, "%.2f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return buffer;
}

// Read from the site clock, the same source requestedMonth uses for its default month, so a
// heading and a defaulted period agree on the day.
std::string today()
{
    return localTimeText(core::siteNow(), "%m/%d/%Y");
}

// A month outside 1 to 12 is not looked up; the heading then shows the year alone.
std::string monthName(int month, int year)
{
    if (month < 1 || month > 12)
        return std::to_string(year);
    return std::string(kMonths[month - 1]) + " " + std::to_string(year);
}

// Month and Year fall back separately to reportPeriod. If only Month = 3 is given on 1 January
// 2024, the fallback is December 2023 and the result is March 2023.
ReportMonth requestedMonth(const ReportParameters &p)
{
    const ReportMonth fallback = reportPeriod(core::siteNow());
    return {static_cast<int>(p.number("Month").value_or(fallback.month)),
            static_cast<int>(p.number("Year").value_or(fallback.year))};
}

// The values in params fill the ? marks by position. A caller that adds a condition to its SQL
// must append the value at the matching place in the list.
Recordset read(core::ADOUtility &ado, const std::string &sql, const VariantList &params)
{
    return ado.OpenClientRecordSet(sql, params);
}

// ---- Drawer reports: the drawer lines of each group of rows (a satellite, a writer, a day) ----

// Rows of (key columns..., Trans_Type, sum of amount), ordered by the key: one section of drawer
// lines per key, then the lines of every key together.
ReportTable drawerSections(std::string title, std::string period, const std::vector<std::string> &keyHeaders,
                           const Recordset &rows)
{
    ReportTable table{std::move(title), std::move(period), {}, {}, {}};
    for (const auto &header : keyHeaders)
        table.columns.push_back({header});
    table.columns.push_back({"Line"});
    table.columns.push_back({"Amount", Align::Right});

    // The number of key columns also locates the other two: with two keys, row[2] is the
    // transaction type and row[3] the sum.
    const std::size_t keys = keyHeaders.size();
    std::vector<std::pair<std::vector<std::string>, CodeSums>> sections;
    CodeSums all;
    for (const auto &row : rows.rows()) {
        std::vector<std::string> key;
        for (std::size_t k = 0; k < keys; ++k)
            key.push_back(text(row[k]));
        // Only the last section is compared, so rows of one key must be adjacent. If the SQL did
        // not order by the key, a key that came back later would open a second section with its
        // own partial sums.
        if (sections.empty() || sections.back().first != key)
            sections.push_back({key, {}});
        const std::string code = text(row[keys]);
        // Added rather than assigned, because two SQL groups can become one after text(), for
        // instance a Null and a blank satellite with the same code.
        sections.back().second[code] += cents(row[keys + 1]);
        all[code] += cents(row[keys + 1]);
    }
    // core::drawerLines turns the code sums into the printed lines. The key is written on the
    // first line of a section only, and the following lines get blank key cells so that the
    // columns still line up.
    const auto addLines = [&](const std::vector<std::string> &key, const CodeSums &sums) {
        bool first = true;
        for (const core::DrawerLine &line : core::drawerLines(sums)) {
            std::vector<std::string> cells;
            for (const auto &part : key)
                cells.push_back(first ? part : "");
            cells.push_back(line.name);
            cells.push_back(money(line.cents));
            table.rows.push_back(std::move(cells));
            first = false;
        }
    };
    for (const auto &[key, sums] : sections)
        addLines(key, sums);
    // The closing section has the same number of key cells as the others, with "Total" in the
    // first. It is built from the sums by code over all rows, so its lines follow the same rules
    // as those of a single section.
    std::vector<std::string> totalKey(keys, "");
    if (keys > 0)
        totalKey[0] = "Total";
    addLines(totalKey, all);
    return table;
}

// Expects the transaction table under the alias t, and ends in a blank because the WHERE is
// appended directly. The LEFT JOIN keeps transactions of terminals that have no configuration row,
// under a blank satellite. GameLocation is part of the match because a terminal number used at two
// locations would otherwise join twice and inflate the sums.
const char *const kSatelliteOf =
    "LEFT JOIN keno_terminal_config c ON c.TerminalNum = t.TerminalNum AND c.GameLocation = t.GameLocation ";
// Works like kSatelliteOf: it needs the alias t and the trailing blank, and a transaction whose
// log id has no writer row stays in the report with an empty user name.
const char *const kWriterOf = "LEFT JOIN keno_writer w ON w.LogId = t.logid AND w.GameLocation = t.GameLocation ";

// Reads the live log, not the archive, and gives one section per satellite. The ORDER BY starts
// with the satellite, as drawerSections requires.
ReportTable drawerByOverallSatellite(core::ADOUtility &ado, const ReportParameters &p)
{
    return drawerSections("Drawer Report By Satellite, All Satellites", today(), {"Satellite"},
                          read(ado,
                               std::string("SELECT c.TerminalLocation, t.Trans_Type, SUM(t.amount) FROM keno_trans_log t ")
                                   + kSatelliteOf
                                   + "WHERE t.GameLocation = ? GROUP BY c.TerminalLocation, t.Trans_Type "
                                     "ORDER BY c.TerminalLocation, t.Trans_Type",
                               {p.location()}));
}

// The console passes the shift that has just started: the report covers the one before it. Without
// a shift, every shift of the day.
ReportTable shiftSummaryBySatellite(core::ADOUtility &ado, const ReportParameters &p)
{
    // An absent value is kept apart from a number here, since both the SQL and the heading depend
    // on it.
    const auto started = p.number("Shift");
    std::string sql = std::string("SELECT t.shift, c.TerminalLocation, t.Trans_Type, SUM(t.amount) FROM keno_trans_log t ")
                      + kSatelliteOf + "WHERE t.GameLocation = ? ";
    VariantList params{p.location()};
    std::string period = today() + ", every shift";
    // A passed shift of 3 selects shift 2. A passed shift of 1 has no shift before it, so it is
    // handled like a missing one and lists every shift.
    if (started && *started > 1) {
        sql += "AND t.shift = ? ";
        params.emplace_back(*started - 1);
        period = today() + ", shift " + std::to_string(*started - 1);
    }
    // GROUP BY has to follow the optional shift condition, which is why the statement is completed
    // only here. Shift comes first in the order because it is the first key column.
    sql += "GROUP BY t.shift, c.TerminalLocation, t.Trans_Type ORDER BY t.shift, c.TerminalLocation, t.Trans_Type";
    return drawerSections("Shift Summary By Satellite", period, {"Shift", "Satellite"}, read(ado, sql, params));
}

// Transactions without a log id are left out, so the closing total covers the writers'
// transactions and can differ from the total of the satellite report.
ReportTable drawerOverallByWriter(core::ADOUtility &ado, const ReportParameters &p)
{
    return drawerSections("Drawer Report By Writer, All Writers", today(), {"Log Id", "User Name"},
                          read(ado,
                               std::string("SELECT t.logid, w.UserName, t.Trans_Type, SUM(t.amount) FROM keno_trans_log t ")
                                   + kWriterOf
                                   + "WHERE t.GameLocation = ? AND t.logid IS NOT NULL "
                                     "GROUP BY t.logid, w.UserName, t.Trans_Type ORDER BY t.logid, t.Trans_Type",
                               {p.location()}));
}

// The overall writer report narrowed to one log id. Without a LogId, -1 is bound so that the
// second ? still has a value; the report does not widen to all writers.
ReportTable drawerByWriter(core::ADOUtility &ado, const ReportParameters &p)
{
    return drawerSections("Drawer Report By Writer", today(), {"Log Id", "User Name"},
                          read(ado,
                               std::string("SELECT t.logid, w.UserName, t.Trans_Type, SUM(t.amount) FROM keno_trans_log t ")
                                   + kWriterOf
                                   + "WHERE t.GameLocation = ? AND t.logid = ? "
                                     "GROUP BY t.logid, w.UserName, t.Trans_Type ORDER BY t.logid, t.Trans_Type",
                               {p.location(), p.number("LogId").value_or(-1)}));
}

// One section per terminal of the named satellite. The condition on c.TerminalLocation also drops
// transactions whose terminal has no configuration row, because Null equals nothing in SQL.
ReportTable drawerBySatellite(core::ADOUtility &ado, const ReportParameters &p)
{
    const std::string satellite = p.text("LocationName").value_or("");
    return drawerSections("Drawer Report By Satellite, " + satellite, today(), {"Terminal"},
                          read(ado,
                               std::string("SELECT t.TerminalNum, t.Trans_Type, SUM(t.amount) FROM keno_trans_log t ")
                                   + kSatelliteOf
                                   + "WHERE t.GameLocation = ? AND c.TerminalLocation = ? "
                                     "GROUP BY t.TerminalNum, t.Trans_Type ORDER BY t.TerminalNum, t.Trans_Type",
                               {p.location(), satellite}));
}

// Reads the archive for one month of record, with one section per date and writer. LogId is
// optional here: when it is missing, every writer with a log id is listed, unlike in
// drawerByWriter.
ReportTable drawerByWriterArchives(core::ADOUtility &ado, const ReportParameters &p)
{
    const ReportMonth period = requestedMonth(p);
    std::string sql = std::string("SELECT t.trans_date_of_record, t.logid, w.UserName, t.Trans_Type, SUM(t.amount) "
                                  "FROM keno_archived_trans t ")
                      + kWriterOf + "WHERE t.GameLocation = ? AND t.month_of_record = ? AND t.year_of_record = ? "
                                    "AND t.logid IS NOT NULL ";
    VariantList params{p.location(), period.month, period.year};
    // The condition is the fourth ? in the statement and its value the fourth in params, after
    // location, month and year.
    if (const auto logId = p.number("LogId")) {
        sql += "AND t.logid = ? ";
        params.emplace_back(*logId);
    }
    sql += "GROUP BY t.trans_date_of_record, t.logid, w.UserName, t.Trans_Type "
           "ORDER BY t.trans_date_of_record, t.logid, t.Trans_Type";
    return drawerSections("Drawer Report By Writer, Archives", monthName(period.month, period.year),
                          {"Date", "Log Id", "User Name"}, read(ado, sql, params));
}

// The monthly counterpart of drawerByOverallSatellite: the date of record becomes the first key,
// so each day has its own sections and the closing total spans the month.
ReportTable drawerBySatelliteMonthly(core::ADOUtility &ado, const ReportParameters &p)
{
    const ReportMonth period = requestedMonth(p);
    return drawerSections(
        "Drawer Report By Satellite, Monthly", monthName(period.month, period.year), {"Date", "Satellite"},
        read(ado,
             std::string("SELECT t.trans_date_of_record, c.TerminalLocation, t.Trans_Type, SUM(t.amount) "
                         "FROM keno_archived_trans t ")
                 + kSatelliteOf
                 + "WHERE t.GameLocation = ? AND t.month_of_record = ? AND t.year_of_record = ? "
                   "GROUP BY t.trans_date_of_record, c.TerminalLocation, t.Trans_Type "
                   "ORDER BY t.trans_date_of_record, c.TerminalLocation, t.Trans_Type",
             {p.location(), period.month, period.year}));
}

// ---- Summaries: handle CT + RT, voids VT + HV + QR, paid PT + HP, hold = net handle + paid ----

std::int64_t sumOf(const CodeSums &sums, std::initializer_list<const char *> codes)
{
    // A code that did not occur in the period has no map entry and adds nothing. The lookup uses
    // find because operator[] would insert an entry, which a const map does not allow.
    std::int64_t total = 0;
    for (const char *code : codes)
        if (const auto found = sums.find(code); found != sums.end())
            total += found->second;
    return total;
}

// Hold adds paid instead of subtracting it because payouts are stored negative. With handle
// 1,000.00, voids -50.00 and paid -600.00, net handle is 950.00, hold is 350.00 and hold % is
// 36.84%. The ten cells must stay in the order of the headers in summaryTable, since nothing but
// position ties them together.
std::vector<std::string> summaryCells(const std::string &label, const CodeSums &sums)
{
    const std::int64_t handle = sumOf(sums, {"CT", "RT"});
    const std::int64_t voids = sumOf(sums, {"VT", "HV", "QR"});
    const std::int64_t netHandle = handle + voids;
    const std::int64_t paid = sumOf(sums, {"PT", "HP"});
    const std::int64_t hold = netHandle + paid;
    return {label,        money(handle), money(voids),          money(netHandle),           money(paid), money(hold),
            percent(hold, netHandle),    money(sumOf(sums, {"CO"})), money(sumOf(sums, {"CH"})),
            money(sumOf(sums, {"FI", "FO"}))};
}

// Rows of (period key, Trans_Type, sum of amount), ordered by the key: one summary row per key and
// a totals row.
ReportTable summaryTable(std::string title, std::string period, const std::string &keyHeader, const Recordset &rows)
{
    ReportTable table{std::move(title), std::move(period), {{keyHeader}}, {}, {}};
    // These nine headers follow the key column and match the cells of summaryCells one for one; a
    // new figure has to be added in both places.
    for (const char *header : {"Handle", "Voids", "Net Handle", "Paid", "Hold", "Hold %", "Coupons", "Checks", "Fills"})
        table.columns.push_back({header, Align::Right});
    std::vector<std::pair<std::string, CodeSums>> keys;
    CodeSums all;
    for (const auto &row : rows.rows()) {
        const std::string key = text(row[0]);
        // As in drawerSections, a new key is noticed only by comparison with the last one, so the
        // rows must arrive ordered by it.
        if (keys.empty() || keys.back().first != key)
            keys.push_back({key, {}});
        keys.back().second[text(row[1])] += cents(row[2]);
        all[text(row[1])] += cents(row[2]);
    }
    for (const auto &[key, sums] : keys)
        table.rows.push_back(summaryCells(key, sums));
    // Worked out from the summed codes, not from the finished rows, so hold % is that of the whole
    // period and not an average of the rows' percentages. With no rows the amounts are zero and
    // the percentage is blank.
    table.totals = summaryCells("Total", all);
    return table;
}

// The month is picked by the stored month and year of record, and a day without archived
// transactions simply has no row.
ReportTable monthlySummary(core::ADOUtility &ado, const ReportParameters &p)
{
    const ReportMonth period = requestedMonth(p);
    return summaryTable("Monthly Summary", monthName(period.month, period.year), "Date",
                        read(ado,
                             "SELECT trans_date_of_record, Trans_Type, SUM(amount) FROM keno_archived_trans "
                             "WHERE GameLocation = ? AND month_of_record = ? AND year_of_record = ? "
                             "GROUP BY trans_date_of_record, Trans_Type ORDER BY trans_date_of_record",
                             {p.location(), period.month, period.year}));
}

// Without a Year the year comes from reportPeriod, so on 1 January the report covers the year that
// has just ended.
ReportTable yearSummary(core::ADOUtility &ado, const ReportParameters &p)
{
    const int year = static_cast<int>(p.number("Year").value_or(reportPeriod(core::siteNow()).year));
    ReportTable table = summaryTable("Year Summary", std::to_string(year), "Month",
                                     read(ado,
                                          "SELECT month_of_record, Trans_Type, SUM(amount) FROM keno_archived_trans "
                                          "WHERE GameLocation = ? AND year_of_record = ? "
                                          "GROUP BY month_of_record, Trans_Type ORDER BY month_of_record",
                                          {p.location(), year}));
    // Names replace the numbers only after grouping, so the rows keep the calendar order of the
    // SQL; sorting by name would put April first. A key that is not 1 to 12 is left as it came.
    for (auto &row : table.rows) {
        const int month = std::atoi(row[0].c_str());
        if (month >= 1 && month <= 12)
            row[0] = kMonths[month - 1];
    }
    return table;
}

// Covers the last seven dates of record found in the archive, not the last seven calendar days: a
// day without transactions is skipped and an older one takes its place.
ReportTable sevenDayHandle(core::ADOUtility &ado, const ReportParameters &p)
{
    const Recordset days = read(ado,
                                "SELECT DISTINCT trans_date_of_record FROM keno_archived_trans WHERE GameLocation = ? "
                                "AND trans_date_of_record IS NOT NULL ORDER BY trans_date_of_record DESC",
                                {p.location()});
    // Must come before the index below is computed: with no days, 0 - 1 in an unsigned type would
    // wrap to a huge index. The empty recordset still gives a table with headers and a zero totals
    // row.
    if (days.RecordCount() == 0)
        return summaryTable("Seven Day Handle", "", "Date", Recordset());
    // The dates are newest first, so the oldest one wanted is at index 6 when there are seven or
    // more. With only three days it is at index 2.
    const std::size_t oldest = std::min<std::size_t>(days.rows().size(), 7) - 1;
    const std::string from = text(days.rows()[oldest][0]);
    // A lower bound is enough in the query, since rows()[0] is already the newest date of record
    // in the archive.
    return summaryTable("Seven Day Handle", from + " to " + text(days.rows()[0][0]), "Date",
                        read(ado,
                             "SELECT trans_date_of_record, Trans_Type, SUM(amount) FROM keno_archived_trans "
                             "WHERE GameLocation = ? AND trans_date_of_record >= ? "
                             "GROUP BY trans_date_of_record, Trans_Type ORDER BY trans_date_of_record",
                             {p.location(), from}));
}

// ---- Other reports ----

ReportTable spotAction(core::ADOUtility &ado, const ReportParameters &p)
{
    ReportTable table{"Spot Action", today(), {{"Wager Type"}, {"Spots", Align::Right}}, {}, {}};
    for (const char *header : {"Sales", "Wins", "Net", "% of Sales", "Hold %", "Theoretical Return"})
        table.columns.push_back({header, Align::Right});
    // The LEFT JOIN keeps a wager type and spot count that has no expected return on record; its
    // Theoretical Return cell then stays blank.
    const Recordset rows = read(ado,
                                "SELECT r.WagerType, r.NumOfNums, r.sales, r.wins, r.netsales, r.PercentOfSales, "
                                "e.ExpectedReturn FROM Keno_RolledUp_DailyWagers r LEFT JOIN keno_ExpectedReturn e "
                                "ON e.WagerType = r.WagerType AND e.NumofSpotsPlayed = r.NumOfNums "
                                "AND e.GameLocation = r.GameLocation WHERE r.GameLocation = ? "
                                "ORDER BY r.WagerType, r.NumOfNums",
                                {p.location()});
    std::int64_t sales = 0, wins = 0, net = 0;
    for (const auto &row : rows.rows()) {
        const std::int64_t rowSales = cents(row[2]), rowWins = cents(row[3]), rowNet = cents(row[4]);
        sales += rowSales;
        wins += rowWins;
        net += rowNet;
        // The roll-up stores the share of sales as a percentage already, and the expected return
        // as a ratio of the stake (the pay table's net returns plus the stake of 1).
        char share[32] = "", theory[32] = "";
        // The buffers start as empty strings, so a Null leaves the cell blank instead of showing
        // 0.00%.
        if (!row[5].isNull())
            std::snprintf(share, sizeof share, "%.2f%%", vb::CDbl(row[5]));
        // A stored ratio of 0.72 is shown as 72.00%, whereas the share above is printed without
        // scaling.
        if (!row[6].isNull())
            std::snprintf(theory, sizeof theory, "%.2f%%", vb::CDbl(row[6]) * 100.0);
        table.rows.push_back({text(row[0]), text(row[1]), money(rowSales), money(rowWins), money(rowNet), share,
                              percent(rowNet, rowSales), theory});
    }
    // Hold % is recomputed from the summed net and sales. Rows of 10 on 100 and 300 on 1000 give
    // 310 / 1100 = 28.18%, not the 20% their average would give. Share and theoretical return have
    // no total.
    table.totals = {"Total", "", money(sales), money(wins), money(net), "", percent(net, sales), ""};
    return table;
}

// The tests run from the highest threshold down, so 350 fails the first and is a Game Manager.
// Everything below 300, zero included, is a Writer.
std::string role(long long level)
{
    if (level >= 400)
        return "Administrator";
    if (level >= 300)
        return "Game Manager";
    return "Writer";
}

ReportTable activeWriters(core::ADOUtility &ado, const ReportParameters &p)
{
    ReportTable table{"Active Keno Writers", today(),
                      {{"Log Id", Align::Right}, {"User Name"}, {"Name"}, {"Role"}, {"Terminal", Align::Right}},
                      {}, {}};
    const Recordset rows = read(ado,
                                "SELECT LogId, UserName, FirstName, LastName, SecurityLevel, TerminalNum FROM keno_writer "
                                "WHERE GameLocation = ? AND Active = 'A' ORDER BY LogId",
                                {p.location()});
    for (const auto &row : rows.rows()) {
        // A Null level becomes 0, which role() shows as "Writer".
        const long long level = row[4].isNull() ? 0 : static_cast<long long>(vb::CDbl(row[4]));
        const std::string terminal = text(row[5]);
        // The outer Trim removes the joining blank when the first or last name is missing.
        // Terminal 0 is shown as an empty cell.
        table.rows.push_back({text(row[0]), text(row[1]), vb::Trim(text(row[2]) + " " + text(row[3])), role(level),
                              terminal == "0" ? "" : terminal});
    }
    return table;
}

// A row's time as the reports list it: in the hour the change back from daylight saving repeats, with
// the offset that tells its two runs apart.
std::string shownTime(const platform::Variant &time, const platform::Variant &date, const platform::Variant &offset)
{
    // Only the first ten characters of the date are kept, which cuts off a time of day if the
    // column's text carries one, before the row's own time is added. The combined reading is
    // needed to decide whether the mark applies; the cell itself shows just the time and the mark.
    const std::string reading = text(date).substr(0, 10) + " " + text(time);
    return text(time) + core::repeatedHourMark(reading, offset);
}

// Rows of the columns: t_stamp_time, Trans_Type, TerminalNum, logid, SeqNumber, GameNumber, amount,
// notes, T_stamp_date, t_stamp_offset.
ReportTable transactionRows(std::string title, std::string period, const Recordset &rows)
{
    ReportTable table{std::move(title),
                      std::move(period),
                      {{"Time"}, {"Code"}, {"Terminal", Align::Right}, {"Log Id", Align::Right},
                       {"Ticket", Align::Right}, {"Game", Align::Right}, {"Amount", Align::Right}, {"Notes"}},
                      {},
                      {}};
    // Columns are taken by position, so a query passed here must select them in the order given
    // above. A Null amount leaves the cell blank, which keeps it distinct from a real amount of
    // zero.
    for (const auto &row : rows.rows())
        table.rows.push_back({shownTime(row[0], row[8], row[9]), text(row[1]), text(row[2]), text(row[3]),
                              text(row[4]), text(row[5]), row[6].isNull() ? "" : money(cents(row[6])), text(row[7])});
    return table;
}

// A row qualifies through its code or through latepay = 'Y', whatever its code. The parentheses
// around the two tests matter: without them the OR would let in late pays of other locations. The
// sort expression depends on the SQL dialect, so it is asked from core::utcStampOrderSql.
ReportTable exceptions(core::ADOUtility &ado, const ReportParameters &p)
{
    return transactionRows(
        "Exceptions Log", today(),
        read(ado,
             "SELECT t_stamp_time, Trans_Type, TerminalNum, logid, SeqNumber, GameNumber, amount, notes, "
             "T_stamp_date, t_stamp_offset FROM keno_trans_log WHERE GameLocation = ? AND (Trans_Type IN ('LF', 'GA', 'HP', 'HV', 'VT', 'QR', "
             "'EG', 'EV', 'RP', 'WD', 'EW', 'NT', 'UT', 'NW', 'UW', 'DW', 'NP', 'UP', 'DP', 'UC', 'PC') "
             "OR latepay = 'Y') ORDER BY " + core::utcStampOrderSql(ado.dialect()),
             {p.location()}));
}

// Lists the PT rows whose notes begin with "TermPaidAt = ", taking the paying terminal from the
// notes and the selling one from TerminalNum. Amounts keep the sign they have in the log, unlike
// in exciseTax, which reverses it.
ReportTable crossPay(core::ADOUtility &ado, const ReportParameters &p)
{
    ReportTable table{"Cross Pay", today(),
                      {{"Time"}, {"Sold At", Align::Right}, {"Ticket", Align::Right}, {"Paid At"},
                       {"Log Id", Align::Right}, {"Amount", Align::Right}},
                      {}, {}};
    const Recordset rows = read(ado,
                                "SELECT t_stamp_time, TerminalNum, SeqNumber, notes, logid, amount, T_stamp_date, "
                                "t_stamp_offset FROM keno_trans_log "
                                "WHERE GameLocation = ? AND Trans_Type = 'PT' AND notes LIKE 'TermPaidAt = %' "
                                "ORDER BY " + core::utcStampOrderSql(ado.dialect()),
                                {p.location()});
    std::int64_t total = 0;
    for (const auto &row : rows.rows()) {
        std::string paidAt = text(row[3]).substr(std::string("TermPaidAt = ").size());
        // The terminal ends at the first blank, so "12 by 7" gives "12". With no blank, find
        // returns npos and the whole remainder is kept.
        paidAt = paidAt.substr(0, paidAt.find(' '));
        total += cents(row[5]);
        table.rows.push_back(
            {shownTime(row[0], row[6], row[7]), text(row[1]), text(row[2]), paidAt, text(row[4]), money(cents(row[5]))});
    }
    table.totals = {"Total", "", "", "", "", money(total)};
    return table;
}

// Gathers one month's unclaimed tickets from the live and the archive tables into a single list
// with one total. A ticket has one row, with the values of its wagers summed; a ticket with no
// wager row is dropped by the inner join.
ReportTable unclaimedWins(core::ADOUtility &ado, const ReportParameters &p)
{
    const ReportMonth period = requestedMonth(p);
    ReportTable table{"Unclaimed Wins", monthName(period.month, period.year),
                      {{"Date"}, {"Terminal", Align::Right}, {"Ticket", Align::Right}, {"Game", Align::Right},
                       {"Where"}, {"Amount", Align::Right}},
                      {}, {}};
    std::int64_t total = 0;
    // Table names cannot be bound as ? values, so the statement is put together from these fixed
    // pairs. The live rows all come before the archived ones, and the date order holds only within
    // each half.
    for (const auto &[parents, children, where] :
         {std::tuple{"keno_parent", "keno_child", "live"}, std::tuple{"keno_parent_archive", "keno_child_archive", "archived"}}) {
        const Recordset rows = read(
            ado,
            std::string("SELECT p.unclaimed_date, p.TerminalNum, p.SeqNumber, p.GameNumber, SUM(c.ValueOfTicket) FROM ")
                + parents + " p JOIN " + children
                + " c ON c.GameLocation = p.GameLocation AND c.TerminalNum = p.TerminalNum AND c.SeqNumber = p.SeqNumber "
                  "WHERE p.GameLocation = ? AND p.unclaimed_month = ? AND p.unclaimed_year = ? "
                  "GROUP BY p.unclaimed_date, p.TerminalNum, p.SeqNumber, p.GameNumber "
                  "ORDER BY p.unclaimed_date, p.TerminalNum, p.SeqNumber",
            {p.location(), period.month, period.year});
        for (const auto &row : rows.rows()) {
            total += cents(row[4]);
            table.rows.push_back({text(row[0]), text(row[1]), text(row[2]), text(row[3]), where, money(cents(row[4]))});
        }
    }
    table.totals = {"Total", "", "", "", "", money(total)};
    return table;
}

ReportTable archivedTransByLogId(core::ADOUtility &ado, const ReportParameters &p)
{
    // MAX returns a row even when nothing matches, with a Null in it; text() turns that into an
    // empty day for the heading and the query below.
    const Recordset newest = read(ado, "SELECT MAX(trans_date_of_record) FROM keno_archived_trans WHERE GameLocation = ?",
                                  {p.location()});
    const std::string day = newest.RecordCount() ? text(newest.rows()[0][0]) : "";
    ReportTable table = transactionRows(
        "Archived Transactions By Log Id", day,
        read(ado,
             "SELECT t_stamp_time, Trans_Type, TerminalNum, logid, SeqNumber, GameNumber, amount, notes, "
             "T_stamp_date, t_stamp_offset FROM keno_archived_trans WHERE GameLocation = ? AND trans_date_of_record = ? "
             "ORDER BY logid, " + core::utcStampOrderSql(ado.dialect()),
             {p.location(), day}));
    // Log id first: the report is read writer by writer.
    std::swap(table.columns[0], table.columns[3]);
    // The cells have to be exchanged exactly as the headers were, because a cell belongs to its
    // column by position only. The query already sorts by logid first, so a writer's rows are
    // together.
    for (auto &row : table.rows)
        std::swap(row[0], row[3]);
    return table;
}

ReportTable activeTickets(core::ADOUtility &ado, const ReportParameters &p)
{
    ReportTable table{"Active Tickets", today(),
                      {{"Terminal", Align::Right}, {"Ticket", Align::Right}, {"Game", Align::Right},
                       {"Games", Align::Right}, {"Type"}, {"Status"}, {"Price", Align::Right}},
                      {}, {}};
    // Takes in tickets whose status is Null or 'G' only. The LEFT JOIN keeps a ticket that has no
    // wager rows, and its Null price sum is shown as zero.
    const Recordset rows = read(
        ado,
        "SELECT p.TerminalNum, p.SeqNumber, p.GameNumber, p.NumberOfGames, p.TicketType, p.status, SUM(c.Price) "
        "FROM keno_parent p LEFT JOIN keno_child c ON c.GameLocation = p.GameLocation AND c.TerminalNum = p.TerminalNum "
        "AND c.SeqNumber = p.SeqNumber WHERE p.GameLocation = ? AND (p.status IS NULL OR p.status = 'G') "
        "GROUP BY p.TerminalNum, p.SeqNumber, p.GameNumber, p.NumberOfGames, p.TicketType, p.status "
        "ORDER BY p.TerminalNum, p.SeqNumber",
        {p.location()});
    // The WHERE lets through just two cases, so testing for Null is enough to tell "open" from
    // "approval".
    for (const auto &row : rows.rows())
        table.rows.push_back({text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4]),
                              row[5].isNull() ? "open" : "approval", money(cents(row[6]))});
    return table;
}

// Limited to games that have a 'CG' row in the live log of this location, so wins of other games
// stay out even though they are still in keno_big_wins.
ReportTable bigWins(core::ADOUtility &ado, const ReportParameters &p)
{
    ReportTable table{"Big Wins", today(),
                      {{"Game", Align::Right}, {"Terminal", Align::Right}, {"Ticket", Align::Right},
                       {"Win", Align::Right}},
                      {}, {}};
    // The location is bound twice because the inner SELECT has its own ? for it.
    const Recordset rows = read(ado,
                                "SELECT GameNumber, TerminalNum, seqnumber, WinAmount FROM keno_big_wins "
                                "WHERE GameLocation = ? AND GameNumber IN (SELECT GameNumber FROM keno_trans_log "
                                "WHERE GameLocation = ? AND Trans_Type = 'CG') ORDER BY GameNumber, TerminalNum, seqnumber",
                                {p.location(), p.location()});
    std::int64_t total = 0;
    for (const auto &row : rows.rows()) {
        total += cents(row[3]);
        table.rows.push_back({text(row[0]), text(row[1]), text(row[2]), money(cents(row[3]))});
    }
    table.totals = {"Total", "", "", money(total)};
    return table;
}

// Lists every catch of the active wager types, and after each combination of wager type and spots
// adds a row with that group's summed expected return.
ReportTable activePayTables(core::ADOUtility &ado, const ReportParameters &p)
{
    ReportTable table{"Active Pay Tables", today(),
                      {{"Wager Type"}, {"Spots", Align::Right}, {"Catch", Align::Right}, {"Base", Align::Right},
                       {"Payout", Align::Right}, {"Share"}, {"Expected Return", Align::Right}},
                      {}, {}};
    const Recordset rows = read(ado,
                                "SELECT p.WagerType, p.NumofSpotsPlayed, p.NumOfSpotsPosted, p.BaseUOM, p.PayoutPerUOM, "
                                "p.Progressive, p.ExpectedReturn FROM keno_pay_table p JOIN keno_wager_type w "
                                "ON w.WagerType = p.WagerType AND w.GameLocation = p.GameLocation "
                                "WHERE p.GameLocation = ? AND w.Active = 'A' "
                                "ORDER BY p.WagerType, p.NumofSpotsPlayed, p.NumOfSpotsPosted",
                                {p.location()});
    std::string group;
    double groupReturn = 0;
    // An empty group means that no row has been read yet. The check prevents a Return row ahead of
    // the first group, and also one in a report without rows.
    const auto closeGroup = [&] {
        if (group.empty())
            return;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f%%", groupReturn * 100.0);
        table.rows.push_back({"", "", "", "", "", "Return", buffer});
    };
    for (const auto &row : rows.rows()) {
        // The slash keeps the parts apart: type "A1" with 2 spots and type "A" with 12 would
        // otherwise both read "A12". It also means that a real key is never empty, which
        // closeGroup relies on.
        const std::string key = text(row[0]) + "/" + text(row[1]);
        if (key != group) {
            // The old group's sum must be written before groupReturn is reset and before the new
            // group's first row is added.
            closeGroup();
            group = key;
            groupReturn = 0;
        }
        const double expected = row[6].isNull() ? 0.0 : vb::CDbl(row[6]);
        groupReturn += expected;
        char buffer[32];
        // A single catch may add very little, so rows show the ratio with six decimals while the
        // group shows a percentage: 0.250000 and 0.500000 give a Return of 75.00%.
        std::snprintf(buffer, sizeof buffer, "%.6f", expected);
        table.rows.push_back({text(row[0]), text(row[1]), text(row[2]), money(cents(row[3])), money(cents(row[4])),
                              text(row[5]) == "Y" ? "progressive" : "", buffer});
    }
    // No change of key follows the last group, so its Return row has to be added after the loop.
    closeGroup();
    return table;
}

// The catch of a way: how many of its numbers ("3|17|45|") the draw ("1,17,...") holds.
int catchOf(const std::string &numbersPlayed, const std::string &draw)
{
    // Numbers are compared as trimmed text, not as values, so "03" would not match "3". An empty
    // draw leaves the set empty and the catch at 0.
    std::set<std::string> drawn;
    std::stringstream balls(draw);
    for (std::string ball; std::getline(balls, ball, ',');)
        drawn.insert(vb::Trim(ball));
    int caught = 0;
    std::stringstream numbers(numbersPlayed);
    // For "3|17|45|" and the draw "1,17,45" the result is 2. Empty pieces between separators are
    // passed over.
    for (std::string number; std::getline(numbers, number, '|');)
        if (!number.empty() && drawn.count(vb::Trim(number)))
            ++caught;
    return caught;
}

// A ticket as the writer sees it: "<terminal>-<sequence>" (any other separator than a digit works).
std::optional<std::pair<long long, long long>> ticketKey(const std::string &ticket)
{
    std::vector<long long> parts;
    std::string digits;
    // The added blank ends a run of digits that reaches the end of the text; without it, "12-345"
    // would lose its 345.
    for (char c : ticket + " ") {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
        } else if (!digits.empty()) {
            // Only the first 15 digits of a run are converted, because std::stoll throws when a
            // number does not fit in a long long.
            parts.push_back(std::stoll(digits.substr(0, 15)));
            digits.clear();
        }
    }
    // Exactly two numbers make a ticket: "12-345" gives 12 and 345, while "12" or "12-345-6" gives
    // no key.
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair{parts[0], parts[1]};
}

// Lists winning wagers, one row per wager, with the numbers played beside the draw. Without a
// Ticket it covers every winner in the live tables of the location; with one it is narrowed to
// that ticket.
ReportTable ticketDetails(core::ADOUtility &ado, const ReportParameters &p)
{
    ReportTable table{"Proof Of Win", today(),
                      {{"Terminal", Align::Right}, {"Ticket", Align::Right}, {"Game", Align::Right}, {"Numbers"},
                       {"Draw"}, {"Catch", Align::Right}, {"Win", Align::Right}, {"Paid"}},
                      {}, {}};
    // The draw is joined with LEFT JOIN, so a winner whose game has no draw on record is still
    // listed, with an empty draw and a catch of 0.
    std::string sql = "SELECT p.TerminalNum, p.SeqNumber, p.GameNumber, c.NumbersPlayed, b.BallDrawString, "
                      "c.ValueOfTicket, p.status FROM keno_parent p JOIN keno_child c ON c.GameLocation = p.GameLocation "
                      "AND c.TerminalNum = p.TerminalNum AND c.SeqNumber = p.SeqNumber "
                      "LEFT JOIN keno_ball_draw b ON b.GameLocation = p.GameLocation AND b.absGameNumber = p.absGameNumber "
                      "WHERE p.GameLocation = ? AND c.ValueOfTicket > 0 ";
    VariantList params{p.location()};
    if (const auto ticket = p.text("Ticket")) {
        const auto key = ticketKey(*ticket);
        // A ticket that cannot be read returns the headers alone. Going on without the condition
        // would print every winner under a request for one ticket.
        if (!key)
            return table;
        sql += "AND p.TerminalNum = ? AND p.SeqNumber = ? ";
        params.emplace_back(key->first);
        params.emplace_back(key->second);
        table.period = "Ticket " + *ticket;
    }
    sql += "ORDER BY p.TerminalNum, p.SeqNumber";
    std::int64_t total = 0;
    const Recordset winners = read(ado, sql, params);
    for (const auto &row : winners.rows()) {
        total += cents(row[5]);
        // The catch is counted here from the two text columns, while the win is the stored value;
        // neither is derived from the other. Only status "P" counts as paid.
        table.rows.push_back({text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4]),
                              std::to_string(catchOf(text(row[3]), text(row[4]))), money(cents(row[5])),
                              text(row[6]) == "P" ? "yes" : "no"});
    }
    table.totals = {"Total", "", "", "", "", "", money(total), ""};
    return table;
}

ReportTable exciseTax(core::ADOUtility &ado, const ReportParameters &p)
{
    const ReportMonth period = requestedMonth(p);
    ReportTable table{"Excise Tax", monthName(period.month, period.year),
                      {{"Date"}, {"Terminal", Align::Right}, {"Ticket", Align::Right}, {"Paid", Align::Right}},
                      {}, {}};
    // EXISTS only tests for an archived ticket marked 'T', so a payment is listed and totalled
    // once even if several archive rows match. A join would repeat it for each match.
    const Recordset rows = read(
        ado,
        "SELECT t.trans_date_of_record, t.TerminalNum, t.SeqNumber, t.amount FROM keno_archived_trans t "
        "WHERE t.GameLocation = ? AND t.month_of_record = ? AND t.year_of_record = ? AND t.Trans_Type = 'PT' "
        "AND EXISTS (SELECT 1 FROM keno_parent_archive a WHERE a.GameLocation = t.GameLocation "
        "AND a.TerminalNum = t.TerminalNum AND a.SeqNumber = t.SeqNumber AND a.excisetax = 'T') "
        "ORDER BY t.trans_date_of_record, t.TerminalNum, t.SeqNumber",
        {p.location(), period.month, period.year});
    std::int64_t total = 0;
    for (const auto &row : rows.rows()) {
        const std::int64_t paid = -cents(row[3]); // payouts are stored negative
        total += paid;
        table.rows.push_back({text(row[0]), text(row[1]), text(row[2]), money(paid)});
    }
    table.totals = {"Total", "", "", money(total)};
    return table;
}

// Built from the constant table in the code, without a query. The two unused parameters are there
// so that it has the same signature as the other query functions in the catalog.
ReportTable transactionTypes(core::ADOUtility &, const ReportParameters &)
{
    ReportTable table{"Transaction Codes", "", {{"Code"}, {"Meaning"}, {"Shift"}, {"Printed"}}, {}, {}};
    for (const core::TransCode &code : core::kTransCodes)
        table.rows.push_back({std::string(code.code), std::string(code.meaning), code.carriesShift ? "yes" : "no",
                              code.printed ? "yes" : "no"});
    return table;
}

// The counts the ball-frequency form leaves in keno_ball_frequency: balls 1 to 80, and row 81 the
// number of games asked for.
ReportTable ballFrequency(core::ADOUtility &ado, const ReportParameters &)
{
    std::vector<std::pair<int, long long>> counts;
    double games = 0; // as typed: "2.5" games stays 2.5
    const Recordset rows = read(ado, "SELECT ball_number, ball_count FROM keno_ball_frequency ORDER BY ball_number", {});
    for (const auto &row : rows.rows()) {
        const int ball = static_cast<int>(vb::CDbl(row[0]));
        const long long count = row[1].isNull() ? 0 : static_cast<long long>(vb::CDbl(row[1]));
        // Row 81 must be kept out of the counts, or it would be ranked as if it were a ball. Any
        // other number outside 1 to 80 is ignored.
        if (ball == 81)
            games = row[1].isNull() ? 0 : vb::CDbl(row[1]);
        else if (ball >= 1 && ball <= 80)
            counts.emplace_back(ball, count);
    }
    ReportTable table{"Ball Frequency", "Last " + vb::CStr(games) + " games",
                      {{"Ball", Align::Right}, {"Times Drawn", Align::Right}, {"By Count: Ball", Align::Right},
                       {"Times Drawn", Align::Right}},
                      {}, {}};
    // Sorting a copy leaves counts in ball order for the two left columns, while the copy fills
    // the two right ones.
    auto byCount = counts;
    // The stable sort keeps balls with equal counts in ball order. Counts of 5, 9 and 9 for balls
    // 1, 2 and 3 are listed as 2, 3, 1.
    std::stable_sort(byCount.begin(), byCount.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    // One index serves both lists because the copy has the same length. The left and right halves
    // of a row are otherwise unrelated.
    for (std::size_t i = 0; i < counts.size(); ++i)
        table.rows.push_back({std::to_string(counts[i].first), std::to_string(counts[i].second),
                              std::to_string(byCount[i].first), std::to_string(byCount[i].second)});
    return table;
}

} // namespace

// Gives the month a report covers by default: the current month, except on the 1st, when it is the
// month before. 1 January 2024 gives December 2023, and 2 January 2024 gives January 2024.
ReportMonth reportPeriod(platform::TimePoint today)
{
    const std::time_t now = platform::Clock::to_time_t(today);
    std::tm local{};
    // Fills the caller's own struct, so unlike localtime it leaves no result in a buffer shared
    // between calls.
    localtime_r(&now, &local);
    int month = local.tm_mon + 1;
    int year = local.tm_year + 1900;
    // The decrement sits behind the day test, so it runs on the 1st only. Since tm_mon was already
    // raised to 1 to 12, reaching 0 means the month was January and the year has to go back too.
    if (local.tm_mday == 1 && --month == 0) {
        month = 12;
        --year;
    }
    return {month, year};
}

// Built on the first call and kept until the program ends, so the references and the pointers from
// findReport stay valid. An entry holds the report's name, its parameter names and the function
// that runs it; a new report can be found only once it is listed here.
const std::vector<ReportDefinition> &catalog()
{
    static const std::vector<ReportDefinition> reports = {
        {"DrawerReportByOverallSatellite", {"GameLocation"}, drawerByOverallSatellite},
        {"ShiftSummaryOverallBySatellite", {"GameLocation", "Shift"}, shiftSummaryBySatellite},
        {"SpotActionReport", {"GameLocation"}, spotAction},
        {"DrawerReportOverallByWriter", {"GameLocation"}, drawerOverallByWriter},
        {"DrawerReportByWriter", {"LogId", "GameLocation"}, drawerByWriter},
        {"DrawerReportBySatellite", {"GameLocation", "LocationName"}, drawerBySatellite},
        {"ActiveKenoWriters", {"GameLocation"}, activeWriters},
        {"Exceptions", {"GameLocation"}, exceptions},
        {"CrossPay", {"GameLocation"}, crossPay},
        {"MonthlySummary", {"GameLocation", "Month", "Year"}, monthlySummary},
        {"YearSummary", {"GameLocation", "Year"}, yearSummary},
        {"SevenDayHandle", {"GameLocation"}, sevenDayHandle},
        {"UnclaimedWinsDaily", {"GameLocation", "Month", "Year"}, unclaimedWins},
        {"DrawerReportByWriterArchives", {"LogId", "GameLocation"}, drawerByWriterArchives},
        {"DrawerReportBySatelliteMonthly", {"GameLocation"}, drawerBySatelliteMonthly},
        {"ArchivedTransLogByLogId", {"GameLocation"}, archivedTransByLogId},
        {"ActiveTickets", {"GameLocation"}, activeTickets},
        {"BigWins", {"GameLocation"}, bigWins},
        {"ActivePayTables", {"GameLocation"}, activePayTables},
        {"TicketDetails", {"Ticket", "GameLocation"}, ticketDetails},
        {"ExciseTax", {"GameLocation"}, exciseTax},
        {"TransactionTypes", {}, transactionTypes},
        {"ballfrequency", {}, ballFrequency},
    };
    return reports;
}

// Letter case is ignored on both sides, so "BallFrequency" finds "ballfrequency". An unknown name
// gives nullptr, which the caller must check before it passes the definition to runReport.
const ReportDefinition *findReport(const std::string &name)
{
    const auto lower = [](std::string text) {
        // The lambda takes an unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII text.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    for (const auto &report : catalog())
        if (lower(report.name) == lower(name))
            return &report;
    return nullptr;
}

// The database helper lives for this one run and is destroyed on return. That is possible because
// the table holds finished text and no reference to the recordsets. An exception from the query
// passes through to the caller.
ReportTable runReport(const ReportDefinition &report, const ReportParameters &parameters)
{
    core::ADOUtility ado;
    return report.query(ado, parameters);
}

} // namespace reports
