#pragma once

#include "ReportParameters.h"
#include "ReportTable.h"

#include <clock/Clock.h>

#include <functional>
#include <string>
#include <vector>

namespace core {
class ADOUtility;
}

// The site's reports: each one a query over the site database that fills a ReportTable. Reports
// that take a location read only that location's rows; sums are added in whole cents.
namespace reports {

struct ReportDefinition {
    std::string name;                    // the template's file name without ".rpt"
    std::vector<std::string> parameters; // by position from 1
    std::function<ReportTable(core::ADOUtility &, const ReportParameters &)> query;
};

const std::vector<ReportDefinition> &catalog();
// The report of that name, in any case; null when there is none.
const ReportDefinition *findReport(const std::string &name);

// Runs a report's query on the site database.
ReportTable runReport(const ReportDefinition &report, const ReportParameters &parameters);

// The month the monthly reports cover when none is given: the current one, but on the first day
// of a month the one before (on 1 January, December of the year before).
struct ReportMonth {
    int month;
    int year;
};
ReportMonth reportPeriod(platform::TimePoint today);

} // namespace reports
