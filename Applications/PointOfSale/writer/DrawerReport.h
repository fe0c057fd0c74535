#pragma once

#include <core/rules/DrawerLines.h>

#include <optional>
#include <string>
#include <vector>

namespace core {
class ADOUtility;
}

// The writer station's drawer report: what went through a drawer today (by the writer who is logged
// on, or by this terminal) or on one archived business day (always the writer's). No widgets.
namespace writer {

// The report's lines (core::drawerLines), or nothing when the log holds no row at all for the
// writer or terminal (log-on rows count: a writer who only logged on gets Cash and Net Handle at 0).
// A listed code whose amounts sum to Null raises ComError 94 "Invalid use of Null".
std::optional<std::vector<core::DrawerLine>> liveDrawerReport(core::ADOUtility &data, const std::string &gameLocation,
                                                              bool byWriter, const std::string &logId,
                                                              const std::string &terminalNum);
std::optional<std::vector<core::DrawerLine>> archivedDrawerReport(core::ADOUtility &data,
                                                                  const std::string &gameLocation,
                                                                  const std::string &logId,
                                                                  const std::string &businessDate);

// The message when no row was found; it names the writer for a terminal's report too.
std::string drawerReportNoRowMessage(const std::string &logId);

} // namespace writer
