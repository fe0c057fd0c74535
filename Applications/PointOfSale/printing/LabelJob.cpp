/*
 * Builds ticket-printer jobs as one growing string, in EPL2 or DPL, and submits the finished
 * string to the ticket printer. Layouts pass tables of records to write(), where resolve()
 * replaces "{name}" parts with entries from the values map. Commands land in the job in call
 * order, so the caller's sequence is the printed job's sequence.
 */
#include "LabelJob.h"

#include <core/rules/SiteClock.h>
#include <clock/Clock.h>
#include <core/PrinterAPI.h>
#include <vb/Conversions.h>

#include <cstdio>
#include <ctime>

namespace printing {

namespace {

constexpr std::string_view kEpl2End = "\r\n";
constexpr char kDplEnd = '\r';
constexpr char kStx = '\x02';

// A "{name}" data part names a value; anything else is printed as written.
std::string_view resolve(std::string_view data, const Values &values, bool &fromValue)
{
    // The size test makes a bare "{}" a literal, since it names nothing.
    fromValue = data.size() > 2 && data.front() == '{' && data.back() == '}';
    if (!fromValue)
        return data;
    // An unknown name prints as empty text and raises nothing. The returned view points into the
    // map or the record, so both must outlive its use.
    const auto found = values.find(data.substr(1, data.size() - 2));
    return found == values.end() ? std::string_view{} : std::string_view(found->second);
}

} // namespace

Language languageOf(std::string_view printerParameter)
{
    // The comparison is exact: "e" or "E " selects DPL.
    return printerParameter == "E" ? Language::EPL2 : Language::DPL;
}

std::string sanitize(std::string_view text)
{
    std::string clean(text);
    for (char &c : clean) {
        // Each character is replaced by one blank and not removed, so the text keeps its length.
        if (c == '"' || c == '\r' || c == '\n' || c == kStx)
            c = ' ';
    }
    return clean;
}

Epl2Writer::Epl2Writer()
{
    // Sent from the constructor, so the frame precedes whatever the layout adds.
    for (const char *command : {"N", "D7", "S2", "ZT", "Q20,0", "q784"})
        line(command);
}

void Epl2Writer::line(std::string_view command)
{
    m_job += command;
    m_job += kEpl2End;
}

void Epl2Writer::text(std::string_view head, std::string_view value)
{
    m_job += head;
    m_job += '"';
    m_job += sanitize(value);
    m_job += '"';
    m_job += kEpl2End;
}

void Epl2Writer::write(std::span<const Epl2Record> records, const Values &values)
{
    for (const auto &record : records) {
        if (record.head.starts_with('A') || record.head.starts_with('B')) {
            bool fromValue = false;
            text(record.head, resolve(record.data, values, fromValue));
        } else {
            line(record.head);
        }
    }
}

std::string Epl2Writer::finish()
{
    line("P1");
    // Moves the job out of the writer, so call this once, as the last step.
    return std::move(m_job);
}

void DplWriter::line(std::string_view command)
{
    m_job += command;
    m_job += kDplEnd;
}

void DplWriter::system(std::string_view command)
{
    m_job += kStx;
    line(command);
}

void DplWriter::record(std::string_view head, int row, int column, std::string_view value)
{
    m_job += head;
    // A negative row or column is left out altogether, which is how a record such as "H30" goes
    // out as a bare head.
    if (row >= 0)
        m_job += dplPosition(row);
    if (column >= 0)
        m_job += dplPosition(column);
    m_job += sanitize(value);
    m_job += kDplEnd;
}

void DplWriter::write(std::span<const DplRecord> records, const Values &values)
{
    for (const auto &each : records) {
        bool fromValue = false;
        const auto data = resolve(each.data, values, fromValue);
        // Filled-in values take the sanitising path through record(); literals are written
        // unchanged below.
        if (fromValue) {
            record(each.head, each.row, each.column, data);
            continue;
        }
        // Literal parts are the layout's own and may carry STX.
        m_job += each.head;
        if (each.row >= 0)
            m_job += dplPosition(each.row);
        if (each.column >= 0)
            m_job += dplPosition(each.column);
        line(data);
    }
}

std::string dplPosition(int value)
{
    char text[16];
    // Four is a minimum width: 207 gives "0207", but a value above 9999 would take five digits and
    // shift the rest of the record.
    std::snprintf(text, sizeof text, "%04d", value);
    return text;
}

std::string plainInteger(long long value)
{
    return std::to_string(value);
}

std::string currentDate()
{
    return core::siteNowText("%m/%d/%Y");
}

std::string currentTime()
{
    return core::siteNowText("%H:%M:%S");
}

void sendToTicketPrinter(const std::string &job)
{
    core::sPrintLabel(kTicketPrinter, platform::Variant(job));
}

std::string trappedMessage(long number, std::string_view procedure, std::string_view description)
{
    // Str keeps a sign position, so 57 starts with a blank and a negative number has its minus
    // there.
    return vb::Str(number) + " " + std::string(procedure) + ": " + std::string(description);
}

} // namespace printing
