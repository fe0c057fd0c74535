#pragma once

#include <testsupport/TestDatabase.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <string>
#include <vector>

namespace winreckontest {

// Every row of the tables a calculation writes, as sorted text, so that a calculation that failed
// or was cut short can be seen to have left everything as it was.
inline std::string tableSnapshot(testsupport::TestDatabase &db)
{
    std::vector<std::string> lines;
    for (const char *table : {"keno_parent", "keno_child", "keno_trans_log", "keno_big_wins", "keno_wager_type",
                              "KENO_BDRAWPARAM2", "keno_game_config"}) {
        const platform::Recordset rs = db.query(std::string("select * from ") + table);
        for (const auto &row : rs.rows()) {
            std::string line = table;
            for (const auto &field : row)
                line += "|" + vb::CStr(field);
            lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const auto &line : lines)
        all += line + "\n";
    return all;
}

} // namespace winreckontest
