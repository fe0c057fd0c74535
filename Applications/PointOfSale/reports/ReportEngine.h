#pragma once

#include "ReportParameters.h"
#include "ReportTable.h"

#include <component/Variant.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

// The report engine the console and the reports screens run their templates through. A template
// path names a report compiled into this library by its file name ("c:\reports\BigWins.rpt" and
// "bigwins.rpt" are the same report); nothing is read from the path's folder. A run renders the
// report once, as a PDF kept at the export file name when one is set, else at
// <base>-<location>-<yyyymmdd-hhmmss>.pdf in the site's reports/ folder, and prints that PDF.
namespace reports {

// The value types the console passes with a parameter by position.
inline constexpr int kNumberValue = 7;
inline constexpr int kStringValue = 12;

class ReportEngine {
public:
    virtual ~ReportEngine() = default;

    // Raises ComError "Report template <name> not found." for a name no report has.
    virtual void OpenReport(const std::string &templatePath) = 0;
    // Position from 1, as the report lists its parameters.
    virtual void SetParameter(int position, const platform::Variant &value, int valueType) = 0;
    // "Name;value;true" sets a parameter by name, "" empties the one set through this index.
    virtual void SetParameterText(int index, const std::string &text) = 0;
    // Settings of the old engine the callers still pass; recorded, they change nothing here.
    virtual void SetOption(int option, long value) = 0;
    virtual void SetExportFile(const std::string &pdfPath) = 0;
    // Prints on the named printer, or on the site's default printer when the name is empty.
    virtual void PrintOut(const std::string &printer) = 0;
    // Writes the PDF at the export file name.
    virtual void ExportPdf() = 0;
};

// The engine of the compiled-in reports.
class KenoReportEngine : public ReportEngine {
public:
    KenoReportEngine() = default;

    void OpenReport(const std::string &templatePath) override;
    void SetParameter(int position, const platform::Variant &value, int valueType) override;
    void SetParameterText(int index, const std::string &text) override;
    void SetOption(int option, long value) override;
    void SetExportFile(const std::string &pdfPath) override;
    void PrintOut(const std::string &printer) override;
    void ExportPdf() override;

    // The PDF of the last run (tests and the screenshots read it).
    const std::filesystem::path &lastPdf() const { return m_lastPdf; }
    const std::map<int, long> &options() const { return m_options; }

private:
    const std::string &render();

    std::string m_report;            // the catalogue's name of the open report
    ReportParameters m_parameters;
    std::map<int, std::string> m_namedByIndex;
    std::map<int, long> m_options;
    std::string m_exportFile;
    std::string m_renderedKey;       // what the kept PDF was rendered from
    std::string m_pdf;
    std::filesystem::path m_lastPdf;
};

// The report a template path names ("" when none): its file name without ".rpt", any case.
std::string reportForTemplate(const std::string &templatePath);

} // namespace reports
