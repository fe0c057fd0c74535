#include <core/rules/StampOffset.h>

#include <core/rules/SiteClock.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/Recordset.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>

namespace core {

void ensureStampOffsetColumns(ADOUtility &ado)
{
    for (const char *table : {"keno_trans_log", "keno_archived_trans"}) {
        std::vector<std::string> present =
            ado.OpenClientRecordSet(std::string("SELECT * FROM ") + table + " WHERE 1 = 0").columns();
        for (std::string &name : present)
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (std::find(present.begin(), present.end(), "t_stamp_offset") != present.end())
            continue;
        const std::string statement = std::string("ALTER TABLE ") + table + " ADD COLUMN t_stamp_offset " +
                                      (ado.dialect() == Dialect::PostgreSQL ? "integer" : "INTEGER");
        if (ado.ExecuteSQL(statement))
            throw platform::ComError(ado.LastErrorNumber(), table,
                                     std::string("the site database lacks the column t_stamp_offset of ") + table +
                                         ", where the offset of each row's stamp from UTC is kept, and refused to "
                                         "add it (" + ado.LastErrorDescription() + "); its administrator runs " +
                                         statement);
    }
}

std::string utcStampSql(Dialect dialect, const std::string &prefix)
{
    const std::string date = prefix + "T_stamp_date";
    const std::string time = prefix + "t_stamp_time";
    const std::string offset =
        "coalesce(" + prefix + "t_stamp_offset, " + std::to_string(utcOffsetMinutes(platform::now())) + ")";
    // A text that is no stamp names no moment: on PostgreSQL it would stop the cast, and the
    // statement with it; SQLite would read a time alone as one of 1 January 2000.
    if (dialect == Dialect::PostgreSQL)
        return "(case when " + date + " ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' and " + time +
               " ~ '^[0-9]{2}:[0-9]{2}:[0-9]{2}$' then to_char((" + date + " || ' ' || " + time +
               ")::timestamp - make_interval(mins => " + offset + "), 'YYYY-MM-DD HH24:MI:SS') end)";
    return "(case when " + date + " glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' and " + time +
           " glob '[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' then datetime(" + date + " || ' ' || " + time + ", (-" + offset +
           ") || ' minutes') end)";
}

std::string utcStampText(platform::TimePoint moment)
{
    const std::time_t seconds = platform::Clock::to_time_t(moment);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

} // namespace core
