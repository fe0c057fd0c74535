#pragma once

#include <string>

// The fill slip on the station's ticket printer, in both label languages. No widgets.
namespace gamemanager {

struct FillSlip {
    bool fillIn = false;
    std::string location; // the station's location name
    std::string logId;    // the writer as the box shows it
    std::string date, time;
    double amount = 0;    // signed: a fill out is negative

    std::string epl2() const;
    std::string dpl() const;
};

} // namespace gamemanager
