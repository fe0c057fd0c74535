#pragma once

// Where a station program of the site under test finds its data source: on a PostgreSQL site the
// one kenosetup wrote for the station's kind, with that kind's own database role, as a station PC
// is given it; on an embedded site the site's own (its stations open the database file itself).

#include <core/data/ADOUtility.h>
#include <core/data/DataSource.h>

#include <component/Recordset.h>
#include <vb/Conversions.h>

#include <filesystem>
#include <string>

namespace e2e {

inline std::filesystem::path stationDataSourceFolder(long terminal)
{
    const std::filesystem::path site = std::filesystem::absolute(core::dataSourceFolder());
    if (!std::filesystem::exists(site / "stations"))
        return site;
    core::ADOUtility ado;
    platform::Recordset row =
        ado.OpenClientRecordSet("SELECT TerminalType FROM keno_terminal_config WHERE TerminalNum = ?", {terminal});
    const std::string type = row.eof() ? "" : vb::Trim(vb::CStr(row.field(std::size_t(0))));
    return site / "stations" / (type == "M" ? "master" : type == "V" ? "board" : "writer");
}

} // namespace e2e
