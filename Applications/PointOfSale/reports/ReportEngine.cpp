/*
 * Runs an opened report and keeps the result as a PDF on disk, to be printed or exported.
 * OpenReport drops the parameters and export file set before it, so both have to be set after it.
 * The setters only record values; the query runs in render, which PrintOut and ExportPdf share.
 * render remembers what its PDF was made from, so printing and then exporting with nothing changed
 * queries and writes once.
 */
#include "ReportEngine.h"

#include "ReportCatalog.h"
#include "ReportDocument.h"

#include <core/rules/SiteClock.h>
#include <core/data/ADOUtility.h>
#include <core/KenoHome.h>

#include <component/ComError.h>
#include <spool/Spool.h>
#include <vb/Conversions.h>

#include <fstream>
#include <spool/SiteFile.h>

namespace reports {

namespace {

// Also raised when no report is open and when ExportPdf has no file name.
constexpr long kFileNotFound = 53;
constexpr long kPrinterError = 482;
constexpr const char *kSource = "ReportEngine";

// Cut by hand because std::filesystem takes a backslash as a separator only on Windows.
std::string fileName(const std::string &path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stamp()
{
    return localTimeText(core::siteNow(), "%Y%m%d-%H%M%S");
}

// Written under a temporary name and renamed whole, so no reader ever finds half a report.
void writeWhole(const std::filesystem::path &path, const std::string &bytes)
{
    // An error in making the folder is not read from ec; opening the file then fails and raises
    // error 75 below.
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    // Beside the target, so the rename stays within one file system, where it can replace the file
    // in one step.
    const std::filesystem::path temporary = path.string() + ".part";
    {
        // A leftover of a write that failed half-way would keep its rights: the file is made anew.
        std::filesystem::remove(temporary, ec);
        platform::prepareSiteFile(temporary.string());
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the test, so that a full disk shows up in the stream's state. The
        // destructor would swallow that error.
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            throw platform::ComError(75, kSource, "Path/File access error: " + path.string());
        }
    }
    // The block above has closed the stream by now, so the whole file is written before it gets
    // its final name.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        throw platform::ComError(75, kSource, "Path/File access error: " + path.string());
    }
}

// The casino's name from its location's options; "Keno" where none is kept.
std::string casinoName(const std::string &location)
{
    core::ADOUtility ado;
    const platform::Recordset rows =
        ado.OpenClientRecordSet("SELECT CasinoName FROM keno_game_config WHERE GameLocation = ?", {location});
    // The order matters: there must be a row before its value is looked at, and a value before it
    // is read as text.
    if (rows.RecordCount() == 0 || rows.rows()[0][0].isNull() || vb::Trim(vb::CStr(rows.rows()[0][0])).empty())
        return "Keno";
    return vb::Trim(vb::CStr(rows.rows()[0][0]));
}

} // namespace

std::string reportForTemplate(const std::string &templatePath)
{
    std::string name = fileName(templatePath);
    // A file called just ".rpt" keeps its name, as there would be nothing left to look up.
    if (name.size() > 4 && vb::UCase(name.substr(name.size() - 4)) == ".RPT")
        name.erase(name.size() - 4);
    const ReportDefinition *report = findReport(name);
    // Gives the catalogue's spelling, not the caller's, so PDF names and render keys do not vary
    // with case.
    return report ? report->name : std::string();
}

void KenoReportEngine::OpenReport(const std::string &templatePath)
{
    // Looked up before any member changes, so an unknown template leaves the report opened earlier
    // as it was.
    const std::string report = reportForTemplate(templatePath);
    if (report.empty())
        throw platform::ComError(kFileNotFound, kSource, "Report template " + fileName(templatePath) + " not found.");
    m_report = report;
    m_parameters.clearAll();
    m_namedByIndex.clear();
    m_exportFile.clear();
    // Opening the same report again therefore runs its query afresh, even with equal parameters.
    m_renderedKey.clear();
}

void KenoReportEngine::SetParameter(int position, const platform::Variant &value, int)
{
    const ReportDefinition *report = findReport(m_report);
    // A position outside the report's list is ignored without an error. With two parameters, 1 and
    // 2 are taken, and 2 reads the entry at index 1.
    if (!report || position < 1 || position > static_cast<int>(report->parameters.size()))
        return;
    m_parameters.set(report->parameters[static_cast<std::size_t>(position - 1)], vb::CStr(value));
}

void KenoReportEngine::SetParameterText(int index, const std::string &text)
{
    if (text.empty()) {
        // The empty text carries no name, so the name last set through this index is looked up. An
        // index not in use changes nothing.
        if (const auto named = m_namedByIndex.find(index); named != m_namedByIndex.end()) {
            m_parameters.clear(named->second);
            m_namedByIndex.erase(named);
        }
        return;
    }
    // "Name;value;true": the value is what stands between the first and the last semicolon.
    const auto first = text.find(';');
    const auto last = text.rfind(';');
    // In "Location;12;true" the semicolons are at 8 and 11, so the value is the two characters
    // between, "12". With a single semicolon the value is all that follows it, and with none the
    // whole text is the name and the value is empty.
    const std::string name = text.substr(0, first);
    const std::string value = first == std::string::npos ? "" : text.substr(first + 1, last > first ? last - first - 1 : std::string::npos);
    m_parameters.set(name, value);
    m_namedByIndex[index] = name;
}

void KenoReportEngine::SetOption(int option, long value)
{
    m_options[option] = value;
}

void KenoReportEngine::SetExportFile(const std::string &pdfPath)
{
    m_exportFile = pdfPath;
}

const std::string &KenoReportEngine::render()
{
    const ReportDefinition *report = findReport(m_report);
    if (!report)
        throw platform::ComError(kFileNotFound, kSource, "No report template is open.");
    const std::string key = m_report + '\n' + m_parameters.key() + m_exportFile;
    // A key holds at least a line break, so a cleared m_renderedKey matches nothing. On a match no
    // query runs and no file is written.
    if (key == m_renderedKey)
        return m_pdf;
    const ReportTable table = runReport(*report, m_parameters);
    std::string pdf = renderPdf(table, {casinoName(m_parameters.location()), m_parameters.location(), core::siteNow()});
    const std::filesystem::path path =
        !m_exportFile.empty() ? std::filesystem::path(m_exportFile)
                              : core::kenoHome() / "reports"
                                    / (report->name + "-" + m_parameters.location() + "-" + stamp() + ".pdf");
    // Written before the members change: if the query, the drawing or the write throws, the old
    // PDF and its key stay together and the next call tries again.
    writeWhole(path, pdf);
    m_pdf = std::move(pdf);
    m_lastPdf = path;
    m_renderedKey = key;
    return m_pdf;
}

void KenoReportEngine::PrintOut(const std::string &printer)
{
    // Rendered before a printer is looked for, so the PDF is on disk even when printing fails.
    const std::string &pdf = render();
    const std::string queue = printer.empty() ? platform::defaultPrinter() : printer;
    if (queue.empty())
        throw platform::ComError(kPrinterError, kSource, "No printer is set for reports.");
    const platform::SpoolResult result = platform::PrintPdf(queue, pdf, m_report);
    if (result.status != platform::SpoolStatus::Accepted)
        throw platform::ComError(kPrinterError, kSource,
                                 result.message.empty() ? "The report could not be printed on " + queue : result.message);
}

void KenoReportEngine::ExportPdf()
{
    // Without this check render would put the file in the reports folder under a stamped name.
    if (m_exportFile.empty())
        throw platform::ComError(kFileNotFound, kSource, "No file to export the report to.");
    render();
}

} // namespace reports
