#pragma once

#include "ReportTable.h"

#include <clock/Clock.h>

#include <string>

// The printed page of a report: casino name, location, title, period and time of printing at the
// top, the table, and "Page n of m" at the foot of every page; US Letter, DejaVu Sans.
namespace reports {

struct PageHeading {
    std::string casinoName;
    std::string location;
    platform::TimePoint printedAt;
};

// A time in the station's local time, in a strftime format ("%m/%d/%Y").
std::string localTimeText(platform::TimePoint when, const char *format);

// The report as a PDF document (its bytes). Needs the program's QGuiApplication.
std::string renderPdf(const ReportTable &table, const PageHeading &heading);

} // namespace reports
