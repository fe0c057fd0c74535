#pragma once

#include <string>
#include <vector>

// The drawer report on the station's ticket printer, in both label languages. No widgets: the
// dialog hands over the rows it shows.
namespace gamemanager {

struct DrawerReportRow {
    std::string name;
    std::string amount; // as the dialog shows it (currency form)
};

struct DrawerReportPrintout {
    std::vector<DrawerReportRow> rows;
    std::string location;    // the station's location name
    std::string identity;    // "Log Id = ..." or "Terminal Number = ..."
    std::string date, time;  // when the printout starts
    std::string archiveDate; // the archived day; empty for today's report

    bool archived() const { return archiveDate.size() >= 2; }
    std::string epl2() const;
    std::string dpl() const;
};

// The identity line: one writer's report (or an archived one, always one writer's) names the log id,
// otherwise the terminal.
std::string drawerReportIdentity(bool byWriter, bool archived, const std::string &logId, const std::string &terminalNum);

} // namespace gamemanager
