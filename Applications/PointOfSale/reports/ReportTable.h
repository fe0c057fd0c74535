#pragma once

#include <string>
#include <vector>

// What a report shows, apart from its page: a title, the period it covers, columns and rows of text
// already formatted, and a totals row. Each report's query fills one; the page layout draws any of
// them, so the queries are tested without a page.
namespace reports {

enum class Align { Left, Right };

struct ReportColumn {
    std::string header;
    Align align = Align::Left;
};

struct ReportTable {
    std::string title;
    std::string period;                          // "" when the report covers no period
    std::vector<ReportColumn> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> totals;             // empty: no totals row
};

} // namespace reports
