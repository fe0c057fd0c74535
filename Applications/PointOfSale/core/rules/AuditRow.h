#pragma once

#include <component/CreateObject.h>
#include <component/Variant.h>

#include <string>

namespace core {

class ADOUtility;

// One audit row of keno_trans_log as the administration stores write it: what was done, at which
// station, by which (acting) manager, at which location, and the moment, as ISO local date and time.
struct AuditRow {
    std::string transCode;
    std::string terminalNum; // a whole number as text; anything else is stored as no value
    std::string logId;       // likewise
    std::string gameLocation;
    std::string notes;
    std::string date; // "YYYY-MM-DD", set by writeAuditRow
    std::string time; // "HH:MM:SS", set by writeAuditRow
};

// Stamps the row with the present moment and inserts it on its own, every value bound. False when
// the insert failed (nothing was written); the caller reports that with its own code.
bool writeAuditRow(ADOUtility &ado, AuditRow &row);

// The row's line through the log printing server: PrintTrans with the code, time, log id, terminal,
// location and printing flag, then any further arguments the line carries.
void printAuditRow(platform::ComObject &printer, const AuditRow &row, const std::string &inkrolling,
                   const platform::VariantList &further = {});

} // namespace core
