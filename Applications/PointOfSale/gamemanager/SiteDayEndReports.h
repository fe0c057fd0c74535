#pragma once

#include "DayEndOperations.h"

namespace gamemanager {

// The day-end reports of the site: the compiled-in reports on the log printer, with the PDF copies
// in the transaction-log folder.
class SiteDayEndReports : public DayEndReports {
public:
    void PrintShiftReports(const Context &context) override;
    void PrintEndOfDayReports(const Context &context) override;
    void PrintMonthlySummary(const Context &context) override;
    void PrintUnclaimedWins(const Context &context) override;
};

} // namespace gamemanager
