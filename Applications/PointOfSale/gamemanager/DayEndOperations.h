#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace platform {
class ComObject;
}

// The console's day-end operations without its widgets: End of Shift, End of Day with the cleaning
// of the transaction log, Start of Day and Reprint End Of Day. The day-end server does the work;
// this class checks the preconditions, asks the manager, calls the server in order under the acting
// manager, prints the reports between the calls and turns every answer into its message.
namespace gamemanager {

// What the operations ask and show; the console answers with its boxes and its hourglass.
class DayEndDialogs {
public:
    virtual ~DayEndDialogs() = default;
    // defaultNo: No is the button Enter presses, for a question whose Yes cannot be taken back.
    virtual bool askYesNo(const std::string &text, const std::string &title, bool defaultNo) = 0;
    virtual void show(const std::string &text) = 0;
    virtual void busy(bool on) = 0;
};

// The report printing between the calls; each step reports its own failures.
class DayEndReports {
public:
    struct Context {
        std::string inkrolling;   // "Y": to the log printer as well as the PDF copies
        std::string dateOfRecord; // yyyymmdd of this console's last End of Day, "" before one
        long transLogNum = 0;
    };
    virtual ~DayEndReports() = default;
    virtual void PrintShiftReports(const Context &context) = 0;
    virtual void PrintEndOfDayReports(const Context &context) = 0;
    virtual void PrintMonthlySummary(const Context &context) = 0;
    virtual void PrintUnclaimedWins(const Context &context) = 0;
};

// How long one day-end call may take: [Components] DayEndCallMinutes of the station's INI file,
// 30 minutes when absent. A day end over a large log outlasts the ordinary call timeout.
std::chrono::milliseconds dayEndCallTimeout();

class DayEndOperations {
public:
    DayEndOperations(DayEndDialogs &dialogs, DayEndReports &reports);

    // True when the program is to end: the last day-end call of the run answered "0".
    bool EndOfDay();
    // Whether the last End of Day wrote the log-out already (before the log was cleaned).
    bool loggedOut() const { return m_loggedOut; }
    void EndOfShift();
    void StartOfDay();
    void ReprintEndOfDay();

    // The manager's log-out before the log is cleaned; its failures are shown and do not stop it.
    void LogOutManager();

    // Kept from the last End of Day of this console: the PDF copies are named with them.
    std::string strDateOfRecord;
    long lngTransLogNum = 0;
    std::string strInkrolling;

private:
    std::shared_ptr<platform::ComObject> server() const;
    void askLogPrinting();
    // With a game open that holds live tickets, asks whether to end the day all the same, naming the
    // game and its tickets; true when there is none or the manager answers Yes.
    bool openGameAnswered();
    std::string reportServer() const;
    DayEndReports::Context context() const;
    // A raised error: its number and description shown; the operation ends there.
    void showError(long number, const std::string &description);

    DayEndDialogs &m_dialogs;
    DayEndReports &m_reports;
    bool m_loggedOut = false;
};

} // namespace gamemanager
