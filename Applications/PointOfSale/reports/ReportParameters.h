#pragma once

#include <map>
#include <optional>
#include <string>

// The values a report is run with, by the name its template gives each parameter ("GameLocation",
// "LogId", "LocationName", "Shift", "Month", "Year", "Ticket"). Callers set them by position (the
// console) or as "Name;value;true" texts (the reports screen); a report reads only its own.
namespace reports {

class ReportParameters {
public:
    void set(const std::string &name, const std::string &value) { m_values[name] = value; }
    void clear(const std::string &name) { m_values.erase(name); }
    void clearAll() { m_values.clear(); }

    // The value as given, or nothing when it was not set (an empty text counts as not set).
    std::optional<std::string> text(const std::string &name) const;
    // A whole number, or nothing when not set or not a number.
    std::optional<long long> number(const std::string &name) const;
    std::string location() const { return text("GameLocation").value_or(""); }
    // Every value set, as one text (two runs with equal keys show the same report).
    std::string key() const;

private:
    std::map<std::string, std::string> m_values;
};

} // namespace reports
