#include "DrawerReportPrintout.h"

#include <printing/LabelJob.h>

namespace gamemanager {

namespace {

// The name, four tabs and the amount, as the printer shows them: its fonts have no tab, so each
// tab is the blanks to the next stop of eight columns.
std::string rowText(const DrawerReportRow &row)
{
    constexpr std::size_t kTabStop = 8;
    std::string text = row.name;
    for (int tab = 0; tab < 4; ++tab)
        text.append(kTabStop - text.size() % kTabStop, ' ');
    return text + row.amount;
}

} // namespace

std::string drawerReportIdentity(bool byWriter, bool archived, const std::string &logId, const std::string &terminalNum)
{
    return byWriter || archived ? "Log Id = " + logId : "Terminal Number = " + terminalNum;
}

std::string DrawerReportPrintout::epl2() const
{
    printing::Epl2Writer job;
    job.text("A100,50,0,4,1,1,N,", archived() ? "DRAWER REPORT FROM ARCHIVE" : "DRAWER REPORT");
    job.text("A100,100,0,4,1,1,N,", "Location = " + location);
    job.text("A100,150,0,4,1,1,N,", identity);
    job.text("A100,200,0,4,1,1,N,", "Date = " + date);
    job.text("A100,250,0,4,1,1,N,", "Time = " + time);
    if (archived())
        job.text("A100,300,0,4,1,1,N,", "Archive Date = " + archiveDate);
    for (std::size_t r = 0; r < rows.size(); ++r)
        job.text("A10," + std::to_string(400 + 100 * r) + ",0,4,1,1,N,", rowText(rows[r]));
    return job.finish();
}

std::string DrawerReportPrintout::dpl() const
{
    // Row positions count up from the bottom of the label: the title comes out first.
    constexpr const char *kText = "1111000";
    constexpr int kColumn = 80;
    const int count = static_cast<int>(rows.size());
    const int base = 30 * count + (archived() ? 180 : 150);
    printing::DplWriter job;
    job.system("d");
    job.system("c0900");
    job.system("L");
    job.line("R-0001");
    job.line("PH");
    job.record(kText, base, kColumn, archived() ? "DRAWER REPORT FROM ARCHIVE" : "DRAWER REPORT ");
    job.record(kText, base - 30, kColumn, "Location = " + location);
    job.record(kText, base - 60, kColumn, identity);
    job.record(kText, base - 90, kColumn, "Date = " + date);
    job.record(kText, base - 120, kColumn, "Time = " + time);
    if (archived())
        job.record(kText, base - 150, kColumn, "Archive Date = " + archiveDate);
    for (int r = 0; r < count; ++r)
        job.record(kText, 30 * (count - r), kColumn, rowText(rows[static_cast<std::size_t>(r)]));
    job.line("X");
    job.system("G");
    return job.job();
}

} // namespace gamemanager
