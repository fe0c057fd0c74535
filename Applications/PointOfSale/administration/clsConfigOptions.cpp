#include "clsConfigOptions.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <core/ADOUtility.h>
#include <vb/Conversions.h>

#include <charconv>
#include <ctime>

namespace administration {

namespace {

// Terminal numbers and log ids arrive as text; the columns are numbers. A text that is not a
// whole number is stored as no value.
platform::Variant numberOrNull(const std::string &text)
{
    const std::string trimmed = vb::Trim(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size())
        return {};
    return value;
}

std::string stamp(const char *format)
{
    const std::time_t seconds = platform::Clock::to_time_t(platform::now());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

} // namespace

std::int16_t clsConfigOptions::Game_On_Off(const std::string &pstrGameLocation, const std::string &pstrValue,
                                           const std::string &pstrTerminalNumber, const std::string &pstrLogID,
                                           const std::string &pstrMTSServer, const std::string &pstrInkrolling)
{
    try {
        // Taken once: the row and the printed line carry the same moment.
        const std::string date = stamp("%Y-%m-%d");
        const std::string time = stamp("%H:%M:%S");
        // Made first: a station that cannot print its log changes nothing.
        const auto printer = platform::CreateObject("Inkroll.clsPrint", pstrMTSServer);
        core::ADOUtility ado(core::Deliverable::drawhall);
        if (ado.ExecuteSQL("UPDATE keno_game_config SET ShutdownGame = ? WHERE GameLocation = ?",
                           {pstrValue, pstrGameLocation}))
            return -1;
        const bool enabled = pstrValue == "N";
        const std::string code = enabled ? "EW" : "WD";
        const std::string notes = enabled ? "Wagering Enabled" : "Wagering Disabled";
        if (ado.ExecuteSQL("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                           "t_stamp_time, logid, notes) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {numberOrNull(pstrTerminalNumber), date, code, pstrGameLocation, time,
                            numberOrNull(pstrLogID), notes}))
            return -2;
        printer->call("PrintTrans", {code, time, pstrLogID, pstrTerminalNumber, pstrGameLocation, pstrInkrolling,
                                     platform::Variant(), platform::Variant(), platform::Variant(),
                                     platform::Variant(), platform::Variant(), notes});
        return 0;
    } catch (const platform::ComError &error) {
        m_lngErrNumber = error.number();
        m_strErrDescription = error.description();
        throw platform::ComError(error.number(), "clsConfigOptions.Game_On_Off", error.description());
    }
}

} // namespace administration
