#include "GameQueries.h"

#include "ConsoleTexts.h"

#include <core/data/ADOUtility.h>
#include <core/rules/GameLock.h>
#include <core/data/Query.h>

#include <component/ObjectContext.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <functional>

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

bool gameExists(std::int64_t absGameNumber, const std::string &location)
{
    try {
        core::Query query;
        platform::Recordset rs = query.QryGenericSQL(
            "select count(*) from keno_ball_draw where absgamenumber = ? and gamelocation = ?", {absGameNumber, location});
        return rs.RecordCount() != 1 || vb::CLng(rs.field(std::size_t{0})) > 0;
    } catch (const platform::ComError &) {
        return true;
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

namespace {

// Runs the statements in one transaction; false with the failure's text when one fails.
bool runTogether(const std::function<void(core::ADOUtility &, const std::function<void(const core::BoundStatement &)> &)> &work,
                 std::string &failure)
{
    try {
        platform::runInContext(platform::TransactionAttribute::RequiresNew, [&]() -> platform::Variant {
            core::ADOUtility ado;
            const auto run = [&ado](const core::BoundStatement &statement) {
                if (ado.ExecuteSQL(statement.text, statement.params))
                    throw platform::ComError(ado.LastErrorNumber(), "frmBallDraw", ado.LastErrorDescription());
            };
            work(ado, run);
            return {};
        });
        return true;
    } catch (const platform::ComError &error) {
        failure = errorText(error.number(), error.description());
    } catch (const std::exception &error) {
        failure = errorText(5, error.what());
    }
    return false;
}

} // namespace

bool stopSellingOpenGame(const std::string &location, const std::string &stamp, std::string &failure)
{
    return runTogether(
        [&](core::ADOUtility &ado, const std::function<void(const core::BoundStatement &)> &run) {
            // As a close does: within the site's bound, then naming who holds the location.
            core::holdForBoundary(ado, location);
            run({"UPDATE keno_ball_draw SET t_stamp_finish = ? WHERE GameLocation = ? AND GameStatus = 'O'",
                 {stamp, location}});
        },
        failure);
}

bool sellOpenGameAgain(const std::string &location, std::string &failure)
{
    return runTogether(
        [&](core::ADOUtility &, const std::function<void(const core::BoundStatement &)> &run) {
            run({"UPDATE keno_ball_draw SET t_stamp_finish = '' WHERE GameLocation = ? AND GameStatus = 'O' "
                 "AND t_stamp_finish <> ''",
                 {location}});
        },
        failure);
}

platform::Recordset bigWins(const std::string &location, std::int64_t absGameNumber)
{
    core::Query query;
    return query.QryGenericSQL("select * from keno_Big_Wins where GameLocation = ? and GameNumber = ?",
                               {vb::Trim(location), absGameNumber});
}

} // namespace balldraw
