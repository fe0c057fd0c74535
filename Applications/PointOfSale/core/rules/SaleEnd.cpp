#include <core/rules/SaleEnd.h>

#include <component/ComError.h>
#include <component/Recordset.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

namespace core {

void ensureSaleEndColumn(ADOUtility &ado)
{
    std::vector<std::string> present =
        ado.OpenClientRecordSet("SELECT * FROM keno_ball_draw WHERE 1 = 0").columns();
    for (std::string &name : present)
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(present.begin(), present.end(), "t_stamp_sale_end") != present.end())
        return;
    const std::string statement = std::string("ALTER TABLE keno_ball_draw ADD COLUMN t_stamp_sale_end ") +
                                  (ado.dialect() == Dialect::PostgreSQL ? "bigint" : "INTEGER");
    if (ado.ExecuteSQL(statement))
        throw platform::ComError(ado.LastErrorNumber(), "keno_ball_draw",
                                 "the site database lacks the column t_stamp_sale_end of keno_ball_draw, where the "
                                 "server keeps when a game's sale ends, and refused to add it (" +
                                     ado.LastErrorDescription() + "); its administrator runs " + statement);
}

namespace {

std::int64_t epochMs(platform::TimePoint moment)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

} // namespace

std::int64_t saleEndAfter(platform::TimePoint start, int seconds)
{
    return epochMs(start) + std::int64_t{seconds} * 1000;
}

bool saleEnded(const platform::Variant &end, platform::TimePoint now)
{
    if (end.isNull())
        return false;
    if (end.type() == platform::Variant::Type::Text && vb::Trim(end.text()).empty())
        return false;
    return epochMs(now) >= static_cast<std::int64_t>(vb::CDbl(end));
}

} // namespace core
