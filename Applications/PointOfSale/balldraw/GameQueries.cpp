#include "GameQueries.h"

#include "ConsoleTexts.h"

#include <core/Query.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

namespace balldraw {

namespace {

std::string errorText(long number, const std::string &description)
{
    return signedText(number) + " " + description;
}

} // namespace

GameAnswer lastGameWith(const std::string &transType, const std::string &location)
{
    try {
        core::Query query;
        platform::Recordset rs = query.QryGenericSQL(
            "select max(absGameNumber) from keno_trans_log where trans_type = ? and gamelocation = ?",
            {transType, location});
        if (rs.RecordCount() != 1)
            return {0, "Query for max game number failed.  Call an administrator."};
        rs.MoveFirst();
        const platform::Variant &value = rs.field(std::size_t{0});
        // No row of that kind yet: the maximum is empty, which the console reports as the
        // conversion error it is.
        if (value.isNull())
            return {0, errorText(94, "Invalid use of Null"), true};
        return {static_cast<std::int64_t>(vb::CDbl(value)), {}};
    } catch (const platform::ComError &error) {
        return {0, errorText(error.number(), error.description())};
    }
}

DrawAnswer GetGameBallDrawString(std::int64_t absGameNumber, const std::string &location)
{
    try {
        core::Query query;
        platform::Recordset rs = query.QryGenericSQL(
            "select balldrawstring from keno_ball_draw where absgamenumber = ? and gamelocation = ?",
            {absGameNumber, location});
        if (rs.RecordCount() != 1)
            return {{}, "Query for Last Game Ball String failed.  Call an administrator."};
        rs.MoveFirst();
        const platform::Variant &value = rs.field(std::size_t{0});
        if (value.isNull())
            return {{}, errorText(94, "Invalid use of Null")};
        return {vb::CStr(value), {}};
    } catch (const platform::ComError &error) {
        return {{}, errorText(error.number(), error.description())};
    }
}

platform::Recordset bigWins(const std::string &location, std::int64_t absGameNumber)
{
    core::Query query;
    return query.QryGenericSQL("select * from keno_Big_Wins where GameLocation = ? and GameNumber = ?",
                               {vb::Trim(location), absGameNumber});
}

} // namespace balldraw
