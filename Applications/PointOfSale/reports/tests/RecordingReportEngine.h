/*
 * Stands in for a report engine in tests by turning each call into one line of text, without
 * opening, printing or exporting anything. Tests compare these lines with the expected ones, so
 * the wording and spacing here are part of every expectation and a change breaks them.
 */
#pragma once

#include <reports/ReportEngine.h>

#include <vb/Conversions.h>

#include <memory>
#include <string>
#include <vector>

namespace reports::testing {

// Records every call as a line of text, into a log the test keeps after the engine is gone.
class RecordingReportEngine : public ReportEngine {
public:
    explicit RecordingReportEngine(std::shared_ptr<std::vector<std::string>> log) : m_log(std::move(log)) {}

    void OpenReport(const std::string &path) override { add("open " + path); }
    void SetParameter(int position, const platform::Variant &value, int type) override
    {
        // The value is written as text, so a number 3 and a text "3" look alike; the type at the
        // end of the line tells them apart.
        add("parameter " + std::to_string(position) + " " + vb::CStr(value) + " type " + std::to_string(type));
    }
    void SetParameterText(int index, const std::string &text) override
    {
        add("text " + std::to_string(index) + " " + text);
    }
    void SetOption(int option, long value) override
    {
        add("option " + std::to_string(option) + " " + std::to_string(value));
    }
    void SetExportFile(const std::string &path) override { add("export file " + path); }
    void PrintOut(const std::string &printer) override { add("print " + printer); }
    void ExportPdf() override { add("export"); }

private:
    void add(std::string line) { m_log->push_back(std::move(line)); }
    // Shared with the test, so the lines outlive an engine that the code under test creates and
    // destroys, and several engines can add to one log.
    std::shared_ptr<std::vector<std::string>> m_log;
};

} // namespace reports::testing
