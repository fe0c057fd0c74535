#include <core/rules/StampOffset.h>

#include <core/rules/SiteClock.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/Recordset.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>

namespace core {

void ensureStampOffsetColumns(ADOUtility &ado)
{
    const struct {
        const char *table, *column, *what;
    } kept[] = {
        {"keno_trans_log", "t_stamp_offset", "the offset of each row's stamp from UTC"},
        {"keno_archived_trans", "t_stamp_offset", "the offset of each row's stamp from UTC"},
        {"keno_ball_draw", "t_stamp_start_offset", "the offset of each game's start from UTC"},
        {"keno_ball_draw", "t_stamp_finish_offset", "the offset of each game's finish from UTC"},
    };
    for (const auto &[table, column, what] : kept) {
        std::vector<std::string> present =
            ado.OpenClientRecordSet(std::string("SELECT * FROM ") + table + " WHERE 1 = 0").columns();
        for (std::string &name : present)
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (std::find(present.begin(), present.end(), column) != present.end())
            continue;
        const std::string statement = std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " +
                                      (ado.dialect() == Dialect::PostgreSQL ? "integer" : "INTEGER");
        if (ado.ExecuteSQL(statement))
            throw platform::ComError(ado.LastErrorNumber(), table,
                                     std::string("the site database lacks the column ") + column + " of " + table +
                                         ", where " + what + " is kept, and refused to add it (" +
                                         ado.LastErrorDescription() + "); its administrator runs " + statement);
    }
}

namespace {

// The moment of a local date and time read less their offset (null: the zone's offset now), as UTC
// text; null where the date or the time is no reading.
std::string utcMomentSql(Dialect dialect, const std::string &date, const std::string &time, const std::string &offset)
{
    const std::string minutes = "coalesce(" + offset + ", " + std::to_string(utcOffsetMinutes(platform::now())) + ")";
    // A text that is no stamp names no moment: on PostgreSQL it would stop the cast, and the
    // statement with it; SQLite would read a time alone as one of 1 January 2000.
    if (dialect == Dialect::PostgreSQL)
        return "(case when " + date + " ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' and " + time +
               " ~ '^[0-9]{2}:[0-9]{2}:[0-9]{2}$' then to_char((" + date + " || ' ' || " + time +
               ")::timestamp - make_interval(mins => " + minutes + "), 'YYYY-MM-DD HH24:MI:SS') end)";
    return "(case when " + date + " glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' and " + time +
           " glob '[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' then datetime(" + date + " || ' ' || " + time + ", (-" + minutes +
           ") || ' minutes') end)";
}

} // namespace

std::string utcStampSql(Dialect dialect, const std::string &prefix)
{
    return utcMomentSql(dialect, prefix + "T_stamp_date", prefix + "t_stamp_time", prefix + "t_stamp_offset");
}

std::string utcStampOrderSql(Dialect dialect, const std::string &prefix)
{
    // Each engine puts nulls at its own end; the first term puts them last on both.
    const std::string moment = utcStampSql(dialect, prefix);
    return "(" + moment + " is null), " + moment + ", " + prefix + "T_stamp_date, " + prefix + "t_stamp_time";
}

std::string utcDateTimeSql(Dialect dialect, const std::string &column, const std::string &offsetColumn)
{
    // The date, a space and the time, and nothing else.
    const std::string date = "(case when substr(" + column + ", 11, 1) = ' ' and length(" + column +
                             ") = 19 then substr(" + column + ", 1, 10) end)";
    return utcMomentSql(dialect, date, "substr(" + column + ", 12, 8)", offsetColumn);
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

LogStamp loggedStamp(ADOUtility &ado, const std::string &condition, const platform::VariantList &params, bool newest)
{
    const std::string moment = utcStampSql(ado.dialect());
    platform::Recordset rows = ado.OpenClientRecordSet(
        "select T_stamp_date || ' ' || t_stamp_time as stamp, t_stamp_offset from keno_trans_log where (" + condition +
            ") and " + moment + " is not null order by " + moment + (newest ? " desc" : "") + " limit 1",
        params);
    if (rows.RecordCount() == 0)
        return {};
    rows.MoveFirst();
    const platform::Variant &offset = rows.field("t_stamp_offset");
    return {vb::Trim(vb::CStr(rows.field("stamp"))),
            offset.isNull() ? std::nullopt : std::optional<int>(static_cast<int>(vb::CLng(offset)))};
}

} // namespace core
