/*
 * Asks the database about the location's games and passes changes to the open game on to the
 * station's server. The reading functions run one parameterised query each and, apart from
 * bigWins, turn a ComError into an answer the caller can show or act on. The three writing
 * functions share onStationServer, which reduces a raised error to false and a text.
 */
#include "GameQueries.h"

#include "ConsoleTexts.h"

#include <core/data/Query.h>
#include <engine/GameRecords.h>

#include <component/TypedCall.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <exception>
#include <functional>

namespace balldraw {

namespace {

// signedText supplies the leading blank, so error 94 reads " 94 Invalid use of Null".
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
        // An aggregate without grouping returns one row even when nothing matches, so another
        // count means the query itself went wrong, not that the site is new.
        if (rs.RecordCount() != 1)
            return {0, "Query for max game number failed.  Call an administrator."};
        rs.MoveFirst();
        const platform::Variant &value = rs.field(std::size_t{0});
        // No row of that kind yet: the maximum is empty, which the console reports as the
        // conversion error it is.
        if (value.isNull())
            return {0, errorText(94, "Invalid use of Null"), true};
        // Goes through a double, which holds whole numbers exactly up to 2^53.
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
        // count(*) gives one row, so any other record count is treated as unreadable and answers
        // true, like the error below.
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
        // Both a missing game and a duplicated one land here, since the game number and location
        // should pick out one row.
        if (rs.RecordCount() != 1)
            return {{}, "Query for Last Game Ball String failed.  Call an administrator."};
        rs.MoveFirst();
        const platform::Variant &value = rs.field(std::size_t{0});
        // A null draw is a failure, whereas an empty string is returned as a good answer with an
        // empty draw.
        if (value.isNull())
            return {{}, errorText(94, "Invalid use of Null")};
        return {vb::CStr(value), {}};
    } catch (const platform::ComError &error) {
        return {{}, errorText(error.number(), error.description())};
    }
}

namespace {

// Runs a step the station's server writes; false with the failure's text when it raised.
bool onStationServer(const std::function<void(platform::ComObject &)> &step, std::string &failure)
{
    // Fetching the server object is inside the try as well, so a failure to get it is reported
    // like a failure of the step. On success the failure text is left as it was; read it only
    // after false.
    try {
        step(*engine::stationGameRecords());
        return true;
    } catch (const platform::ComError &error) {
        failure = errorText(error.number(), error.description());
    } catch (const std::exception &error) {
        // Other exceptions carry no COM number, so they are reported under 5 with their own text.
        failure = errorText(5, error.what());
    }
    return false;
}

} // namespace

bool stopSellingOpenGame(const std::string &location, const std::string &stamp, std::string &failure)
{
    // The lambda captures by reference, which holds because onStationServer runs it before
    // returning.
    return onStationServer(
        [&](platform::ComObject &records) {
            platform::callMember(records, "StopSellingOpenGame", &engine::GameRecords::StopSellingOpenGame, location,
                                 stamp);
        },
        failure);
}

bool sellOpenGameAgain(const std::string &location, std::string &failure)
{
    return onStationServer(
        [&](platform::ComObject &records) {
            platform::callMember(records, "SellOpenGameAgain", &engine::GameRecords::SellOpenGameAgain, location);
        },
        failure);
}

bool startGameClock(const std::string &location, int seconds, std::string &failure)
{
    return onStationServer(
        [&](platform::ComObject &records) {
            platform::callMember(records, "StartGameClock", &engine::GameRecords::StartGameClock, location,
                                 static_cast<std::int32_t>(seconds));
        },
        failure);
}

platform::Recordset bigWins(const std::string &location, std::int64_t absGameNumber)
{
    // There is no catch here: a ComError from the query reaches the caller. The location is
    // trimmed before it is compared.
    core::Query query;
    return query.QryGenericSQL("select * from keno_Big_Wins where GameLocation = ? and GameNumber = ?",
                               {vb::Trim(location), absGameNumber});
}

} // namespace balldraw
