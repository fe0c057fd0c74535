#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The frame every ticket-printer job shares: the two label languages, their record syntax, the way
// values become text, and the one raw job to the station's ticket printer.
namespace printing {

// Message boxes a print asks for, in order (OK only, the program's title).
using Messages = std::vector<std::string>;

// A ticket layout's result. A job that could not be built or submitted is not printed: messages
// then ends with the writer's error message (" 57 EltronPrint: Error in sPrintLabel..."), and the
// writer station offers the copy. Messages before it are the layout's own (too many way lines).
// The caller sets its quick-pick flag to "N" after every ticket layout, printed or not.
struct PrintOutcome {
    bool printed = false;
    Messages messages;
};

// The station's label printer: "E" (PrinterParameter of its station row) is an Eltron printer
// speaking EPL2; every other value a DataMax printer speaking DPL.
enum class Language { EPL2, DPL };
Language languageOf(std::string_view printerParameter);

// The queue every ticket, copy, receipt and ball draw goes to.
inline constexpr const char *kTicketPrinter = "TicketPrinter";

// DPL settings of the station row, with the values a Null column stands for.
struct PrinterSettings {
    std::string speed = "G";       // PrinterSpeed, trimmed
    int heat = 10;                 // PrinterHeat
    std::string sideBarCode = "N"; // SideBarCode as stored: only exactly "Y" adds the turned bar code
};

// Values a layout fills into its records by name: a record whose data is "{name}" prints values["name"].
using Values = std::map<std::string, std::string, std::less<>>;

// Text from the database or a person may not end or change a field: a quote would close an EPL2
// field early, CR or LF would end a record, STX would start a DPL system command.
std::string sanitize(std::string_view text);

// EPL2: every line ends CR LF. A record whose head starts with "A" (text) or "B" (bar code) carries its
// data between double quotes; any other head (boxes, frame commands) stands alone.
struct Epl2Record {
    std::string_view head;
    std::string_view data = {}; // a literal, or "{name}" for a value
};

class Epl2Writer {
public:
    Epl2Writer(); // the opening frame: N, D7, S2, ZT, Q20,0, q784
    void line(std::string_view command);
    void text(std::string_view head, std::string_view value); // head + quoted, sanitised value
    void write(std::span<const Epl2Record> records, const Values &values = {});
    std::string finish(); // the closing "P1"; the whole job

private:
    std::string m_job;
};

// DPL: every line ends CR. A record is its head, the row and column as four digits each when given,
// then its data up to the line end.
struct DplRecord {
    std::string_view head;
    int row = -1;
    int column = -1;
    std::string_view data = {}; // a literal, or "{name}" for a value
};

class DplWriter {
public:
    void line(std::string_view command);
    void system(std::string_view command); // STX + command
    void record(std::string_view head, int row, int column, std::string_view value); // value sanitised
    void write(std::span<const DplRecord> records, const Values &values = {});
    const std::string &job() const { return m_job; }

private:
    std::string m_job;
};

// Four digits with leading zeros: 252 -> "0252".
std::string dplPosition(int value);
// Plain integer: digits and a minus sign, no blank.
std::string plainInteger(long long value);
// The site's current date by the server's clock (core::siteNow), "mm/dd/yyyy": a ticket, a receipt or a
// print-out carries the day its rows are filed under, whatever the station's own clock reads.
std::string currentDate();
// The site's current time the same way, "hh:mm:ss" (24 hours).
std::string currentTime();

// Sends a finished job to the ticket printer as one raw job. Raises the printer's ComError when the
// job cannot be submitted: a label that is not on its way is never taken for printed.
void sendToTicketPrinter(const std::string &job);

// A layout's trapped failure as the writer sees it: the number with its sign position, a blank, the
// procedure's name, ": " and the description.
std::string trappedMessage(long number, std::string_view procedure, std::string_view description);

} // namespace printing
