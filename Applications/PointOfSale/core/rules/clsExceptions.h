#pragma once

#include <string>

namespace core {

// The audit rows of log-ons, log-outs, password changes and drawer reports in keno_trans_log, the
// terminal an account is logged into (keno_writer.TerminalNum), and the daily wager roll-up of the
// writer station and the spot-action report. Keeps nothing between calls.
//
// Results are text codes: "0" done, a negative code for a known failure ("-1" the keno_trans_log
// insert failed, "-2" several keno_shift rows, "-3" no keno_shift row). Unexpected errors raise
// ComError with the source "clsExceptions.<method>" and the original number and description.
class clsExceptions {
public:
    // The site database these rows go to: another spelling of the data source (a shorter wait for
    // a busy database at a program's end). Default: the station's own data source.
    void useDataSource(const std::string &connectionString) { m_dsn = connectionString; }

    // LO row, then the account is logged in nowhere when it was logged in at this terminal. "-4":
    // keno_writer could not be updated.
    std::string WriteLogout(const std::string &terminalNum, const std::string &logId,
                            const std::string &gameLocation);
    // The day end's log-out: the LO row of the account ending the day, one for every other account
    // logged in at the location (at its own terminal), then no account of the location is logged in
    // anywhere. The same codes.
    std::string WriteDayEndLogout(const std::string &terminalNum, const std::string &logId,
                                  const std::string &gameLocation);

    // Rebuilds the location's daily wager roll-up and its expected returns in one transaction: on
    // any code but "0" the previous rows stay as they were. "-1" to "-5", "-7" and "-8" a step
    // failed; "-6" the day has no sales (nothing to share out).
    std::string BuildKeno_RolledUp_DailyWagers(const std::string &gameLocation);

    // A log-on row. With a failure address the row is "LF" (a refused log-on) and keno_writer is
    // not read. Without one, an account logged into another station gets that station's number
    // as result ("LI" is then written as "LF"); "-6" no such account at the location, "-7" two.
    // takeStation marks the account as logged in at this terminal ("-4" when that fails).
    std::string WriteIn(const std::string &terminalNum, const std::string &logId, const std::string &notes,
                        const std::string &gameLocation, const std::string &failureAddress, bool takeStation,
                        const std::string &transCode);

    std::string PasswordChange(const std::string &terminalNum, const std::string &logId,
                               const std::string &gameLocation);
    std::string WriteDrawerReport(const std::string &terminalNum, const std::string &logId,
                                  const std::string &gameLocation);

private:
    std::string m_dsn;
};

} // namespace core
