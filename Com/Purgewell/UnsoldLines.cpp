#include "UnsoldLines.h"

#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_map>

namespace purgewell::detail {

namespace {

// A transaction line of the day's file as the log printing server writes it: under its own heading,
// the terminal, the code and the time first, the amount right-aligned before the ticket number last.
struct PrintedSale {
    UnsoldLine line;
    std::string beforeTicket; // the line up to its amount's last character
};

bool isDigits(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string trimmedLine(const std::string &raw)
{
    std::string text;
    text.reserve(raw.size());
    for (const char c : raw)
        if (c != '\r')
            text += c;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<PrintedSale> printedSales(const std::string &dayFile)
{
    std::vector<PrintedSale> sales;
    std::ifstream in(dayFile, std::ios::binary);
    bool underHeading = false;
    for (std::string raw; std::getline(in, raw);) {
        const std::string text = trimmedLine(raw);
        if (text.empty())
            continue;
        // A note below a line may say anything: only the line right under a heading is a transaction.
        if (text.rfind("Term TCode", 0) == 0) {
            underHeading = true;
            continue;
        }
        if (!underHeading)
            continue;
        underHeading = false;
        std::istringstream words(text);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (fields.size() < 4 || (fields[1] != "CT" && fields[1] != "RT") || !isDigits(fields.back()))
            continue;
        const std::string beforeTicket = text.substr(0, text.find_last_not_of(' ', text.rfind(' ')) + 1);
        sales.push_back({{fields[1], fields[2], fields.back()}, beforeTicket});
    }
    return sales;
}

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::vector<UnsoldLine> unsoldLines(core::ADOUtility &ado, const std::string &location, const std::string &dayFile)
{
    const std::vector<PrintedSale> printed = printedSales(dayFile);
    if (printed.empty())
        return {};

    // The day's sales and replays as the log holds them, by ticket number: the code and the amount
    // in cents of each row not yet matched with a line.
    struct Row {
        std::string code;
        std::int64_t cents;
    };
    std::unordered_map<std::int64_t, std::vector<Row>> held;
    platform::Recordset rows = ado.OpenClientRecordSet(
        "select Trans_Type, SeqNumber, amount from keno_trans_log where GameLocation = ? "
        "and Trans_Type in ('CT', 'RT') and SeqNumber is not null and amount is not null",
        {location});
    for (; !rows.eof(); rows.MoveNext())
        held[std::llround(vb::CDbl(rows.field(std::size_t{1})))].push_back(
            {vb::Trim(vb::CStr(rows.field(std::size_t{0}))), std::llround(vb::CDbl(rows.field(std::size_t{2})) * 100)});

    // From the last line back: of a number printed twice, the later line is the sale that stands.
    std::vector<UnsoldLine> unsold;
    for (auto sale = printed.rbegin(); sale != printed.rend(); ++sale) {
        std::int64_t number = 0;
        const std::string &ticket = sale->line.ticket;
        const bool readable = std::from_chars(ticket.data(), ticket.data() + ticket.size(), number).ec == std::errc();
        const auto found = readable ? held.find(number) : held.end();
        bool stands = false;
        if (found != held.end()) {
            auto &candidates = found->second;
            const auto row = std::find_if(candidates.begin(), candidates.end(), [&](const Row &r) {
                return r.code == sale->line.code &&
                       endsWith(sale->beforeTicket, vb::FormatCurrency(static_cast<double>(r.cents) / 100));
            });
            if (row != candidates.end()) {
                candidates.erase(row);
                stands = true;
            }
        }
        if (!stands)
            unsold.push_back(sale->line);
    }
    std::reverse(unsold.begin(), unsold.end());
    return unsold;
}

std::string unsoldNote(const UnsoldLine &line)
{
    const std::string what = line.code == "RT" ? "replay" : "sale";
    return "Ticket " + line.ticket + " printed at " + line.time + " (" + line.code + ") was not sold: the " + what +
           " was rolled back after its line was printed.";
}

} // namespace purgewell::detail
