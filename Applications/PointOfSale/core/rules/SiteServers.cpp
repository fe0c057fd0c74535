/*
 * Collects host names into one list, those of the INI file first and then both server columns of
 * each station row, keeping repeats and the spelling found.
 */
#include "SiteServers.h"

#include <core/data/ADOUtility.h>
#include <core/modINIRdWr.h>

#include <vb/Conversions.h>

namespace core {

std::vector<std::string> siteServerNames(const std::filesystem::path &iniFile)
{
    std::vector<std::string> names;
    const auto add = [&names](const std::string &name) {
        if (!name.empty())
            names.push_back(name);
    };
    std::string listed;
    // The comma added at the end closes the last name, which would otherwise be left in listed:
    // "a, b" yields a, an empty piece that add drops, then b.
    for (const char c : ReadIniValue(iniFile.string(), "Components", "SiteServers", "") + ",") {
        if (c == ',' || c == ' ' || c == '\t') {
            add(listed);
            listed.clear();
        } else {
            listed += c;
        }
    }
    ADOUtility ado(Deliverable::Quillmark); // server style: a failure is raised, never taken for "no rows"
    platform::Recordset rows = ado.OpenClientRecordSet("select ProdMTSServer, DevMTSServer from keno_terminal_config");
    // A null column is skipped, and one holding only blanks trims to nothing, which add drops.
    for (rows.MoveFirst(); !rows.eof(); rows.MoveNext())
        for (const char *column : {"ProdMTSServer", "DevMTSServer"})
            if (const platform::Variant &value = rows.field(column); !value.isNull())
                add(vb::Trim(vb::CStr(value)));
    return names;
}

} // namespace core
