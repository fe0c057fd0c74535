/*
 * Loads the writer station's settings from the database, partly into this object and partly into
 * program-wide values in core. The location must already be set in those values, because the
 * queries select by it, and the station row supplies the wager type that the second terminal query
 * looks up. Column helpers raise an error on Null or an unreadable hour. Each loader catches
 * ComError itself, records and shows it through one shared routine, and keeps whatever was
 * assigned before the failure.
 */
#include "WriterConfiguration.h"

#include <core/rules/SiteClock.h>
#include <composition/WagerTablesLoader.h>
#include <core/data/ADOUtility.h>
#include <core/rules/GameHours.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/SYSGetComputerName.h>
#include <core/screens/WriterGlobals.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <vb/Conversions.h>

#include <cctype>
#include <ctime>

namespace writer {
namespace {

// The conversions of the load fail on a Null the way the station always has, so the columns after
// it keep their previous values.
const platform::Variant &notNull(const platform::Variant &value)
{
    if (value.isNull())
        throw platform::ComError(94, "frmWriter", "Invalid use of Null");
    return value;
}

// The Null check runs before the conversion, so a Null column raises error 94 instead of passing
// as blank text.
std::string trimmed(const platform::Variant &value) { return vb::Trim(vb::CStr(notNull(value))); }
// Unlike trimmed, this keeps surrounding blanks, for values that are stored exactly as the column
// holds them.
std::string asStored(const platform::Variant &value) { return vb::CStr(notNull(value)); }
double valueOf(const platform::Variant &value) { return vb::Val(trimmed(value)); }
std::int16_t wholeValueOf(const platform::Variant &value) { return vb::CInt(valueOf(value)); }

// A stored game hour ("23:30", "23:30:00" or with a date before it) in the 24-hour short form HH:MM.
std::string shortTime(const std::string &setting, const platform::Variant &value)
{
    const std::string text = trimmed(value);
    const auto minute = core::gameHourMinute(text);
    // Tests whether a time was read at all, not its value, so midnight, minute 0, is accepted. The
    // error raised otherwise names the setting and ends the load of the columns after it.
    if (!minute)
        throw platform::ComError(13, "frmWriter", core::unreadableGameHour(setting, text));
    // The hour arrives as minutes since midnight: 545 gives 9 and 5, and the padding below makes
    // "09:05"; 1410 gives "23:30".
    const int hours = *minute / 60;
    const int minutes = *minute % 60;
    return (hours < 10 ? "0" : "") + std::to_string(hours) + (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
}

} // namespace

// Only a reference to the data object is kept, so it must outlive this one. The callback is called
// without a check and must not be empty.
WriterConfiguration::WriterConfiguration(core::ADOUtility &data, MessageFn message)
    : m_data(data)
    , m_message(std::move(message))
{
}

void WriterConfiguration::trap(long number, const std::string &description)
{
    // Each failure overwrites the last, so after several loads only the latest one is still held
    // here, though every one was shown.
    m_lngErrNum = number;
    m_strErrText = description;
    m_message(vb::Str(number) + " " + description);
}

// False is returned only for a missing row. A trapped database error shows its message and still
// ends in true, with the values assigned up to that point kept.
bool WriterConfiguration::PopulateTerminalConfiguration()
{
    try {
        const std::string location = vb::Trim(core::g_strGameLocation);
        // The station is identified by machine name or by IP address, as the setting says, and
        // always together with location and terminal number. The values are listed in the order of
        // the question marks, so the two lists must change together.
        const auto station = core::g_fUseHostName
            ? m_data.OpenClientRecordSet("select * from keno_terminal_config where GameLocation = ?"
                                         " and HostName = ? and TerminalNum = ?",
                                         {location, core::GetMachineName(), core::g_strTerminalNum})
            : m_data.OpenClientRecordSet("select * from keno_terminal_config where GameLocation = ?"
                                         " and IPAddress = ? and TerminalNum = ?",
                                         {location, core::g_strIPAddress, core::g_strTerminalNum});
        if (station.eof()) {
            m_message("PopulateTerminalConfiguration: Could not find the Terminal Configuration  for location " +
                      core::g_strGameLocation + ": Terminal Number " + core::g_strTerminalNum + ".");
            return false;
        }
        terminal.vexaBoard = trimmed(station.field("vexaBoard")) == "Y";
        // The same column is read twice on purpose of form: the flag above compares trimmed text,
        // while this value keeps the text as stored.
        core::g_strVexaBoard = asStored(station.field("vexaBoard"));
        core::g_strDefaultWagerType = trimmed(station.field("DefaultKenoType"));
        core::g_strTopTenWinnersDisplay = trimmed(station.field("TopTenWinnersDisplay"));
        // The station starts on its default wager type; the unit and description further down are
        // copied from the defaults in the same way.
        core::g_strStationWagerType = core::g_strDefaultWagerType;
        terminal.allowWriterDrawerReports = trimmed(station.field("AllowWriterDrawerReports"));

        // Has to follow the station row, since the wager type searched for was taken from it just
        // above. If no row is found, the type is already set while the unit and description keep
        // their earlier values.
        const auto wagerType = m_data.OpenClientRecordSet(
            "Select BaseUOM, description from keno_wager_type where GameLocation = ? and WagerType = ?",
            {location, core::g_strDefaultWagerType});
        if (wagerType.eof()) {
            m_message("PopulateTerminalConfiguration:  Could not find the baseUOM for where wager type is equal to " +
                      core::g_strDefaultWagerType + ".");
            return false;
        }
        core::g_dblDefaultBaseUOM = valueOf(wagerType.field("BaseUOM"));
        core::g_dblStationBaseUOM = core::g_dblDefaultBaseUOM;
        core::g_strDefaultWagerDesc = trimmed(wagerType.field("description"));
        core::g_strStationWagerDesc = core::g_strDefaultWagerDesc;
    } catch (const platform::ComError &error) {
        trap(error.number(), error.description());
    }
    return true;
}

void WriterConfiguration::PopulateGameConfiguration()
{
    try {
        const auto rs = m_data.OpenClientRecordSet("select * from keno_game_config where GameLocation = ?",
                                                   {vb::Trim(core::g_strGameLocation)});
        if (rs.eof()) {
            m_message("PopulateGameConfiguration: Could not find the Game Configuration  for location " +
                      core::g_strGameLocation + ".");
            // Without a row nothing has been assigned yet, so all settings stay as they were, and
            // the caller learns of it only through the message.
            return;
        }
        auto &g = game;
        // The order of these reads decides what survives a failure. If CasinoName is Null, the
        // limits above it are already new while the approval amounts and all later columns stay
        // old, so moving a line changes that outcome.
        core::g_strOffSiteArchive = asStored(rs.field("OffSiteArchive"));
        core::g_intBallsDrawnPerGame = wholeValueOf(rs.field("BallsDrawnPerGame"));
        core::g_intMaxNumsInGroup = wholeValueOf(rs.field("MaxNumsInGroup"));
        core::g_intNumberOfBalls = wholeValueOf(rs.field("NumberOfBalls"));
        g.maxWager = wholeValueOf(rs.field("MaxWager"));
        g.minWaysFifty = valueOf(rs.field("MinWaysFifty"));
        g.minWaysQuarter = valueOf(rs.field("MinWaysQuarter"));
        g.minWaysDime = valueOf(rs.field("MinWaysDime"));
        core::g_intMaxGamesOnTicket = wholeValueOf(rs.field("MaxGamesOnTicket"));
        g.numOfVoidsGenerated = wholeValueOf(rs.field("NumOfVoidsGenerated"));
        g.numOfPaidsGenerated = wholeValueOf(rs.field("NumOfPaidsGenerated"));
        g.casinoName = trimmed(rs.field("CasinoName"));
        core::g_dblMinWinGMApproval = valueOf(rs.field("MinWinGMApproval"));
        core::g_dblMinWinOfficialNotify = valueOf(rs.field("MinWinOfficialNotify"));
        core::g_dblMinWinGMVideo = valueOf(rs.field("MinWinGMVideo"));
        core::g_strLatePayAuthRequired = trimmed(rs.field("LatePayAuthRequired"));
        // The one column here that can also fail on its format; an unreadable hour leaves
        // GameRange and the columns after it unread.
        g.gameFinishTime = shortTime("Game Finish Time", rs.field("GameFinishTime"));
        // This column and MinGameTimeOpen are converted straight from the stored value, without
        // the trimming and Val step that wholeValueOf applies.
        core::g_intGameRange = vb::CInt(notNull(rs.field("GameRange")));
        core::g_intMinGameTimeOpen = vb::CInt(notNull(rs.field("MinGameTimeOpen")));
        core::g_strInkrolling = asStored(rs.field("Inkrolling"));
        core::g_dblMaxWinSatelite = vb::CDbl(notNull(rs.field("MaxWinSatelite")));
        core::g_strWhereDrawTicketPrinted = trimmed(rs.field("WhereDrawTicketPrinted"));
    } catch (const platform::ComError &error) {
        trap(error.number(), error.description());
    }
}

void WriterConfiguration::LoadOldestCloseDate()
{
    try {
        const auto rs = m_data.OpenClientRecordSet(
            "select min(t_stamp_date) from keno_trans_log where GameLocation = ? and trans_type = 'CG'",
            {vb::Trim(core::g_strGameLocation)});
        // An SQL min over no matching rows still returns one row, holding Null, so the Null test
        // is what detects a location with no closed game. The empty-set case is turned into the
        // same Null.
        const auto &oldest = rs.eof() ? platform::Variant() : rs.field(0);
        // Ten characters keep just the date: "2024-03-05 00:00:00" becomes "2024-03-05", the same
        // shape as the site-clock date used when there is no close.
        core::g_dtOldestCloseDate = oldest.isNull() ? core::siteNowText("%Y-%m-%d") : vb::Trim(vb::CStr(oldest)).substr(0, 10);
    } catch (const platform::ComError &error) {
        trap(error.number(), error.description());
    }
}

void WriterConfiguration::PopulateWagerTables()
{
    try {
        // The member is assigned only once the load has returned, so a ComError raised during it
        // leaves the previous tables in place.
        wagerTables = composition::PopulateWagerTables(m_data, core::g_strGameLocation);
    } catch (const platform::ComError &error) {
        trap(error.number(), error.description());
    }
}

} // namespace writer
